#pragma once

#include <functional>

class QComboBox;

namespace ui {

// Runs `click` once for every change of the list's selection, whether the
// operator or the program made it, as a classic list's Click does. Adding
// or removing entries is no choice: the index moving with them runs
// nothing, nor does the first entry Qt selects in a list that was empty (a
// routine that fills a list and then chooses its first entry clears the
// selection first, as a classic list has none after filling, so that the
// choice runs the Click). The watcher is the list's child named
// "SelectionClick"; its property "Clicks" counts the Clicks run.
void OnSelectionClick(QComboBox* list, std::function<void()> click);

// A list just filled shows no choice: the selection Qt made is cleared
// without a Click.
void ShowNoChoice(QComboBox* list);

} // namespace ui
