// Test equipment for the program-level tests on an X server: how a window
// looks on the screen, as a user sees it.
//
//   window_pixels WINDOW-ID    reads the root window's pixels over the
//                              window's rectangle (what `xwd -root` reads
//                              there) and prints
//                                dark N%        the share of pixels of grey level < 32
//                                brightest N    the highest grey level (0 ... 255)
//                                colours N      how many different colours, counted up to 1000
//                                colormap screen|own   whether the window carries the
//                                               screen's default colormap
//
// The window's own contents are not read: a grab of the window can show
// what the program drew while the screen at its place shows something else.
// The colormap line matters to readers of the screen that take every window
// through its own colormap (xwd): a window whose colormap is not the
// screen's sends them down a path that can lose the window whole.
// Exit status 1 when the window does not exist or is not on the screen, 2
// for a wrong call or no display.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace {

bool g_failed = false;
int NoteError(Display*, XErrorEvent*) {
    g_failed = true;
    return 0;
}

int Grey(unsigned long pixel, const Visual* visual) {
    auto channel = [&](unsigned long mask) {
        if (mask == 0) return 0UL;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        const unsigned long value = (pixel & mask) >> shift, top = mask >> shift;
        return value * 255 / top;
    };
    const unsigned long r = channel(visual->red_mask), g = channel(visual->green_mask), b = channel(visual->blue_mask);
    return static_cast<int>((r * 11 + g * 16 + b * 5) / 32);  // as Qt's qGray
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_pixels WINDOW-ID\n");
        return 2;
    }
    char* end = nullptr;
    const Window window = std::strtoul(argv[1], &end, 0);
    if (!end || *end || window == 0) return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    XSetErrorHandler(NoteError);
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || g_failed || attributes.map_state != IsViewable) return 1;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
    // The part of the window that lies on the screen.
    const int left = std::max(0, x), top = std::max(0, y);
    const int right = std::min(DisplayWidth(display, screen), x + attributes.width);
    const int bottom = std::min(DisplayHeight(display, screen), y + attributes.height);
    if (right <= left || bottom <= top) return 1;
    XImage* image = XGetImage(display, root, left, top, static_cast<unsigned>(right - left),
                              static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
    if (!image || g_failed) return 1;
    const Visual* visual = DefaultVisual(display, screen);
    long dark = 0;
    int brightest = 0;
    std::set<unsigned long> colours;
    for (int j = 0; j < image->height; ++j)
        for (int i = 0; i < image->width; ++i) {
            const unsigned long pixel = XGetPixel(image, i, j);
            const int grey = Grey(pixel, visual);
            dark += grey < 32;
            brightest = std::max(brightest, grey);
            if (colours.size() < 1000) colours.insert(pixel);
        }
    std::printf("dark %ld%%\n", dark * 100 / (static_cast<long>(image->width) * image->height));
    std::printf("brightest %d\n", brightest);
    std::printf("colours %zu\n", colours.size());
    std::printf("colormap %s\n", attributes.colormap == DefaultColormap(display, screen) ? "screen" : "own");
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}
