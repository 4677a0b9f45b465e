/*
 * Turns a text map into palette indices, checking it row by row against a size the caller fixes
 * beforehand. Each accepted character adds one byte to a flat row-major buffer, which becomes the
 * PixelMap once the row count matches. The first problem ends the parse with a positioned message
 * and an empty map, so no partial picture gets out.
 */
#include "pixelmap.h"

#include <QList>

using namespace Qt::StringLiterals;

namespace {

// The bound of 16 keeps the NUL that ends kLegend from matching. Case matters: 'g' gives 2, 'G'
// gives 10.
int paletteIndexOf(char c)
{
    for (int i = 0; i < 16; ++i) {
        if (kLegend[i] == c)
            return i;
    }
    return -1;
}

QString describeCharacter(char c)
{
    // Where char is signed, bytes from 0x80 up are negative, so the range test needs the unsigned
    // value.
    const auto byte = quint8(c);
    if (byte > 0x20 && byte < 0x7F)
        return u"'%1'"_s.arg(QLatin1Char(c));
    return u"byte 0x%1"_s.arg(byte, 2, 16, QLatin1Char('0'));
}

} // namespace

PixelMap parsePixelMap(const QByteArray &text, const QString &fileName, QSize expectedSize,
    bool allowTransparent, QString *error)
{
    const auto fail = [&](int line, const QString &what) {
        *error = u"%1:%2: %3"_s.arg(fileName).arg(line).arg(what);
        return PixelMap();
    };

    QList<QByteArray> lines = text.split('\n');
    // A final newline does not start another line.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();

    QByteArray pixels;
    pixels.reserve(expectedSize.width() * expectedSize.height());
    int rows = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // Counts skipped lines too, so messages match what an editor shows.
        const int lineNumber = i + 1;
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(';'))
            continue;
        if (rows == expectedSize.height()) {
            return fail(lineNumber,
                u"too many rows: the picture is %1 rows high"_s.arg(expectedSize.height()));
        }
        if (line.size() != expectedSize.width()) {
            return fail(lineNumber,
                u"row is %1 characters wide, expected %2"_s.arg(line.size())
                    .arg(expectedSize.width()));
        }
        for (int x = 0; x < line.size(); ++x) {
            const char c = line.at(x);
            const int index = paletteIndexOf(c);
            if (index >= 0) {
                pixels.append(char(index));
            } else if (c == kTransparentCharacter && allowTransparent) {
                pixels.append(char(kTransparent));
            } else if (c == kTransparentCharacter) {
                return fail(lineNumber,
                    u"transparent pixel '_' in column %1, but this picture has no mask"_s.arg(
                        x + 1));
            } else {
                return fail(lineNumber,
                    u"unknown character %1 in column %2"_s.arg(describeCharacter(c)).arg(x + 1));
            }
        }
        ++rows;
    }
    if (rows < expectedSize.height()) {
        return fail(qMax(1, int(lines.size())),
            u"map ends after row %1 of %2"_s.arg(rows).arg(expectedSize.height()));
    }
    return PixelMap(expectedSize, pixels);
}
