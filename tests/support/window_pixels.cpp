// Test equipment for the program-level tests on an X server: how much of a
// window, as the server shows it, is near black.
//
//   window_pixels WINDOW-ID    prints "dark N%" (pixels of grey level < 32)
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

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
    if (image.isNull()) return 1;
    long dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 32;
    std::printf("dark %ld%%\n", dark * 100 / (static_cast<long>(image.width()) * image.height()));
    return 0;
}
