#include "toolkit/canvas.h"

#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr double epsilon = 1e-9;

// Integer division that rounds to the nearest integer, halves upwards
// (towards +infinity); the divisor is positive.
qint64 roundDiv(qint64 numerator, qint64 divisor)
{
    const qint64 n = 2 * numerator + divisor;
    const qint64 d = 2 * divisor;
    qint64 q = n / d;
    if (n % d != 0 && n < 0)
        --q;
    return q;
}

// An ellipse over pixel centres: the one inscribed in the rectangle
// (left, top, right, bottom) covers the pixels whose centres lie within half
// a pixel of the ideal curve through the outermost pixel centres.
struct EllipseShape {
    EllipseShape(int x1, int y1, int x2, int y2)
        : top(y1)
        , bottom(y2)
        , cx((double(x1) + x2 - 1) / 2)
        , cy((double(y1) + y2 - 1) / 2)
        , a((double(x2) - x1) / 2)
        , b((double(y2) - y1) / 2)
    {
    }

    int top;
    int bottom;
    double cx;
    double cy;
    double a;
    double b;

    bool row(int y, double &left, double &right) const
    {
        if (y < top || y >= bottom)
            return false;
        const double dy = (y - cy) / b;
        const double t = 1.0 - dy * dy;
        if (t < 0)
            return false;
        const double half = a * std::sqrt(t);
        left = cx - half;
        right = cx + half;
        return true;
    }
};

// An ellipse cut by the chord from A in direction D: the part on the
// counterclockwise side (to the left of A -> B on the screen), the pixels on
// the chord itself included.
struct ChordShape {
    EllipseShape ellipse;
    bool wholeEllipse = true;
    double ax = 0;
    double ay = 0;
    double dx = 0;
    double dy = 0;
    double tolerance = 0;
};

// Where the ray from the centre of the rectangle through (px, py) meets the
// inscribed ellipse, in pixel-centre coordinates. False for a ray of no
// direction.
bool arcPoint(
    const EllipseShape &e, int x1, int y1, int x2, int y2, int px, int py, double &x, double &y)
{
    const double dx = px - (double(x1) + x2) / 2;
    const double dy = py - (double(y1) + y2) / 2;
    const double scale = std::sqrt((dx / e.a) * (dx / e.a) + (dy / e.b) * (dy / e.b));
    if (scale < epsilon)
        return false;
    x = e.cx + dx / scale;
    y = e.cy + dy / scale;
    return true;
}

} // namespace

QRgb ColorToRgb(TColor color)
{
    if (!IsSystemColor(color))
        return PlainColorRgb(color);
    return ColorToQColor(color).rgb();
}

TRect TCanvas::ClipRect() const
{
    if (!m_image || m_image->depth() != 32)
        return {};
    return { 0, 0, m_image->width(), m_image->height() };
}

QRgb TCanvas::pixel(int x, int y) const
{
    const TRect clip = ClipRect();
    if (x < clip.Left || x >= clip.Right || y < clip.Top || y >= clip.Bottom)
        return 0;
    return reinterpret_cast<const QRgb *>(m_image->constScanLine(y))[x] | 0xFF000000u;
}

void TCanvas::hLine(int y, int left, int right, QRgb color)
{
    const TRect clip = ClipRect();
    if (y < clip.Top || y >= clip.Bottom)
        return;
    left = std::max(left, clip.Left);
    right = std::min(right, clip.Right - 1);
    if (right < left)
        return;
    QRgb *line = reinterpret_cast<QRgb *>(m_image->scanLine(y));
    std::fill(line + left, line + right + 1, color);
}

void TCanvas::FillRect(const TRect &rect)
{
    if (rect.isEmpty())
        return;
    const QRgb color = ColorToRgb(m_brush.Color);
    const TRect clip = ClipRect();
    for (int y = std::max(rect.Top, clip.Top); y < std::min(rect.Bottom, clip.Bottom); ++y)
        hLine(y, rect.Left, rect.Right - 1, color);
}

