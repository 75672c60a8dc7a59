#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// Two controls of a window that the window's design lays one over the other
// on purpose, with the reason. Names are object names; either may be a
// wildcard pattern ("Frame_*").
struct AllowedOverlap {
    const char* window;
    const char* first;
    const char* second;
    const char* reason;
};

// A control that the window's design places (partly) outside its parent on
// purpose, with the reason.
struct AllowedOutside {
    const char* window;
    const char* control;
    const char* reason;
};

// What a user would find wrong in a shown window, one line per fault:
// - a visible label, button, check box, option button or frame caption
//   whose text is wider or taller than the control (QFontMetrics against
//   the control's own room);
// - a visible control that lies (partly) outside its parent, where it is cut
//   off or cannot be scrolled to;
// - two visible controls that hold text lying one over the other (for a
//   label, where its text is drawn), unless the table allows the pair.
// Controls inside Qt's own compound widgets (a combo's list, a spin box's
// editor, a scroll bar) are the toolkit's and not looked at.
QStringList CheckWindow(QWidget* window, const QList<AllowedOverlap>& allowed = {},
                        const QList<AllowedOutside>& outside = {});

// Writes the window as the screen shows it to <build>/window-check/<name>.png
// and returns the path (empty when it could not be written).
QString SaveWindowPicture(QWidget* window, const QString& name);

} // namespace testsupport
