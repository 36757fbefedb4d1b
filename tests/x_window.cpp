// x_window: what the smoke test of the real program needs from the X server.
//
//   x_window wait TITLE SECONDS   waits until a window of that title is mapped
//   x_window shot TITLE FILE.ppm  grabs the window's picture from the server,
//                                 writes it as a binary PPM and prints
//                                 "size W H nonblack PERMILLE colours N box X0 Y0 X1 Y1"
//                                 (box: the bounding box of non-black pixels,
//                                 X1 and Y1 exclusive; the colour count stops at 1000)
//   x_window screen TITLE FILE.ppm
//                                 the same, grabbed from the screen (the root
//                                 window) where the window lies: what a
//                                 screenshot shows, also of programs (Wine) whose
//                                 own window reads back black
//   x_window close TITLE          asks the window to close, as a window
//                                 manager's close button does (WM_DELETE_WINDOW)
//   x_window place TITLE          prints "at X Y size W H screen SW SH": the
//                                 window's place on the screen
//   x_window key TITLE KEYSYM     gives the window the keyboard focus and
//                                 types the key (press and release), e.g. Escape
//   x_window watch TITLE SECONDS  grabs the window as fast as the server
//                                 answers for that long and prints "NS SUM
//                                 HASH" per grab: the middle of the grab on
//                                 the steady clock (CLOCK_MONOTONIC), the sum
//                                 of its pixels' red, green and blue, and
//                                 FNV-1a (64 bits) over its pixels as words
//                                 0x00RRGGBB, rows top to bottom
//
// Exit status 0 on success, 1 when the window is not found or the grab fails.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace {

bool has_title(Display* display, Window window, const char* title) {
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name) return false;
    const bool same = std::strcmp(name, title) == 0;
    XFree(name);
    return same;
}

// Depth-first through the tree: without a window manager the program's
// window is a child of the root, with one it sits inside a frame.
Window find_window(Display* display, Window under, const char* title) {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable && has_title(display, children[i], title))
            found = children[i];
        else
            found = find_window(display, children[i], title);
    }
    if (children) XFree(children);
    return found;
}

int wait_for(Display* display, const char* title, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (find_window(display, DefaultRootWindow(display), title)) return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::fprintf(stderr, "x_window: no window '%s' after %g s\n", title, seconds);
    return 1;
}

int shot(Display* display, Window window, const char* path, bool from_screen) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display, window, &attributes);
    int w = attributes.width, h = attributes.height, left = 0, top = 0;
    Window source = window;
    if (from_screen) {
        source = DefaultRootWindow(display);
        Window child;
        XTranslateCoordinates(display, window, source, 0, 0, &left, &top, &child);
        const int sw = DisplayWidth(display, DefaultScreen(display));
        const int sh = DisplayHeight(display, DefaultScreen(display));
        if (left < 0) w += left, left = 0;
        if (top < 0) h += top, top = 0;
        if (left + w > sw) w = sw - left;
        if (top + h > sh) h = sh - top;
        if (w <= 0 || h <= 0) {
            std::fprintf(stderr, "x_window: the window is off the screen\n");
            return 1;
        }
    }
    XImage* image =
        XGetImage(display, source, left, top, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "x_window: cannot grab the window's picture\n");
        return 1;
    }
    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::fprintf(stderr, "x_window: cannot write %s\n", path);
        XDestroyImage(image);
        return 1;
    }
    std::fprintf(out, "P6\n%d %d\n255\n", w, h);
    long nonblack = 0;
    int x0 = w, y0 = h, x1 = 0, y1 = 0;
    std::set<unsigned long> colours;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const unsigned char rgb[3] = {
                static_cast<unsigned char>((p & image->red_mask) >>
                                           __builtin_ctzl(image->red_mask)),
                static_cast<unsigned char>((p & image->green_mask) >>
                                           __builtin_ctzl(image->green_mask)),
                static_cast<unsigned char>((p & image->blue_mask) >>
                                           __builtin_ctzl(image->blue_mask))};
            std::fwrite(rgb, 1, 3, out);
            if (colours.size() < 1000) colours.insert(p);
            if (rgb[0] | rgb[1] | rgb[2]) {
                ++nonblack;
                if (x < x0) x0 = x;
                if (y < y0) y0 = y;
                if (x >= x1) x1 = x + 1;
                if (y >= y1) y1 = y + 1;
            }
        }
    std::fclose(out);
    XDestroyImage(image);
    std::printf("size %d %d nonblack %ld colours %zu box %d %d %d %d\n", w, h,
                nonblack * 1000 / (long(w) * h), colours.size(), x0, y0, x1, y1);
    return 0;
}

int close_window(Display* display, Window window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

// A window can go away between listing the tree and asking about it (the
// program opens and closes helper windows as it starts): the request then
// fails, which by default ends this tool.
int ignore_error(Display*, XErrorEvent*) {
    return 0;
}

int place(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    std::printf("at %d %d size %d %d screen %d %d\n", x, y, attributes.width, attributes.height,
                DisplayWidth(display, DefaultScreen(display)),
                DisplayHeight(display, DefaultScreen(display)));
    return 0;
}

int type_key(Display* display, Window window, const char* name) {
    const KeySym sym = XStringToKeysym(name);
    if (sym == NoSymbol) {
        std::fprintf(stderr, "x_window: no key '%s'\n", name);
        return 1;
    }
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    for (const int type : {KeyPress, KeyRelease}) {
        XEvent event = {};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.same_screen = True;
        event.xkey.keycode = XKeysymToKeycode(display, sym);
        event.xkey.time = CurrentTime;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XSync(display, False);
    return 0;
}

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int watch(Display* display, Window window, double seconds) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    const int64_t end = now_ns() + int64_t(seconds * 1e9);
    while (now_ns() < end) {
        const int64_t before = now_ns();
        XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                                  unsigned(attributes.height), AllPlanes, ZPixmap);
        const int64_t after = now_ns();
        if (!image) return 1;
        unsigned long long sum = 0, hash = 0xcbf29ce484222325ull;
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                sum += (p & 0xff) + ((p >> 8) & 0xff) + ((p >> 16) & 0xff);
                hash = (hash ^ (p & 0xffffff)) * 0x100000001b3ull;
            }
        XDestroyImage(image);
        std::printf("%lld %llu %llu\n", static_cast<long long>((before + after) / 2), sum, hash);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc < 3 || (command != "close" && command != "place" && argc < 4)) {
        std::fprintf(stderr, "usage: x_window wait|shot|screen|close|place|key|watch TITLE "
                             "[SECONDS|FILE|KEY]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_window: cannot open the X display\n");
        return 1;
    }
    XSetErrorHandler(ignore_error);
    int status = 1;
    if (command == "wait") {
        status = wait_for(display, argv[2], std::atof(argv[3]));
    } else {
        const Window window = find_window(display, DefaultRootWindow(display), argv[2]);
        if (!window)
            std::fprintf(stderr, "x_window: no window '%s'\n", argv[2]);
        else if (command == "shot" || command == "screen")
            status = shot(display, window, argv[3], command == "screen");
        else if (command == "close")
            status = close_window(display, window);
        else if (command == "place")
            status = place(display, window);
        else if (command == "key")
            status = type_key(display, window, argv[3]);
        else if (command == "watch")
            status = watch(display, window, std::atof(argv[3]));
    }
    XCloseDisplay(display);
    return status;
}
