#include "controls/LED/led.h"

void Draw3DFrame(TCanvas &canvas, TRect &rect, TColor top, TColor bottom, int width)
{
    // Right and bottom name the last column and row inside from here on.
    --rect.Right;
    --rect.Bottom;
    for (int ring = 0; ring < width; ++ring) {
        // A ring needs at least one pixel; once the rectangle has closed
        // there is nothing left to frame, but it still shrinks by width.
        if (rect.Left <= rect.Right && rect.Top <= rect.Bottom) {
            canvas.Pen().Color = top;
            canvas.Polyline(
                { { rect.Left, rect.Bottom }, { rect.Left, rect.Top }, { rect.Right, rect.Top } });
            canvas.Pen().Color = bottom;
            canvas.Polyline({ { rect.Right, rect.Top }, { rect.Right, rect.Bottom },
                { rect.Left - 1, rect.Bottom } });
        }
        rect = rect.shrunk(1);
    }
    ++rect.Right;
    ++rect.Bottom;
}

void TLED::DrawBevels(TCanvas &canvas) const
{
    TRect q = ClientRect();
    if (m_bevelOuter != bvNone) {
        const TBevelColors colors = BevelColors(m_bevelOuter);
        Draw3DFrame(canvas, q, colors.light, colors.dark, m_bevelWidth);
    }
    if (m_bevelInner != bvNone) {
        const TBevelColors colors = BevelColors(m_bevelInner);
        Draw3DFrame(canvas, q, colors.light, colors.dark, m_bevelWidth);
    }
}

namespace {

// The one-pixel frame of a rectangular lamp, by the kind of the bevels
// around it; none for an inner space.
bool rectLampFrame(TBevelCut inner, TBevelCut outer, TColor &top, TColor &bottom)
{
    switch (inner) {
    case bvLowered:
        top = clWhite;
        bottom = clBlack;
        return true;
    case bvRaised:
        top = clBlack;
        bottom = clWhite;
        return true;
    case bvSpace:
        return false;
    case bvNone:
        break;
    }
    if (outer == bvLowered) {
        top = clWhite;
        bottom = clBlack;
    } else {
        top = clBlack;
        bottom = clWhite;
    }
    return true;
}

} // namespace

void TLED::Paint()
{
    if (isBeingCreated())
        return;
    // Everything is drawn in device pixels, by the same rules: at a display
    // scale the lamp is the one of a control of the scaled size, its edges
    // one device pixel wide and the bevels BevelWidth device pixels, never a
    // small image blown up.
    TRect r = ClientRect();
    // All drawing goes to an image of its own, made and freed within this
    // paint, so that the window receives exactly one copy and never flickers.
    TBitmap bitmap(r.width(), r.height());
    TCanvas &canvas = bitmap.Canvas();
    canvas.CopyRect(r, Canvas(), r);

    if (!m_transparent) {
        DrawBevels(canvas);
        canvas.Pen().Color = m_ledBkGndCol;
        canvas.Brush().Color = m_ledBkGndCol;
        r = r.shrunk(m_bevelInset);
        canvas.FillRect(r);
        r = r.shrunk(m_bevelInset);
    }

    canvas.Brush().Color = m_ledOn ? m_ledOnCol : m_ledOffCol;
    canvas.Pen().Color = m_ledBorderCol;

    switch (m_ledType) {
    case ltRound: {
        if (r.isEmpty())
            break;
        canvas.Ellipse(r.Left, r.Top, r.Right, r.Bottom);
        const int x1 = r.Left + r.width() / 4;
        const int y1 = r.Top + r.height() / 4;
        const int x2 = x1 + r.width() / 3;
        const int y2 = y1 + r.height() / 3;
        const TColor highlight = m_ledOn ? clWhite : clGray;
        canvas.Pen().Color = highlight;
        canvas.Brush().Color = highlight;
        canvas.Chord(x1, y1, x2, y2, x2, y1, x1, y2);
        break;
    }
    case ltRect: {
        TColor top = clBlack;
        TColor bottom = clWhite;
        if (rectLampFrame(m_bevelInner, m_bevelOuter, top, bottom))
            Draw3DFrame(canvas, r, top, bottom, 1);
        canvas.FillRect(r);
        break;
    }
    case ltLeft:
    case ltRight:
    case ltUp:
    case ltDown: {
        r = r.shrunk(m_bevelInset);
        if (r.isEmpty())
            break;
        const int midX = r.Left + r.width() / 2;
        const int midY = r.Top + r.height() / 2;
        if (m_ledType == ltLeft)
            canvas.Polygon({ { r.Left, midY }, { r.Right - 1, r.Top }, { r.Right - 1, r.Bottom },
                { r.Left, midY } });
        else if (m_ledType == ltRight)
            canvas.Polygon(
                { { r.Right, midY }, { r.Left, r.Top }, { r.Left, r.Bottom }, { r.Right, midY } });
        else if (m_ledType == ltUp)
            canvas.Polygon({ { midX, r.Top }, { r.Left, r.Bottom - 1 }, { r.Right, r.Bottom - 1 },
                { midX, r.Top } });
        else
            canvas.Polygon(
                { { midX, r.Bottom }, { r.Left, r.Top }, { r.Right, r.Top }, { midX, r.Bottom } });
        break;
    }
    }

    const TRect client = ClientRect();
    Canvas().CopyRect(client, canvas, client);
}
