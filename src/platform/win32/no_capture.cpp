// Capture in the Windows build: the ffmpeg child process and the temporary
// video file are POSIX calls, not ported to Windows; qor.exe refuses
// --capture and --frames with this reason.
#include "platform/capture/capture.h"
#include "platform/win32/command_line.h"

namespace qor {

int run_capture(const CaptureSettings&) {
    show_text("qor: --capture and --frames are not built into qor.exe; the Linux qor makes "
              "videos and pictures\n",
              true);
    return 2;
}

} // namespace qor
