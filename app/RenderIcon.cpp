// Renders the program's icon, the detector picture the window shows, into the hicolor sizes the
// package installs: kesta-render-icon OUTDIR -> OUTDIR/NxN/apps/kesta-awp.png. Run at build time.
#include "Icons.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kesta-render-icon OUTDIR\n");
        return 2;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QString dir = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(dir) || !DrawDetectorPicture(size, size).save(dir + "/kesta-awp.png", "PNG")) {
            std::fprintf(stderr, "cannot write the %dx%d icon into %s\n", size, size, argv[1]);
            return 1;
        }
    }
    return 0;
}
