#pragma once

#include <QString>

class QWidget;

// The hint of a control: a short text that names it. While ShowHint is set,
// it pops up as a tooltip when the pointer rests on the control and goes
// after 2500 ms. Shown or not, it is the control's accessible name, the name
// a screen reader gives it, unless the owner has named the control otherwise
// (QWidget::setAccessibleName with another text).
class THint {
public:
    explicit THint(QWidget *control);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setShown(bool shown);

private:
    void updateToolTip();

    QWidget *m_control;
    QString m_text;
    bool m_shown = false;
};
