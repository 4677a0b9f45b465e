// The floor for a Qt Widgets program: an application object, one plain
// window shown and a 10 ms precise timer whose ticks do nothing. Nothing of
// the panel is linked in, so its start-up time, memory and idle CPU are what
// Qt itself costs on this machine; scripts/bench measures it beside the panel
// the same way it measures the panel.
//
//   bench_qtfloor [Qt's own options]
#include <QApplication>
#include <QBasicTimer>
#include <QObject>
#include <QTimerEvent>
#include <QWidget>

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
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt floor"));
    window.resize(400, 300);
    window.show();
    IdleTicker ticker(10);
    return app.exec();
}
