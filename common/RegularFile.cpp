/*
 * Looks at a path with stat() and opens or reads it only when it is a regular file within the
 * caller's byte limit. Judge and StatFailure turn what the system reports into a Check and a
 * reason text, so the entry points give matching verdicts. OpenFile runs CheckFile before open()
 * and judges again on the open descriptor; ReadFile builds on OpenFile and then counts the bytes
 * that really arrive. MayWriteFile needs CheckFile alone. Nothing is kept between calls.
 */
#include "common/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {
namespace {

void SetReason(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What stands at a path that is no regular file, for the messages.
QString NotRegularReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a FIFO (named pipe), not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a regular file");
    return QStringLiteral("it is not a regular file");
}

// The verdict on what stat() or fstat() found.
Check Judge(const struct stat& st, qint64 maxBytes, QString* reason)
{
    // The kind is judged before the size, because st_size tells the length of the content only for
    // a regular file.
    if (!S_ISREG(st.st_mode)) {
        SetReason(reason, NotRegularReason(st.st_mode));
        return Check::NotRegular;
    }
    // A file of exactly maxBytes passes; one byte more is refused.
    if (st.st_size > maxBytes) {
        SetReason(reason, QStringLiteral("it is larger than %1").arg(SizeText(maxBytes)));
        return Check::TooLarge;
    }
    // Clears a text that an earlier call may have left in the caller's string.
    SetReason(reason, QString());
    return Check::Regular;
}

Check StatFailure(int error, QString* reason)
{
    // ENOTDIR means that a leading part of the path is no folder, as in "a.txt/b" where a.txt is a
    // file, so nothing can stand there and it counts as missing.
    if (error == ENOENT || error == ENOTDIR) {
        SetReason(reason, QString());
        return Check::Missing;
    }
    SetReason(reason, SystemReason(error));
    return Check::Unreadable;
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same number twice, the second time perhaps after another open() had
    // been given it.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

} // namespace

Check CheckFile(const QString& path, qint64 maxBytes, QString* reason)
{
    if (path.isEmpty())
        return StatFailure(ENOENT, reason);
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return StatFailure(errno, reason);
    return Judge(st, maxBytes, reason);
}

Check OpenFile(const QString& path, qint64 maxBytes, int& fd, QString* reason)
{
    // Set before the first check, so every early return leaves -1 with the caller.
    fd = -1;
    const Check before = CheckFile(path, maxBytes, reason);
    if (before != Check::Regular)
        return before;
    // O_NONBLOCK: should a FIFO have taken the file's place since the check,
    // open() returns at once instead of waiting for a writer.
    Descriptor opened(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (opened.get() < 0)
        return StatFailure(errno, reason);
    struct stat st {};
    // fstat() examines the file that was really opened, even if the path has come to name another
    // one since CheckFile.
    if (::fstat(opened.get(), &st) != 0)
        return StatFailure(errno, reason);
    const Check verdict = Judge(st, maxBytes, reason);
    if (verdict != Check::Regular)
        return verdict;
    // Back to blocking reads, as every reader of a regular file expects.
    const int flags = ::fcntl(opened.get(), F_GETFL);
    // F_SETFL replaces the whole set of status flags, so they are read first and only O_NONBLOCK
    // is taken out.
    if (flags == -1 || ::fcntl(opened.get(), F_SETFL, flags & ~O_NONBLOCK) == -1)
        return StatFailure(errno, reason);
    // Ownership passes to the caller only after the last step that can fail; until then each
    // return closes the descriptor.
    fd = opened.release();
    return Check::Regular;
}

Check ReadFile(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* reason)
{
    bytes.clear();
    int descriptor = -1;
    const Check opened = OpenFile(path, maxBytes, descriptor, reason);
    if (opened != Check::Regular)
        return opened;
    const Descriptor fd(descriptor);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return StatFailure(errno, reason);
    // The spare byte lets an unchanged file finish without growing the buffer: 10 bytes get a
    // buffer of 11, the first read usually brings 10 and the next returns 0 for the end.
    QByteArray read(static_cast<qsizetype>(st.st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == read.size()) {
            // Grown since fstat(): read on, within the limit.
            if (read.size() > maxBytes) {
                SetReason(reason, QStringLiteral("it is larger than %1").arg(SizeText(maxBytes)));
                return Check::TooLarge;
            }
            // A full buffer of 11 bytes grows to 4118, but never past maxBytes + 1. That one byte
            // over the limit is enough to prove the file too large without holding more of it.
            read.resize(qMin<qint64>(maxBytes + 1, 2 * read.size() + 4096));
        }
        const ssize_t n = ::read(fd.get(), read.data() + done, static_cast<size_t>(read.size() - done));
        // A signal came before any data was read; `done` is unchanged, so the same read is simply
        // repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SetReason(reason, SystemReason(errno));
            return Check::Unreadable;
        }
        if (n == 0)
            break;
        done += n;
    }
    if (done > maxBytes) {
        SetReason(reason, QStringLiteral("it is larger than %1").arg(SizeText(maxBytes)));
        return Check::TooLarge;
    }
    read.truncate(done);
    // Handed over only here, so a read that fails halfway leaves the caller's array empty and not
    // partly filled.
    bytes = std::move(read);
    return Check::Regular;
}

bool MayWriteFile(const QString& path, QString* reason)
{
    // With the largest possible limit the size can't cause a refusal; only the kind of thing at
    // the path decides.
    switch (CheckFile(path, std::numeric_limits<qint64>::max(), reason)) {
    case Check::Regular:
    case Check::Missing:
        return true;
    default:
        return false;
    }
}

QString SizeText(qint64 bytes)
{
    constexpr qint64 kMB = 1024 * 1024;
    // Only whole multiples are shown in MB: 16777216 gives "16 MB", while 1500000 gives "1500000
    // bytes".
    if (bytes >= kMB && bytes % kMB == 0)
        return QStringLiteral("%1 MB").arg(bytes / kMB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace regularfile
