// Test equipment for the program-level tests on an X server: how a window
// looks as the server shows it.
//
//   window_pixels WINDOW-ID    prints "dark N%" (the share of pixels of grey
//                              level < 32) and "colours N" (how many
//                              different colours, counted up to 1000)
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <set>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: window_pixels WINDOW-ID\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    bool ok = false;
    const WId window = QString(argv[1]).toULongLong(&ok, 0);
    if (!ok || !QGuiApplication::primaryScreen()) return 2;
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
