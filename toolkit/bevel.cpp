/*
 * Paints a one-pixel frame along the widget's edges, with one colour for top and left and another
 * for bottom and right.
 */
#include "toolkit/bevel.h"

#include "toolkit/color.h"
#include "toolkit/decoration.h"

#include <QPainter>

TBevel::TBevel(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    MarkDecorative(this);
}

void TBevel::setBevelStyle(TBevelCut style)
{
    if (style == m_style)
        return;
    m_style = style;
    update();
}

void TBevel::paintEvent(QPaintEvent *)
{
    const TBevelColors colors = BevelColors(m_style);
    const QColor topLeft = ColorToQColor(colors.light, palette());
    const QColor bottomRight = ColorToQColor(colors.dark, palette());
    // The last pixel is at size minus one: width 50 gives 49.
    const int right = width() - 1;
    const int bottom = height() - 1;
    QPainter painter(this);
    painter.setPen(topLeft);
    painter.drawLine(0, 0, right, 0);
    painter.drawLine(0, 0, 0, bottom);
    // Drawn second, so the top-right and bottom-left corners take this colour.
    painter.setPen(bottomRight);
    painter.drawLine(right, 0, right, bottom);
    painter.drawLine(0, bottom, right, bottom);
}
