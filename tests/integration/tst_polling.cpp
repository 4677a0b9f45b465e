#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "connectedwindow.h"
#include "controls/LED/led.h"
#include "messageboxwatcher.h"
#include "ptyboard.h"
#include "toolkit/application.h"
#include "toolkit/label.h"
#include "toolkit/radiogroup.h"
#include "toolkit/speedbutton.h"
#include "toolkit/timer.h"
#include "windowsteps.h"

#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <random>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// What the window shows of the board: the temperature, the four relay
// labels (a relay label whose colour does not match its caption is marked
// with "!") and the four LEDs, lit "*" or unlit "o".
QString display(const TForm1 &form)
{
    QStringList relays;
    for (const TLabel *label : { form.R1lbl, form.R2lbl, form.R3lbl, form.R4lbl }) {
        const bool on = label->Caption().endsWith(u" On");
        const bool colourMatches = label->FontColor() == (on ? clLime : clRed);
        relays << label->Caption() + (colourMatches ? QString() : u"!"_s);
    }
    QString leds;
    for (const TLED *led : { form.LED1, form.LED2, form.LED3, form.LED4 })
        leds += led->LEDOn() ? u'*' : u'o';
    return form.Tmplbl->Caption() + u" | "_s + relays.join(u", "_s) + u" | "_s + leds;
}

const QString startDisplay = u"Temp: | Relay1 Off, Relay2 Off, Relay3 Off, Relay4 Off | oooo"_s;

constexpr qint64 ms = 1000 * 1000;

// Records every tick of a window's Timer1 as its handler runs: the grid
// instant it was armed for, when the handler ran, and how many bytes were
// waiting for it.
class TickRecorder {
public:
    struct Tick {
        qint64 instant;
        qint64 deliveredAt;
        int waiting;
    };

    explicit TickRecorder(TForm1 &form)
        : m_form(form)
        , m_handler(form.Timer1->OnTimer())
    {
        TTimer *timer = form.Timer1;
        timer->setOnTimer([this, timer](QObject *sender) {
            int waiting = -1;
            try {
                waiting = m_form.MSComm1->InBufferCount();
            } catch (...) {
                // A failure the serial control had waiting (the device gone,
                // bytes dropped) ends the tick as it ends the window's own
                // handler, and reaches the operator the same way.
                ticks.push_back({ timer->lastTickNs(), timer->clockNs(), waiting });
                throw;
            }
            ticks.push_back({ timer->lastTickNs(), timer->clockNs(), waiting });
            m_handler(sender);
        });
    }
    ~TickRecorder() { m_form.Timer1->setOnTimer(m_handler); }
    TickRecorder(const TickRecorder &) = delete;
    TickRecorder &operator=(const TickRecorder &) = delete;

    std::vector<Tick> ticks;

    // The ticks that found bytes waiting.
    std::vector<Tick> reading() const
    {
        std::vector<Tick> found;
        for (const Tick &tick : ticks) {
            if (tick.waiting > 0)
                found.push_back(tick);
        }
        return found;
    }

private:
    TForm1 &m_form;
    TTimer::Handler m_handler;
};

// A second program reading the panel's device on a thread of its own, as
// fast as bytes come, for as long as it runs.
class EagerReader {
public:
    explicit EagerReader(const PtyBoard &board)
        : m_descriptor(board.duplicatePanelEnd())
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                pollfd readable { m_descriptor, POLLIN, 0 };
                if (::poll(&readable, 1, 5) <= 0)
                    continue;
                char buffer[64];
                const ssize_t n = ::read(m_descriptor, buffer, sizeof buffer);
                if (n > 0)
                    m_taken.fetch_add(int(n));
                else
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    ~EagerReader()
    {
        stop();
        ::close(m_descriptor);
    }

    void stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    int taken() const { return m_taken.load(); }

private:
    int m_descriptor;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_taken { 0 };
    std::thread m_thread;
};

// Other processes beside the panel, each ended with the fixture: a second
// program that reads the panel's device at random moments, one byte at a
// time (a probing modem manager, a stray terminal), or a busy loop that
// loads a core.
class Bystanders {
public:
    Bystanders() = default;
    Bystanders(const Bystanders &) = delete;
    Bystanders &operator=(const Bystanders &) = delete;
    ~Bystanders() { stop(); }

