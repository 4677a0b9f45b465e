// Arbitrary bytes from the board through the panel's real polling: one
// window connected to a board on a pseudo-terminal, the bytes written to the
// board's end, the event loop left to deliver them, then Timer1's tick
// called by hand until nothing is waiting. After every tick the display must
// be one the window can show, and the same as a small model of the board's
// protocol fed the same frames.

#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "boardmodel.h"
#include "controls/LED/led.h"
#include "ptyboard.h"
#include "toolkit/application.h"
#include "toolkit/exception.h"
#include "toolkit/label.h"
#include "toolkit/radiogroup.h"
#include "toolkit/speedbutton.h"
#include "toolkit/timer.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A pseudo-terminal takes a few kilobytes before its reader must drain it,
// so the bytes go over in chunks, each delivered before the next is written.
constexpr qsizetype chunkSize = 512;
// InBufferCount is a short; inputs stay far below that.
constexpr qsizetype mostBytes = 8192;
constexpr int deliveryTimeoutMs = 10000;

struct Harness {
    TApplication *app = nullptr;
    PtyBoard *board = nullptr;
    TForm1 *form = nullptr;
};

Harness harness;

[[noreturn]] void harnessFailure(const char *what)
{
    std::fprintf(stderr, "fuzz_tick harness: %s\n", what);
    std::abort();
}

using BoardModel::Display;
using BoardModel::Violation;

// Reads what the window shows of the board, after checking that each part is
// something the window can show: "Temp:" or "Temp: " and 0 to 255 written
// without leading zeros; "RelayN On" in lime or "RelayN Off" in red.
Display shown(const QByteArray &input)
{
    const TForm1 &form = *harness.form;
    Display display;
    const QString temperature = form.Tmplbl->Caption();
    if (temperature != u"Temp:") {
        const QString prefix = u"Temp: "_s;
        if (!temperature.startsWith(prefix))
            Violation("the temperature caption is neither \"Temp:\" nor \"Temp: N\"", input);
        const QString digits = temperature.mid(prefix.size());
        if (digits.isEmpty() || digits.size() > 3 || (digits.size() > 1 && digits.at(0) == u'0'))
            Violation("the temperature is not 0 to 255 without leading zeros", input);
        int value = 0;
        for (const QChar c : digits) {
            if (c < u'0' || c > u'9')
                Violation("the temperature caption holds a character other than a digit", input);
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > 255)
            Violation("the temperature is above 255", input);
        display.temperature = value;
    }

    const TLabel *const relays[] = { form.R1lbl, form.R2lbl, form.R3lbl, form.R4lbl };
    for (int i = 0; i < 4; ++i) {
        const QString name = u"Relay"_s + QChar(u'1' + i);
        const QString caption = relays[i]->Caption();
        if (caption == name + u" On"_s) {
            if (relays[i]->FontColor() != clLime)
                Violation("a relay label says On but is not lime", input);
            display.relays[size_t(i)] = true;
        } else if (caption == name + u" Off"_s) {
            if (relays[i]->FontColor() != clRed)
                Violation("a relay label says Off but is not red", input);
            display.relays[size_t(i)] = false;
        } else {
            Violation(
                "a relay label is neither \"RelayN On\" nor \"RelayN Off\" for its own N", input);
        }
    }

    const TLED *const leds[] = { form.LED1, form.LED2, form.LED3, form.LED4 };
    for (int i = 0; i < 4; ++i)
        display.inputs[size_t(i)] = leds[i]->LEDOn();
    return display;
}

// Lets the event loop run until the serial control has `count` bytes waiting.
void waitForWaiting(short count, const QByteArray &input)
{
    const QDeadlineTimer deadline(deliveryTimeoutMs);
    while (harness.form->MSComm1->InBufferCount() < count) {
        if (deadline.hasExpired())
            harnessFailure("the bytes written to the board never reached the serial control");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (harness.form->MSComm1->InBufferCount() != count)
        Violation("more bytes waiting than the board sent", input);
}

void run(const QByteArray &input)
{
    TForm1 &form = *harness.form;
    if (form.MSComm1->InBufferCount() != 0)
        harnessFailure("bytes were waiting before the input was sent");

    // The model starts from what the window shows now, so an input means the
    // same after any other.
    Display model = shown(input);

    for (qsizetype at = 0; at < input.size(); at += chunkSize) {
        harness.board->send(input.mid(at, chunkSize));
        waitForWaiting(short(qMin(at + chunkSize, input.size())), input);
    }

    const std::vector<QByteArray> frames = BoardModel::Frames(input);
    size_t ticks = 0;
    while (form.MSComm1->InBufferCount() > 0) {
        if (ticks == frames.size())
            Violation("more ticks than two-byte frames in the bytes sent", input);
        form.Timer1Timer(form.Timer1);
        model.apply(BoardModel::Expect(frames[ticks]));
        ++ticks;
        if (shown(input) != model)
            Violation("the display differs from the protocol model after a tick", input);
    }
    if (ticks != frames.size())
        Violation("fewer ticks than two-byte frames in the bytes sent", input);
    if (form.Timer1->Interval() != 10 && ticks > 0)
        Violation("a tick left Timer1 at other than 10 ms", input);
}

} // namespace

// fontconfig keeps its configuration for the life of the process and never
// frees it; that is not a leak of the panel's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    (void)argc;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        static char runtimeDir[] = "/tmp/fuzz_tick-runtime-XXXXXX";
        if (::mkdtemp(runtimeDir))
            ::setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
    }

    // Qt may take its own options out of argv; it gets a copy, not libFuzzer's.
    static int qtArgc = 1;
    static char *qtArgv[] = { (*argv)[0], nullptr };
    harness.app = new TApplication(qtArgc, qtArgv);
    harness.app->setQuitOnLastWindowClosed(false);

    harness.board = new PtyBoard;
    if (!harness.board->isValid())
        harnessFailure("no pseudo-terminal for the board");
    ::setenv("TERVANE_COM1", harness.board->path().toLocal8Bit().constData(), 1);

    // Wakes the event loop while the harness waits for bytes to arrive.
    auto *wake = new QTimer(harness.app);
    wake->start(20);

    harness.form = new TForm1;
    harness.form->Timer1->setEnabled(false);
    try {
        harness.form->ComSetRadio->setItemIndex(1);
        harness.form->ConnectbtnClick(harness.form->Connectbtn);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "fuzz_tick harness: Connect failed: %s\n", error.what());
        std::abort();
    }
    if (!harness.form->MSComm1->PortOpen())
        harnessFailure("Connect did not open Com1");

    const BoardModel::Display start = shown(QByteArray());
    if (start != BoardModel::Display())
        harnessFailure("the window does not start with no temperature, relays off, LEDs unlit");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(
        reinterpret_cast<const char *>(data), qsizetype(qMin<size_t>(size, size_t(mostBytes))));
    try {
        run(input);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "fuzz_tick: the polling raised: %s\n", error.what());
        Violation("a tick raised a failure with the board connected", input);
    }
    return 0;
}
