/*
 * Draws the history of several lanes over one time axis, reading it from the ChartSource at each
 * paint. The view is a span of time that ends at the present while following, else at m_end;
 * viewEnd() settles which, and keys, drag and wheel change it through setViewEnd() and zoomBy().
 * Changes only schedule a repaint. The paint folds the visited spans into a lowest and highest
 * value per device column and leaves what it saw in m_last and m_atCursor, from which
 * tellChanged() then makes the read-out and the accessible description.
 */
#include "controls/chart/lanechart.h"

#include "controls/chart/chartsource.h"
#include "controls/chart/timeaxis.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 Minute = 60 * 1000;
constexpr qint64 Hour = 60 * Minute;
constexpr qint64 Day = 24 * Hour;
// Must stay in ascending order: zoomBy() searches it with std::lower_bound.
constexpr qint64 Zooms[] = { Minute, 2 * Minute, 5 * Minute, 10 * Minute, 15 * Minute, 30 * Minute,
    Hour, 2 * Hour, 3 * Hour, 6 * Hour, 12 * Hour, Day, 2 * Day, 3 * Day, 7 * Day };

constexpr int Margin = 4;
constexpr int StepLaneHeight = 22;
constexpr int LineLaneHeight = 66;
constexpr int LabelGap = 8;

// The lowest and highest value of a lane in each device column.
struct Columns {
    std::vector<int> lowest;
    std::vector<int> highest;

    // Starts inverted, lowest above highest, so that the first span's values win both comparisons
    // and an untouched column reads as a gap in has().
    explicit Columns(int count)
        : lowest(std::size_t(count), INT_MAX)
        , highest(std::size_t(count), INT_MIN)
    {
    }
    bool has(int column) const
    {
        return lowest[std::size_t(column)] <= highest[std::size_t(column)];
    }
};

// Meant for edges rather than widths: two rectangles that share a logical edge then share the
// device one, without a gap or an overlap. At a ratio of 1.25, 26 gives 32.5 and so 33.
int deviceX(qreal x, qreal ratio)
{
    return int(std::lround(x * ratio));
}

} // namespace

LaneChart::LaneChart(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Moves are wanted without a button held, so that the cursor can follow the mouse.
    setMouseTracking(true);
    // render() fills its whole image, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(u"Board history chart"_s);
    m_refresh.setTimerType(Qt::CoarseTimer);
    connect(&m_refresh, &QTimer::timeout, this, &LaneChart::refresh);
}

LaneChart::~LaneChart() = default;

void LaneChart::setSource(const ChartSource *source)
{
    // Not owned: the source has to outlive its use here, until another or null is set.
    m_source = source;
    refresh();
}

void LaneChart::setSpanMs(qint64 spanMs)
{
    spanMs = std::clamp(spanMs, MinSpanMs, MaxSpanMs);
    if (spanMs == m_spanMs)
        return;
    // m_end is left as it is; viewEnd() clamps it against the new span whenever it is read.
    m_spanMs = spanMs;
    restartRefresh();
    refresh();
}

qint64 LaneChart::viewEnd() const
{
    if (!m_source)
        return m_end;
    const qint64 present = m_source->present();
    if (m_following)
        return present;
    // Never past the present, and never so far back that nothing shows.
    const qint64 earliest = std::min(present, m_source->earliest() + m_spanMs);
    // With history from 0, a present of 100 and a span of 60, the end stays within 60 to 100.
    // History from 50 would put the lower bound at 110; the min above brings it down to 100, since
    // std::clamp needs bounds in order.
    return std::clamp(m_end, earliest, present);
}

void LaneChart::setViewEnd(qint64 end)
{
    m_end = end;
    // Reaching or passing the present turns following on and an earlier end turns it off; without
    // a source it is turned off as well.
    setFollowing(m_source && end >= m_source->present());
    // Kept as clamped, so that m_end holds the end really shown and not the one asked for.
    m_end = viewEnd();
    refresh();
}

