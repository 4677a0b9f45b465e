#pragma once

#include "toolkit/color.h"

#include <QLabel>

// A text on the window. It sizes itself to its caption, growing to the right
// and down from its top-left corner, and draws on its parent's background.
class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget *parent);

    QString Caption() const { return text(); }
    void setCaption(const QString &caption);

    TColor FontColor() const { return m_fontColor; }
    void setFontColor(TColor color);

Q_SIGNALS:
    // The caption now reads differently.
    void captionChanged(const QString &caption);

private:
    TColor m_fontColor = clWindowText;
};
