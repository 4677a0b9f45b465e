#pragma once

#include "toolkit/hint.h"

#include <QAbstractButton>
#include <QImage>

#include <functional>

// A button worked with the mouse only: it never takes the keyboard focus. It
// shows a picture centred on its face and no caption. The picture is a
// bitmap of NumGlyphs cells side by side (the first for the enabled button,
// the second, when there is one, for the disabled button) whose bottom-left
// pixel colour is transparent. Its hint names it: a screen reader reads the
// hint as the button's name and works it through its Press action.
class TSpeedButton : public QAbstractButton {
    Q_OBJECT

public:
    using Handler = std::function<void(QObject *sender)>;

    explicit TSpeedButton(QWidget *parent);

    void setGlyph(const QImage &bitmap, int numGlyphs);
    // The cell drawn now, with its transparent pixels cleared.
    QImage currentGlyph() const;

    QString Hint() const { return m_hint.text(); }
    void setHint(const QString &hint) { m_hint.setText(hint); }
    void setShowHint(bool show) { m_hint.setShown(show); }

    void setOnClick(Handler handler) { m_onClick = std::move(handler); }

    QSize sizeHint() const override { return size(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    THint m_hint;
    QImage m_glyph;
    int m_numGlyphs = 1;
    Handler m_onClick;
};