void TCanvas::drawConvex(int top, int bottom, SpanFunction span, const void *shape)
{
    const QRgb penColor = ColorToRgb(m_pen.Color);
    const QRgb brushColor = ColorToRgb(m_brush.Color);
    const TRect clip = ClipRect();
    const int first = std::max(top, clip.Top);
    const int last = std::min(bottom, clip.Bottom);
    if (first >= last)
        return;
    // A pixel of the shape belongs to its outline when one of its four
    // neighbours lies outside the shape; every row of a convex shape is one
    // run, so the inside of a row is where its neighbours' runs overlap it.
    Span above = span(shape, first - 1);
    Span current = span(shape, first);
    for (int y = first; y < last; ++y) {
        const Span below = span(shape, y + 1);
        if (!current.isEmpty()) {
            int innerLeft = current.left + 1;
            int innerRight = current.right - 1;
            if (above.isEmpty() || below.isEmpty()) {
                innerLeft = 1;
                innerRight = 0;
            } else {
                innerLeft = std::max({ innerLeft, above.left, below.left });
                innerRight = std::min({ innerRight, above.right, below.right });
            }
            if (innerLeft > innerRight) {
                hLine(y, current.left, current.right, penColor);
            } else {
                hLine(y, current.left, innerLeft - 1, penColor);
                hLine(y, innerLeft, innerRight, brushColor);
                hLine(y, innerRight + 1, current.right, penColor);
            }
        }
        above = current;
        current = below;
    }
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    const EllipseShape shape(x1, y1, x2, y2);
    drawConvex(
        y1, y2,
        [](const void *p, int y) {
            const auto &e = *static_cast<const EllipseShape *>(p);
            double left = 0;
            double right = 0;
            if (!e.row(y, left, right))
                return Span {};
            return Span { int(std::ceil(left - epsilon)), int(std::floor(right + epsilon)) };
        },
        &shape);
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    ChordShape shape { EllipseShape(x1, y1, x2, y2) };
    double bx = 0;
    double by = 0;
    if (arcPoint(shape.ellipse, x1, y1, x2, y2, startX, startY, shape.ax, shape.ay)
        && arcPoint(shape.ellipse, x1, y1, x2, y2, endX, endY, bx, by)) {
        shape.dx = bx - shape.ax;
        shape.dy = by - shape.ay;
        const double length = std::sqrt(shape.dx * shape.dx + shape.dy * shape.dy);
        // Both rays the same: the arc runs all the way round.
        shape.wholeEllipse = length < epsilon;
        // Pixels within half a pixel of the chord line make up its outline.
        shape.tolerance = 0.5 * length;
    }
    drawConvex(
        y1, y2,
        [](const void *p, int y) {
            const auto &c = *static_cast<const ChordShape *>(p);
            double left = 0;
            double right = 0;
            if (!c.ellipse.row(y, left, right))
                return Span {};
            if (!c.wholeEllipse) {
                // Inside when dx * (y - ay) - dy * (x - ax) >= -tolerance.
                const double rest = -c.tolerance - c.dx * (y - c.ay) - c.dy * c.ax;
                if (std::abs(c.dy) < epsilon) {
                    if (rest > 0)
                        return Span {};
                } else if (c.dy < 0) {
                    left = std::max(left, rest / -c.dy);
                } else {
                    right = std::min(right, rest / -c.dy);
                }
            }
            return Span { int(std::ceil(left - epsilon)), int(std::floor(right + epsilon)) };
        },
        &shape);
}

void TCanvas::line(QPoint from, QPoint to, QRgb color)
{
    const qint64 dx = qint64(to.x()) - from.x();
    const qint64 dy = qint64(to.y()) - from.y();
    const qint64 steps = std::max(std::abs(dx), std::abs(dy));
    if (steps == 0)
        return;
    const TRect clip = ClipRect();
    // Walk the major axis one pixel a step and round the minor one; only the
    // steps whose major coordinate lies inside the image are visited, so that
    // far-away end points cost nothing. The end point itself is left out.
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    const qint64 major0 = xMajor ? from.x() : from.y();
    const qint64 majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const qint64 minorDelta = xMajor ? dy : dx;
    const qint64 majorLow = xMajor ? clip.Left : clip.Top;
    const qint64 majorHigh = (xMajor ? clip.Right : clip.Bottom) - 1;
    qint64 first = 0;
    qint64 last = steps - 1;
    if (majorStep > 0) {
        first = std::max(first, majorLow - major0);
        last = std::min(last, majorHigh - major0);
    } else {
        first = std::max(first, major0 - majorHigh);
        last = std::min(last, major0 - majorLow);
    }
    if (first > last)
        return;
    const qint64 minorLow = xMajor ? clip.Top : clip.Left;
    const qint64 minorHigh = (xMajor ? clip.Bottom : clip.Right) - 1;
    uchar *bits = m_image->bits();
    const qsizetype bytesPerLine = m_image->bytesPerLine();
    for (qint64 i = first; i <= last; ++i) {
        const qint64 major = major0 + i * majorStep;
        const qint64 minor = (xMajor ? from.y() : from.x()) + roundDiv(i * minorDelta, steps);
        if (minor < minorLow || minor > minorHigh)
            continue;
        const qint64 x = xMajor ? major : minor;
        const qint64 y = xMajor ? minor : major;
        reinterpret_cast<QRgb *>(bits + y * bytesPerLine)[x] = color;
    }
}

