#include "platform/sdl/sdl_video.h"

#include "platform/common/picture_layout.h"
#include "platform/common/picture_scale.h"
#include "platform/sdl/sdl_clock.h"

#include "assets/assets.h"
#include "core/artwork.h"
#include "core/data_file.h"
#include "core/types.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qor {

namespace {

struct Video {
    PlayerSettings settings;
    WindowProc class_procedure = nullptr;
    bool mode_set = false;
    Size canvas{0, 0};           // the accepted display mode: the picture's resolution on screen
    Size windowed{0, 0};         // the window's size out of full screen, in points
    SDL_Point windowed_at{0, 0}; // and its place, once the user had it as a window
    bool placed_by_user = false; // windowed_at holds where the window was
    bool scale_told = false;     // the note that --scale was too large is given
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    int32_t max_texture = 0;
    bool fullscreen = false;
    bool destroyed = false;
    std::vector<uint32_t> pixels; // the presented buffer, 0x00RRGGBB words
    Size source_size{0, 0};
    // Without a GPU the CPU scales the picture once into box_texture, and
    // the renderer only copies it; with one, the renderer scales `source`.
    bool cpu_scaling = false;
    PictureScaler scaler;
    SDL_Texture* box_texture = nullptr;
    Size box_texture_size{0, 0};
    SDL_Texture* source = nullptr;       // the presented buffer as a texture (GPU scaling)
    SDL_Texture* intermediate = nullptr; // the nearest-neighbour stage of sharp scaling
    Size intermediate_size{0, 0};
    Size dst{0, 0};              // canvas area of the last presentation; 0x0 before the first
    std::string overlay;         // the player's text over the picture; empty: none
    SDL_Texture* font = nullptr; // OVERLAY_FONT_PATH, alpha = coverage
    bool font_tried = false;     // loading it was tried (once: a failure is said once)
};

Video video;

constexpr int32_t DISPLAY_CHANGE_BAD_MODE = -2;

WindowHandle handle_of_video() {
    return reinterpret_cast<WindowHandle>(&video);
}

// The box computed by the CPU, then copied 1:1.
void render_on_cpu(const PresentPlan& plan) {
    const Size box = {plan.box.w, plan.box.h};
    if (!video.box_texture || !(video.box_texture_size == box)) {
        if (video.box_texture) SDL_DestroyTexture(video.box_texture);
        video.box_texture = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_XRGB8888,
                                              SDL_TEXTUREACCESS_STREAMING, box.w, box.h);
        video.box_texture_size = box;
        if (!video.box_texture) return;
    }
    scaler_prepare(&video.scaler, plan, video.source_size);
    void* words = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(video.box_texture, nullptr, &words, &pitch) != 0) return;
    scale_to_box(&video.scaler, video.pixels.data(), static_cast<uint32_t*>(words),
                 pitch / int(sizeof(uint32_t)));
    SDL_UnlockTexture(video.box_texture);
    const SDL_Rect at = {plan.box.x, plan.box.y, plan.box.w, plan.box.h};
    SDL_RenderCopy(video.renderer, video.box_texture, nullptr, &at);
}

// The lettering sheet as white with the sheet's grey as alpha.
void load_font() {
    video.font_tried = true;
    std::vector<uint32_t> sheet(SCREEN_WORDS);
    try {
        load_tga(sheet.data(), OVERLAY_FONT_PATH);
    } catch (const DataError& error) {
        std::fprintf(stderr, "qor: warning: %s; no overlay\n", error.what());
        return;
    }
    for (uint32_t& w : sheet) w = ((w >> 8) & 0xFFu) << 24 | 0xFFFFFFu;
    video.font = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STATIC, screen_width, screen_height);
    if (!video.font) return;
    SDL_UpdateTexture(video.font, nullptr, sheet.data(), screen_width * int(sizeof(uint32_t)));
    SDL_SetTextureBlendMode(video.font, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(video.font, SDL_ScaleModeLinear);
}