    void startReader(const PtyBoard &board, unsigned seed)
    {
        const int descriptor = board.duplicatePanelEnd();
        start([descriptor, seed] {
            unsigned state = seed;
            for (;;) {
                char byte;
                if (::read(descriptor, &byte, 1) < 0 && errno != EAGAIN)
                    ::_exit(1);
                state = state * 1103515245u + 12345u;
                const timespec pause { 0, long((state >> 8) % 18000) * 1000 };
                ::nanosleep(&pause, nullptr);
            }
        });
        ::close(descriptor);
    }

    void startLoad(int processes)
    {
        for (int i = 0; i < processes; ++i)
            start([] {
                for (volatile unsigned long n = 0;; n = n + 1) { }
            });
    }

    void stop()
    {
        for (const pid_t child : m_children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        m_children.clear();
    }

private:
    template <typename Body> void start(Body body)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            body();
            ::_exit(0);
        }
        if (child > 0)
            m_children.push_back(child);
    }

    std::vector<pid_t> m_children;
};

} // namespace

class tst_Polling : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void ticks_data();
    void ticks();
    void theRealTimerPollsFromStartUp();
    void ticksGoOnUnderAMessageBox();
    void noPortOpenTicksChangeNothing();
    void quietPanelSleeps_data();
    void quietPanelSleeps();
    void framingAfterAQuietSpell_data();
    void framingAfterAQuietSpell();
    void recordedTicksStillReportAVanishedDevice();
    void anotherReaderIsNoFailure();
    void reportsShowWithinTwoTicksAfterASecondReader_data();
    void reportsShowWithinTwoTicksAfterASecondReader();
    void vanishedDeviceReportedOnceAndPanelStaysUsable_data();
    void vanishedDeviceReportedOnceAndPanelStaysUsable();

private:
    std::unique_ptr<PtyBoard> m_board;
};

void tst_Polling::init()
{
    QTest::failOnWarning(
        QRegularExpression(u"^(?!This plugin does not support propagateSizeHints).*"_s));
    m_board = std::make_unique<PtyBoard>();
}

