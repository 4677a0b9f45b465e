#include "toolkit/form.h"

#include "toolkit/waylandwindow.h"
#include "toolkit/x11motifhints.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

TForm::TForm(QWidget *parent) : QScrollArea(parent), m_client(new QWidget)
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFrameShape(QFrame::NoFrame);
    // Only the controls take the keyboard focus, never the window itself.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(false);
    m_client->setBackgroundRole(QPalette::Button);
    m_client->setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setWidget(m_client);
    if (TWaylandFrame::attach(this))
        setViewportMargins(TWaylandFrame::margins());
}

void TForm::setClientSize(int width, int height)
{
    resize(QSize(width, height).grownBy(viewportMargins()));
    layoutClient();
}

void TForm::placeFrameAt(int left, int top)
{
    move(left, top);
}

void TForm::alignTop(QWidget *control)
{
    m_alignedTop.push_back(control);
    layoutClient();
}

bool TForm::event(QEvent *event)
{
    // Qt rewrites the window manager hints from the window flags when it
    // makes the native window; ours go on top, before the window is mapped.
    if (event->type() == QEvent::WinIdChange
        || (event->type() == QEvent::Show && !event->spontaneous()))
        SetX11CaptionWithoutButtons(this);
    return QScrollArea::event(event);
}

void TForm::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    layoutClient();
}

void TForm::layoutClient()
{
    // The scroll range covers the controls at their fixed places; controls
    // aligned to the top take the client width and so do not widen it.
    QRect extent;
    for (QWidget *child : m_client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const bool aligned =
            std::find(m_alignedTop.begin(), m_alignedTop.end(), child) != m_alignedTop.end();
        QRect area = child->geometry();
        if (aligned)
            area.setWidth(1);
        extent |= QRect(QPoint(0, 0), area.bottomRight());
    }
    const QSize visible = maximumViewportSize();
    QSize size(qMax(visible.width(), extent.width()), qMax(visible.height(), extent.height()));
    // A scroll bar that one direction needs takes room from the other.
    if (size.width() > visible.width())
        size.setHeight(qMax(visible.height() - horizontalScrollBar()->sizeHint().height(),
                            extent.height()));
    if (size.height() > visible.height())
        size.setWidth(
                qMax(visible.width() - verticalScrollBar()->sizeHint().width(), extent.width()));
    m_client->resize(size);
    for (QWidget *control : m_alignedTop)
        control->setGeometry(0, control->y(), size.width(), control->height());
}
