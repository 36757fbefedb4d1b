// The temporary video file on POSIX: mkstemps, then the mode a finished
// file would get (0666 minus the umask); rename(2) replaces the final name.
#include "os/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {

bool output_file_create(const std::string& final_path, std::string* temp, std::string* error) {
    const std::filesystem::path path(final_path);
    const std::filesystem::path folder = path.parent_path();
    std::string base = ".";
    base += path.filename().string();
    base += ".XXXXXX.part";
    std::string name = (folder / base).string();
    const int fd = mkstemps(name.data(), 5);
    if (fd < 0) {
        *error = "cannot write the video in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);
    *temp = name;
    return true;
}

bool output_file_commit(const std::string& temp, const std::string& final_path,
                        std::string* error) {
    if (std::rename(temp.c_str(), final_path.c_str()) == 0) return true;
    *error = "cannot name the video " + final_path + ": " + std::strerror(errno);
    return false;
}

} // namespace qor
