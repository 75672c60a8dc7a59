#pragma once

#include <QString>

// Text files opened for output under a file number, as printouts write
// them: text is written at a running character column, lines end with
// CR LF. The text is kept until the file is closed, and the file is then
// replaced whole, so a failed printout never leaves half a file.
// A number that is not open raises VbError 52 ("Bad file name or number").
namespace platform::printer {

// The lowest file number not in use (1 to 511).
int FreeFile();

// Opens a file for output (created anew when closed). Raises VbError 55
// when the number is already open, 52 for a number outside 1 to 511.
void OpenForOutput(int fileNumber, const QString& path);
bool IsOpen(int fileNumber);

// Writes text at the current column; the column moves past it.
void WriteText(int fileNumber, const QString& text);
// Ends the line (CR LF); the column returns to 1.
void WriteLineEnd(int fileNumber);
// Moves to a column (counted from 1): a column left of the current one is
// reached on the next line; the gap is filled with blanks. A line whose text
// ends right at the column gets one blank, so that texts never run together.
// A column of 0 or less counts as 1.
void TabToColumn(int fileNumber, int column);
// The current column, counted from 1.
int Column(int fileNumber);

// Writes the file and forgets the number. Returns false (with the reason)
// when the file could not be written; the number is closed either way.
bool CloseFile(int fileNumber, QString* error = nullptr);
// Forgets the number without writing the file.
void DiscardFile(int fileNumber);

} // namespace platform::printer
