#pragma once

#include "toolkit/canvas.h"
#include "toolkit/hint.h"

#include <QImage>
#include <QWidget>

#include <functional>

class QAccessibleInterface;

// A control that draws itself. It keeps a surface, an image of its size in
// device pixels that its window shows; Canvas() draws on it. At a display
// scale of 1.25 a control of 15 x 15 has a surface of 19 x 19, which Qt puts
// on the screen pixel for pixel: nothing on it is ever scaled, so a line one
// pixel wide on the surface is one device pixel wide on the screen, and a
// move to a screen of another scale makes a new surface. A scheduled repaint
// (Qt's update(), or Invalidate()) erases the surface to the control's background
// colour, runs Paint() and shows the result; redrawNow() runs Paint() at once
// on the surface as it stands and shows it before returning. While the
// control is being created, or while it has no parent window, redrawNow()
// draws nothing, and the first regular paint shows the current state.
// Presses reach MouseDown(); a left press released inside fires OnClick.
// Every call from the event loop into these handlers is guarded, so that a
// failure reaches the application's error report and never unwinds through Qt.
class TCustomControl : public QWidget {
    Q_OBJECT

public:
    using TNotifyEvent = std::function<void(QObject *sender)>;

    explicit TCustomControl(QWidget *owner = nullptr);
    ~TCustomControl() override;

    // The canvas onto the surface; the surface has the control's size in
    // device pixels.
    TCanvas &Canvas();
    const QImage &surface() const { return m_surface; }
    // The client rectangle in the canvas's pixels, the device pixels:
    // (0, 0, w, h), w and h the width and height times the display scale,
    // rounded.
    TRect ClientRect() const;
    QSize deviceSize() const;

    // Marks the control for a repaint from the event loop, with the surface
    // erased first.
    void Invalidate();
    // Runs Paint() now and puts the surface on the screen before returning.
    // A failure of Paint() propagates to the caller.
    void redrawNow();

    bool isBeingCreated() const { return m_beingCreated; }

    // The interface a screen reader gets of this control, made when Qt first
    // asks for it; null leaves the control to Qt's interface of a widget.
    virtual QAccessibleInterface *createAccessibleInterface() { return nullptr; }

    void setOnClick(TNotifyEvent handler) { m_onClick = std::move(handler); }

    void setHint(const QString &hint) { m_hint.setText(hint); }
    void setShowHint(bool show) { m_hint.setShown(show); }

protected:
    // Draws the control on Canvas(). The default draws nothing.
    virtual void Paint() { }
    // A mouse button went down at (x, y). The second press of a double click
    // comes here too. The default does nothing.
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    void setBeingCreated(bool beingCreated) { m_beingCreated = beingCreated; }

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void ensureSurface();

    QImage m_surface;
    TCanvas m_canvas;
    TNotifyEvent m_onClick;
    THint m_hint;
    bool m_beingCreated = false;
    bool m_erasePending = false;
    bool m_showingSurfaceOnly = false;
    bool m_clickPending = false;
};
