/*
 * Builds damaged copies of a good file in memory, puts them on disk one at a time and checks
 * afterwards that a reader left them alone. VariantsOf seeds one random generator and passes it
 * through the Add helpers in turn, each appending named variants to a shared list; CountVariantsOf
 * draws nothing and works from the text alone. A test then calls Put, runs its reader and calls
 * Unchanged with the same variant and path. BytesOf serves both the tests and that last
 * comparison.
 */
#include "Variants.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <iterator>

namespace robustness {

namespace {

// Splits at '\n' only, so a '\r' stays at the end of its line. The empty piece after a final
// newline is dropped: "a\nb\n" gives two lines, and empty input gives none.
QList<QByteArray> LinesOf(const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Ends every line with '\n', the last too, so a file that had no final newline gains one here.
QByteArray Joined(const QList<QByteArray>& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines)
        out += line + '\n';
    return out;
}

// Cuts from the end towards the start, and the budget sets the spacing, not an exact number. With
// 1000 bytes and a budget of 60 the step is 16 and 63 cuts result; with 119 bytes the step is 1
// and there are 118. Files of no or one byte give none.
void AddCuts(const QByteArray& good, int budget, QList<Variant>& out)
{
    const int step = qMax(1, static_cast<int>(good.size() / qMax(1, budget)));
    for (int at = good.size() - 1; at > 0; at -= step)
        out.append({QStringLiteral("cut at %1").arg(at), Variant::Kind::Bytes, good.left(at)});
}

void AddFlips(const QByteArray& good, int budget, QRandomGenerator& random, QList<Variant>& out)
{
    if (good.isEmpty())
        return;
    for (int i = 0; i < budget; ++i) {
        QByteArray bytes = good;
        const int flips = 1 + random.bounded(4);
        QString where;
        for (int f = 0; f < flips; ++f) {
            const int at = random.bounded(static_cast<int>(bytes.size()));
            // Toggles one of the eight bits, so the byte's value differs after each single flip
            // and the length of the file stays as it was.
            bytes[at] = static_cast<char>(bytes.at(at) ^ (1 << random.bounded(8)));
            where += QStringLiteral(" %1").arg(at);
        }
        out.append({QStringLiteral("flipped at") + where, Variant::Kind::Bytes, bytes});
    }
}

// Even rounds drop a random line, odd rounds double one in place. The name counts lines from 1,
// while `at` counts from 0.
void AddLineChanges(const QByteArray& good, int budget, QRandomGenerator& random, QList<Variant>& out)
{
    const QList<QByteArray> lines = LinesOf(good);
    if (lines.isEmpty())
        return;
    for (int i = 0; i < budget; ++i) {
        QList<QByteArray> changed = lines;
        const int at = random.bounded(static_cast<int>(changed.size()));
        const bool drop = i % 2 == 0;
        if (drop)
            changed.removeAt(at);
        else
            changed.insert(at, changed.at(at));
        out.append({QStringLiteral("line %1 %2").arg(at + 1).arg(drop ? QStringLiteral("dropped") : QStringLiteral("doubled")),
                    Variant::Kind::Bytes, Joined(changed)});
    }
}

void AddGarbage(int budget, QRandomGenerator& random, QList<Variant>& out)
{
    for (int i = 0; i < budget; ++i) {
        QByteArray bytes(1 + random.bounded(4096), '\0');
        for (char& c : bytes)
            c = static_cast<char>(random.bounded(256));
        out.append({QStringLiteral("garbage %1").arg(i), Variant::Kind::Bytes, bytes});
    }
}

void AddHugeNumbers(const QByteArray& good, int budget, QRandomGenerator& random, QList<Variant>& out)
{
    static const QByteArray huge[] = {"99999999999999999999999999", "2147483647", "-2147483648",
                                      "4294967296", "1e308", "-1e308", "NaN"};
    static const QRegularExpression number(QStringLiteral("-?\\d+(\\.\\d+)?"));
    // Latin-1 gives one character per byte, so the match offsets below can be used directly as
    // byte offsets in `good`.
    const QString text = QString::fromLatin1(good);
    QList<QRegularExpressionMatch> matches;
    for (auto it = number.globalMatch(text); it.hasNext();)
        matches.append(it.next());
    // With no number in the file there is nothing to pick, and at() needs an element.
    if (matches.isEmpty())
        return;
    for (int i = 0; i < budget; ++i) {
        const auto& match = matches.at(random.bounded(static_cast<int>(matches.size())));
        // Goes round the seven texts in order: a budget of 30 uses each at least four times and
        // the first two a fifth time.
        const QByteArray& value = huge[i % std::size(huge)];
        QByteArray bytes = good;
        bytes.replace(match.capturedStart(), match.capturedLength(), value);
        out.append({QStringLiteral("number at %1 made %2").arg(match.capturedStart()).arg(QString::fromLatin1(value)),
                    Variant::Kind::Bytes, bytes});
    }
}

} // namespace

QList<Variant> VariantsOf(const QByteArray& good, quint32 seed, int count)
{
    // All helpers draw from this one generator, so their order is part of what a seed means:
    // moving a call, or drawing once more in an early one, changes the variants that follow.
    QRandomGenerator random(seed);
    QList<Variant> out;
    out.append({QStringLiteral("empty"), Variant::Kind::Bytes, QByteArray()});
    out.append({QStringLiteral("a directory"), Variant::Kind::Directory, QByteArray()});
    out.append({QStringLiteral("no read permission"), Variant::Kind::Unreadable, good});
    // For the default count of 240 the share is 30: budgets of 60 for cuts, flips and lines, 30
    // for numbers and 15 for garbage. The floor of 4 keeps every kind present for small counts.
    const int share = qMax(4, count / 8);
    AddCuts(good, 2 * share, out);
    AddFlips(good, 2 * share, random, out);
    AddLineChanges(good, 2 * share, random, out);
    AddHugeNumbers(good, share, random, out);
    AddGarbage(share / 2, random, out);
    return out;
}

QList<Variant> CountVariantsOf(const QByteArray& good)
{
    // Group 1 is the key with its "=", group 3 the number. Only group 3 is replaced, so blanks
    // before the value stay.
    static const QRegularExpression count(QStringLiteral("^([^=\\r\\n]*(Count|Number Of States)[^=\\r\\n]*=)[ \\t]*(-?\\d+)"),
                                          QRegularExpression::MultilineOption);
    const QString text = QString::fromLatin1(good);
    QList<Variant> out;
    for (auto it = count.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const qint64 was = match.captured(3).toLongLong();
        // "ItemCount=3" gives -1, -5, 4, 32768 and 2147483647, one variant each, with the other
        // counts in the file left right.
        for (const qint64 value : {qint64(-1), qint64(-5), was + 1, qint64(32768), qint64(2147483647)}) {
            QByteArray bytes = good;
            bytes.replace(match.capturedStart(3), match.capturedLength(3), QByteArray::number(value));
            out.append({QStringLiteral("%1%2").arg(match.captured(1)).arg(value), Variant::Kind::Bytes, bytes});
        }
    }
    return out;
}

void Put(const Variant& variant, const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        QDir(path).removeRecursively();
    else if (info.exists()) {
        // An Unreadable variant put here before has lost its read permission; the owner's rights
        // are given back before the removal.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(path);
    }
    if (variant.kind == Variant::Kind::Directory) {
        QDir().mkpath(path);
        return;
    }
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(variant.bytes);
        // A stamp of its own: readers that keep a parsed copy until the file
        // changes must see every variant, even one of the same size written
        // within the file system's clock tick.
        static QDateTime stamp = QDateTime::currentDateTimeUtc().addYears(-1);
        stamp = stamp.addSecs(1);
        file.setFileTime(stamp, QFileDevice::FileModificationTime);
    }
    file.close();
    // Comes last, once the bytes are written and the file is closed.
    if (variant.kind == Variant::Kind::Unreadable)
        QFile::setPermissions(path, QFile::WriteOwner);
}

bool Unchanged(const Variant& variant, const QString& path)
{
    const QFileInfo info(path);
    if (variant.kind == Variant::Kind::Directory)
        return info.isDir() && QDir(path).isEmpty();
    // A missing file also reads as empty bytes, so without this check a deleted "empty" variant
    // would pass as unchanged.
    if (!info.isFile())
        return false;
    // BytesOf needs read permission for the comparison. It is taken away again below, so the file
    // is left as Put made it.
    if (variant.kind == Variant::Kind::Unreadable)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const bool same = BytesOf(path) == variant.bytes;
    if (variant.kind == Variant::Kind::Unreadable)
        QFile::setPermissions(path, QFile::WriteOwner);
    return same;
}

QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace robustness
