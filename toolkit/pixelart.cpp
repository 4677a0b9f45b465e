/*
 * Reads small pictures, enlarges them by whole factors and wraps one in an icon engine that
 * renders on demand. PixelArtIcon() reads the file once; after that both pixmap() and paint() end
 * in scaledPixmap(), which picks the multiple and centres the result. A picture that cannot be
 * read is a null image, which passes through every step and ends as a null icon with empty
 * pixmaps.
 */
#include "toolkit/pixelart.h"

#include <QFileInfo>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

QImage ReadPixelArt(const QString &path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

QImage EnlargedPixelArt(const QImage &picture, int multiple)
{
    if (multiple < 2 || picture.isNull())
        return picture;
    // Nearest-neighbour scaling by a whole factor hits every source pixel
    // exactly multiple times in each direction.
    return picture.scaled(picture.size() * multiple, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

namespace {

class PixelArtIconEngine : public QIconEngine {
public:
    explicit PixelArtIconEngine(const QImage &picture)
        : m_picture(picture.convertToFormat(QImage::Format_ARGB32))
    {
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal) override
    {
        if (m_picture.isNull() || size.isEmpty())
            return QPixmap();
        // The tighter side decides: a 32 × 32 picture asked for at 100 × 70 gives min(3, 2) = 2,
        // so it is drawn 64 × 64 with margins of 18 and 3 pixels.
        const int multiple
            = std::min(size.width() / m_picture.width(), size.height() / m_picture.height());
        // Smaller than the picture itself: no whole multiple fits, so it is
        // scaled down whole rather than cut.
        if (multiple < 1) {
            return QPixmap::fromImage(
                m_picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        const QImage enlarged = EnlargedPixelArt(m_picture, multiple);
        QImage canvas(size, QImage::Format_ARGB32);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        // Copies the pixels with their alpha as it is, instead of blending them into the canvas.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage((size.width() - enlarged.width()) / 2,
            (size.height() - enlarged.height()) / 2, enlarged);
        painter.end();
        return QPixmap::fromImage(canvas);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // The rectangle is in logical units, the pixmap in device pixels. At a scale of 1.25 a 32
        // × 32 rectangle asks for 40 × 40 pixels, and setting the same ratio on the pixmap makes
        // it cover 32 × 32 units again.
        const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = scaledPixmap(rect.size() * scale, mode, state, scale);
        picture.setDevicePixelRatio(scale);
        painter->drawPixmap(rect.topLeft(), picture);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // The sizes a window manager may take for the title bar and the
        // task switcher, each a whole multiple of the picture.
        QList<QSize> sizes;
        if (!m_picture.isNull()) {
            for (int multiple = 1; multiple <= 4; ++multiple)
                sizes.append(m_picture.size() * multiple);
        }
        return sizes;
    }

    QIconEngine *clone() const override { return new PixelArtIconEngine(m_picture); }
    QString key() const override { return QStringLiteral("tervane-pixelart"); }
    bool isNull() override { return m_picture.isNull(); }

private:
    QImage m_picture;
};

} // namespace

QIcon PixelArtIcon(const QString &path)
{
    // The icon takes ownership of the engine.
    return QIcon(new PixelArtIconEngine(ReadPixelArt(path)));
}