void tst_Polling::ticks_data()
{
    // Steps as playSteps() plays them: "send <hex bytes>", "tick",
    // "disconnect".
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");

    const auto relays = [](const char *one, const char *two, const char *three, const char *four) {
        return u"Relay1 %1, Relay2 %2, Relay3 %3, Relay4 %4"_s.arg(
            QLatin1String(one), QLatin1String(two), QLatin1String(three), QLatin1String(four));
    };
    const QString allOff = relays("Off", "Off", "Off", "Off");

    QTest::newRow("nothing waiting") << QStringList { u"tick"_s, u"tick"_s } << startDisplay;
    QTest::newRow("temperature 25")
        << QStringList { u"send 2b19"_s, u"tick"_s } << u"Temp: 25 | "_s + allOff + u" | oooo"_s;
    QTest::newRow("temperature 255")
        << QStringList { u"send 2bff"_s, u"tick"_s } << u"Temp: 255 | "_s + allOff + u" | oooo"_s;
    QTest::newRow("temperature 0")
        << QStringList { u"send 2b00"_s, u"tick"_s } << u"Temp: 0 | "_s + allOff + u" | oooo"_s;
    QTest::newRow("+ alone is 0") << QStringList { u"send 2b"_s, u"tick"_s }
                                  << u"Temp: 0 | "_s + allOff + u" | oooo"_s;
    QTest::newRow("each relay on") << QStringList { u"send 31"_s, u"tick"_s, u"send 32"_s,
        u"tick"_s, u"send 33"_s, u"tick"_s, u"send 34"_s, u"tick"_s }
                                   << u"Temp: | "_s + relays("On", "On", "On", "On") + u" | oooo"_s;
    QTest::newRow("each relay on, then off") << QStringList { u"send 31"_s, u"tick"_s, u"send 32"_s,
        u"tick"_s, u"send 33"_s, u"tick"_s, u"send 34"_s, u"tick"_s, u"send 35"_s, u"tick"_s,
        u"send 36"_s, u"tick"_s, u"send 37"_s, u"tick"_s, u"send 38"_s, u"tick"_s }
                                             << startDisplay;
    QTest::newRow("relay 3 on then off")
        << QStringList { u"send 33"_s, u"tick"_s, u"send 37"_s, u"tick"_s } << startDisplay;
    QTest::newRow("each input on") << QStringList { u"send 41"_s, u"tick"_s, u"send 42"_s,
        u"tick"_s, u"send 43"_s, u"tick"_s, u"send 44"_s, u"tick"_s }
                                   << u"Temp: | "_s + allOff + u" | ****"_s;
    QTest::newRow("each input on, then off") << QStringList { u"send 41"_s, u"tick"_s, u"send 42"_s,
        u"tick"_s, u"send 43"_s, u"tick"_s, u"send 44"_s, u"tick"_s, u"send 45"_s, u"tick"_s,
        u"send 46"_s, u"tick"_s, u"send 47"_s, u"tick"_s, u"send 48"_s, u"tick"_s }
                                             << startDisplay;
    QTest::newRow("B and any byte lights LED2")
        << QStringList { u"send 42ff"_s, u"tick"_s } << u"Temp: | "_s + allOff + u" | o*oo"_s;
    QTest::newRow("F while LED2 is unlit changes nothing")
        << QStringList { u"send 46"_s, u"tick"_s } << startDisplay;
    QTest::newRow("unlisted first bytes take their second byte with them")
        << QStringList { u"send 5a31"_s, u"tick"_s, u"send 3041"_s, u"tick"_s, u"send 6133"_s,
               u"tick"_s, u"send 4942"_s, u"tick"_s }
        << startDisplay;
    QTest::newRow("two one-byte reports together: the second is lost")
        << QStringList { u"send 3142"_s, u"tick"_s, u"tick"_s }
        << u"Temp: | "_s + relays("On", "Off", "Off", "Off") + u" | oooo"_s;
    QTest::newRow("+ whose value comes a tick later, then acts as a code")
        << QStringList { u"send 2b"_s, u"tick"_s, u"send 41"_s, u"tick"_s }
        << u"Temp: 0 | "_s + allOff + u" | *ooo"_s;
    QTest::newRow("+ 2 5 at once: 50, then relay 1 off")
        << QStringList { u"send 31"_s, u"tick"_s, u"send 2b3235"_s, u"tick"_s }
        << u"Temp: 50 | "_s + relays("On", "Off", "Off", "Off") + u" | oooo"_s;
    QTest::newRow("+ 2 5 at once, second tick") << QStringList { u"send 31"_s, u"tick"_s,
        u"send 2b3235"_s, u"tick"_s, u"tick"_s } << u"Temp: 50 | "_s + allOff + u" | oooo"_s;
    QTest::newRow("five bytes over three ticks: after one") << QStringList { u"send 2b19314532"_s,
        u"tick"_s } << u"Temp: 25 | "_s + allOff + u" | oooo"_s;
    QTest::newRow("five bytes over three ticks: after two")
        << QStringList { u"send 2b19314532"_s, u"tick"_s, u"tick"_s }
        << u"Temp: 25 | "_s + relays("On", "Off", "Off", "Off") + u" | oooo"_s;
    QTest::newRow("five bytes over three ticks: after three")
        << QStringList { u"send 2b19314532"_s, u"tick"_s, u"tick"_s, u"tick"_s }
        << u"Temp: 25 | "_s + relays("On", "On", "Off", "Off") + u" | oooo"_s;
    QTest::newRow("the display stays after Disconnect") << QStringList { u"send 2b16"_s, u"tick"_s,
        u"send 34"_s, u"tick"_s, u"send 43"_s, u"tick"_s, u"disconnect"_s,
        u"tick"_s } << u"Temp: 22 | "_s + relays("Off", "Off", "Off", "On") + u" | oo*o"_s;
}

void tst_Polling::ticks()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    MessageBoxWatcher watcher;
    auto form = connectedWindow(*m_board, Polling::Stopped);
    QVERIFY(form->MSComm1->PortOpen());
    playSteps(*form, m_board.get(), steps);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(display(*form), shown);
    QCOMPARE(watcher.count(), 0);
    QCOMPARE(form->Timer1->Interval(), steps.contains(u"tick"_s) ? 10 : 1000);
}

void tst_Polling::theRealTimerPollsFromStartUp()
{
    auto form = connectedWindow(*m_board);
    QCOMPARE(form->Timer1->Interval(), 1000);
    QVERIFY(form->Timer1->Enabled());
    m_board->send("B");
    QTRY_VERIFY_WITH_TIMEOUT(form->LED2->LEDOn(), 3000);
    QCOMPARE(form->Timer1->Interval(), 10);
    // Then one frame every 10 ms: a burst of ten two-byte frames drains.
    m_board->send(QByteArray("1x2x3x4x5x6x7x8xFx+\x07"));
    QTRY_COMPARE_WITH_TIMEOUT(form->Tmplbl->Caption(), u"Temp: 7"_s, 3000);
    QCOMPARE(display(*form), u"Temp: 7 | Relay1 Off, Relay2 Off, Relay3 Off, Relay4 Off | oooo"_s);
}