// The player's text in the picture box's top-left corner, on a dark panel,
// its lines 1/24 of the box high.
void draw_overlay(const Rect& box) {
    if (video.overlay.empty()) return;
    if (!video.font_tried) load_font();
    if (!video.font) return;
    std::vector<std::string> lines;
    size_t widest = 0;
    for (size_t at = 0; at < video.overlay.size();) {
        size_t end = video.overlay.find('\n', at);
        if (end == std::string::npos) end = video.overlay.size();
        lines.push_back(video.overlay.substr(at, end - at));
        widest = std::max(widest, end - at);
        at = end + 1;
    }
    const int glyph_h = std::max(12, box.h / 24);
    const int glyph_w = glyph_h * OVERLAY_GLYPH.w / OVERLAY_GLYPH.h;
    const int margin = glyph_h / 2;
    const SDL_Rect panel = {box.x + margin, box.y + margin, int(widest) * glyph_w + 2 * margin,
                            int(lines.size()) * glyph_h + margin};
    SDL_SetRenderDrawBlendMode(video.renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 170);
    SDL_RenderFillRect(video.renderer, &panel);
    SDL_SetRenderDrawBlendMode(video.renderer, SDL_BLENDMODE_NONE);
    for (size_t l = 0; l < lines.size(); ++l)
        for (size_t i = 0; i < lines[l].size(); ++i) {
            const int c = static_cast<unsigned char>(lines[l][i]);
            if (c <= 32 || c > 126) continue;
            const int g = c - 32;
            const SDL_Rect from = {g % OVERLAY_GLYPHS_PER_ROW * OVERLAY_GLYPH.w,
                                   g / OVERLAY_GLYPHS_PER_ROW * OVERLAY_GLYPH.h, OVERLAY_GLYPH.w,
                                   OVERLAY_GLYPH.h};
            const SDL_Rect to = {panel.x + margin + int(i) * glyph_w,
                                 panel.y + margin / 2 + int(l) * glyph_h, glyph_w, glyph_h};
            SDL_RenderCopy(video.renderer, video.font, &from, &to);
        }
}

void render_picture() {
    SDL_SetRenderTarget(video.renderer, nullptr);
    SDL_RenderSetClipRect(video.renderer, nullptr);
    SDL_SetRenderDrawColor(video.renderer, 0, 0, 0, 255);
    SDL_RenderClear(video.renderer);
    if (video.pixels.empty() || video.dst.w <= 0 || video.dst.h <= 0) return;

    Size output{0, 0};
    SDL_GetRendererOutputSize(video.renderer, &output.w, &output.h);
    if (output.w <= 0 || output.h <= 0) return;
    const PresentPlan plan =
        plan_presentation(output, video.canvas, video.dst, video.source_size, video.settings.aspect,
                          video.settings.filter, video.cpu_scaling ? 0 : video.max_texture);
    if (video.cpu_scaling) {
        render_on_cpu(plan);
        draw_overlay(plan.box);
        return;
    }
    if (!video.source) return;

    SDL_Texture* final_texture = video.source;
    if (plan.method == ScaleMethod::Sharp) {
        if (!video.intermediate || !(video.intermediate_size == plan.intermediate)) {
            if (video.intermediate) SDL_DestroyTexture(video.intermediate);
            video.intermediate = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_XRGB8888,
                                                   SDL_TEXTUREACCESS_TARGET, plan.intermediate.w,
                                                   plan.intermediate.h);
            video.intermediate_size = plan.intermediate;
        }
        if (video.intermediate) {
            SDL_SetTextureScaleMode(video.source, SDL_ScaleModeNearest);
            SDL_SetRenderTarget(video.renderer, video.intermediate);
            SDL_RenderCopy(video.renderer, video.source, nullptr, nullptr);
            SDL_SetRenderTarget(video.renderer, nullptr);
            final_texture = video.intermediate;
        }
        SDL_SetTextureScaleMode(final_texture, SDL_ScaleModeLinear);
    } else {
        SDL_SetTextureScaleMode(video.source, plan.method == ScaleMethod::Nearest
                                                  ? SDL_ScaleModeNearest
                                                  : SDL_ScaleModeLinear);
    }
    const SDL_Rect box = {plan.box.x, plan.box.y, plan.box.w, plan.box.h};
    const SDL_Rect picture = {plan.picture.x, plan.picture.y, plan.picture.w, plan.picture.h};
    SDL_RenderSetClipRect(video.renderer, &box);
    SDL_RenderCopy(video.renderer, final_texture, nullptr, &picture);
    SDL_RenderSetClipRect(video.renderer, nullptr);
    draw_overlay(plan.box);
}

// Mesa's OpenGL without a GPU scales on the CPU, with many threads and far
// more work than scaling the picture directly.
bool renders_in_software(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int name);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    const unsigned char* name = get_string ? get_string(GL_RENDERER_NAME) : nullptr;
    if (!name) return false;
    const char* n = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (std::strstr(n, soft)) return true;
    return false;
}

