#include "toolkit/bevel.h"

#include "toolkit/color.h"
#include "toolkit/decoration.h"

#include <QPainter>

TBevel::TBevel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    MarkDecorative(this);
}

void TBevel::setBevelStyle(Style style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

void TBevel::paintEvent(QPaintEvent *)
{
    const QColor shadow = ColorToQColor(clBtnShadow, palette());
    const QColor highlight = ColorToQColor(clBtnHighlight, palette());
    const QColor topLeft = m_style == bsLowered ? shadow : highlight;
    const QColor bottomRight = m_style == bsLowered ? highlight : shadow;
    const int right = width() - 1;
    const int bottom = height() - 1;
    QPainter painter(this);
    painter.setPen(topLeft);
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    painter.setPen(bottomRight);
    painter.drawLine(right, 0, right, bottom);
    painter.drawLine(0, bottom, right, bottom);
}
