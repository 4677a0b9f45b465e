#pragma once

#include <QAccessibleWidget>

class TForm;

// What a screen reader gets of a form: a window (AT-SPI's "frame") named by
// its caption, holding what its scroll area shows: the client area, and a
// scroll bar while one shows. Qt's own interface of a scroll area would make
// the top-level window an unnamed-role "filler".
class TFormAccessible : public QAccessibleWidget {
public:
    explicit TFormAccessible(TForm *form);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

    static void install();

private:
    QList<QWidget *> parts() const;
};
