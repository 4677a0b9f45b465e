#include "toolkit/label.h"

TLabel::TLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // The window's client area paints with the button role; a label's text
    // keeps the window-text role so its own colour shows.
    setForegroundRole(QPalette::WindowText);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TLabel::setCaption(const QString &caption)
{
    const bool changed = caption != text();
    setText(caption);
    resize(sizeHint());
    if (changed)
        Q_EMIT captionChanged(caption);
}

void TLabel::setFontColor(TColor color)
{
    if (color == m_fontColor)
        return;
    m_fontColor = color;
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, ColorToQColor(color));
    setPalette(colors);
}
