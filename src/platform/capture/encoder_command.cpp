// The ffmpeg command of a capture: container and codecs by the file's
// extension, the picture scaled by ffmpeg's own filters in the shapes the
// player shows (platform/common/picture_layout), converted to yuv420p with
// the BT.709 matrix and tagged so, the soundtrack placed where the demo
// started it, and the tags, chapters and cover picture from the files the
// capture wrote beside the video.
#include "platform/capture/capture.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qor {

namespace {

constexpr Size SOURCE = {320, 200};
constexpr int32_t AUDIO_RATE = 48000;
// x264's output depends on its thread count; a fixed count gives the same
// file on every machine. Eight keep a 2160p encode busy on up to eight cores.
constexpr int32_t X264_THREADS = 8;

std::string lower_extension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

std::string size_text(int32_t w, int32_t h, char between) {
    return std::to_string(w) + between + std::to_string(h);
}

// Audio sample (at 48 kHz) of a time in clock units after origin, rounded.
int64_t audio_sample(int64_t t, int64_t units_per_second) {
    return (t * AUDIO_RATE * 2 + units_per_second) / (units_per_second * 2);
}

} // namespace

Container container_for_path(const std::string& path) {
    const std::string ext = lower_extension(path);
    if (ext == ".mp4") return Container::Mp4;
    if (ext == ".mkv") return Container::Matroska;
    if (ext == ".webm") return Container::WebM;
    if (ext == ".png") return Container::Png;
    return Container::Unknown;
}

Size video_size(const CaptureSettings& s) {
    if (s.size.w > 0 && s.size.h > 0) return s.size;
    if (s.scale > 0) return window_size(SOURCE, s.scale, s.aspect);
    return s.aspect == Aspect::Crt4x3 ? Size{1440, 1080} : Size{1920, 1200};
}

std::string video_filter(const CaptureSettings& s) {
    const Size frame = video_size(s);
    const PresentPlan plan =
        plan_presentation(frame, SOURCE, SOURCE, SOURCE, s.aspect, s.filter, 0);
    const std::string picture = size_text(plan.picture.w, plan.picture.h, ':');
    // To Y'CbCr (BT.709, limited range) at the source size first: scaling
    // planar 8-bit pictures costs ffmpeg a third of scaling RGB words, and
    // the linear step gives the same result in either, the conversion being
    // affine.
    std::string f = "[0:v]scale=out_color_matrix=bt709:out_range=tv,format=yuv444p,";
    switch (plan.method) {
    case ScaleMethod::Nearest:
        f += "scale=" + picture + ":flags=neighbor";
        break;
    case ScaleMethod::Linear:
        f += "scale=" + picture + ":flags=bilinear";
        break;
    case ScaleMethod::Sharp:
        f += "scale=" + size_text(plan.intermediate.w, plan.intermediate.h, ':') +
             ":flags=neighbor,scale=" + picture + ":flags=bilinear";
        break;
    }
    if (plan.picture.w != frame.w || plan.picture.h != frame.h)
        f += ",pad=" + size_text(frame.w, frame.h, ':') + ":" +
             size_text(plan.picture.x, plan.picture.y, ':') + ":black";
    f += ",format=yuv420p,setsar=1[v]";
    return f;
}