bool create_renderer() {
    SDL_DisplayMode desktop;
    const int display = SDL_GetWindowDisplayIndex(video.window);
    const bool vsync = video.settings.fps > 0 &&
                       SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &desktop) == 0 &&
                       desktop.refresh_rate == video.settings.fps;
    const Uint32 wanted = SDL_RENDERER_TARGETTEXTURE | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    video.renderer = SDL_CreateRenderer(video.window, -1, SDL_RENDERER_ACCELERATED | wanted);
    if (video.renderer && renders_in_software(video.renderer)) {
        SDL_DestroyRenderer(video.renderer);
        video.renderer = nullptr;
    }
    // The software renderer's window surface goes straight to the window
    // system (X11's shared memory), not through OpenGL once more.
    if (!video.renderer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!video.renderer)
        video.renderer = SDL_CreateRenderer(video.window, -1, SDL_RENDERER_SOFTWARE | wanted);
    if (!video.renderer) return false;
    SDL_RendererInfo info;
    SDL_GetRendererInfo(video.renderer, &info);
    video.max_texture = std::min(info.max_texture_width, info.max_texture_height);
    video.cpu_scaling = renders_in_software(video.renderer);
    return true;
}

} // namespace

void video_configure(const PlayerSettings& settings) {
    video_close();
    video.settings = settings;
}

void video_close() {
    if (video.font) SDL_DestroyTexture(video.font);
    if (video.intermediate) SDL_DestroyTexture(video.intermediate);
    if (video.source) SDL_DestroyTexture(video.source);
    if (video.box_texture) SDL_DestroyTexture(video.box_texture);
    if (video.renderer) SDL_DestroyRenderer(video.renderer);
    if (video.window) SDL_DestroyWindow(video.window);
    video = Video{};
}

bool sdl_register_window_class(const WindowClass* window_class) {
    video.class_procedure = window_class->procedure;
    return true;
}

int32_t sdl_change_display_mode(const DisplayModeRequest* request, uint32_t) {
    if (!request) {
        // Back to the desktop as it was: the desktop's mode never changed, so
        // the picture leaves the screen and the cursor comes back.
        video.mode_set = false;
        if (video.window) {
            SDL_SetWindowFullscreen(video.window, 0);
            SDL_HideWindow(video.window);
        }
        SDL_ShowCursor(SDL_ENABLE);
        return DISPLAY_CHANGE_OK;
    }
    constexpr uint32_t size_fields = MODE_FIELD_WIDTH | MODE_FIELD_HEIGHT;
    const bool sized = (request->dmFields & size_fields) == size_fields;
    const bool depth_ok = !(request->dmFields & MODE_FIELD_BITS_PER_PIXEL) ||
                          request->dmBitsPerPel == 16 || request->dmBitsPerPel == 32;
    // Any such resolution can be shown full screen: it is scaled to the screen.
    if (!sized || !depth_ok || request->dmPelsWidth < 1 || request->dmPelsHeight < 1 ||
        request->dmPelsWidth > 16384 || request->dmPelsHeight > 16384)
        return DISPLAY_CHANGE_BAD_MODE;
    video.mode_set = true;
    video.canvas = {int32_t(request->dmPelsWidth), int32_t(request->dmPelsHeight)};
    return DISPLAY_CHANGE_OK;
}

