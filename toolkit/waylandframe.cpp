/*
 * Frames a window with a child widget that paints the caption and border and turns presses on them
 * into moves, resizes and closes. The attach functions build it only on Wayland. The constructor
 * makes room through the window's contents margins and installs the widget as the window's event
 * filter, which keeps its size and caption in step with the window. Painting and mouse handling
 * work from the same rectangles, computed afresh from the current size, and m_closePressed carries
 * a press on the close button through to its release.
 */
#include "toolkit/waylandframe.h"

#include "toolkit/closerequest.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QWindow>
#include <qdrawutil.h>

namespace {

// How far along a side a press still counts as the corner.
constexpr int cornerReach = 16;

} // namespace

bool TWaylandFrame::isWaylandPlatform(QStringView platformName)
{
    return platformName == u"wayland" || platformName.startsWith(u"wayland-");
}

bool TWaylandFrame::onWayland()
{
    return isWaylandPlatform(QGuiApplication::platformName());
}

void TWaylandFrame::keepQtDecorationsOut()
{
    // QT_WAYLAND_DISABLE_WINDOWDECORATION is the Wayland plugin's documented
    // switch for programs that decorate their windows themselves; it is read
    // once, when the first window is made.
    if (!qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION"))
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}

TWaylandFrame *TWaylandFrame::attach(QWidget *window, int sizingFrame, int captionHeight)
{
    if (!onWayland())
        return nullptr;
    // The window becomes the frame's parent and deletes it, so the caller does not own the
    // returned pointer.
    return new TWaylandFrame(window, sizingFrame, captionHeight);
}

TWaylandFrame *TWaylandFrame::attachToBox(QWidget *box)
{
    if (!onWayland())
        return nullptr;
    // The first other top-level window found with a frame lends its sizes. Searching direct
    // children is enough, since the constructor makes the frame a direct child of its window.
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window == box)
            continue;
        if (const auto *frame
            = window->findChild<TWaylandFrame *>(QString(), Qt::FindDirectChildrenOnly))
            return new TWaylandFrame(box, frame->m_sizingFrame, frame->m_captionHeight);
    }
    const QStyle *style = box->style();
    return new TWaylandFrame(box, style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth),
        style->pixelMetric(QStyle::PM_TitleBarHeight));
}

QMargins TWaylandFrame::margins() const
{
    // The caption lies below the top strip of the sizing frame, so the two add up there: a frame
    // of 4 and a caption of 19 give margins of 4 left, 23 top, 4 right and 4 bottom.
    return QMargins(m_sizingFrame, m_sizingFrame + m_captionHeight, m_sizingFrame, m_sizingFrame);
}

TWaylandFrame::TWaylandFrame(QWidget *window, int sizingFrame, int captionHeight)
    : QWidget(window)
    , m_window(window)
    , m_sizingFrame(sizingFrame)
    , m_captionHeight(captionHeight)
{
    // Changing the flags hides a window that is already on screen, so one framed after show() has
    // to be shown again.
    window->setWindowFlag(Qt::FramelessWindowHint);
    window->setContentsMargins(margins());
    // Without tracking, move events come only while a button is held, and the pointer shape would
    // not follow the edges.
    setMouseTracking(true);
    setGeometry(window->rect());
    lower();
    window->installEventFilter(this);
}

bool TWaylandFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(m_window->rect());
            lower();
            break;
        case QEvent::Close:
            // The compositor's close request (xdg_toplevel.close) reaches the
            // window even while a notice or an error report blocks it.
            EndOnCloseRequestWhileBoxOpen(m_window);
            break;
        case QEvent::WindowTitleChange:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            update();
            break;
        default:
            break;
        }
    }
    // The base class returns false, so the window still handles every event seen here, the close
    // included.
    return QWidget::eventFilter(watched, event);
}

QRect TWaylandFrame::captionBar() const
{
    return QRect(m_sizingFrame, m_sizingFrame, width() - 2 * m_sizingFrame, m_captionHeight);
}

QRect TWaylandFrame::closeButton() const
{
    // QRect::right() is the last pixel inside, hence the + 1. In a window 200 wide with a frame of
    // 4 and a caption of 19, the bar spans x 4 to 195 and the button 178 to 193, leaving two
    // pixels free at its right.
    const QRect bar = captionBar();
    // 16 x 14 in a caption bar of 19.
    const int height = qMax(m_captionHeight - 5, 5);
    const int width = height + 2;
    return QRect(bar.right() - 2 - width + 1, bar.top() + 2, width, height);
}

