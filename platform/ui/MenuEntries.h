#pragma once

#include <QString>

class QAction;
class QWidget;

namespace ui {

// A menu entry of the window by its name: the action named so, or the entry
// of the submenu named so. Enabling, checking and captioning go through the
// entry's action, so the menu bar, the menu and the submenu all follow it.
QAction* MenuEntry(const QWidget* window, const QString& name);

void SetMenuEnabled(const QWidget* window, const QString& name, bool enabled);
void SetMenuChecked(const QWidget* window, const QString& name, bool checked);
void SetMenuCaption(const QWidget* window, const QString& name, const QString& caption);

} // namespace ui
