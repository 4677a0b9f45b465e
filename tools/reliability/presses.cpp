/*
 * Clicks the eight relay buttons in turn 10000 times without pausing, building the expected byte
 * stream alongside, then compares it with what reached the board. Order and completeness both
 * count, and an error box also fails the case. The run length options have no effect here.
 */
#include "harness.h"

#include "app/mainform.h"
#include "app/serial/boardprotocol.h"
#include "app/serial/serialcontrol.h"
#include "ptyboard.h"
#include "toolkit/speedbutton.h"

using namespace Qt::StringLiterals;

namespace Reliability {

int runPresses(const Options &)
{
    Findings findings;
    const QString name = u"presses"_s;
    ConnectedBoard session;
    if (!session.connected(findings, name))
        return findings.exitCode();
    PtyBoard &board = session.board;
    const MessageBoxWatcher &boxes = session.boxes;
    const std::unique_ptr<TForm1> &form = session.form;

    constexpr int presses = 10000;
    // The order matters: index / 2 + 1 is the relay and an even index means on. Press 13 gives
    // index 5, which is relay 3 off.
    TSpeedButton *const buttons[] = { form->R1Onbtn, form->R1Offbtn, form->R2Onbtn, form->R2Offbtn,
        form->R3Onbtn, form->R3Offbtn, form->R4Onbtn, form->R4Offbtn };
    QByteArray expected;
    QByteArray arrived;
    const double start = wallSeconds();
    for (int i = 0; i < presses; ++i) {
        const int button = i % 8;
        click(buttons[button]);
        expected.append(BoardProtocol::BoardCommand(button / 2 + 1, button % 2 == 0));
        // Read as a board would, so the line never backs up.
        if (i % 256 == 255)
            arrived.append(board.received());
    }
    const double pressed = wallSeconds();
    // Asks only for the bytes still outstanding, since earlier reads have already taken the rest.
    arrived.append(board.received(int(expected.size() - arrived.size()), 10000));
    const double done = wallSeconds();

    // Stays -1 if one stream is just the start of the other, so a reported byte -1 means the
    // lengths differ, not the contents.
    qsizetype firstDifference = -1;
    for (qsizetype i = 0; i < qMin(arrived.size(), expected.size()); ++i) {
        if (arrived.at(i) != expected.at(i)) {
            firstDifference = i;
            break;
        }
    }
    findings.check(arrived == expected && boxes.count() == 0, name,
        u"%1 presses in %2 s (%3 a second); %4 bytes at the board after %5 s, %6; "
        u"%7 error boxes"_s.arg(presses)
            .arg(pressed - start, 0, 'f', 2)
            .arg(presses / (pressed - start), 0, 'f', 0)
            .arg(arrived.size())
            .arg(done - start, 0, 'f', 2)
            .arg(arrived == expected ? u"all in order"_s
                                     : u"first difference at byte %1"_s.arg(firstDifference))
            .arg(boxes.count()));
    return findings.exitCode();
}

} // namespace Reliability
