#pragma once

// While no one is there to answer (the system is closing the program), the
// message boxes, the input box and the file and printer dialogs of
// platform/ui are not shown: each returns at once what closing it without a
// choice gives (Cancel, the most cautious button, an empty text), and the
// text it would have shown goes to the log. Setting it closes in that way
// every one that is open now.
namespace ui {

void SetNoOneToAnswer(bool noOne);
bool NoOneToAnswer();

// Closes every message box and dialog of platform/ui open now, innermost
// first, each as its Cancel would (the most cautious button): what waits on
// one goes on as if it was answered so. Those shown later are asked.
void CloseOpenDialogs();

} // namespace ui
