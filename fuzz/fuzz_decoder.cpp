// Arbitrary bytes from the board, cut into frames as the polling cuts them,
// each decoded and held to what the protocol says that frame reports.

#include "app/serial/boardprotocol.h"
#include "boardmodel.h"

#include <cstddef>
#include <cstdint>

namespace {

using BoardModel::Expected;
using BoardModel::Violation;
using BoardProtocol::Report;

// Compares the decoder's answer with what Expect derives from the same frame. A mismatch ends the
// process in Violation, so later checks can rely on earlier ones. The whole input is passed along
// because the failure output prints it, not just the frame.
void check(const QByteArray &frame, const std::optional<Report> &report, const QByteArray &input)
{
    const Expected expected = BoardModel::Expect(frame);
    if (!report) {
        if (expected.what != Expected::Nothing)
            Violation("a listed first byte decoded to no report", input);
        return;
    }
    // A report for a frame that should yield Nothing fails in whichever case it lands, since
    // expected.what then matches no kind.
    switch (report->kind) {
    case Report::Kind::Temperature:
        if (expected.what != Expected::Temperature)
            Violation("a temperature report from a frame that does not start with '+'", input);
        // A '+' followed by byte 0xFF must give 255, not -1.
        if (report->number != expected.number)
            Violation("the temperature is not the unsigned second byte (or 0 without one)", input);
        return;
    case Report::Kind::Relay:
        if (expected.what != Expected::Relay)
            Violation("a relay report from a first byte other than '1' to '8'", input);
        // For example, '6' must decode to relay 2 with on false.
        if (report->number != expected.number || report->on != expected.on)
            Violation("the wrong relay or the wrong state", input);
        return;
    case Report::Kind::Input:
        if (expected.what != Expected::Input)
            Violation("an input report from a first byte other than 'A' to 'H'", input);
        if (report->number != expected.number || report->on != expected.on)
            Violation("the wrong input or the wrong state", input);
        return;
    }
    // Reached only when kind holds a value outside the three cases.
    Violation("a report of no known kind", input);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // Frames yields no empty frame, even for empty input, so this case is tested separately.
    if (BoardProtocol::DecodeFrame(QByteArray()))
        Violation("an empty frame reported something", input);
    for (const QByteArray &frame : BoardModel::Frames(input))
        check(frame, BoardProtocol::DecodeFrame(frame), input);
    return 0;
}
