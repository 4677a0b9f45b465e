/*
 * Drives two user-visible parts of the program over and over: an LED control through its shapes,
 * bevels and blinking, and the main form through connecting, pressing a relay button and
 * disconnecting. The options pick the number of rounds, and each function returns the exit code of
 * its own findings. The LED loop builds a new control each round, while the connect loop keeps one
 * form, so state left by one connection meets the next.
 */
#include "harness.h"

#include "app/mainform.h"
#include "app/serial/serialcontrol.h"
#include "controls/LED/led.h"
#include "ptyboard.h"
#include "toolkit/label.h"
#include "toolkit/speedbutton.h"

using namespace Qt::StringLiterals;

// Two small loops for memcheck: each does one thing many times, so that a
// leak per round or a stray access stands out in valgrind's report.
namespace Reliability {

int runLedPaint(const Options &options)
{
    Findings findings;
    const int rounds = options.longRun ? 1000 : options.shortRun ? 10 : 100;
    int paints = 0;
    for (int round = 0; round < rounds; ++round) {
        auto led = std::make_unique<TLED>();
        // Sizes run from 17 to 39 wide and 17 to 35 high; a pair recurs only after 437 rounds.
        led->resize(17 + round % 23, 17 + round % 19);
        led->show();
        for (int type = ltRound; type <= ltDown; ++type) {
            led->setLEDType(TLEDType(type));
            for (const TBevelCut cut : { bvNone, bvLowered, bvRaised, bvSpace }) {
                led->setBevelOuter(cut);
                // The inner bevel shifts by one each round, so four rounds pair each outer bevel
                // with each inner one.
                led->setBevelInner(TBevelCut((cut + round) % 4));
                led->setBevelWidth(TBevelWidth(1 + round % 4));
                led->setTransparent(round % 2 == 1);
                // LEDOn redraws at once.
                led->setLEDOn(!led->LEDOn());
                // The second toggle restores the state, so each combination paints both lit and
                // unlit.
                led->setLEDOn(!led->LEDOn());
                paints += 2;
            }
        }
        // Blinking makes and drops the blink timer.
        led->setLEDInterval(5);
        runEventLoopFor(20);
        led->setLEDInterval(0);
        runEventLoopFor(1);
    }
    findings.check(
        true, u"memory/led paint"_s, u"%1 LEDs, %2 paints done"_s.arg(rounds).arg(paints));
    return findings.exitCode();
}

int runConnectLoop(const Options &options)
{
    Findings findings;
    const int rounds = options.longRun ? 500 : options.shortRun ? 5 : 50;
    PtyBoard board;
    pointCom1At(board.path());
    auto form = std::make_unique<TForm1>();
    form->show();
    int opened = 0;
    for (int round = 0; round < rounds; ++round) {
        connectCom1(*form);
        if (form->MSComm1->PortOpen())
            ++opened;
        click(form->R1Onbtn);
        board.received(1, 2000);
        board.send("1+\x10");
        runEventLoopFor(50);
        click(form->DisConbtn);
    }
    // And once more through a vanished device and a new one.
    {
        MessageBoxWatcher boxes(boxDismissMs, boxPollMs);
        auto gone = std::make_unique<PtyBoard>();
        pointCom1At(gone->path());
        connectCom1(*form);
        gone->vanish();
        // Lets the error box appear and close before the next connect, for at most five seconds.
        waitFor([&] { return boxes.count() > 0 && !boxes.isOpen(); }, 5000, 5);
        PtyBoard back;
        pointCom1At(back.path());
        connectCom1(*form);
        click(form->DisConbtn);
    }
    form.reset();
    findings.check(opened == rounds, u"memory/connect loop"_s,
        u"%1 of %2 connects opened the port"_s.arg(opened).arg(rounds));
    return findings.exitCode();
}

} // namespace Reliability