void TCanvas::Polyline(std::initializer_list<QPoint> points)
{
    Polyline(points.begin(), int(points.size()));
}

void TCanvas::Polyline(const QPoint *points, int count)
{
    const QRgb color = ColorToRgb(m_pen.Color);
    for (int i = 0; i + 1 < count; ++i)
        line(points[i], points[i + 1], color);
}

void TCanvas::Polygon(std::initializer_list<QPoint> points)
{
    Polygon(points.begin(), int(points.size()));
}

void TCanvas::Polygon(const QPoint *points, int count)
{
    if (count < 2)
        return;
    const TRect clip = ClipRect();
    int top = INT_MAX;
    int bottom = INT_MIN;
    for (int i = 0; i < count; ++i) {
        top = std::min(top, points[i].y());
        bottom = std::max(bottom, points[i].y());
    }
    // The inside: pixels whose centres lie inside by the even-odd rule, each
    // edge owning its top end and not its bottom one, each run its left end
    // and not its right one.
    const QRgb brushColor = ColorToRgb(m_brush.Color);
    QVarLengthArray<double, 16> crossings;
    for (int y = std::max(top, clip.Top); y < std::min(bottom, clip.Bottom); ++y) {
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const QPoint a = points[i];
            const QPoint b = points[(i + 1) % count];
            if (a.y() == b.y())
                continue;
            const QPoint upper = a.y() < b.y() ? a : b;
            const QPoint lower = a.y() < b.y() ? b : a;
            if (y < upper.y() || y >= lower.y())
                continue;
            crossings.append(upper.x()
                + (double(y) - upper.y()) * (double(lower.x()) - upper.x())
                    / (double(lower.y()) - upper.y()));
        }
        std::sort(crossings.begin(), crossings.end());
        for (qsizetype i = 0; i + 1 < crossings.size(); i += 2) {
            const double left = std::max(std::ceil(crossings[i] - epsilon), double(clip.Left));
            const double right
                = std::min(std::ceil(crossings[i + 1] - epsilon) - 1, double(clip.Right - 1));
            if (left <= right)
                hLine(y, int(left), int(right), brushColor);
        }
    }
    const QRgb penColor = ColorToRgb(m_pen.Color);
    for (int i = 0; i < count; ++i)
        line(points[i], points[(i + 1) % count], penColor);
}

void TCanvas::CopyRect(const TRect &destRect, const TCanvas &source, const TRect &sourceRect)
{
    const TRect destClip = ClipRect();
    const TRect sourceClip = source.ClipRect();
    const int width = std::min(destRect.width(), sourceRect.width());
    const int height = std::min(destRect.height(), sourceRect.height());
    if (width <= 0 || height <= 0)
        return;
    const int offsetX = sourceRect.Left - destRect.Left;
    const int offsetY = sourceRect.Top - destRect.Top;
    const int left = std::max({ destRect.Left, destClip.Left, sourceClip.Left - offsetX });
    const int right
        = std::min({ destRect.Left + width, destClip.Right, sourceClip.Right - offsetX });
    const int top = std::max({ destRect.Top, destClip.Top, sourceClip.Top - offsetY });
    const int bottom
        = std::min({ destRect.Top + height, destClip.Bottom, sourceClip.Bottom - offsetY });
    if (left >= right)
        return;
    for (int y = top; y < bottom; ++y) {
        const QRgb *from
            = reinterpret_cast<const QRgb *>(source.m_image->constScanLine(y + offsetY));
        QRgb *to = reinterpret_cast<QRgb *>(m_image->scanLine(y));
        std::memmove(to + left, from + left + offsetX, sizeof(QRgb) * size_t(right - left));
    }
}

TBitmap::TBitmap(int width, int height)
    : m_image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32)
    , m_canvas(&m_image)
{
}