std::vector<std::string> encoder_command(const CaptureSettings& s, const CapturePlan& plan,
                                         const std::string& temp_path,
                                         const EncoderInputs& inputs) {
    const Container container = container_for_path(s.output);
    const bool webm = container == Container::WebM;
    const int64_t stop =
        plan.music_stop >= 0 ? plan.music_stop : plan.last_picture + 1000; // never stopped
    const bool sound = !plan.soundtrack.empty() && plan.music_start >= 0 && stop > plan.origin;
    const std::string fps = std::to_string(s.video_fps);
    std::vector<std::string> a = {
        s.ffmpeg,   "-hide_banner", "-nostats", "-loglevel", "error",      "-y", "-f", "rawvideo",
        "-pix_fmt", "bgr0",         "-s",       "320x200",   "-framerate", fps,  "-i", "pipe:0"};
    int32_t next_input = 1;
    std::string graph = video_filter(s);
    if (sound) {
        // The FLAC starts at the music's first sample; so does the MP3 once
        // its encoder delay is dropped (ffmpeg reads it from the LAME
        // header). Silence until the music start, cut where the demo stopped
        // the music; a video that starts after the music did (--start)
        // begins that far into the file instead.
        const int64_t lead = plan.music_start - plan.origin;
        const std::string place =
            lead >= 0
                ? ",adelay=delays=" + std::to_string(audio_sample(lead, plan.units_per_second)) +
                      "S:all=1"
                : ",atrim=start_sample=" +
                      std::to_string(audio_sample(-lead, plan.units_per_second)) +
                      ",asetpts=PTS-STARTPTS";
        a.insert(a.end(), {"-i", "file:" + plan.soundtrack});
        graph += ";[" + std::to_string(next_input++) +
                 ":a]asetpts=PTS-STARTPTS,aresample=" + std::to_string(AUDIO_RATE) + place +
                 ",atrim=end_sample=" +
                 std::to_string(audio_sample(stop - plan.origin, plan.units_per_second)) + "[a]";
    }
    int32_t metadata_input = -1, cover_input = -1;
    if (!inputs.metadata.empty()) {
        a.insert(a.end(), {"-f", "ffmetadata", "-i", "file:" + inputs.metadata});
        metadata_input = next_input++;
    }
    // MP4 takes the cover as a picture stream, Matroska as an attachment,
    // WebM not at all.
    const bool cover = !inputs.cover.empty() && container == Container::Mp4;
    if (cover) {
        a.insert(a.end(), {"-f", "rawvideo", "-pix_fmt", "bgr0", "-s",
                           size_text(inputs.cover_size.w, inputs.cover_size.h, 'x'), "-i",
                           "file:" + inputs.cover});
        cover_input = next_input++;
    }
    // One thread for the filter graph: threading it costs half again its
    // time in all, and one thread keeps ahead of the encoder. (ffmpeg 5.1
    // applies -filter_threads to simple graphs only, not to this one.)
    a.insert(a.end(), {"-filter_complex_threads", "1", "-filter_complex", graph, "-map", "[v]"});
    if (sound) a.insert(a.end(), {"-map", "[a]"});
    if (cover) a.insert(a.end(), {"-map", std::to_string(cover_input) + ":v"});
    // A keyframe every half second, whatever the content: players and video
    // sites seek to any point quickly, and each group of pictures is closed,
    // so it decodes without the one before it.
    const std::string gop = std::to_string(std::max(1, (s.video_fps + 1) / 2));
    const std::string crf = std::to_string(s.crf);
    if (webm) {
        a.insert(a.end(), {"-c:v:0", "libvpx-vp9", "-crf", crf, "-b:v", "0", "-row-mt", "1",
                           "-deadline", "good", "-cpu-used", "4", "-g", gop, "-keyint_min", gop});
    } else {
        a.insert(a.end(), {"-c:v:0", "libx264", "-preset", "veryfast", "-crf", crf});
        a.insert(a.end(), {"-profile:v:0", "high", "-g", gop, "-keyint_min", gop, "-sc_threshold",
                           "0", "-bf", "2", "-flags:v:0", "+cgop"});
        a.insert(a.end(), {"-threads:v:0", std::to_string(X264_THREADS)});
    }
    a.insert(a.end(), {"-r", fps, "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc",
                       "bt709", "-color_range", "tv"});
    if (cover) a.insert(a.end(), {"-c:v:1", "png", "-disposition:v:1", "attached_pic"});
    // Matroska carries no encoder delay for AAC, so players would start
    // its sound 1024 samples late; it gets lossless FLAC, which has none.
    if (sound && webm) a.insert(a.end(), {"-c:a", "libopus", "-b:a", "192k"});
    if (sound && container == Container::Matroska) a.insert(a.end(), {"-c:a", "flac"});
    if (sound && container == Container::Mp4) a.insert(a.end(), {"-c:a", "aac", "-b:a", "384k"});
    if (metadata_input >= 0)
        a.insert(a.end(), {"-map_metadata", std::to_string(metadata_input), "-map_chapters",
                           std::to_string(metadata_input)});
    if (container == Container::Matroska && !inputs.cover_png.empty())
        a.insert(a.end(), {"-attach", inputs.cover_png, "-metadata:s:t:0", "mimetype=image/png",
                           "-metadata:s:t:0", "filename=cover.png"});
    if (container == Container::Mp4) a.insert(a.end(), {"-movflags", "+faststart"});
    a.insert(a.end(), {"-f",
                       container == Container::Mp4 ? "mp4"
                       : webm                      ? "webm"
                                                   : "matroska",
                       "file:" + temp_path});
    return a;
}

} // namespace qor
