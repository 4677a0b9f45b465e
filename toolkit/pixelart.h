#pragma once

#include <QIcon>
#include <QImage>

class QString;

// Reads one of the program's pictures (BMP or PNG, named by the file's
// suffix). Qt reads both formats itself; naming the format keeps it from
// first loading its image-format plugins (GIF, ICO, JPEG and libjpeg) to ask
// each whether it knows the file's contents.
QImage ReadPixelArt(const QString &path);

// The picture with each pixel turned into a square of multiple × multiple
// pixels of the same colour, without smoothing; transparent pixels stay
// transparent. A multiple below 2 gives the picture itself.
QImage EnlargedPixelArt(const QImage &picture, int multiple);

// An icon drawn from one small picture at any size: at the largest whole
// multiple of the picture's pixels that fits the size asked for, centred,
// transparent around it. A 32 × 32 picture asked for at 40 × 40 (a scale of
// 1.25) stays 32 × 32; asked for at 64 × 64 it is drawn 2 ×. Asked for a
// size smaller than the picture, it is scaled down to fit.
QIcon PixelArtIcon(const QString &path);