// Leaves m_end and the repaint to its callers. The timer is set before the signal goes out, so a
// handler finds it already matching the new state.
void LaneChart::setFollowing(bool following)
{
    if (following == m_following)
        return;
    m_following = following;
    restartRefresh();
    Q_EMIT followingChanged(following);
}

void LaneChart::goToPresent()
{
    setFollowing(true);
    refresh();
}

void LaneChart::zoomIn()
{
    zoomBy(-1, std::nullopt);
}

void LaneChart::zoomOut()
{
    zoomBy(1, std::nullopt);
}

// Zooms to the next step of the zoom list, keeping the time under the
// anchor (the cursor's or the mouse's place) where it is; while following,
// the right edge stays the present.
void LaneChart::zoomBy(int steps, std::optional<int> anchorX)
{
    const qint64 *begin = std::begin(Zooms);
    const qint64 *end = std::end(Zooms);
    // The first zoom not below the span. From 5 minutes (index 2) the steps lead to 2 or 10; from
    // 7 minutes, which is not in the list, the search gives 10 (index 3), already the next one
    // out, and one less gives 5. Only the sign of steps counts.
    int index = int(std::lower_bound(begin, end, m_spanMs) - begin);
    if (steps > 0 && index < int(std::size(Zooms)) && Zooms[index] == m_spanMs)
        ++index;
    else if (steps < 0)
        --index;
    // At the ends of the list the index stays where it was, and the unchanged span returns below.
    index = std::clamp(index, 0, int(std::size(Zooms)) - 1);
    const qint64 span = Zooms[index];
    if (span == m_spanMs)
        return;
    if (!m_following) {
        const QRect plot = plotRect();
        // The share of the plot left of the anchor: the mouse's place first, then the cursor's,
        // else the middle.
        const double share = anchorX ? double(*anchorX - plot.left()) / std::max(1, plot.width())
            : m_cursor               ? *m_cursor
                                     : 0.5;
        // For a view from 0 to 60 minutes and a share of 0.25 the anchor is minute 15. Zoomed to
        // 30 minutes, the end becomes 15 + 22.5 = 37.5 and the start 7.5, which puts minute 15 at
        // a quarter again.
        const qint64 anchor = viewStart() + qint64(share * double(m_spanMs));
        m_end = anchor + qint64((1 - share) * double(span));
        // After viewStart(), which needs the old span, and before setViewEnd(), which clamps with
        // the new one.
        m_spanMs = span;
        setViewEnd(m_end);
    } else {
        m_spanMs = span;
    }
    // The interval depends on the span, and setFollowing() restarts the timer only when following
    // changes.
    restartRefresh();
    refresh();
}

void LaneChart::moveBy(qint64 deltaMs)
{
    // Counts from the clamped end, so steps against a limit do not pile up and the first step back
    // moves at once.
    setViewEnd(viewEnd() + deltaMs);
}

// The cursor is kept as a share of the plot's width, not as a time: it holds its place on the
// screen while the view moves under it. A share of 0.5 in a view of 60 s is 30 s after its start.
std::optional<qint64> LaneChart::cursorTime() const
{
    if (!m_cursor)
        return std::nullopt;
    return viewStart() + qint64(*m_cursor * double(m_spanMs));
}

void LaneChart::setCursorX(int x)
{
    const QRect plot = plotRect();
    // The upper bound is the last pixel, 599/600 for a plot 600 wide, so that the cursor's time
    // stays before the end of the view.
    m_cursor = std::clamp(double(x - plot.left()) / std::max(1, plot.width()), 0.0,
        1.0 - 1.0 / std::max(1, plot.width()));
    refresh();
}

void LaneChart::hideCursor()
{
    m_cursor.reset();
    refresh();
}

QString LaneChart::readout() const
{
    // As of the last paint: a cursor moved since then shows here only once tellChanged() has run.
    return m_readout;
}

void LaneChart::refresh()
{
    // Only schedules, so several calls before the next paint cost one frame.
    update();
}