namespace {

// The window out of full screen: the scale the user asked for (or the
// largest) that fits, with the window manager's frame, in the desktop's
// usable area (without panels and docks), centred there. The frame is known
// only once the window is on the screen; before that it counts as none.
SDL_Rect windowed_place() {
    SDL_Rect usable = {0, 0, 0, 0};
    const int display = video.window ? std::max(0, SDL_GetWindowDisplayIndex(video.window)) : 0;
    SDL_GetDisplayUsableBounds(display, &usable);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (video.window && SDL_GetWindowBordersSize(video.window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    const Size room = {usable.w - left - right, usable.h - top - bottom};
    const int32_t fits = largest_window_scale(room, video.canvas, video.settings.aspect);
    const int32_t asked = video.settings.window_scale;
    const int32_t n = asked > 0 ? std::min(asked, fits) : fits;
    if (asked > n && !video.scale_told) {
        const Size big = window_size(video.canvas, asked, video.settings.aspect);
        std::fprintf(stderr,
                     "qor: --scale %d makes a %dx%d window, larger than the desktop's %dx%d; "
                     "using --scale %d\n",
                     asked, big.w, big.h, room.w, room.h, n);
        video.scale_told = true;
    }
    const Size size = window_size(video.canvas, n, video.settings.aspect);
    return {usable.x + left + (room.w - size.w) / 2, usable.y + top + (room.h - size.h) / 2, size.w,
            size.h};
}

void place_windowed() {
    const SDL_Rect place = windowed_place();
    video.windowed = {place.w, place.h};
    SDL_SetWindowSize(video.window, place.w, place.h);
    SDL_SetWindowPosition(video.window, place.x, place.y);
}

} // namespace

WindowHandle sdl_create_window(uint32_t, const char*, const char* title, uint32_t, int32_t, int32_t,
                               int32_t width, int32_t height, void*) {
    if (video.window || width < 1 || height < 1) return nullptr;
    // Without an accepted mode the window's own size is the canvas.
    if (!video.mode_set) video.canvas = {width, height};

    SDL_Rect place = windowed_place();
    video.windowed = {place.w, place.h};
    video.fullscreen = video.settings.fullscreen;

    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE;
    if (video.fullscreen) {
        // Covering the whole display even where no window manager resizes
        // full-screen windows.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_GetDisplayBounds(0, &place);
    }
    video.window = SDL_CreateWindow(title, place.x, place.y, place.w, place.h, flags);
    if (!video.window) return nullptr;
    if (!create_renderer()) {
        SDL_DestroyWindow(video.window);
        video.window = nullptr;
        return nullptr;
    }
    return handle_of_video();
}

void sdl_hide_cursor() {
    SDL_ShowCursor(SDL_DISABLE);
}

void sdl_show_window(WindowHandle window, int32_t) {
    if (window != handle_of_video() || !video.window) return;
    SDL_ShowWindow(video.window);
    // Now that the window manager framed it, the frame must fit too.
    if (!video.fullscreen) place_windowed();
    SDL_RaiseWindow(video.window);
    video_redraw();
}

DeviceContext sdl_window_surface(WindowHandle window) {
    return window == handle_of_video() && video.window ? reinterpret_cast<DeviceContext>(&video)
                                                       : nullptr;
}

void sdl_stretch_to_surface(DeviceContext surface, int32_t dst_width, int32_t dst_height,
                            int32_t src_width, int32_t src_height, const uint32_t* pixels,
                            const BitmapInfo* info) {
    // Every frame counts on the clock; behind it, only the latest frame that
    // is due is shown.
    const int64_t due = clock_frame_due();
    if (due < 0 || surface != reinterpret_cast<DeviceContext>(&video) || !video.renderer ||
        video.destroyed || !pixels || !bitmap_is_screen_words(info, src_width, src_height))
        return;
    video.pixels.assign(pixels, pixels + size_t(src_width) * size_t(src_height));
    const bool resized = !(video.source_size == Size{src_width, src_height});
    video.source_size = {src_width, src_height};
    if (!video.cpu_scaling) {
        if (!video.source || resized) {
            if (video.source) SDL_DestroyTexture(video.source);
            // 32-bit words 0x00RRGGBB in native byte order, rows top to bottom.
            video.source = SDL_CreateTexture(video.renderer, SDL_PIXELFORMAT_XRGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, src_width, src_height);
            if (!video.source) return;
        }
        SDL_UpdateTexture(video.source, nullptr, pixels, src_width * int(sizeof(uint32_t)));
    }
    video.dst = {dst_width, dst_height};
    render_picture();

    clock_wait_until(due);
    SDL_RenderPresent(video.renderer);
}

WindowHandle video_handle() {
    return video.window ? handle_of_video() : nullptr;
}

bool video_window_shown() {
    return video.window && !video.destroyed;
}

WindowProc video_window_procedure() {
    return video.class_procedure;
}

void video_window_destroyed() {
    video.destroyed = true;
    if (!video.window) return;
    SDL_SetWindowFullscreen(video.window, 0);
    SDL_HideWindow(video.window);
}

void video_toggle_fullscreen() {
    if (!video_window_shown()) return;
    video.fullscreen = !video.fullscreen;
    if (video.fullscreen) {
        // Back out of full screen, the window returns as the user left it.
        SDL_GetWindowSize(video.window, &video.windowed.w, &video.windowed.h);
        SDL_GetWindowPosition(video.window, &video.windowed_at.x, &video.windowed_at.y);
        video.placed_by_user = true;
        SDL_SetWindowFullscreen(video.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(video.window, 0);
        if (video.placed_by_user) {
            SDL_SetWindowSize(video.window, video.windowed.w, video.windowed.h);
            SDL_SetWindowPosition(video.window, video.windowed_at.x, video.windowed_at.y);
        } else {
            place_windowed();
        }
    }
    video_redraw();
}

void video_show_overlay(const std::string& text) {
    if (text == video.overlay) return;
    video.overlay = text;
    video_redraw();
}

void video_redraw() {
    if (!video_window_shown() || !video.renderer) return;
    render_picture();
    SDL_RenderPresent(video.renderer);
}

SDL_Window* video_sdl_window() {
    return video.window;
}

} // namespace qor
