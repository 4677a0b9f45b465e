#pragma once

#include <QWidget>

// A box drawn as a sunken (lowered) or raised frame of one-pixel lines in
// the button shadow and highlight colours. It takes no input and, being
// pure decoration, stays out of the accessibility tree.
class TBevel : public QWidget
{
    Q_OBJECT

public:
    enum Style { bsLowered, bsRaised };

    explicit TBevel(QWidget *parent);

    Style BevelStyle() const { return m_style; }
    void setBevelStyle(Style style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style = bsLowered;
};
