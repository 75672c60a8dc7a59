/*
 * Builds each output file as a string in one map, keyed by file number and shared by the functions
 * here. OpenForOutput adds an entry, the writing functions grow its text and keep its column in
 * step, and CloseFile removes the entry and passes the text on as UTF-8.
 */
#include "platform/printer/PrintFile.h"

#include "common/VbError.h"
#include "platform/profile/Profile.h"

#include <map>

namespace platform::printer {

namespace {

constexpr int kLastFileNumber = 511;

struct OpenFile {
    QString path;
    QString text;
    int column = 1;
};

std::map<int, OpenFile>& Files()
{
    static std::map<int, OpenFile> files;
    return files;
}

OpenFile& FileOf(int fileNumber)
{
    auto it = Files().find(fileNumber);
    if (it == Files().end())
        throw VbError(52, QStringLiteral("Bad file name or number"));
    return it->second;
}

} // namespace

int FreeFile()
{
    // Finding a number does not reserve it: until OpenForOutput takes it, the next call returns
    // the same one.
    for (int n = 1; n <= kLastFileNumber; ++n)
        if (!Files().count(n))
            return n;
    throw VbError(67, QStringLiteral("Too many files"));
}

void OpenForOutput(int fileNumber, const QString& path)
{
    if (fileNumber < 1 || fileNumber > kLastFileNumber)
        throw VbError(52, QStringLiteral("Bad file name or number"));
    if (Files().count(fileNumber))
        throw VbError(55, QStringLiteral("File already open"));
    Files()[fileNumber] = OpenFile{platform::profile::ResolvePath(path), QString(), 1};
}

bool IsOpen(int fileNumber) { return Files().count(fileNumber) != 0; }

void WriteText(int fileNumber, const QString& text)
{
    OpenFile& file = FileOf(fileNumber);
    file.text += text;
    // Counts UTF-16 units; a line break inside the text does not reset the column.
    file.column += static_cast<int>(text.size());
}

void WriteLineEnd(int fileNumber)
{
    OpenFile& file = FileOf(fileNumber);
    file.text += QStringLiteral("\r\n");
    file.column = 1;
}

void TabToColumn(int fileNumber, int column)
{
    OpenFile& file = FileOf(fileNumber);
    column = std::max(column, 1);
    // From column 20 to 5, the line end resets the column to 1, then four blanks follow.
    if (column < file.column)
        WriteLineEnd(fileNumber);
    // When text ends exactly at requested column 5, the single blank leaves the column at 6.
    if (column > file.column) {
        file.text += QString(column - file.column, QLatin1Char(' '));
        file.column = column;
    } else if (file.column > 1 && !file.text.endsWith(QLatin1Char(' '))) {
        // The line's text ends right at the column: a blank keeps the next
        // text apart from it.
        WriteText(fileNumber, QStringLiteral(" "));
    }
}

int Column(int fileNumber) { return FileOf(fileNumber).column; }

bool CloseFile(int fileNumber, QString* error)
{
    // A copy, because the erase destroys the entry before its text is written.
    const OpenFile file = FileOf(fileNumber);
    Files().erase(fileNumber);
    return platform::profile::ReplaceFileAtomically(file.path, file.text.toUtf8(), error);
}

// Unlike CloseFile, a number that is not open is ignored.
void DiscardFile(int fileNumber) { Files().erase(fileNumber); }

} // namespace platform::printer
