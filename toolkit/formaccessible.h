#pragma once

#include <QAccessibleWidget>

class TForm;

// What a screen reader gets of a form: a window (AT-SPI's "frame") named by
// its caption, holding what its scroll area shows: the viewport with the
// client area, and a scroll bar while one shows. Qt's own interface of a
// scroll area would make the top-level window an unnamed-role "filler". The
// scroll area itself stays out of the tree: the viewport and the scroll bars
// name the form as their parent, so that walking up from any control passes
// through the objects that walking down finds.
class TFormAccessible : public QAccessibleWidget {
public:
    explicit TFormAccessible(TForm *form);

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;

private:
    QList<QWidget *> parts() const;
};
