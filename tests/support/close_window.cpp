// Test equipment for the program-level tests on an X server: a window
// closed as a window manager closes it when the user asks, for the tests
// that run without one.
//
//   close_window WINDOW-ID     sends the window the WM_DELETE_WINDOW message
//                              (the window's own close, as its frame's close
//                              button sends it)
//
// Exit status 1 when the window does not take that message or does not
// exist, 2 for a wrong call or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool g_failed = false;
int NoteError(Display*, XErrorEvent*) {
    g_failed = true;
    return 0;
}

bool TakesDelete(Display* display, Window window, Atom deleteWindow) {
    Atom* protocols = nullptr;
    int count = 0;
    if (!XGetWMProtocols(display, window, &protocols, &count)) return false;
    bool takes = false;
    for (int i = 0; i < count; ++i) takes = takes || protocols[i] == deleteWindow;
    XFree(protocols);
    return takes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: close_window WINDOW-ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "close_window: no display\n");
        return 2;
    }
    XSetErrorHandler(NoteError);
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    if (!TakesDelete(display, window, deleteWindow) || g_failed) {
        std::fprintf(stderr, "close_window: window %s takes no WM_DELETE_WINDOW\n", argv[1]);
        return 1;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return g_failed ? 1 : 0;
}
