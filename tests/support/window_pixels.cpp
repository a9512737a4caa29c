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
//   window_pixels --image FILE  the same three lines (no colormap line) for
//                              a picture of the screen at a window's place
//                              (a compositor's screenshot, PNG or PPM)
//
//   window_pixels --text X Y WIDTH HEIGHT TEXT
//                              whether the screen (the root window's pixels)
//                              shows TEXT, whole, within the rectangle: drawn
//                              in the programs' 8-point font (DejaVu Sans
//                              Condensed, 11 pixels), dark on light, with no
//                              other ink just before or after it. Prints
//                              "text at X Y" (status 0) or "no text" (1).
//
//   window_pixels --box-text X Y WIDTH HEIGHT TEXT
//                              the same in the font of Qt's own windows (a
//                              message box's text): the application's
//                              default font, as the programs have it; TEXT
//                              may also be a line's first words, with no
//                              ink closer than a blank's width after them
//                              (a box lays out its lines as a whole, so
//                              words further on stand a pixel apart from
//                              where they stand alone).
//
//   window_pixels --contrast X Y WIDTH HEIGHT
//                              how well the text within the rectangle reads
//                              on the screen: the lowest contrast ratio
//                              (1 ... 21, by the colours' relative luminance)
//                              between text and the background it lies on,
//                              over the 24-pixel squares (half a square
//                              apart; in a rectangle smaller than that,
//                              squares of its width or height) that show text. Backgrounds are the
//                              colours of even areas (a pixel whose 5 x 5
//                              neighbourhood is all its colour: a page, a
//                              note's box, a table heading); text is every
//                              other pixel (glyphs, lines); a square shows
//                              text where a twentieth of it is. Prints
//                              "lowest contrast R at X Y" (the square's
//                              corner), or "no text" (status 1).
//
// The window's own contents are not read: a grab of the window can show
// what the program drew while the screen at its place shows something else.
// The colormap line matters to readers of the screen that take every window
// through its own colormap (xwd): a window whose colormap is not the
// screen's sends them down a path that can lose the window whole.
// Exit status 1 when the window does not exist or is not on the screen, 2
// for a wrong call or no display.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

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

// What the pixels of a window's place show: dark ones, the brightest, colours.
struct Look {
    long pixels = 0, dark = 0;
    int brightest = 0;
    std::set<unsigned long> colours;
    void Add(unsigned long colour, int grey) {
        ++pixels;
        dark += grey < 32;
        brightest = std::max(brightest, grey);
        if (colours.size() < 1000) colours.insert(colour);
    }
    void Print() const {
        std::printf("dark %ld%%\n", pixels ? dark * 100 / pixels : 100);
        std::printf("brightest %d\n", brightest);
        std::printf("colours %zu\n", colours.size());
    }
};

// A picture of the screen, read from a file.
int LooksOfImage(const char* path) {
    const QImage image(QString::fromLocal8Bit(path));
    if (image.isNull()) return 1;
    Look look;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y) & 0xffffff;
            look.Add(pixel, qGray(pixel));
        }
    look.Print();
    return 0;
}

// The root window's pixels over the window's place, read by Xlib.
int Looks(const char* id) {
    char* end = nullptr;
    const Window window = std::strtoul(id, &end, 0);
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
    Look look;
    for (int j = 0; j < image->height; ++j)
        for (int i = 0; i < image->width; ++i) {
            const unsigned long pixel = XGetPixel(image, i, j);
            look.Add(pixel, Grey(pixel, visual));
        }
    look.Print();
    std::printf("colormap %s\n", attributes.colormap == DefaultColormap(display, screen) ? "screen" : "own");
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}

// The ink of an image: its pixels darker than middle grey.
struct Ink {
    int width = 0, height = 0;
    std::vector<bool> dark;
    explicit Ink(const QImage& image) : width(image.width()), height(image.height()) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) dark.push_back(qGray(image.pixel(x, y)) < 128);
    }
    bool At(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && dark[y * width + x]; }
};

// The programs' 8-point font.
QFont DialogFont() {
    QFont font("DejaVu Sans Condensed");
    font.setStyleStrategy(QFont::PreferDefault);
    font.setPixelSize(11);
    return font;
}

