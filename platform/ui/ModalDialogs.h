#pragma once

namespace ui {

// How many dialogs of platform/ui (message boxes, file and printer dialogs,
// the program's own windows) wait modally for the operator now; a box a
// test's responder answers counts while it waits.
int ModalDialogsOpen();

} // namespace ui