void LaneChart::restartRefresh()
{
    // While following, the view moves with the present: by about a pixel
    // column a frame, at most ten frames a second and at least one.
    if (!m_following || !isVisible()) {
        m_refresh.stop();
        return;
    }
    const qint64 perColumn = m_spanMs / std::max(1, plotRect().width());
    // Over 600 pixels a view of one minute gives 100 ms and one of ten minutes 1000 ms; a day's
    // 144000 ms is held to 1000.
    m_refresh.start(int(std::clamp<qint64>(perColumn, 100, 1000)));
}

void LaneChart::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While the chart is hidden restartRefresh() leaves the timer stopped, so a following chart
    // gets it back here.
    restartRefresh();
}

void LaneChart::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_refresh.stop();
}

void LaneChart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    restartRefresh();
}

int LaneChart::laneHeight(int lane) const
{
    if (!m_source)
        return StepLaneHeight;
    return m_source->lane(lane).style == ChartLane::Style::Line ? LineLaneHeight : StepLaneHeight;
}

int LaneChart::labelWidth() const
{
    int widest = 0;
    const int count = m_source ? m_source->laneCount() : 0;
    for (int lane = 0; lane < count; ++lane)
        widest = std::max(widest, fontMetrics().horizontalAdvance(m_source->lane(lane).name));
    return Margin + widest + LabelGap;
}

// The geometry shared by painting, mouse and cursor. The lanes set the height, not the widget; a
// widget 720 wide with labels of 100 has a plot of 612. Both sizes are at least 1.
QRect LaneChart::plotRect() const
{
    int height = 0;
    const int count = m_source ? m_source->laneCount() : 0;
    for (int lane = 0; lane < count; ++lane)
        height += laneHeight(lane);
    const int left = labelWidth();
    return { left, Margin, std::max(1, width() - left - 2 * Margin), std::max(1, height) };
}

QRect LaneChart::laneRect(int lane) const
{
    const QRect plot = plotRect();
    int top = plot.top();
    for (int above = 0; above < lane; ++above)
        top += laneHeight(above);
    return { plot.left(), top, plot.width(), laneHeight(lane) };
}

QSize LaneChart::sizeHint() const
{
    return { 720, minimumSizeHint().height() };
}

QSize LaneChart::minimumSizeHint() const
{
    const QRect plot = plotRect();
    // QRect::bottom() is the last row inside, hence the 1. The 200 includes both right-hand
    // margins, which leaves a plot of 192.
    return { labelWidth() + 200, plot.bottom() + 1 + fontMetrics().height() + 2 * Margin + 6 };
}

// Besides the image it renews m_last and m_atCursor, through paint(); without a source they stay
// as they were.
QImage LaneChart::render(qreal ratio) const
{
    const QSize deviceSize(deviceX(width(), ratio), deviceX(height(), ratio));
    QImage image(deviceSize, QImage::Format_RGB32);
    const QPalette &colors = palette();
    image.fill(colors.color(QPalette::Base));
    if (!m_source) {
        image.setDevicePixelRatio(ratio);
        return image;
    }
    paint(image, ratio);
    image.setDevicePixelRatio(ratio);
    return image;
}

