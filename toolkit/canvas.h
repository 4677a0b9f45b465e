#pragma once

#include "toolkit/color.h"

#include <QImage>
#include <QPoint>

#include <initializer_list>

// A rectangle as the toolkit's drawing calls take it: it covers columns Left
// to Right - 1 and rows Top to Bottom - 1. One with Right <= Left or
// Bottom <= Top is empty.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int width() const { return Right - Left; }
    int height() const { return Bottom - Top; }
    bool isEmpty() const { return Right <= Left || Bottom <= Top; }
    // Moves every side d pixels inwards.
    TRect shrunk(int d) const { return { Left + d, Top + d, Right - d, Bottom - d }; }
    friend bool operator==(const TRect &a, const TRect &b)
    {
        return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
    }
};

struct TPen {
    TColor Color = clBlack;
};

struct TBrush {
    TColor Color = clWhite;
};

// Draws on a 32-bit image with solid pens and fills and without
// antialiasing, pixel by pixel, so that every shape hits the same pixels as
// the classic desktop drawing calls: right and bottom edges exclusive,
// ellipses inscribed in their rectangle, outlines one pixel wide in the pen
// colour and insides in the brush colour. Everything is clipped to the image;
// the canvas never touches a pixel outside it. It does not own the image.
class TCanvas {
public:
    explicit TCanvas(QImage *image)
        : m_image(image)
    {
    }

    TPen &Pen() { return m_pen; }
    TBrush &Brush() { return m_brush; }

    // The image's rectangle (0, 0, width, height).
    TRect ClipRect() const;
    // The pixel's colour as an RGB value, or an invalid QRgb 0 outside the image.
    QRgb pixel(int x, int y) const;

    void FillRect(const TRect &rect);
    void Ellipse(int x1, int y1, int x2, int y2);
    // The part of the inscribed ellipse that lies counterclockwise from the
    // ray through (startX, startY) to the ray through (endX, endY), closed by
    // the straight line between the two points where the rays meet it.
    void Chord(int x1, int y1, int x2, int y2, int startX, int startY, int endX, int endY);
    void Polygon(std::initializer_list<QPoint> points);
    void Polygon(const QPoint *points, int count);
    // Joins the points in order; the last point itself is not drawn.
    void Polyline(std::initializer_list<QPoint> points);
    void Polyline(const QPoint *points, int count);
    // A plain pixel copy of sourceRect of the source canvas into destRect
    // (which must have the same size); parts outside either image are skipped.
    void CopyRect(const TRect &destRect, const TCanvas &source, const TRect &sourceRect);

private:
    struct Span {
        int left = 0;
        int right = -1;
        bool isEmpty() const { return right < left; }
    };
    using SpanFunction = Span (*)(const void *shape, int y);

    void drawConvex(int top, int bottom, SpanFunction span, const void *shape);
    void line(QPoint from, QPoint to, QRgb color);
    void hLine(int y, int left, int right, QRgb color);

    QImage *m_image;
    TPen m_pen;
    TBrush m_brush;
};

// An off-screen image of its own, 32 bits a pixel, with a canvas onto it.
class TBitmap {
public:
    TBitmap(int width, int height);
    TBitmap(const TBitmap &) = delete;
    TBitmap &operator=(const TBitmap &) = delete;

    TCanvas &Canvas() { return m_canvas; }
    const QImage &image() const { return m_image; }

private:
    QImage m_image;
    TCanvas m_canvas;
};

// A colour as a 32-bit pixel value; system colours resolve through the
// application's palette.
QRgb ColorToRgb(TColor color);
