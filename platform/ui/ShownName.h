#pragma once

#include <QString>
#include <QStringList>

namespace ui {

// How many characters of each end of a long name a message shows.
constexpr int kShownNameEnds = 120;
// The longest name a message box's detail holds on one line: twice the
// longest path the system opens. Laying out one line costs time that grows
// with the square of its length (a line of a megabyte holds the program for
// minutes).
constexpr int kDetailLineLimit = 8192;

// A path or name that the operator, a client or a file gave, as a message
// shows it: whole when it is short, else its first and last 120 characters
// around an ellipsis. A message box lays its text out before it appears, and
// a name of megabytes would hold the program for many seconds.
QString ShownName(const QString& name);

// The detail a message box gives for the names its text shows shortened:
// each of them whole, one to a line, where the operator can read and copy
// it. Empty when none was shortened. A name longer than kDetailLineLimit is
// no path the system could open: the detail gives it in lines of
// kShownNameEnds characters, and the program's log (standard error) gets
// it whole.
QString FullNames(const QStringList& names);

} // namespace ui
