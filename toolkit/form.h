#pragma once

#include <QScrollBar>
#include <QWidget>

#include <vector>

class QAccessibleInterface;
class QScrollArea;

// The viewport and the scroll bars of a form's scroll area, of classes of
// their own so that the form's accessibility (formaccessible.cpp) knows them
// from the moment they exist: the screen reader finds them in the window
// itself, the scroll area being no part of its tree.
class TFormViewport : public QWidget {
    Q_OBJECT

public:
    explicit TFormViewport(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }
};

class TFormScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit TFormScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr)
        : QScrollBar(orientation, parent)
    {
    }
};

// A top-level window whose controls sit at fixed client positions. When the
// window is made smaller than its controls, scroll bars reach the rest; only
// controls aligned to the top follow the client width. Its caption bar shows
// the title and no buttons, yet the window manager's close, minimise, move
// and resize commands all work. Where the window draws its own frame (on
// Wayland), the frame lies around the scroll area, which keeps its bars
// inside the client area.
class TForm : public QWidget {
    Q_OBJECT

public:
    explicit TForm(QWidget *parent = nullptr);

    // The client area: the parent of every control of the window.
    QWidget *client() const { return m_client; }
    // What shows the client area and scrolls it.
    QScrollArea *scrollArea() const { return m_scrollArea; }

    void setCaption(const QString &caption) { setWindowTitle(caption); }
    // The sizes of the frame the window draws itself where the desktop
    // draws none (on Wayland): the sizing frame and the caption bar.
    void setOwnFrame(int sizingFrame, int captionHeight);
    void setClientSize(int width, int height);
    void placeFrameAt(int left, int top);

    // The control keeps its top and height and spans the client width.
    void alignTop(QWidget *control);

    // What a screen reader gets of a form and of its viewport and scroll
    // bars (TFormAccessible), for the toolkit's accessibility factory.
    static QAccessibleInterface *accessibleInterfaceFor(const QString &className, QObject *object);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutClient();

    QScrollArea *m_scrollArea;
    QWidget *m_client;
    std::vector<QWidget *> m_alignedTop;
};
