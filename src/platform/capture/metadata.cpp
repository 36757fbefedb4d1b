// The tags and chapters of a captured video, written as ffmpeg's metadata
// file: a first line ";FFMETADATA1", then "key=value" lines for the whole
// file, then a "[CHAPTER]" section per chapter with its TIMEBASE, START, END
// and title. A backslash escapes '=', ';', '#', '\' and line breaks.
#include "platform/capture/capture.h"

namespace qor {

namespace {

std::string escaped(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') out += '\\';
        if (c != '\r') out += c;
    }
    return out;
}

void tag(std::string* out, const char* key, const std::string& value) {
    if (value.empty()) return;
    *out += key;
    *out += '=';
    *out += escaped(value);
    *out += '\n';
}

} // namespace

std::string ffmetadata_text(const VideoTags& t) {
    std::string out = ";FFMETADATA1\n";
    tag(&out, "title", t.title);
    tag(&out, "artist", t.artist);
    tag(&out, "date", t.date);
    tag(&out, "comment", t.comment);
    std::vector<VideoChapter> kept;
    for (const VideoChapter& c : t.chapters)
        if (c.start_ms >= 0 && c.start_ms < t.duration_ms &&
            (kept.empty() || c.start_ms > kept.back().start_ms))
            kept.push_back(c);
    for (size_t i = 0; i < kept.size(); ++i) {
        const int64_t end = i + 1 < kept.size() ? kept[i + 1].start_ms : t.duration_ms;
        out += "[CHAPTER]\nTIMEBASE=1/1000\nSTART=" + std::to_string(kept[i].start_ms) +
               "\nEND=" + std::to_string(end) + "\n";
        tag(&out, "title", kept[i].title);
    }
    return out;
}

} // namespace qor