void tst_Polling::ticksGoOnUnderAMessageBox()
{
    MessageBoxWatcher watcher(600);
    auto form = connectedWindow(*m_board);
    form->ComSetRadio->setItemIndex(0);
    QString shownWhileOpen;
    watcher.whileShown = [this](const MessageBoxWatcher::Box &) { m_board->send("3"); };
    watcher.beforeDismiss
        = [&](const MessageBoxWatcher::Box &) { shownWhileOpen = form->R3lbl->Caption(); };
    // The first tick comes a second after the window was made.
    QTRY_COMPARE_WITH_TIMEOUT(form->Timer1->Interval(), 10, 3000);
    QTest::mouseClick(form->Connectbtn, Qt::LeftButton);
    QCOMPARE(watcher.texts(), QStringList { u"Please Select Com Port"_s });
    QCOMPARE(shownWhileOpen, u"Relay3 On"_s);
}

void tst_Polling::noPortOpenTicksChangeNothing()
{
    TForm1 form;
    form.Timer1->setEnabled(false);
    m_board->send("3A+\x10");
    for (int tick = 0; tick < 5; ++tick)
        form.Timer1Timer(form.Timer1);
    QCOMPARE(display(form), startDisplay);
    QCOMPARE(form.MSComm1->InputLen(), short(2));
}

void tst_Polling::quietPanelSleeps_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("connected, the board silent") << true;
    QTest::newRow("no port open") << false;
}

void tst_Polling::quietPanelSleeps()
{
    QFETCH(bool, connected);
    std::unique_ptr<TForm1> form;
    if (connected) {
        form = connectedWindow(*m_board);
        QVERIFY(form->MSComm1->PortOpen());
    } else {
        form = std::make_unique<TForm1>();
        form->show();
    }
    TickRecorder recorder(*form);
    // The first tick still comes a second after the window was made.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.ticks.size(), std::size_t(1), 3000);
    QCOMPARE(form->Timer1->Interval(), 10);
    QVERIFY(form->Timer1->Enabled());
    QVERIFY(form->Timer1->isSleeping());
    // Thirty periods later it has found nothing to read, so it has not ticked.
    QTest::qWait(300);
    QCOMPARE(recorder.ticks.size(), std::size_t(1));
    QCOMPARE(display(*form), startDisplay);
}

void tst_Polling::framingAfterAQuietSpell_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QList<int>>("waitingAtReadingTicks");
    QTest::addColumn<QString>("shown");
    QTest::newRow("five bytes at once: read over three ticks as 2, 2 and 1")
        << QByteArray("+\x19"
                      "1E2")
        << QList<int> { 5, 3, 1 }
        << u"Temp: 25 | Relay1 On, Relay2 On, Relay3 Off, Relay4 Off | oooo"_s;
    QTest::newRow("B and C at once: one frame, C discarded")
        << QByteArray("BC") << QList<int> { 2 }
        << u"Temp: | Relay1 Off, Relay2 Off, Relay3 Off, Relay4 Off | o*oo"_s;
}