// Into an image of device pixels, whose ratio is set only afterwards: the
// data in device pixels, no antialiasing; the texts scaled.
void LaneChart::paint(QImage &image, qreal ratio) const
{
    const QPalette &colors = palette();
    QPainter painter(&image);
    const QRect plot = plotRect();
    const int left = deviceX(plot.left(), ratio);
    const int columns = std::max(1, deviceX(plot.left() + plot.width(), ratio) - left);
    const int lineWidth = std::max(1, int(std::lround(ratio)));
    // Taken once, so that the columns and the axis agree on one view even if the present moves on
    // meanwhile.
    const qint64 end = viewEnd();
    const qint64 start = end - m_spanMs;
    const double perColumn = double(m_spanMs) / columns;
    const double columnsPerMs = columns / double(m_spanMs);
    const int laneCount = m_source->laneCount();
    std::vector<Columns> lanes(std::size_t(laneCount), Columns { columns });
    const std::optional<qint64> cursor = cursorTime();
    // Emptied for each frame, so that a lane without a span reads as no value and not as the
    // previous frame's.
    m_last.assign(std::size_t(laneCount), std::nullopt);
    m_atCursor.assign(std::size_t(laneCount), std::nullopt);
    m_source->visit(start, end, [&](int lane, const ChartSpan &span) {
        // A change at the very end of the view (a record's newest) shows in
        // its last column.
        if (lane < 0 || lane >= laneCount || span.to < start || span.from > end)
            return;
        // The end is exclusive: with columns of 1000 ms, a span from 0 to 1000 must fill column 0
        // and not touch column 1. An empty span, from equal to to, still marks the column of its
        // start.
        const qint64 last = std::max(span.from, span.to - 1);
        const auto column = [&](qint64 time) {
            const double at = double(time - start) * columnsPerMs;
            return at <= 0 ? 0 : std::min(columns - 1, int(at));
        };
        // A lane's spans come in time order, so the one left here is its newest in the view.
        m_last[std::size_t(lane)] = span;
        // The second test lets an empty span that starts exactly at the cursor count too.
        if (cursor && span.from <= *cursor && (span.to > *cursor || span.from == *cursor))
            m_atCursor[std::size_t(lane)] = span;
        const int first = column(span.from);
        const int final = column(last);
        Columns &at = lanes[std::size_t(lane)];
        for (int column = first; column <= final; ++column) {
            auto &low = at.lowest[std::size_t(column)];
            auto &high = at.highest[std::size_t(column)];
            // Widened, not overwritten: a pulse shorter than a column still leaves its mark, as a
            // column holding both 0 and 1.
            low = std::min(low, span.lowest);
            high = std::max(high, span.highest);
        }
    });

    const QColor rule = colors.color(QPalette::Mid);
    for (int lane = 0; lane < laneCount; ++lane) {
        const ChartLane info = m_source->lane(lane);
        const QRect rect = laneRect(lane);
        const int top = deviceX(rect.top(), ratio);
        const int bottom = deviceX(rect.top() + rect.height(), ratio);
        painter.fillRect(left, bottom - 1, columns, 1, rule);
        const Columns &at = lanes[std::size_t(lane)];
        const int pad = deviceX(3, ratio);
        const int high = top + pad;
        // The top row of the low line, clear of the rule. At a ratio of 1 a step lane from 4 to 26
        // has its high line at 7 and its low line at 21, with the rule at 25.
        const int low = bottom - 1 - pad - lineWidth;
        if (info.style == ChartLane::Style::Steps) {
            QColor tint = info.onColor;
            tint.setAlpha(56);
            for (int column = 0; column < columns; ++column) {
                if (!at.has(column))
                    continue;
                const int x = left + column;
                const int lowest = at.lowest[std::size_t(column)];
                const int highest = at.highest[std::size_t(column)];
                // A change on a column's boundary rises in the column it
                // starts.
                const bool step = column > 0 && at.has(column - 1) && lowest == highest
                    && at.lowest[std::size_t(column - 1)] == at.highest[std::size_t(column - 1)]
                    && at.lowest[std::size_t(column - 1)] != lowest;
                // A steady column gets a line, high with a tint below it for 1 or low for 0. One
                // that holds both values, or starts a new one, gets a stroke of full height: for
                // columns 0, 0, 1, 1 that is the third.
                if (lowest == highest && !step) {
                    if (highest > 0) {
                        painter.fillRect(x, high + lineWidth, 1, low - high - lineWidth, tint);
                        painter.fillRect(x, high, 1, lineWidth, info.onColor);
                    } else {
                        painter.fillRect(x, low, 1, lineWidth, info.offColor);
                    }
                } else {
                    painter.fillRect(x, high, 1, low + lineWidth - high, info.onColor);
                }
            }
        } else {
            // At least 1, so that a lane whose lowest and highest are equal does not divide by
            // zero.
            const int range = std::max(1, info.highest - info.lowest);
            const auto y = [&](int value) {
                // With a range of 0 to 100, low at 65 and high at 7, the value 50 lands on 65 - 29
                // = 36.
                return low - int(std::lround(double(value - info.lowest) * (low - high) / range));
            };
            for (int column = 0; column < columns; ++column) {
                if (!at.has(column))
                    continue;
                int lowest = at.lowest[std::size_t(column)];
                int highest = at.highest[std::size_t(column)];
                // Joined to the column before it.
                if (column > 0 && at.has(column - 1)) {
                    // Reaches to the nearer end of the previous column's range: after 10 to 20, a
                    // column of 23 to 25 is drawn from 20 to 25, and the line has no break.
                    lowest = std::min(lowest, at.highest[std::size_t(column - 1)]);
                    highest = std::max(highest, at.lowest[std::size_t(column - 1)]);
                }
                const int top = y(highest);
                const int bottomY = y(lowest);
                // The added line width keeps a flat stretch visible, where top and bottomY are
                // equal.
                painter.fillRect(left + column, top, 1, bottomY - top + lineWidth, info.onColor);
            }
        }
    }

    if (const auto cursor = cursorTime()) {
        // Drawn after the lanes, to lie over them, and before the painter is scaled, since these
        // are device columns.
        const int column
            = std::clamp(int(std::floor(double(*cursor - start) / perColumn)), 0, columns - 1);
        painter.fillRect(left + column, deviceX(plot.top(), ratio), 1,
            deviceX(plot.top() + plot.height(), ratio) - deviceX(plot.top(), ratio),
            colors.color(QPalette::Highlight));
    }

    // The texts and the axis in logical pixels.
    painter.scale(ratio, ratio);
    painter.setFont(font());
    painter.setPen(colors.color(QPalette::Text));
    const int textHeight = fontMetrics().height();
    for (int lane = 0; lane < laneCount; ++lane) {
        const QRect rect = laneRect(lane);
        painter.drawText(QRect(Margin, rect.top(), plot.left() - Margin - LabelGap, rect.height()),
            Qt::AlignLeft | Qt::AlignVCenter, m_source->lane(lane).name);
    }
    const int axisTop = plot.top() + plot.height();
    // The time covered by one clock label and 24 pixels of air: 80 pixels of a 600 pixel plot
    // showing ten minutes are 80000 ms.
    const qint64 minSpacing = qint64(double(m_spanMs)
        * (fontMetrics().horizontalAdvance(u"00:00:00"_s) + 24) / std::max(1, plot.width()));
    for (const TimeTick &tick : TimeTicks(start, end, minSpacing)) {
        const double x = plot.left() + double(tick.time - start) * plot.width() / double(m_spanMs);
        // Snapped to a whole device column and one wide, so that the mark stays sharp: at a ratio
        // of 2, 100.3 becomes 200 / 2 = 100.
        painter.fillRect(QRectF(std::floor(x * ratio) / ratio, axisTop, 1 / ratio, 4), rule);
        const int textWidth = fontMetrics().horizontalAdvance(tick.label);
        // Centred under its tick, but pushed inwards at either end so that the first and last
        // labels are not cut off.
        const int textLeft
            = std::clamp(int(x) - textWidth / 2, plot.left() - LabelGap, width() - textWidth);
        painter.drawText(
            QRect(textLeft, axisTop + 4, textWidth, textHeight), Qt::AlignCenter, tick.label);
    }
}

