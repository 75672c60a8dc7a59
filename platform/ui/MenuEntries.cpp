/*
 * Looks up a window's menu entry by object name and changes it through its QAction. With a null
 * window or an unknown name the setters do nothing.
 */
#include "platform/ui/MenuEntries.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace ui {

QAction* MenuEntry(const QWidget* window, const QString& name)
{
    if (!window)
        return nullptr;
    // A submenu's entry: the action that opens the menu of that name.
    if (auto* menu = window->findChild<QMenu*>(name))
        return menu->menuAction();
    // Reached only when no submenu has the name, so a submenu wins over an action named alike.
    return window->findChild<QAction*>(name);
}

void SetMenuEnabled(const QWidget* window, const QString& name, bool enabled)
{
    if (QAction* entry = MenuEntry(window, name))
        entry->setEnabled(enabled);
}

void SetMenuChecked(const QWidget* window, const QString& name, bool checked)
{
    if (QAction* entry = MenuEntry(window, name)) {
        // Only a checkable action can show as checked.
        entry->setCheckable(true);
        entry->setChecked(checked);
    }
}

void SetMenuCaption(const QWidget* window, const QString& name, const QString& caption)
{
    if (QAction* entry = MenuEntry(window, name))
        entry->setText(caption);
}

} // namespace ui
