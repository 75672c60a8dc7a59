#pragma once

namespace ui {

// How many dialogs of platform/ui (message boxes, file and printer dialogs,
// the program's own windows) wait modally for the operator now.
int ModalDialogsOpen();

} // namespace ui
