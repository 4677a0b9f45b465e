#include "toolkit/customcontrol.h"

#include "toolkit/accessibility.h"
#include "toolkit/color.h"
#include "toolkit/guarded.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

QAccessibleInterface *customControlAccessible(const QString &, QObject *object)
{
    auto *control = qobject_cast<TCustomControl *>(object);
    return control ? control->createAccessibleInterface() : nullptr;
}

} // namespace

TCustomControl::TCustomControl(QWidget *owner)
    : QWidget(owner)
    , m_canvas(&m_surface)
    , m_hint(this)
{
    // The surface covers every pixel, so Qt need not clear behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    AddAccessibleMaker(&customControlAccessible);
}

TCustomControl::~TCustomControl() = default;

QSize TCustomControl::deviceSize() const
{
    const qreal scale = devicePixelRatioF();
    return { qRound(width() * scale), qRound(height() * scale) };
}

void TCustomControl::ensureSurface()
{
    const QSize pixels = deviceSize();
    const qreal scale = devicePixelRatioF();
    if (m_surface.size() == pixels && m_surface.devicePixelRatio() == scale)
        return;
    if (pixels.isEmpty()) {
        m_surface = QImage();
        return;
    }
    m_surface = QImage(pixels, QImage::Format_RGB32);
    // With the ratio set, Qt draws the surface one image pixel on one device
    // pixel instead of scaling it up.
    m_surface.setDevicePixelRatio(scale);
    // The control's colour is its parent's, the form's button face.
    m_surface.fill(ColorToRgb(clBtnFace));
}

TCanvas &TCustomControl::Canvas()
{
    ensureSurface();
    return m_canvas;
}

TRect TCustomControl::ClientRect() const
{
    const QSize pixels = deviceSize();
    return { 0, 0, pixels.width(), pixels.height() };
}

void TCustomControl::Invalidate()
{
    m_erasePending = true;
    update();
}

void TCustomControl::redrawNow()
{
    if (m_beingCreated || !parentWidget())
        return;
    ensureSurface();
    Paint();
    m_showingSurfaceOnly = true;
    repaint();
    m_showingSurfaceOnly = false;
}

void TCustomControl::paintEvent(QPaintEvent *)
{
    ensureSurface();
    // A paint event that only shows what redrawNow() has just drawn keeps the
    // surface; any other one (a scheduled repaint, an uncovered window, or a
    // scheduled repaint that Qt merged into the direct one) starts afresh.
    if (!m_showingSurfaceOnly || m_erasePending) {
        m_erasePending = false;
        m_surface.fill(ColorToRgb(clBtnFace));
        if (!m_beingCreated)
            RunGuarded([this] { Paint(); });
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_surface);
}

void TCustomControl::MouseDown(Qt::MouseButton, Qt::KeyboardModifiers, int, int) { }

void TCustomControl::mousePressEvent(QMouseEvent *event)
{
    m_clickPending = event->button() == Qt::LeftButton;
    const QPoint at = event->position().toPoint();
    RunGuarded([&] { MouseDown(event->button(), event->modifiers(), at.x(), at.y()); });
    event->accept();
}

void TCustomControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click as this event only; it is
    // a press all the same, but like the desktop toolkit no click follows it.
    m_clickPending = false;
    const QPoint at = event->position().toPoint();
    RunGuarded([&] { MouseDown(event->button(), event->modifiers(), at.x(), at.y()); });
    event->accept();
}

void TCustomControl::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_clickPending && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    m_clickPending = false;
    if (click && m_onClick)
        RunGuarded([this] { m_onClick(this); });
    event->accept();
}
