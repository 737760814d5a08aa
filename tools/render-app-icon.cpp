// render-app-icon: writes the application's icon into an icon theme folder: the scalable
// drawing and a bitmap at each size the theme gets. Runs without a display.
#include "application/menubar/ApplicationIcon.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>

using namespace ventoral;

namespace {

// mkpath creates the missing size folders. QSaveFile writes to a temporary file and commit
// replaces the target only after every byte is written, so a failed write leaves no cut-off icon
// behind.
bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

} // namespace

int main(int argc, char** argv) {
    // The platform must be chosen before QGuiApplication is built. offscreen needs no display, and
    // a value already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM")) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage: render-app-icon THEME-FOLDER (for example .../hicolor)\n");
        return 2;
    }
    const QString theme = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLatin1(ApplicationIcon::themeName);
    if (!write(theme + "/scalable/apps/" + name + ".svg",
               QByteArray::fromStdString(ApplicationIcon::svg()))) {
        std::fprintf(stderr, "render-app-icon: cannot write the scalable icon\n");
        return 1;
    }
    // Each PNG is encoded into memory first so it goes through the same write. Size 48, for
    // example, lands at THEME/48x48/apps/NAME.png.
    for (int size : ApplicationIcon::bitmapSizes) {
        const QString path = QString("%1/%2x%2/apps/%3.png").arg(theme).arg(size).arg(name);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!ApplicationIcon::render(size).save(&buffer, "PNG") || !write(path, png)) {
            std::fprintf(stderr, "render-app-icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
