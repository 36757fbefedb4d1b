// Fuzz target: the command-line parser, with the capture's options as the
// Linux and Windows programs give them, on words cut from the input at NUL
// bytes. Whatever the words, the parser returns an action, and a usage error
// always says what is wrong, and the values it gives lie in their ranges.
#include "app/options.h"
#include "platform/capture/capture.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += char(data[i]);
    }
    const qor::ParsedOptions parsed = qor::parse_options(args, &qor::capture_options);
    if (parsed.action == qor::OptionsAction::UsageError && parsed.error.empty()) std::abort();
    if (parsed.action == qor::OptionsAction::Run && parsed.options.headless &&
        (parsed.options.fps < 1 || parsed.options.fps > 1000))
        std::abort();
    // --start names a time or one of the chapters; --av-offset stays within a second.
    const qor::Options& o = parsed.options;
    if (parsed.action == qor::OptionsAction::Run &&
        (o.start.chapter >= int32_t(qor::chapters_from({}).size()) || o.start.ms < -1 ||
         o.av_offset_ms < -1000 || o.av_offset_ms > 1000))
        std::abort();
    return 0;
}
