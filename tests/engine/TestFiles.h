// Small helpers for engine tests that need files: a temporary folder removed at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace quillmap::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillmap-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;

    std::string Path(const std::string &name) const { return (std::filesystem::path(path_) / name).string(); }
    // Writes bytes to a file in the folder and returns its path.
    std::string Write(const std::string &name, const std::string &bytes) const {
        std::string p = Path(name);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    const std::string &Root() const { return path_; }

private:
    std::string path_;
};

inline std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Fixture(const std::string &relative) { return std::string(QUILLMAP_FIXTURES) + "/" + relative; }

} // namespace quillmap::testing
