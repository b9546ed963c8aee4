// A small X11 helper for the end-to-end tests: finds top-level windows by caption, lists
// them, and asks them to close the way a window manager does (WM_DELETE_WINDOW).
//   xwin find <caption> <seconds>   prints the window id once it is mapped
//   xwin list                       prints "id pid mapped caption" per top-level window
//   xwin close <id>                 sends WM_DELETE_WINDOW
//   xwin geometry <id>              prints "x y width height" on the root window
//   xwin screen                     prints "width height" of the root window
//   xwin class <id>                 prints the WM_CLASS instance and class, one a line
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string caption(Display *display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, netName, 0, 4096, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        text.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
        return text;
    }
    char *name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        text = name;
        XFree(name);
    }
    return text;
}

long pidOf(Display *display, Window window)
{
    const Atom netPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, netPid, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (count == 1)
            pid = static_cast<long>(*reinterpret_cast<unsigned long *>(data));
        XFree(data);
    }
    return pid;
}

bool mapped(Display *display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

std::vector<Window> topLevels(Display *display)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: xwin find <caption> <seconds> | list | close <id> | geometry <id> | "
                 "screen | class <id>\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xwin: cannot open the display\n");
        return 2;
    }
    const std::string command = argv[1];
    if (command == "find" && argc == 4) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(long(std::atof(argv[3]) * 1000));
        do {
            for (Window w : topLevels(display))
                if (mapped(display, w) && caption(display, w) == argv[2]) {
                    std::printf("%lu\n", w);
                    return 0;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < deadline);
        return 1;
    }
    if (command == "list" && argc == 2) {
        for (Window w : topLevels(display)) {
            const std::string text = caption(display, w);
            if (!text.empty())
                std::printf("%lu %ld %d %s\n", w, pidOf(display, w), mapped(display, w) ? 1 : 0,
                            text.c_str());
        }
        return 0;
    }
    if (command == "close" && argc == 3) {
        const Window w = std::strtoul(argv[2], nullptr, 10);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, w, False, NoEventMask, &event);
        XSync(display, False);
        return 0;
    }
    if (command == "geometry" && argc == 3) {
        const Window w = std::strtoul(argv[2], nullptr, 10);
        XWindowAttributes a;
        Window child;
        int x = 0, y = 0;
        if (!XGetWindowAttributes(display, w, &a) ||
            !XTranslateCoordinates(display, w, DefaultRootWindow(display), 0, 0, &x, &y, &child))
            return 1;
        std::printf("%d %d %d %d\n", x, y, a.width, a.height);
        return 0;
    }
    if (command == "screen" && argc == 2) {
        std::printf("%d %d\n", DisplayWidth(display, DefaultScreen(display)),
                    DisplayHeight(display, DefaultScreen(display)));
        return 0;
    }
    if (command == "class" && argc == 3) {
        XClassHint hint{};
        if (!XGetClassHint(display, std::strtoul(argv[2], nullptr, 10), &hint))
            return 1;
        std::printf("%s\n%s\n", hint.res_name ? hint.res_name : "",
                    hint.res_class ? hint.res_class : "");
        XFree(hint.res_name);
        XFree(hint.res_class);
        return 0;
    }
    return usage();
}
