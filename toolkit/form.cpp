#include "toolkit/form.h"

#include "toolkit/accessibility.h"
#include "toolkit/waylandframe.h"
#include "toolkit/x11motifhints.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::StringLiterals;

TForm::TForm(QWidget *parent)
    : QWidget(parent)
    , m_scrollArea(new QScrollArea(this))
    , m_client(new QWidget)
{
    // Before anything asks: a screen reader sees the window as a frame.
    AddAccessibleMaker(&TForm::accessibleInterfaceFor);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Only the controls take the keyboard focus, never the window itself.
    setFocusPolicy(Qt::NoFocus);
    setBackgroundRole(QPalette::Button);
    // Ours in place of Qt's viewport and scroll bars; the viewport keeps the
    // name and the background filling of Qt's.
    auto *viewport = new TFormViewport;
    viewport->setObjectName(u"qt_scrollarea_viewport"_s);
    viewport->setAutoFillBackground(true);
    m_scrollArea->setViewport(viewport);
    m_scrollArea->setHorizontalScrollBar(new TFormScrollBar(Qt::Horizontal));
    m_scrollArea->setVerticalScrollBar(new TFormScrollBar(Qt::Vertical));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setBackgroundRole(QPalette::Button);
    m_client->setBackgroundRole(QPalette::Button);
    m_client->setAutoFillBackground(true);
    m_scrollArea->setWidget(m_client);
}

void TForm::setOwnFrame(int sizingFrame, int captionHeight)
{
    TWaylandFrame::attach(this, sizingFrame, captionHeight);
    layoutClient();
}

void TForm::setClientSize(int width, int height)
{
    resize(QSize(width, height).grownBy(contentsMargins()));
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
    return QWidget::event(event);
}

void TForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutClient();
}

void TForm::layoutClient()
{
    // The scroll range covers the controls at their fixed places; controls
    // aligned to the top take the client width and so do not widen it.
    QRect extent;
    for (QWidget *child : m_client->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const bool aligned
            = std::find(m_alignedTop.begin(), m_alignedTop.end(), child) != m_alignedTop.end();
        QRect area = child->geometry();
        if (aligned)
            area.setWidth(1);
        extent |= QRect(QPoint(0, 0), area.bottomRight());
    }
    // A hidden window gets its resize event only when it is shown.
    m_scrollArea->setGeometry(contentsRect());
    const QSize visible = m_scrollArea->maximumViewportSize();
    QSize size(qMax(visible.width(), extent.width()), qMax(visible.height(), extent.height()));
    // A scroll bar that one direction needs takes room from the other.
    if (size.width() > visible.width())
        size.setHeight(
            qMax(visible.height() - m_scrollArea->horizontalScrollBar()->sizeHint().height(),
                extent.height()));
    if (size.height() > visible.height())
        size.setWidth(qMax(visible.width() - m_scrollArea->verticalScrollBar()->sizeHint().width(),
            extent.width()));
    m_client->resize(size);
    for (QWidget *control : m_alignedTop)
        control->setGeometry(0, control->y(), size.width(), control->height());
}
