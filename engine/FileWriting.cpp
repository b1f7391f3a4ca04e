/*
 * Carries one success flag from the first write to the rename: a failure skips the steps that
 * publish the file and removes the temporary one.
 */
#include "engine/FileWriting.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

namespace quillmap {

bool WriteFileAtomically(const std::string &path, std::string_view bytes) {
    std::filesystem::path target(path);
    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    bool ok = true;
    const char *p = bytes.data();
    size_t left = bytes.size();
    while (ok && left > 0) {
        // A write may take fewer bytes than asked, so the loop resumes after the n taken.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) ok = false;
        else { p += n; left -= static_cast<size_t>(n); }
    }
    ok = (::fsync(fd) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    // mkstemp creates the file readable by its owner only; give it the usual mode.
    if (ok) {
        // The mask can only be read by setting it; 022 gives mode 0644.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::chmod(pattern.c_str(), 0666 & ~mask) == 0;
    }
    if (ok) ok = std::rename(pattern.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(pattern.c_str());
    return ok;
}

} // namespace quillmap
