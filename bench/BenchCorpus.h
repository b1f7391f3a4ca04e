// The generated million-tweet corpus shared by the benchmarks, written once per run.
#pragma once

#include "CorpusGenerator.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace quillmap::bench {

// Path of a generated corpus of `tweets` tweets in the system temp folder, written on
// first use and reused by later benchmarks of the same run.
inline std::string CorpusFile(size_t tweets) {
    std::string path =
        (std::filesystem::temp_directory_path() / ("quillmap-bench-" + std::to_string(tweets) + ".txt")).string();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        // Written beside it and renamed into place, so that another benchmark starting
        // meanwhile never reads a file half written.
        CorpusShape shape;
        shape.tweets = tweets;
        const std::string part = path + ".part-" + std::to_string(::getpid());
        if (WriteTweetCorpus(part, shape)) std::filesystem::rename(part, path, ec);
        std::filesystem::remove(part, ec);
    }
    return path;
}

} // namespace quillmap::bench
