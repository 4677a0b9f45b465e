#pragma once

#include <QMargins>
#include <QWidget>

// The frame of a top-level window on Wayland, drawn by the window itself.
//
// Qt's Wayland decoration draws minimise, maximise and close buttons whatever
// the window flags ask for, and a compositor without server-side decorations
// (GNOME, Weston) draws none. So on Wayland every window of the program, the
// main window and its boxes alike, goes frameless and this widget draws the
// frame: a caption bar with the window title and a close button (the close
// command a window manager offers), and a sizing frame. A press on the
// caption bar moves the window and a press on the frame resizes it, both
// through the compositor. A close request to the main window while a box is
// open ends the program, as on X11. Elsewhere it is not made.
//
// It lies beneath everything else in the window and keeps the window's whole
// rectangle; the window's contents margins make room for it, so the window's
// contents (a scroll area with its bars, a box's layout) stay inside.
class TWaylandFrame : public QWidget {
    Q_OBJECT

public:
    // Keeps Qt's own Wayland decoration out of every window. Qt 6.4 asks its
    // EGL client-buffer integration whether decorations are supported before
    // it looks at a window's flags, which loads libEGL and Mesa into a
    // program that never draws with GL. Must run before the application
    // object exists; a value the user set stands.
    static void keepQtDecorationsOut();

    // Whether a Qt platform plugin of this name is a Wayland client: Qt's
    // Wayland plugins are "wayland" and its variants ("wayland-egl", ...).
    static bool isWaylandPlatform(QStringView platformName);
    // Whether the application runs on one.
    static bool onWayland();

    // Makes the frame of this window when the application runs on Wayland,
    // with a sizing frame and a caption bar of these widths; else nullptr.
    static TWaylandFrame *attach(QWidget *window, int sizingFrame, int captionHeight);
    // The frame of a notice or an error report: the sizes of the main
    // window's frame, or the style's when no main window has one.
    static TWaylandFrame *attachToBox(QWidget *box);

    // The room the frame takes around the window's contents.
    QMargins margins() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    TWaylandFrame(QWidget *window, int sizingFrame, int captionHeight);

    QRect captionBar() const;
    QRect closeButton() const;
    Qt::Edges edgesAt(QPoint position) const;

    QWidget *m_window;
    int m_sizingFrame;
    int m_captionHeight;
    bool m_closePressed = false;
};
