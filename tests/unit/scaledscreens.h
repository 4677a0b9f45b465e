#pragma once

#include <QByteArray>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>

#include <cmath>
#include <memory>

// Four offscreen screens side by side with the logical dots per inch that
// Xft.dpi gives on a desktop: 96, 120, 144 and 192, so display scales of 1,
// 1.25, 1.5 and 2. Call useScaledScreens() in main() before the application
// object exists; it replaces the plain offscreen platform of the test run.
namespace scaledscreens {

inline bool useScaledScreens()
{
    static std::unique_ptr<QTemporaryDir> dir;
    dir = std::make_unique<QTemporaryDir>();
    QFile file(dir->filePath(QStringLiteral("screens.json")));
    if (!dir->isValid() || !file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({"screens": [
        {"name": "dpi96", "x": 0, "y": 0, "width": 1000, "height": 800, "logicalDpi": 96},
        {"name": "dpi120", "x": 1000, "y": 0, "width": 1000, "height": 800, "logicalDpi": 120},
        {"name": "dpi144", "x": 2000, "y": 0, "width": 1000, "height": 800, "logicalDpi": 144},
        {"name": "dpi192", "x": 3000, "y": 0, "width": 1000, "height": 800, "logicalDpi": 192}
    ]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(file.fileName()));
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    return true;
}

// The screen of this scale, or null.
inline QScreen *screenOfScale(qreal scale)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (std::abs(screen->devicePixelRatio() - scale) < 1e-9)
            return screen;
    }
    return nullptr;
}

} // namespace scaledscreens

// A main() for a Qt Test class run on the scaled screens.
#define SCALED_SCREENS_TEST_MAIN(TestObject)                                                       \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        if (!scaledscreens::useScaledScreens())                                                    \
            return 1;                                                                              \
        QApplication app(argc, argv);                                                              \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
