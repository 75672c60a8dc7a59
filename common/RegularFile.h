#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Outside files are read only when they are regular files of a size the
// reader can hold. A FIFO or a terminal would block the one thread in open()
// or read() until someone writes to it; a character device such as /dev/zero
// or a huge (sparse) file would be read until memory runs out. Every reader
// of outside files asks here first, with a limit of its own.
namespace regularfile {

enum class Check {
    Regular,    // a regular file within the limit: it may be read
    Missing,    // nothing at that path (or no path)
    NotRegular, // a directory, FIFO, device or socket
    TooLarge,   // larger than the reader's limit
    Unreadable, // it exists but cannot be examined or opened
};

// What is at `path`, for a reader that holds at most `maxBytes`. Follows a
// symbolic link to what it names. Opens nothing.
Check CheckFile(const QString& path, qint64 maxBytes, QString* reason = nullptr);

// Opens a regular file of at most `maxBytes` for reading, as ReadFile does,
// for a reader that takes the file's descriptor (a line reader, a library).
// On Check::Regular `fd` is open and the caller closes it; else it is -1.
Check OpenFile(const QString& path, qint64 maxBytes, int& fd, QString* reason = nullptr);

// The whole of a regular file of at most `maxBytes`. The file is opened
// without blocking and examined again once open, so a FIFO put in its place
// after the check cannot block the read, and a file that grows past the limit
// while it is read is refused. Anything else than Check::Regular leaves
// `bytes` empty and says why in `reason` (empty for a missing file).
Check ReadFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* reason = nullptr);

// Whether a writer may put a file at `path`: nothing is there yet, or a
// regular file is (a symbolic link counts as what it names). A folder, FIFO,
// device or socket there is refused, and so is a path that cannot be looked
// at: a save would replace it with a file (or block on a FIFO, or pour the
// content into a device), so it is left as it stands. `reason` then says
// what is there. Every writer of whole files asks here first.
bool MayWriteFile(const QString& path, QString* reason = nullptr);

// A size in the readers' messages ("16 MB").
QString SizeText(qint64 bytes);

} // namespace regularfile
