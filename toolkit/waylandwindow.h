#pragma once

#include <QMargins>
#include <QWidget>

class QAbstractScrollArea;

// The frame of a top-level window on Wayland, drawn by the window itself.
//
// Qt's Wayland decoration draws minimise, maximise and close buttons whatever
// the window flags ask for, and a compositor without server-side decorations
// (GNOME, Weston) draws none. So on Wayland the window goes frameless and
// this widget draws the frame: a caption bar with the window title and a
// close button (the close command a window manager offers), and a sizing
// frame. A press on the caption bar moves the window and a press on the
// frame resizes it, both through the compositor. A close request while a
// box is open ends the program, as on X11. Elsewhere it is not made.
//
// It lies beneath the scroll area's viewport, which the margins() make room
// for, and keeps the window's whole rectangle.
class TWaylandFrame : public QWidget {
    Q_OBJECT

public:
    // Makes the frame when the application runs on Wayland; else nullptr.
    static TWaylandFrame *attach(QAbstractScrollArea *window);

    // The room the frame takes around the client area.
    static QMargins margins();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    explicit TWaylandFrame(QAbstractScrollArea *window);

    void endIfABoxIsOpen();
    QRect captionBar() const;
    QRect closeButton() const;
    Qt::Edges edgesAt(QPoint position) const;

    QAbstractScrollArea *m_window;
    bool m_closePressed = false;
};
