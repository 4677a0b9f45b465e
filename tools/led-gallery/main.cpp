// Shows every LED shape lit and unlit, transparent and opaque with each
// kind of bevel. With --screenshot FILE it saves a picture of the window
// and exits (works on the offscreen platform). With --scale S it shows the
// window at the display scale S, as a desktop set to that scale would (the
// picture then has S times as many pixels each way).
#include "controls/LED/led.h"
#include "toolkit/displayscale.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Qt takes its scale factor from the environment when the application
// object is made, so the option is read before there is one.
QByteArray scaleOption(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
            return argv[i + 1];
        if (std::strncmp(argv[i], "--scale=", 8) == 0)
            return argv[i] + 8;
    }
    return QByteArray();
}

struct Style {
    const char *caption;
    bool transparent;
    TBevelCut outer;
    TBevelCut inner;
};

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray scale = scaleOption(argc, argv);
    if (!scale.isEmpty()) {
        qputenv("QT_SCALE_FACTOR", scale);
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
    }
    UseDesktopScale();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption scaleArgument(u"scale"_s,
        u"Show the window at this display scale, for example 2 or 1.25."_s, u"factor"_s);
    parser.addOption(scaleArgument);
    const QCommandLineOption screenshot(
        u"screenshot"_s, u"Save the window as a PNG and exit."_s, u"file"_s);
    parser.addOption(screenshot);
    parser.process(app);

    const Style styles[] = {
        { "transparent", true, bvRaised, bvNone },
        { "raised", false, bvRaised, bvNone },
        { "lowered", false, bvLowered, bvNone },
        { "space", false, bvSpace, bvNone },
        { "raised+lowered", false, bvRaised, bvLowered },
        { "lowered+raised", false, bvLowered, bvRaised },
        { "none+space", false, bvNone, bvSpace },
    };
    const char *shapes[] = { "ltRound", "ltRect", "ltLeft", "ltRight", "ltUp", "ltDown" };

    QWidget window;
    window.setWindowTitle(u"TLED gallery"_s);
    auto *grid = new QGridLayout(&window);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    int column = 1;
    for (const Style &style : styles) {
        grid->addWidget(caption(QString::fromLatin1(style.caption), &window), 0, column, 1, 2);
        grid->addWidget(caption(u"lit"_s, &window), 1, column);
        grid->addWidget(caption(u"unlit"_s, &window), 1, column + 1);
        column += 2;
    }
    for (int type = ltRound; type <= ltDown; ++type) {
        grid->addWidget(caption(QString::fromLatin1(shapes[type]), &window), type + 2, 0);
        column = 1;
        for (const Style &style : styles) {
            for (const bool on : { true, false }) {
                auto *led = new TLED(&window);
                led->setFixedSize(28, 28);
                led->setLEDType(TLEDType(type));
                led->setTransparent(style.transparent);
                led->setBevelOuter(style.outer);
                led->setBevelInner(style.inner);
                led->setBevelWidth(2);
                led->setLEDBkGndCol(clBlack);
                led->setLEDOn(on);
                if (type == ltRect || type >= ltUp) {
                    led->setLEDOnCol(clLime);
                    led->setLEDOffCol(clGreen);
                }
                grid->addWidget(led, type + 2, column++, Qt::AlignCenter);
            }
        }
    }
    window.show();

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        QTimer::singleShot(200, &window, [&window, file] {
            const bool saved = window.grab().save(file, "PNG");
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
