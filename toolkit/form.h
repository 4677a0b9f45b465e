#pragma once

#include <QScrollArea>

#include <vector>

// A top-level window whose controls sit at fixed client positions. When the
// window is made smaller than its controls, scroll bars reach the rest; only
// controls aligned to the top follow the client width. Its caption bar shows
// the title and no buttons, yet the window manager's close, minimise, move
// and resize commands all work.
class TForm : public QScrollArea
{
    Q_OBJECT

public:
    explicit TForm(QWidget *parent = nullptr);

    // The client area: the parent of every control of the window.
    QWidget *client() const { return m_client; }

    void setCaption(const QString &caption) { setWindowTitle(caption); }
    void setClientSize(int width, int height);
    void placeFrameAt(int left, int top);

    // The control keeps its top and height and spans the client width.
    void alignTop(QWidget *control);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutClient();

    QWidget *m_client;
    std::vector<QWidget *> m_alignedTop;
};