QString LaneChart::valueText(int lane, int lowest, int highest) const
{
    const ChartLane info = m_source->lane(lane);
    // A value without a name is shown as a number, which also serves the line lanes.
    const auto name = [&](int value) {
        return value >= 0 && value < info.valueNames.size() ? info.valueNames.at(value)
                                                            : QString::number(value);
    };
    if (lowest == highest)
        return name(lowest);
    // A step lane has just two values, so a mixed span held both; a line lane passed through a
    // range, as in 20 to 23.
    if (info.style == ChartLane::Style::Steps)
        return u"%1 and %2"_s.arg(name(lowest), name(highest));
    return u"%1 to %2"_s.arg(name(lowest), name(highest));
}

QString LaneChart::valuesText(
    const std::vector<std::optional<ChartSpan>> &spans, const QString &separator) const
{
    QStringList parts;
    for (int lane = 0; lane < m_source->laneCount(); ++lane) {
        // The list has the size of the last frame; a lane beyond it reads as no value.
        const std::optional<ChartSpan> span
            = std::size_t(lane) < spans.size() ? spans[std::size_t(lane)] : std::nullopt;
        parts << m_source->lane(lane).name + u' '
                + (span ? valueText(lane, span->lowest, span->highest) : u"no value"_s);
    }
    return parts.join(separator);
}

