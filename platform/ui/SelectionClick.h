#pragma once

#include <functional>

class QComboBox;

namespace ui {

// Runs `click` once for every change of the list's selection, whether the
// operator or the program made it, as a classic list's Click does. Adding
// or removing entries is no choice: the index moving with them runs
// nothing, and the first entry added to an empty list is not selected (the
// list shows no choice until one is made). The watcher is the list's child
// named "SelectionClick"; its property "Clicks" counts the Clicks run.
void OnSelectionClick(QComboBox* list, std::function<void()> click);

} // namespace ui
