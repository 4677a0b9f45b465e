#pragma once

#include "toolkit/bevelcut.h"

#include <QWidget>

// A box drawn as a sunken (lowered) or raised frame of one-pixel lines in
// the button shadow and highlight colours. It takes no input and, being
// pure decoration, stays out of the accessibility tree.
class TBevel : public QWidget {
    Q_OBJECT

public:
    // The one style the layouts use.
    static constexpr TBevelCut bsLowered = bvLowered;

    explicit TBevel(QWidget *parent);

    void setBevelStyle(TBevelCut style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TBevelCut m_style = bsLowered;
};
