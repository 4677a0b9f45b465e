#pragma once

#include <QKeySequence>
#include <QObject>

class QAction;
class QMenu;
class QPoint;
class TForm;

// The context menu of the main window's client area: the right button, the
// Menu key or Shift+F10 opens it. Each item's shortcut works in the window
// also while the menu is closed, and the menu shows it beside the item.
// Others add their items with addItem(); the menu itself is made the first
// time it opens, so it adds nothing to the window until then.
class PanelMenu : public QObject {
    Q_OBJECT

public:
    explicit PanelMenu(TForm *form);
    ~PanelMenu() override;

    // An item at the end of the menu; connect its triggered() signal.
    QAction *addItem(const QString &text, const QKeySequence &shortcut = {});
    void addSeparator();

    // The menu, once it was opened; nullptr before.
    QMenu *menu() const { return m_menu; }
    // Opens the menu at this global position.
    void popup(const QPoint &globalPosition);

private:
    void popupAtFocus();

    TForm *m_form;
    QList<QAction *> m_items;
    // Owned by the form, as a popup of its window.
    QMenu *m_menu = nullptr;
};
