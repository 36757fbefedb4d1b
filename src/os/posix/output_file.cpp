// The temporary video file on POSIX: mkstemps, then the mode a finished
// file would get (0666 minus the umask), held with flock(LOCK_EX) until the
// commit; fsync, then rename(2) replaces the final name.
#include "os/output_file.h"

#include "os/temp_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor {

namespace {

// Removes `.BASE.XXXXXX.part` files in folder that no process holds locked,
// and the files beside them named after them (`.BASE.XXXXXX.part.txt`, the
// capture's side files) whose part file is gone or stale.
void remove_stale(const std::string& folder, const std::string& base) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = "." + base + ".";
    const size_t part_length = prefix.size() + 11; // XXXXXX.part
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.size() < part_length || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(prefix.size() + 6, 5, ".part") != 0 ||
            (name.size() > part_length && name[part_length] != '.'))
            continue;
        const std::string part = folder + "/" + name.substr(0, part_length);
        const int fd = open(part.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            if (errno == ENOENT) unlink((folder + "/" + name).c_str()); // its part file is gone
            continue;
        }
        struct stat st = {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink((folder + "/" + name).c_str());
        close(fd);
    }
    closedir(dir);
}

} // namespace

bool output_file_create(const std::string& final_path, OutputFile* file, std::string* error) {
    const std::filesystem::path path(final_path);
    const std::string folder = path.parent_path().string();
    const std::string base = path.filename().string();
    remove_stale(folder, base);
    std::string name = folder + "/." + base + ".XXXXXX.part";
    const int fd = mkostemps(name.data(), 5, O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot write the video in " + folder + ": " + std::strerror(errno);
        return false;
    }
    flock(fd, LOCK_EX);
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file->temp = name;
    file->handle = fd;
    file->slot = temp_file_track(name);
    return true;
}

bool output_file_commit(OutputFile* file, const std::string& final_path, std::string* error) {
    if (fsync(int(file->handle)) != 0) {
        *error = "cannot write the video " + final_path + ": " + std::strerror(errno);
        output_file_discard(file);
        return false;
    }
    if (std::rename(file->temp.c_str(), final_path.c_str()) != 0) {
        *error = "cannot name the video " + final_path + ": " + std::strerror(errno);
        output_file_discard(file);
        return false;
    }
    close(int(file->handle));
    temp_file_untrack(file->slot);
    *file = OutputFile{};
    return true;
}

void output_file_discard(OutputFile* file) {
    if (!file->temp.empty()) unlink(file->temp.c_str());
    if (file->handle >= 0) close(int(file->handle));
    temp_file_untrack(file->slot);
    *file = OutputFile{};
}

} // namespace qor