// TEXT as the programs draw it in the font, cut to its ink.
QImage Drawn(const QString& text, const QFont& font) {
    const QFontMetrics metrics(font);
    QImage image(metrics.horizontalAdvance(text) + 4, metrics.height() + 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(2, 2 + metrics.ascent(), text);
    painter.end();
    const Ink ink(image);
    int left = ink.width, top = ink.height, right = -1, bottom = -1;
    for (int y = 0; y < ink.height; ++y)
        for (int x = 0; x < ink.width; ++x)
            if (ink.At(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < 0 ? QImage() : image.copy(left, top, right - left + 1, bottom - top + 1);
}

// TEXT whole within the rectangle: no ink within `clear` pixels before or after it.
// tolerance: the share (1/n) of the text's inked pixels that may fall
// otherwise at the glyphs' edges.
int FindText(int x, int y, int width, int height, const QString& text, const QFont& font, int clear, long tolerance) {
    const QImage drawn = Drawn(text, font);
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0, x, y, width, height).toImage();
    if (drawn.isNull() || shown.isNull()) return 2;
    const Ink want(drawn), have(shown);
    long inked = 0;
    for (bool d : want.dark) inked += d;
    const long allowed = std::max(2L, inked / tolerance);
    for (int oy = 0; oy + want.height <= have.height; ++oy)
        for (int ox = 0; ox + want.width <= have.width; ++ox) {
            long wrong = 0;
            for (int j = 0; j < want.height && wrong <= allowed; ++j)
                for (int i = 0; i < want.width && wrong <= allowed; ++i) wrong += want.At(i, j) != have.At(ox + i, oy + j);
            if (wrong > allowed) continue;
            bool whole = true;
            for (int j = 0; j < want.height && whole; ++j)
                for (int i = 1; i <= clear && whole; ++i)
                    whole = !have.At(ox - i, oy + j) && !have.At(ox + want.width - 1 + i, oy + j);
            if (!whole) continue;
            std::printf("text at %d %d\n", x + ox, y + oy);
            return 0;
        }
    std::printf("no text\n");
    return 1;
}

double Luminance(QRgb c) {
    auto channel = [](int v) {
        const double f = v / 255.0;
        return f <= 0.04045 ? f / 12.92 : std::pow((f + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int LowestContrast(int x, int y, int width, int height) {
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0, x, y, width, height).toImage();
    if (shown.isNull()) return 2;
    const int w = shown.width(), h = shown.height();
    auto at = [&](int i, int j) { return shown.pixel(i, j) & 0xFFFFFFu; };
    // The colours of even areas.
    constexpr int kReach = 2;
    std::set<QRgb> areas;
    for (int j = kReach; j + kReach < h; ++j)
        for (int i = kReach; i + kReach < w; ++i) {
            const QRgb c = at(i, j);
            if (areas.count(c)) continue;
            bool even = true;
            for (int dj = -kReach; dj <= kReach && even; ++dj)
                for (int di = -kReach; di <= kReach && even; ++di) even = at(i + di, j + dj) == c;
            if (even) areas.insert(c);
        }
    // A field smaller than a square (a value field of a form) is one square
    // of its own size.
    const int kSquare = std::min({24, w, h}), kStep = std::max(1, kSquare / 2), kTextShare = 20;
    double lowest = 0;
    int lowestX = 0, lowestY = 0;
    for (int top = 0; top + kSquare <= h; top += kStep)
        for (int left = 0; left + kSquare <= w; left += kStep) {
            std::map<QRgb, int> background;
            std::vector<QRgb> text;
            for (int j = top; j < top + kSquare; ++j)
                for (int i = left; i < left + kSquare; ++i) {
                    const QRgb c = at(i, j);
                    if (areas.count(c)) ++background[c];
                    else text.push_back(c);
                }
            if (background.empty() || static_cast<int>(text.size()) * kTextShare < kSquare * kSquare) continue;
            const QRgb ground = std::max_element(background.begin(), background.end(), [](const auto& a, const auto& b) {
                                    return a.second < b.second;
                                })->first;
            double best = 1;
            for (QRgb c : text) best = std::max(best, Contrast(c, ground));
            if (lowest == 0 || best < lowest) lowest = best, lowestX = x + left, lowestY = y + top;
        }
    if (lowest == 0) {
        std::printf("no text\n");
        return 1;
    }
    std::printf("lowest contrast %.1f at %d %d\n", lowest, lowestX, lowestY);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool text = argc == 7 && (mode == "--text" || mode == "--box-text");
    const bool contrast = argc == 6 && mode == "--contrast";
    if (argc == 3 && mode == "--image") return LooksOfImage(argv[2]);
    if (argc != 2 && !text && !contrast) {
        std::fprintf(stderr,
                     "usage: window_pixels WINDOW-ID | window_pixels --image FILE\n"
                     "       window_pixels --text|--box-text X Y WIDTH HEIGHT TEXT\n"
                     "       window_pixels --contrast X Y WIDTH HEIGHT\n");
        return 2;
    }
    if (argc == 2) return Looks(argv[1]);
    QGuiApplication app(argc, argv);
    if (!QGuiApplication::primaryScreen()) return 2;
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    if (contrast) return LowestContrast(x, y, width, height);
    const QString shown = QString::fromLocal8Bit(argv[6]);
    if (mode == "--text") return FindText(x, y, width, height, shown, DialogFont(), 6, 20);
    // A message box's text is drawn in Qt's default font, which this program
    // shares; at its size the glyph edges of a line fall otherwise in about 1
    // pixel of its ink in 20, so it is given 1 in 10 (another text of the
    // same length still misses by far).
    const QFont font = QGuiApplication::font();
    return FindText(x, y, width, height, shown, font, std::max(2, QFontMetrics(font).horizontalAdvance(' ') - 1), 10);
}
