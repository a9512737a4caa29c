// Test equipment for the program-level tests on an X server: how a window
// looks as the server shows it.
//
//   window_pixels WINDOW-ID    prints "dark N%" (the share of pixels of grey
//                              level < 32) and "colours N" (how many
//                              different colours, counted up to 1000)
//   window_pixels --text X Y WIDTH HEIGHT TEXT
//                              whether the screen (the root window's pixels)
//                              shows TEXT, whole, within the rectangle: drawn
//                              in the programs' 8-point font (DejaVu Sans
//                              Condensed, 11 pixels), dark on light, with no
//                              other ink just before or after it. Prints
//                              "text at X Y" (status 0) or "no text" (1).
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

int Looks(WId window) {
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    if (image.isNull() || image.width() == 0 || image.height() == 0) return 1;
    long dark = 0;
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            dark += qGray(pixel) < 32;
            if (colours.size() < 1000) colours.insert(pixel & 0xFFFFFF);
        }
    std::printf("dark %ld%%\n", dark * 100 / (static_cast<long>(image.width()) * image.height()));
    std::printf("colours %zu\n", colours.size());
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

// TEXT as the programs draw it, cut to its ink.
QImage Drawn(const QString& text) {
    QFont font("DejaVu Sans Condensed");
    font.setStyleStrategy(QFont::PreferDefault);
    font.setPixelSize(11);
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

int FindText(int x, int y, int width, int height, const QString& text) {
    const QImage drawn = Drawn(text);
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0, x, y, width, height).toImage();
    if (drawn.isNull() || shown.isNull()) return 2;
    const Ink want(drawn), have(shown);
    long inked = 0;
    for (bool d : want.dark) inked += d;
    // A few pixels may fall otherwise at the glyphs' edges.
    const long allowed = std::max(2L, inked / 20);
    constexpr int kClear = 6;  // no ink this close before or after: the text is whole
    for (int oy = 0; oy + want.height <= have.height; ++oy)
        for (int ox = 0; ox + want.width <= have.width; ++ox) {
            long wrong = 0;
            for (int j = 0; j < want.height && wrong <= allowed; ++j)
                for (int i = 0; i < want.width && wrong <= allowed; ++i) wrong += want.At(i, j) != have.At(ox + i, oy + j);
            if (wrong > allowed) continue;
            bool clear = true;
            for (int j = 0; j < want.height && clear; ++j)
                for (int i = 1; i <= kClear && clear; ++i)
                    clear = !have.At(ox - i, oy + j) && !have.At(ox + want.width - 1 + i, oy + j);
            if (!clear) continue;
            std::printf("text at %d %d\n", x + ox, y + oy);
            return 0;
        }
    std::printf("no text\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool text = argc == 7 && std::string(argv[1]) == "--text";
    if (argc != 2 && !text) {
        std::fprintf(stderr, "usage: window_pixels WINDOW-ID | window_pixels --text X Y WIDTH HEIGHT TEXT\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    if (!QGuiApplication::primaryScreen()) return 2;
    if (text)
        return FindText(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                        QString::fromLocal8Bit(argv[6]));
    bool ok = false;
    const WId window = QString(argv[1]).toULongLong(&ok, 0);
    if (!ok) return 2;
    return Looks(window);
}
