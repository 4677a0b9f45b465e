#include "toolkit/speedbutton.h"

#include "toolkit/displayscale.h"
#include "toolkit/guarded.h"
#include "toolkit/pixelart.h"

#include <QPainter>
#include <QStyleOptionButton>

TSpeedButton::TSpeedButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_hint(this)
{
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onClick)
            RunGuarded([this] { m_onClick(this); });
    });
}

void TSpeedButton::setGlyph(const QImage &bitmap, int numGlyphs)
{
    m_numGlyphs = qMax(1, numGlyphs);
    m_glyph = bitmap.convertToFormat(QImage::Format_ARGB32);
    if (m_glyph.isNull())
        return;
    const QRgb transparent = m_glyph.pixel(0, m_glyph.height() - 1);
    for (int y = 0; y < m_glyph.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_glyph.scanLine(y));
        for (int x = 0; x < m_glyph.width(); ++x) {
            if (line[x] == transparent)
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    update();
}

QImage TSpeedButton::currentGlyph() const
{
    if (m_glyph.isNull())
        return m_glyph;
    const int cellWidth = m_glyph.width() / m_numGlyphs;
    const int cell = (!isEnabled() && m_numGlyphs > 1) ? 1 : 0;
    return m_glyph.copy(cell * cellWidth, 0, cellWidth, m_glyph.height());
}

void TSpeedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    option.state &= ~QStyle::State_HasFocus;
    style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);

    const QImage glyph = currentGlyph();
    if (glyph.isNull())
        return;
    // The picture is pixel art: at a display scale it is drawn at a whole
    // multiple of its pixels and placed on whole device pixels, so that every
    // pixel stays a sharp square (1 x at 1.25 and 1.5, 2 x at 2 and 2.5).
    const qreal scale = devicePixelRatioF();
    const int multiple = WholePixelMultiple(scale);
    QImage picture = EnlargedPixelArt(glyph, multiple);
    picture.setDevicePixelRatio(scale);
    const QSize device(qRound(width() * scale), qRound(height() * scale));
    // The picture sinks by one of its pixels while the button is held down.
    const int shift = isDown() ? multiple : 0;
    const QPointF at((device.width() - picture.width()) / 2 + shift,
        (device.height() - picture.height()) / 2 + shift);
    painter.drawImage(at / scale, picture);
}
