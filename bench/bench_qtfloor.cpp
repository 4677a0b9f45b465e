// The floor for a Qt Widgets program: an application object, one plain
// window shown and a 10 ms precise timer whose ticks do nothing. Nothing of
// the panel is linked in, so its start-up time, memory and idle CPU are what
// Qt itself costs on this machine; scripts/bench measures it beside the panel
// the same way it measures the panel.
//
// With --label the window also shows one line of text: a blank window never
// loads the font database (fontconfig's configuration and the font files),
// which any window with text pays for before its first paint.
//
//   bench_qtfloor [--label] [Qt's own options]
#include <QApplication>
#include <QBasicTimer>
#include <QLabel>
#include <QObject>
#include <QTimerEvent>
#include <QWidget>

#include <cstring>

namespace {

// Ticks on its own timer events, as the panel's poll does, and does nothing.
class IdleTicker : public QObject {
public:
    explicit IdleTicker(int intervalMs) { m_timer.start(intervalMs, Qt::PreciseTimer, this); }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer.timerId())
            QObject::timerEvent(event);
    }

private:
    QBasicTimer m_timer;
};

} // namespace

int main(int argc, char **argv)
{
    const bool label = argc > 1 && std::strcmp(argv[1], "--label") == 0;
    if (label) {
        argv[1] = argv[0];
        ++argv;
        --argc;
    }
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt floor"));
    window.resize(400, 300);
    if (label)
        (new QLabel(QStringLiteral("Status: Disconnected"), &window))->move(8, 8);
    window.show();
    IdleTicker ticker(10);
    return app.exec();
}