void tst_Polling::framingAfterAQuietSpell()
{
    QFETCH(QByteArray, sent);
    QFETCH(QList<int>, waitingAtReadingTicks);
    QFETCH(QString, shown);
    MessageBoxWatcher watcher;
    auto form = connectedWindow(*m_board);
    QTRY_COMPARE_WITH_TIMEOUT(form->Timer1->Interval(), 10, 3000);
    QTest::qWait(200);
    QVERIFY(form->Timer1->isSleeping());

    TickRecorder recorder(*form);
    const qint64 sentAt = form->Timer1->clockNs();
    m_board->send(sent);
    QTRY_COMPARE_WITH_TIMEOUT(display(*form), shown, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(form->Timer1->isSleeping(), 2000);

    const std::vector<TickRecorder::Tick> reading = recorder.reading();
    QList<int> waiting;
    for (const TickRecorder::Tick &tick : reading)
        waiting << tick.waiting;
    QCOMPARE(waiting, waitingAtReadingTicks);
    const qint64 start = form->Timer1->periodStartNs();
    for (std::size_t i = 0; i < reading.size(); ++i) {
        // Every read on the grid of the first tick, never before its instant.
        QCOMPARE((reading[i].instant - start) % (10 * ms), qint64(0));
        QVERIFY(reading[i].deliveredAt >= reading[i].instant);
    }
    // Woken at the next grid instant after the bytes came, not at once.
    QVERIFY(reading.front().instant > sentAt);
    QCOMPARE(watcher.count(), 0);
}

void tst_Polling::recordedTicksStillReportAVanishedDevice()
{
    // The recorder sits in front of the window's own handler: what the serial
    // control has to report still reaches the operator, once.
    MessageBoxWatcher watcher(150);
    auto form = connectedWindow(*m_board);
    QTRY_COMPARE_WITH_TIMEOUT(form->Timer1->Interval(), 10, 3000);
    TickRecorder recorder(*form);
    const QString path = m_board->path();
    m_board->vanish();
    QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 3000);
    QCOMPARE(watcher.boxes().at(0).text,
        u"Com1 (%1) is gone: the device was removed or closed; connect again when it is "
        u"back."_s.arg(path));
    QCOMPARE(form->Statelbl->Caption(), u"Disconnected"_s);
    QVERIFY(!recorder.ticks.empty());
    QTest::qWait(300);
    QCOMPARE(watcher.count(), 1);
}

void tst_Polling::anotherReaderIsNoFailure()
{
    MessageBoxWatcher watcher(150);
    auto form = connectedWindow(*m_board);
    QTRY_COMPARE_WITH_TIMEOUT(form->Timer1->Interval(), 10, 3000);
    EagerReader other(*m_board);
    // Four seconds of relay reports, one every 7 ms, with a second program
    // taking bytes from under the panel.
    for (int i = 0; i < 570; ++i) {
        m_board->send(i % 2 == 0 ? "1" : "5");
        QTest::qWait(7);
    }
    other.stop();
    QVERIFY2(other.taken() > 0, "the second program never got a byte");
    QTest::qWait(100);
    QCOMPARE(watcher.count(), 0);
    QVERIFY(form->MSComm1->PortOpen());
    QCOMPARE(form->Statelbl->Caption(), u"Connected: Com1"_s);
    QCOMPARE(form->Statelbl->FontColor(), clLime);
    // And what the board says now still shows.
    m_board->send("D");
    QTRY_VERIFY_WITH_TIMEOUT(form->LED4->LEDOn(), 2000);
    QCOMPARE(watcher.count(), 0);
}

void tst_Polling::reportsShowWithinTwoTicksAfterASecondReader_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::newRow("quiet machine") << false;
    QTest::newRow("every core busy") << true;
}