Qt::Edges TWaylandFrame::edgesAt(QPoint position) const
{
    // An edge counts when the point is in its own strip, or in an adjoining strip within
    // cornerReach of it. With a frame of 4, (10, 2) gives top and left, (100, 2) only top, and
    // (10, 10) nothing, because it is in no strip.
    Qt::Edges edges;
    const QRect all = rect();
    const bool nearLeft = position.x() < cornerReach;
    const bool nearRight = position.x() > all.right() - cornerReach;
    const bool nearTop = position.y() < cornerReach;
    const bool nearBottom = position.y() > all.bottom() - cornerReach;
    const bool onLeft = position.x() < m_sizingFrame;
    const bool onRight = position.x() > all.right() - m_sizingFrame;
    const bool onTop = position.y() < m_sizingFrame;
    const bool onBottom = position.y() > all.bottom() - m_sizingFrame;
    if (onLeft || ((onTop || onBottom) && nearLeft))
        edges |= Qt::LeftEdge;
    if (onRight || ((onTop || onBottom) && nearRight))
        edges |= Qt::RightEdge;
    if (onTop || ((onLeft || onRight) && nearTop))
        edges |= Qt::TopEdge;
    if (onBottom || ((onLeft || onRight) && nearBottom))
        edges |= Qt::BottomEdge;
    return edges;
}

void TWaylandFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPalette &colours = palette();
    qDrawWinPanel(&painter, rect(), colours, false, &colours.brush(QPalette::Button));

    // The frame never becomes a window itself, so the active state is asked of the window it
    // decorates.
    const bool active = m_window->isActiveWindow();
    const QRect bar = captionBar();
    painter.fillRect(bar,
        colours.brush(active ? QPalette::Active : QPalette::Inactive,
            active ? QPalette::Highlight : QPalette::Mid));
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(colours.color(active ? QPalette::Active : QPalette::Inactive,
        active ? QPalette::HighlightedText : QPalette::Button));
    // The title starts 4 pixels into the bar and stops short of the close button; with the button
    // at x 178 its last pixel is 174. A longer title is elided to that width.
    const QRect text = bar.adjusted(4, 0, -(bar.right() - closeButton().left() + 4), 0);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(m_window->windowTitle(), Qt::ElideRight, text.width()));

    const QRect button = closeButton();
    qDrawWinButton(&painter, button, colours, m_closePressed, &colours.brush(QPalette::Button));
    QPen pen(colours.color(QPalette::ButtonText));
    pen.setWidth(2);
    painter.setPen(pen);
    // Subtracting 3 centres the 7 pixel cross, and a pressed button shifts it by one pixel along
    // with its sunken look.
    const QRect cross = QRect(0, 0, 7, 7)
                            .translated(button.center() - QPoint(3, 3)
                                + (m_closePressed ? QPoint(1, 1) : QPoint()));
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.bottomLeft(), cross.topRight());
}

void TWaylandFrame::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint position = event->position().toPoint();
    QWindow *window = m_window->windowHandle();
    // The button is tested first because it lies inside the caption bar, where the press would
    // otherwise start a move. Moves and resizes also need the native window, and windowHandle() is
    // null until that exists.
    if (closeButton().contains(position)) {
        m_closePressed = true;
        update(closeButton());
    } else if (const Qt::Edges edges = edgesAt(position); edges && window) {
        window->startSystemResize(edges);
    } else if (captionBar().contains(position) && window) {
        window->startSystemMove();
    }
}

void TWaylandFrame::mouseMoveEvent(QMouseEvent *event)
{
    // Corners are compared exactly before the single edges, since the looser tests below match
    // them too.
    const Qt::Edges edges = edgesAt(event->position().toPoint());
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void TWaylandFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_closePressed)
        return;
    // A release outside the button cancels the close, yet the button must still be redrawn raised.
    // close() comes last and sends the window a Close event, which passes through eventFilter() as
    // well.
    m_closePressed = false;
    update(closeButton());
    // The close command: the same path as a close request from the desktop.
    if (closeButton().contains(event->position().toPoint()))
        m_window->close();
}

void TWaylandFrame::leaveEvent(QEvent *)
{
    unsetCursor();
}
