#pragma once

#include "controls/chart/chartsource.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

// A strip chart of lanes over time, one line each: step lanes as a level low
// or high, line lanes as a line over their range. Each device pixel column
// shows the lowest and highest value of its lane in the column's stretch of
// time, never every point, so a frame costs what the source visits, however
// dense it is. Every edge and level is drawn in device pixels.
//
// The chart follows the present (the right edge is the source's present)
// until the user moves or zooms back; goToPresent() and End follow it again.
// Zoom runs from a minute to 7 days (wheel, + and −), a drag or Left/Right
// moves the view, Page Up/Down by a whole view, Home to the earliest. The
// cursor (the mouse, or Shift+Left/Right) reads out every lane's value at its
// time: readout(). Its accessible description says the visible range and
// each lane's last value in it.
class LaneChart : public QWidget {
    Q_OBJECT

public:
    static constexpr qint64 MinSpanMs = 60 * 1000;
    static constexpr qint64 MaxSpanMs = 7LL * 24 * 60 * 60 * 1000;

    explicit LaneChart(QWidget *parent = nullptr);
    ~LaneChart() override;

    // The source stays the caller's and must outlive the chart's use of it.
    void setSource(const ChartSource *source);
    const ChartSource *source() const { return m_source; }

    qint64 spanMs() const { return m_spanMs; }
    void setSpanMs(qint64 spanMs);
    bool isFollowing() const { return m_following; }
    // The visible range [viewStart(), viewEnd()).
    qint64 viewEnd() const;
    qint64 viewStart() const { return viewEnd() - m_spanMs; }
    // Shows the range that ends at `end`; following stops unless `end` is
    // the present or beyond it.
    void setViewEnd(qint64 end);

    // The cursor as the time under it; nullopt while it is hidden.
    std::optional<qint64> cursorTime() const;
    // Puts the cursor at this x (logical pixels in the chart).
    void setCursorX(int x);
    void hideCursor();
    QString readout() const;

    // The plotting area in logical pixels, and the row of each lane in it.
    QRect plotRect() const;
    QRect laneRect(int lane) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Paints the chart as it would show now into an image at this scale.
    QImage render(qreal devicePixelRatio) const;

public Q_SLOTS:
    void goToPresent();
    void zoomIn();
    void zoomOut();
    // The source's data changed: paint again.
    void refresh();

Q_SIGNALS:
    void readoutChanged(const QString &text);
    void followingChanged(bool following);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paint(QImage &image, qreal ratio) const;
    int laneHeight(int lane) const;
    int labelWidth() const;
    void zoomBy(int steps, std::optional<int> anchorX);
    void moveBy(qint64 deltaMs);
    void setFollowing(bool following);
    void restartRefresh();
    void tellChanged();
    QString valueText(int lane, int lowest, int highest) const;
    QString valuesText(
        const std::vector<std::optional<ChartSpan>> &spans, const QString &separator) const;

    const ChartSource *m_source = nullptr;
    qint64 m_spanMs = 60 * 60 * 1000;
    bool m_following = true;
    qint64 m_end = 0;
    // The cursor as a share of the plot's width, 0 at its left edge.
    std::optional<double> m_cursor;
    std::optional<QPoint> m_dragFrom;
    qint64 m_dragEnd = 0;
    QTimer m_refresh;
    QString m_readout;
    // What the last frame found: each lane's last span in view and its span
    // at the cursor.
    mutable std::vector<std::optional<ChartSpan>> m_last;
    mutable std::vector<std::optional<ChartSpan>> m_atCursor;
};
