// What the fuzz targets share: an input handed to a loader as a file, and
// bytes read as arguments from the input's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

// The input as a regular file in memory, named /proc/self/fd/N, for loaders
// that open a path; closed with the object.
struct MemoryFile {
    int fd = -1;
    std::string path;
    MemoryFile(const uint8_t* data, size_t size) {
        fd = memfd_create("qor-fuzz", 0);
        size_t done = 0;
        while (fd >= 0 && done < size) {
            const ssize_t n = write(fd, data + done, size - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    ~MemoryFile() {
        if (fd >= 0) close(fd);
    }
};

// Reads fixed-size values from the end of the input, leaving the front for
// the part that is a file or text; a value the input is too short for is 0.
struct Tail {
    const uint8_t* data;
    size_t size;
    template <class T> T take() {
        T value{};
        if (size >= sizeof(T)) {
            size -= sizeof(T);
            std::memcpy(&value, data + size, sizeof(T));
        }
        return value;
    }
};

} // namespace fuzz
