// What the fuzz targets share: a scratch folder of the process for readers that take a
// path, and the input as text.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace quillmap::fuzz {

// A folder of this process under the temporary folder, made on first use and removed when
// the process ends.
inline const std::string &ScratchFolder() {
    struct Folder {
        std::string path;
        Folder() {
            const std::filesystem::path root =
                std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
            path = (root / ("quillmap-fuzz-" + std::to_string(::getpid()))).string();
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder;
    return folder.path;
}

// Writes the bytes to `name` in the scratch folder and returns its path.
inline std::string WriteScratch(const std::string &name, std::string_view bytes) {
    const std::string path = ScratchFolder() + "/" + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

inline std::string_view AsText(const uint8_t *data, size_t size) {
    return {reinterpret_cast<const char *>(data), size};
}

} // namespace quillmap::fuzz