void tst_Polling::reportsShowWithinTwoTicksAfterASecondReader()
{
    QFETCH(bool, loaded);
    MessageBoxWatcher watcher(150);
    auto form = connectedWindow(*m_board);
    QTRY_COMPARE_WITH_TIMEOUT(form->Timer1->Interval(), 10, 3000);
    // Each tick counted once its handler is done, and the first tick at
    // which the window shows what is expected.
    int ticks = 0;
    int shownAt = -1;
    QString expected;
    const TTimer::Handler poll = form->Timer1->OnTimer();
    form->Timer1->setOnTimer([&](QObject *sender) {
        poll(sender);
        ++ticks;
        if (shownAt < 0 && display(*form) == expected)
            shownAt = ticks;
    });

    // Three seconds of unlisted codes, one every 0.5 to 4 ms (faster than
    // the panel reads: a backlog builds up), while a second program takes
    // bytes from under the panel at random moments. "Every core busy" runs
    // one busy loop a core: each of the panel's ticks waits for a core.
    Bystanders others;
    if (loaded)
        others.startLoad(QThread::idealThreadCount());
    others.startReader(*m_board, 20261217);
    std::atomic<bool> stop { false };
    std::thread board([&] {
        std::mt19937 random(20261217);
        std::uniform_int_distribution<int> gapUs(500, 4000);
        while (!stop.load()) {
            m_board->send("Z");
            std::this_thread::sleep_for(std::chrono::microseconds(gapUs(random)));
        }
    });
    QTest::qWait(3000);
    stop.store(true);
    board.join();
    others.stop();
    if (loaded)
        others.startLoad(QThread::idealThreadCount());
    QCOMPARE(watcher.count(), 0);
    QCOMPARE(form->Statelbl->Caption(), u"Connected: Com1"_s);

    // The backlog is read two bytes a tick; once it is gone the panel
    // sleeps, with nothing left in the device either.
    QTRY_VERIFY_WITH_TIMEOUT(form->Timer1->isSleeping() && m_board->unreadByPanel() == 0, 30000);
    QCOMPARE(display(*form), startDisplay);

    struct Step {
        QByteArray report;
        QString shows;
    };
    const Step steps[] = {
        { "3", u"Temp: | Relay1 Off, Relay2 Off, Relay3 On, Relay4 Off | oooo"_s },
        { "D", u"Temp: | Relay1 Off, Relay2 Off, Relay3 On, Relay4 Off | ooo*"_s },
        { "+\x19", u"Temp: 25 | Relay1 Off, Relay2 Off, Relay3 On, Relay4 Off | ooo*"_s },
        { "7", u"Temp: 25 | Relay1 Off, Relay2 Off, Relay3 Off, Relay4 Off | ooo*"_s },
        { "H", u"Temp: 25 | Relay1 Off, Relay2 Off, Relay3 Off, Relay4 Off | oooo"_s },
        { "1", u"Temp: 25 | Relay1 On, Relay2 Off, Relay3 Off, Relay4 Off | oooo"_s },
        { "A", u"Temp: 25 | Relay1 On, Relay2 Off, Relay3 Off, Relay4 Off | *ooo"_s },
    };
    for (const Step &step : steps) {
        // Sent while the panel sleeps: only the board's bytes can wake it.
        QTRY_VERIFY_WITH_TIMEOUT(form->Timer1->isSleeping(), 2000);
        expected = step.shows;
        shownAt = -1;
        const int sentAt = ticks;
        m_board->send(step.report);
        QTRY_VERIFY_WITH_TIMEOUT(shownAt >= 0 || ticks - sentAt > 2, 5000);
        QVERIFY2(shownAt >= 0 && shownAt - sentAt <= 2,
            qPrintable(u"\"%1\": shown %2 ticks after it came (%3 ticks since), showing %4"_s
                           .arg(QString::fromLatin1(step.report.toHex()))
                           .arg(shownAt - sentAt)
                           .arg(ticks - sentAt)
                           .arg(display(*form))));
    }
    QCOMPARE(watcher.count(), 0);
}

void tst_Polling::vanishedDeviceReportedOnceAndPanelStaysUsable_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the far side closed") << u"close"_s;
    QTest::newRow("the line hung up, as when an adapter is pulled") << u"hang up"_s;
}

void tst_Polling::vanishedDeviceReportedOnceAndPanelStaysUsable()
{
    QFETCH(QString, how);
    if (how == u"hang up" && ::geteuid() != 0)
        QSKIP("hanging up a pseudo-terminal (TIOCVHANGUP) needs root");
    MessageBoxWatcher watcher(150);
    auto form = connectedWindow(*m_board);
    QVERIFY(form->MSComm1->PortOpen());
    const QString path = m_board->path();
    // The device goes before the first tick: that tick fails, yet the timer
    // has already moved to 10 ms.
    if (how == u"close")
        m_board->vanish();
    else
        QVERIFY(m_board->hangUp());
    QTRY_COMPARE_WITH_TIMEOUT(watcher.count(), 1, 3000);
    QCOMPARE(form->Timer1->Interval(), 10);
    QCOMPARE(watcher.boxes().at(0).icon, QMessageBox::Critical);
    QCOMPARE(watcher.boxes().at(0).text,
        u"Com1 (%1) is gone: the device was removed or closed; connect again when it is "
        u"back."_s.arg(path));
    QCOMPARE(form->Statelbl->Caption(), u"Disconnected"_s);
    QCOMPARE(form->Statelbl->FontColor(), clRed);
    // Many ticks later there is still only the one report.
    QTest::qWait(500);
    QCOMPARE(watcher.count(), 1);
    QCOMPARE(watcher.mostOpenAtOnce(), 1);
    QVERIFY(!form->MSComm1->PortOpen());

    m_board = std::make_unique<PtyBoard>();
    pointCom1At(m_board->path());
    QTest::mouseClick(form->Connectbtn, Qt::LeftButton);
    QVERIFY(form->MSComm1->PortOpen());
    m_board->send("D");
    QTRY_VERIFY_WITH_TIMEOUT(form->LED4->LEDOn(), 2000);
    QCOMPARE(watcher.count(), 1);
}

int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    tst_Polling test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_polling.moc"
