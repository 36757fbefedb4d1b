/*
 * Writes a file's bytes under a temporary name and moves them onto the final one as the last step.
 * The calls go open, writes, close, rename, all sharing one PartFile. Its error field holds the
 * first failure, which turns later writes into no-ops and makes the close discard the part.
 */
#include "os/part_file.h"

#include "os/temp_files.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace qor {

namespace {

int sync_to_disk(std::FILE* file) {
#ifdef _WIN32
    return _commit(_fileno(file));
#else
    return fsync(fileno(file));
#endif
}

void keep_error(PartFile* f) {
    // Callers zero errno first, so a failure that sets none counts as EIO, not as a stale cause.
    if (f->error == 0) f->error = errno ? errno : EIO;
}

} // namespace

bool part_file_open(const std::string& path, PartFile* f, std::string* error) {
    *f = PartFile{};
    f->path = path;
    f->part = path + ".part";
    // Tracked before fopen creates it, so an abrupt exit in between can still find the path.
    f->slot = temp_file_track(f->part);
    f->file = std::fopen(f->part.c_str(), "wb");
    if (f->file) return true;
    *error = f->part + ": " + std::strerror(errno);
    temp_file_untrack(f->slot);
    f->slot = -1;
    return false;
}

void part_file_write(PartFile* f, const void* data, size_t size) {
    if (f->error != 0 || size == 0) return;
    errno = 0;
    if (std::fwrite(data, 1, size, f->file) != size) keep_error(f);
}

bool part_file_close(PartFile* f, std::string* error) {
    if (f->file) {
        errno = 0;
        if (std::fflush(f->file) != 0 || std::ferror(f->file)) keep_error(f);
        // No sync after a failed flush, but the fclose below still runs to release the handle.
        if (f->error == 0 && sync_to_disk(f->file) != 0) keep_error(f);
        errno = 0;
        if (std::fclose(f->file) != 0) keep_error(f);
        f->file = nullptr;
    }
    if (f->error == 0) {
        f->closed = true;
        return true;
    }
    *error = f->path + ": " + std::strerror(f->error);
    part_file_discard(f);
    return false;
}

bool part_file_rename(PartFile* f, std::string* error) {
    if (f->closed && std::rename(f->part.c_str(), f->path.c_str()) == 0) {
        temp_file_untrack(f->slot);
        f->slot = -1;
        f->part.clear();
        return true;
    }
    // The rename's own cause, taken before the removal can change errno.
    *error = f->path + ": " + (f->closed ? std::strerror(errno) : "not written");
    part_file_discard(f);
    return false;
}

bool part_file_commit(PartFile* f, std::string* error) {
    return part_file_close(f, error) && part_file_rename(f, error);
}

void part_file_discard(PartFile* f) {
    if (f->file) std::fclose(f->file);
    f->file = nullptr;
    // Empty after a rename or an earlier discard, so a repeated call removes nothing.
    if (!f->part.empty()) std::remove(f->part.c_str());
    temp_file_untrack(f->slot);
    f->slot = -1;
    f->closed = false;
    f->part.clear();
}

} // namespace qor