// From what the last frame visited: the read-out at the cursor, and the
// description of the view for a screen reader.
void LaneChart::tellChanged()
{
    if (!m_source)
        return;
    QString readout;
    if (const auto time = cursorTime())
        readout = LocalTimeText(*time, true) + u"  "_s + valuesText(m_atCursor, u"  "_s);
    // This runs after every paint, so the signal is sent only for a new text, stored first for
    // handlers that call readout().
    if (readout != m_readout) {
        m_readout = readout;
        Q_EMIT readoutChanged(m_readout);
    }
    const qint64 end = viewEnd();
    const QString description = u"From %1 to %2. %3"_s.arg(
        LocalDateTimeText(end - m_spanMs), LocalDateTimeText(end), valuesText(m_last, u", "_s));
    if (description != accessibleDescription())
        setAccessibleDescription(description);
}

void LaneChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, render(devicePixelRatioF()));
    // Has to follow render(), which collects the spans these texts are made from.
    tellChanged();
}

void LaneChart::keyPressEvent(QKeyEvent *event)
{
    const qint64 tenth = m_spanMs / 10;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int sign = event->key() == Qt::Key_Left ? -1 : 1;
        if (shift) {
            const QRect plot = plotRect();
            // Rounded, because a share turned back into pixels may come out just below the whole
            // number, and cutting it off would lose a pixel at each step.
            const int x = m_cursor ? plot.left() + int(std::lround(*m_cursor * plot.width()))
                                   : plot.left() + plot.width() / 2;
            setCursorX(x + sign * (control ? 10 : 1));
        } else {
            moveBy(sign * tenth);
        }
        break;
    }
    case Qt::Key_PageUp:
        moveBy(-m_spanMs);
        break;
    case Qt::Key_PageDown:
        moveBy(m_spanMs);
        break;
    case Qt::Key_Home:
        // Puts the earliest time at the left edge; when the history is shorter than the span, this
        // reaches the present and following starts.
        if (m_source)
            setViewEnd(m_source->earliest() + m_spanMs);
        break;
    case Qt::Key_End:
        goToPresent();
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        break;
    case Qt::Key_Minus:
        zoomOut();
        break;
    case Qt::Key_Escape:
        // The first Escape takes the cursor away; without a cursor the key goes on to the parent,
        // such as a dialog that closes on it.
        if (m_cursor) {
            hideCursor();
            break;
        }
        QWidget::keyPressEvent(event);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void LaneChart::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragFrom = event->position().toPoint();
    m_dragEnd = viewEnd();
}

void LaneChart::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (m_dragFrom && (event->buttons() & Qt::LeftButton)) {
        const double perPixel = double(m_spanMs) / std::max(1, plotRect().width());
        // Measured from the press, not from the last move, so rounding does not add up. With 60 s
        // over 600 pixels, a drag of 30 to the right ends the view 3 s earlier.
        setViewEnd(m_dragEnd - qint64((at.x() - m_dragFrom->x()) * perPixel));
    }
    // The cursor appears once the mouse enters the plot; from then on it follows outside as well,
    // held to the edges by setCursorX().
    if (plotRect().contains(at) || m_cursor)
        setCursorX(at.x());
}

void LaneChart::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragFrom.reset();
    QWidget::mouseReleaseEvent(event);
}

void LaneChart::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // A purely sideways turn is left to the parent.
    if (delta == 0) {
        event->ignore();
        return;
    }
    // Each event is one zoom step, however large its delta.
    zoomBy(delta > 0 ? -1 : 1, int(event->position().x()));
    event->accept();
}
