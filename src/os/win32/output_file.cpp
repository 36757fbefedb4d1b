// The temporary video file on Windows: CreateFileA with CREATE_NEW on a
// random name until one is free, closed at once for the encoder to open;
// MoveFileExA with MOVEFILE_REPLACE_EXISTING gives it the final name.
#include "os/output_file.h"

#include "os/file_path.h"
#include "os/win32/command_line.h"
#include "os/win32/windows_api.h"

#include <filesystem>

namespace qor {

bool output_file_create(const std::string& final_path, std::string* temp, std::string* error) {
    const std::filesystem::path path = file_path(final_path);
    const std::filesystem::path folder = path.parent_path();
    std::string base = ".";
    base += path.filename().string();
    base += '.';
    const std::string prefix = (folder / base).string();
    // Six letters from the clock and the process id, stirred (xorshift);
    // a taken name only moves on to the next.
    uint64_t state = uint64_t(GetTickCount64()) * 0x9E3779B97F4A7C15u ^ GetCurrentProcessId();
    constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    DWORD reason = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && reason == ERROR_FILE_EXISTS; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            name += LETTERS[state % 36];
        }
        name += ".part";
        const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            *temp = name;
            return true;
        }
        reason = GetLastError();
    }
    *error = "cannot write the video in " + folder.string() + ": " + system_message(reason);
    return false;
}

bool output_file_commit(const std::string& temp, const std::string& final_path,
                        std::string* error) {
    if (MoveFileExA(temp.c_str(), final_path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    *error = "cannot name the video " + final_path + ": " + system_message(GetLastError());
    return false;
}

} // namespace qor
