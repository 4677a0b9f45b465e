/*
 * Keeps a list of actions that live on the form as well as in a menu built from that list at the
 * first popup. An item may be added before or after that moment: the list serves the first case, a
 * direct addition to the menu the second. Mouse and keyboard requests both end in popup(), which
 * differs only in the position it is given.
 */
#include "app/panelmenu.h"

#include "toolkit/form.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>

PanelMenu::PanelMenu(TForm *form)
    : QObject(form)
    , m_form(form)
{
    form->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(form, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        // Only the client area: not a frame the window draws itself.
        const QScrollArea *area = m_form->scrollArea();
        if (area->geometry().contains(position))
            popup(m_form->mapToGlobal(position));
    });
    // Qt turns the Menu key into a context menu request by itself, but not
    // Shift+F10.
    auto *keyboard = new QAction(this);
    keyboard->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
    connect(keyboard, &QAction::triggered, this, &PanelMenu::popupAtFocus);
    // A shortcut works only once its action belongs to a widget; this one never appears in the
    // menu.
    form->addAction(keyboard);
}

PanelMenu::~PanelMenu() = default;

QAction *PanelMenu::addItem(const QString &text, const QKeySequence &shortcut)
{
    auto *item = new QAction(text, this);
    item->setShortcut(shortcut);
    item->setShortcutVisibleInContextMenu(true);
    m_form->addAction(item);
    m_items << item;
    // An existing menu is not rebuilt from m_items, so it has to be given the new item here.
    if (m_menu)
        m_menu->addAction(item);
    return item;
}

void PanelMenu::addSeparator()
{
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    m_items << separator;
    if (m_menu)
        m_menu->addAction(separator);
}

void PanelMenu::popup(const QPoint &globalPosition)
{
    if (!m_menu) {
        m_menu = new QMenu(m_form);
        m_menu->addActions(m_items);
    }
    m_menu->popup(globalPosition);
}

void PanelMenu::popupAtFocus()
{
    const QWidget *focus = QApplication::focusWidget();
    const QWidget *client = m_form->client();
    // The focus may be in another window of the application; then, or with no visible focus, the
    // menu opens 8 pixels inside the client area's corner.
    if (focus && focus->window() == m_form && focus->isVisible())
        popup(focus->mapToGlobal(focus->rect().center()));
    else
        popup(client->mapToGlobal(QPoint(8, 8)));
}
