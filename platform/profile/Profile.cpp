#include "platform/profile/Profile.h"

#include "common/RegularFile.h"
#include "common/Windows1252.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <vector>

namespace platform::profile {
namespace {

// ---------------------------------------------------------------------------
// Names and texts

// Replaces every character of `bad` in `text` by a blank; no copy when the
// text holds none.
QString Blanked(const QString& text, QStringView bad)
{
    qsizetype i = 0;
    while (i < text.size() && !bad.contains(text.at(i)))
        ++i;
    if (i == text.size())
        return text;
    QString result = text;
    for (; i < result.size(); ++i) {
        if (bad.contains(result.at(i)))
            result[i] = QLatin1Char(' ');
    }
    return result;
}

// A line break or NUL inside a key or value would split the line or end the
// text early; a blank keeps the rest of the line intact.
QString CleanKeyOrValue(const QString& text)
{
    static const char16_t bad[] = {u'\r', u'\n', u'\0'};
    return Blanked(text, QStringView(bad, 3));
}

// "]" would end the section header early.
QString CleanSectionName(const QString& text)
{
    return Blanked(text, u"\r\n]");
}

// Cuts to at most `maxChars` characters without leaving half of a surrogate
// pair at the end.
QString CutTo(const QString& text, int maxChars)
{
    if (maxChars < 0 || text.size() <= maxChars)
        return text;
    int n = maxChars;
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// Files written by Windows programs are in the ANSI code page; ours are
// UTF-8. Valid UTF-8 is taken as UTF-8 (plain ASCII is both).
QString DecodeFileBytes(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return windows1252::Decode(bytes);
}

// ---------------------------------------------------------------------------
// Files on disk

struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 mtimeNs = 0;
    qint64 ctimeNs = 0;
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const QString& path)
{
    FileStamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.ctimeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    return stamp;
}

bool IsBareName(const QString& fileName)
{
    return !fileName.contains(QLatin1Char('/'));
}

QString CacheKey(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

// Bare names that matched a file of another letter case: folded full name
// -> the actual path. Checked for existence at each use.
QHash<QString, QString>& CaseMatches()
{
    static QHash<QString, QString> matches;
    return matches;
}

} // namespace

// ---------------------------------------------------------------------------
// The parsed document
//
// A file within the size limit may hold a million sections of one key, so
// the document keeps no object of its own per line or section: the lines'
// texts lie one after another in one string, a line is a place in it, a
// section a run of lines, and one table finds sections and keys by their
// folded names. What a document holds is a small multiple of its text.

namespace {

struct Line {
    qsizetype at = 0;   // where the line starts in the document's text
    qint32 size = 0;    // its length, without the line end
    qint32 equals = -1; // where its key ends (the "="); -1 for a line without key
};

struct Section {
    qint32 first = 0;       // its first line, the header when it has one
    qint32 count = 0;       // its lines, the header included
    bool hasHeader = false;
};

// "[name]" -> name; false when the line is no section header.
bool HeaderName(QStringView line, QStringView& name)
{
    const QStringView trimmed = line.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    name = trimmed.sliced(1, close - 1).trimmed();
    return true;
}

// Where the key of a line ends, or -1 for a blank line, a comment or a line
// without "=".
qint32 KeyEnd(QStringView line)
{
    const QStringView trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
        return -1;
    return qint32(line.indexOf(QLatin1Char('=')));
}

// Sections and keys are compared without regard to case and outer blanks.
// A name of plain ASCII, as nearly all are, is folded on the stack: indexing
// a file of a million names allocates nothing per name.
class FoldedName {
public:
    explicit FoldedName(QStringView name)
    {
        name = name.trimmed();
        if (name.size() <= kOnStack && IsAscii(name)) {
            for (qsizetype i = 0; i < name.size(); ++i) {
                const char16_t c = name[i].unicode();
                onStack_[i] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
            }
            view_ = QStringView(onStack_, name.size());
        } else {
            onHeap_ = name.toString().toCaseFolded();
            view_ = onHeap_;
        }
    }
    FoldedName(const FoldedName&) = delete;
    FoldedName& operator=(const FoldedName&) = delete;

    QStringView View() const { return view_; }
    bool operator==(const FoldedName& other) const { return view_ == other.view_; }

private:
    static constexpr qsizetype kOnStack = 64;

    static bool IsAscii(QStringView name)
    {
        return std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80; });
    }

    char16_t onStack_[kOnStack];
    QString onHeap_;
    QStringView view_;
};

quint32 SectionHash(const FoldedName& folded)
{
    return quint32(qHash(folded.View(), 0));
}

quint32 KeyHash(int section, const FoldedName& folded)
{
    return quint32(qHashMulti(0, section, folded.View()));
}

// Sections and keys by the hash of their folded names. A slot keeps only
// the hash and where the name lies; a match is confirmed by folding the name
// found, so the table holds no strings of its own.
class NameTable {
public:
    struct Slot {
        quint32 hash = 0;
        qint32 section = -1; // -1: an empty slot
        qint32 line = -1;    // the key's line counted from the section's first; -1: the section itself
    };

    void Reset(size_t expected)
    {
        slots_.assign(std::max<size_t>(16, expected + expected / 2 + 1), Slot{});
        used_ = 0;
    }

    // The first slot of this hash that `matches` accepts.
    template <typename Matches>
    const Slot* Find(quint32 hash, Matches&& matches) const
    {
        if (slots_.empty())
            return nullptr;
        for (size_t i = Start(hash);; i = Next(i)) {
            const Slot& slot = slots_[i];
            if (slot.section < 0)
                return nullptr;
            if (slot.hash == hash && matches(slot))
                return &slot;
        }
    }

    void Insert(const Slot& slot)
    {
        if ((used_ + 1) * 3 > slots_.size() * 2)
            Grow();
        size_t i = Start(slot.hash);
        while (slots_[i].section >= 0)
            i = Next(i);
        slots_[i] = slot;
        ++used_;
    }

    // Asks the processor to fetch the slot where a search for `hash` starts
    // (a fetch never faults, also not on an empty table).
    void Prefetch(quint32 hash) const { __builtin_prefetch(slots_.data() + Start(hash)); }

    // Drops the slots `drop` accepts and renumbers the rest; the hashes are
    // kept, so no name is folded again.
    template <typename Drop, typename Renumber>
    void Rebuild(Drop&& drop, Renumber&& renumber)
    {
        std::vector<Slot> old;
        old.swap(slots_);
        Reset(used_);
        for (Slot slot : old) {
            if (slot.section < 0 || drop(slot))
                continue;
            renumber(slot);
            Insert(slot);
        }
    }

private:
    size_t Start(quint32 hash) const { return size_t((quint64(hash) * slots_.size()) >> 32); }
    size_t Next(size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(std::max<size_t>(16, old.size() * 2), Slot{});
        used_ = 0;
        for (const Slot& slot : old) {
            if (slot.section >= 0)
                Insert(slot);
        }
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
};

} // namespace

struct ProfileDocument::Data {
    QString text;                  // the lines' texts; a line set anew is appended
    qsizetype unusedChars = 0;     // texts of lines replaced or removed since
    std::vector<Line> lines;       // in file order
    std::vector<Section> sections; // [0]: the lines before the first header
    NameTable names;

    Data() { Clear(); }

    void Clear()
    {
        text.clear();
        unusedChars = 0;
        lines.clear();
        sections.assign(1, Section{});
        names.Reset(0);
        IndexSection(0);
    }

    QStringView TextOf(const Line& line) const { return QStringView(text).sliced(line.at, line.size); }
    QStringView KeyOf(const Line& line) const { return TextOf(line).first(line.equals).trimmed(); }
    QStringView ValueOf(const Line& line) const { return TextOf(line).sliced(line.equals + 1).trimmed(); }
    const Line& LineOf(int section, int line) const { return lines[size_t(sections[section].first + line)]; }

    QStringView NameOf(int section) const
    {
        QStringView name;
        if (sections[section].hasHeader)
            HeaderName(TextOf(lines[size_t(sections[section].first)]), name);
        return name;
    }

    // The section of that folded name that comes first, or -1.
    int SectionAt(const FoldedName& folded) const
    {
        const NameTable::Slot* slot = names.Find(SectionHash(folded), [&](const NameTable::Slot& s) {
            return s.line < 0 && FoldedName(NameOf(s.section)) == folded;
        });
        return slot ? slot->section : -1;
    }

    // The first line of the section holding that folded key (counted from
    // the section's first line), or -1.
    int KeyAt(int section, const FoldedName& folded) const
    {
        const NameTable::Slot* slot = names.Find(KeyHash(section, folded), [&](const NameTable::Slot& s) {
            return s.line >= 0 && s.section == section && FoldedName(KeyOf(LineOf(section, s.line))) == folded;
        });
        return slot ? slot->line : -1;
    }

    // Names are looked up as they would have been written, so a name
    // holding a line break finds the key written under it.
    int FindSection(const QString& name) const { return SectionAt(FoldedName(CleanSectionName(name))); }

    const Line* FindKey(const QString& section, const QString& key) const
    {
        const int s = FindSection(section);
        if (s < 0)
            return nullptr;
        const int line = KeyAt(s, FoldedName(CleanKeyOrValue(key)));
        return line < 0 ? nullptr : &LineOf(s, line);
    }

    // Whether two slots stand for the same folded name: of a section, or of a
    // key of the same section.
    bool SameName(const NameTable::Slot& a, const NameTable::Slot& b) const
    {
        if (a.line < 0 || b.line < 0)
            return a.line < 0 && b.line < 0 && FoldedName(NameOf(a.section)) == FoldedName(NameOf(b.section));
        return a.section == b.section
               && FoldedName(KeyOf(LineOf(a.section, a.line))) == FoldedName(KeyOf(LineOf(b.section, b.line)));
    }

    NameTable::Slot SectionEntry(int section) const { return {SectionHash(FoldedName(NameOf(section))), section, -1}; }

    NameTable::Slot KeyEntry(int section, int line) const
    {
        return {KeyHash(section, FoldedName(KeyOf(LineOf(section, line)))), section, line};
    }

    // Indexes a name unless an earlier one of the same folded name holds it.
    void Enter(const NameTable::Slot& entry)
    {
        if (!names.Find(entry.hash, [&](const NameTable::Slot& s) { return SameName(s, entry); }))
            names.Insert(entry);
    }

    void IndexSection(int section) { Enter(SectionEntry(section)); }
    void IndexKey(int section, int line) { Enter(KeyEntry(section, line)); }

    void IndexKeysOf(int section)
    {
        for (int line = 0; line < sections[section].count; ++line) {
            if (LineOf(section, line).equals >= 0)
                IndexKey(section, line);
        }
    }

    // A large file's table is far larger than the processor's caches and
    // every name lands in a slot of its own at random: each would wait for
    // memory in turn. The names are entered in file order a few behind
    // their hashing, and the slots of those in between are fetched
    // meanwhile, so the waits overlap.
    void Reindex()
    {
        names.Reset(sections.size()
                    + size_t(std::count_if(lines.begin(), lines.end(), [](const Line& l) { return l.equals >= 0; })));
        constexpr size_t kAhead = 16;
        NameTable::Slot ahead[kAhead];
        size_t taken = 0;
        const auto take = [&](const NameTable::Slot& entry) {
            names.Prefetch(entry.hash);
            NameTable::Slot& place = ahead[taken++ % kAhead];
            if (taken > kAhead)
                Enter(place);
            place = entry;
        };
        for (int s = 0; s < int(sections.size()); ++s) {
            take(SectionEntry(s));
            for (int line = 0; line < sections[s].count; ++line) {
                if (LineOf(s, line).equals >= 0)
                    take(KeyEntry(s, line));
            }
        }
        for (size_t i = taken > kAhead ? taken - kAhead : 0; i < taken; ++i)
            Enter(ahead[i % kAhead]);
    }

    void Parse(QString&& content)
    {
        text = std::move(content);
        unusedChars = 0;
        lines.clear();
        lines.reserve(size_t(text.count(QLatin1Char('\n'))) + 1);
        sections.assign(1, Section{});
        const QStringView all(text);
        qsizetype at = 0;
        while (at < all.size()) {
            qsizetype end = all.indexOf(QLatin1Char('\n'), at);
            const qsizetype next = end < 0 ? all.size() : end + 1;
            if (end < 0)
                end = all.size();
            if (end > at && all.at(end - 1) == QLatin1Char('\r'))
                --end;
            const QStringView line = all.sliced(at, end - at);
            QStringView name;
            if (HeaderName(line, name)) {
                sections.push_back({qint32(lines.size()), 0, true});
                lines.push_back({at, qint32(line.size()), -1});
            } else {
                lines.push_back({at, qint32(line.size()), KeyEnd(line)});
            }
            ++sections.back().count;
            at = next;
        }
        Reindex();
    }

    // Appends a line's new text; returns where it starts.
    qsizetype Append(const QString& lineText)
    {
        const qsizetype at = text.size();
        text += lineText;
        return at;
    }

    // The texts of lines set anew pile up behind the live ones; once they
    // outweigh them the text is written afresh.
    void Forget(const Line& line)
    {
        unusedChars += line.size;
        if (unusedChars <= 4096 || unusedChars <= text.size() / 2)
            return;
        QString fresh;
        fresh.reserve(text.size() - unusedChars);
        for (Line& l : lines) {
            const qsizetype at = fresh.size();
            fresh += TextOf(l);
            l.at = at;
        }
        text = std::move(fresh);
        unusedChars = 0;
    }

    void InsertLine(int section, int line, const Line& value)
    {
        lines.insert(lines.begin() + sections[section].first + line, value);
        ++sections[section].count;
        for (size_t s = size_t(section) + 1; s < sections.size(); ++s)
            ++sections[s].first;
    }

    void EraseLines(int section, int line, int count)
    {
        const auto from = lines.begin() + sections[section].first + line;
        for (auto it = from; it != from + count; ++it)
            Forget(*it);
        lines.erase(from, from + count);
        sections[section].count -= count;
        for (size_t s = size_t(section) + 1; s < sections.size(); ++s)
            sections[s].first -= count;
    }
};

ProfileDocument::ProfileDocument() : d(new Data) {}
ProfileDocument::~ProfileDocument() { delete d; }
ProfileDocument::ProfileDocument(const ProfileDocument& other) : d(new Data(*other.d)) {}

ProfileDocument& ProfileDocument::operator=(const ProfileDocument& other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

bool ProfileDocument::Load(const QString& fileName, QString* refusal)
{
    d->Clear();
    if (refusal)
        refusal->clear();
    const QString path = ResolvePath(fileName);
    QByteArray bytes;
    if (regularfile::ReadFile(path, kMaxFileBytes, bytes, refusal) != regularfile::Check::Regular)
        return false;
    QString text = DecodeFileBytes(bytes);
    bytes = QByteArray(); // the file's bytes are not held while the text is parsed
    d->Parse(std::move(text));
    return true;
}

QString ProfileDocument::Value(const QString& section, const QString& key,
                               const QString& defaultValue, int bufferSize) const
{
    const Line* line = d->FindKey(section, key);
    const QString value = line ? d->ValueOf(*line).toString() : defaultValue;
    return bufferSize > 0 ? CutTo(value, bufferSize - 1) : value;
}

bool ProfileDocument::Contains(const QString& section, const QString& key) const
{
    return d->FindKey(section, key) != nullptr;
}

void ProfileDocument::SetValue(const QString& section, const QString& key, const QString& value)
{
    const QString sectionName = CleanSectionName(section).trimmed();
    const QString keyName = CleanKeyOrValue(key).trimmed();
    const QString cleanValue = CleanKeyOrValue(value);

    int si = d->SectionAt(FoldedName(sectionName));
    if (si < 0) {
        const QString header = QLatin1Char('[') + sectionName + QLatin1Char(']');
        si = int(d->sections.size());
        d->sections.push_back({qint32(d->lines.size()), 1, true});
        d->lines.push_back({d->Append(header), qint32(header.size()), -1});
        d->IndexSection(si);
    }
    const int li = d->KeyAt(si, FoldedName(keyName));
    if (li >= 0) {
        // The key keeps the spelling it has in the file.
        Line& line = d->lines[size_t(d->sections[si].first + li)];
        const QString kept = d->KeyOf(line).toString();
        const QString lineText = kept + QLatin1Char('=') + cleanValue;
        d->Forget(line);
        line = {d->Append(lineText), qint32(lineText.size()), qint32(kept.size())};
        return;
    }
    const QString lineText = keyName + QLatin1Char('=') + cleanValue;
    // After the section's last non-blank line, so that blank lines that
    // separate it from the next section stay behind the new key. Only blank
    // lines follow, so no indexed key moves.
    int at = d->sections[si].count;
    while (at > 0 && d->TextOf(d->LineOf(si, at - 1)).trimmed().isEmpty())
        --at;
    d->InsertLine(si, at, {d->Append(lineText), qint32(lineText.size()), qint32(keyName.size())});
    d->IndexKey(si, at);
}

void ProfileDocument::RemoveKey(const QString& section, const QString& key)
{
    const int si = d->FindSection(section);
    if (si < 0)
        return;
    const int li = d->KeyAt(si, FoldedName(CleanKeyOrValue(key)));
    if (li < 0)
        return;
    d->EraseLines(si, li, 1);
    // The section's later keys move up a line, and a second line of the
    // same key comes to light.
    d->names.Rebuild([&](const NameTable::Slot& s) { return s.section == si && s.line >= 0; },
                     [](NameTable::Slot&) {});
    d->IndexKeysOf(si);
}

void ProfileDocument::RemoveSection(const QString& section)
{
    const int si = d->FindSection(section);
    if (si < 0)
        return;
    if (si == 0 && !d->sections[0].hasHeader) {
        // The lines before the first header: drop their keys, keep comments.
        for (int line = d->sections[0].count - 1; line >= 0; --line) {
            if (d->LineOf(0, line).equals >= 0)
                d->EraseLines(0, line, 1);
        }
        d->names.Rebuild([](const NameTable::Slot& s) { return s.section == 0 && s.line >= 0; },
                         [](NameTable::Slot&) {});
        return;
    }
    d->EraseLines(si, 0, d->sections[si].count);
    d->sections.erase(d->sections.begin() + si);
    // A later section of the same name comes to light.
    d->Reindex();
}

QStringList ProfileDocument::SectionNames() const
{
    QStringList names;
    for (int s = 0; s < int(d->sections.size()); ++s) {
        if (d->sections[s].hasHeader)
            names << d->NameOf(s).toString();
    }
    return names;
}

QStringList ProfileDocument::KeyNames(const QString& section) const
{
    QStringList names;
    const int s = d->FindSection(section);
    if (s < 0)
        return names;
    for (int line = 0; line < d->sections[s].count; ++line) {
        const Line& l = d->LineOf(s, line);
        if (l.equals >= 0)
            names << d->KeyOf(l).toString();
    }
    return names;
}

int ProfileDocument::SectionCount() const
{
    // Only the lines before the first header, always first, have no header.
    return int(d->sections.size()) - 1;
}

int ProfileDocument::KeyCount(const QString& section) const
{
    const int s = d->FindSection(section);
    if (s < 0)
        return 0;
    int count = 0;
    for (int line = 0; line < d->sections[s].count; ++line)
        count += d->LineOf(s, line).equals >= 0 ? 1 : 0;
    return count;
}

QByteArray ProfileDocument::ToBytes() const
{
    QByteArray bytes;
    bytes.reserve(d->text.size() - d->unusedChars + 2 * qsizetype(d->lines.size()));
    for (const Line& line : d->lines) {
        bytes += d->TextOf(line).toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// Parsed copies of the files read, refreshed when a file changes.

namespace {

struct CachedFile {
    ProfileDocument document;
    FileStamp stamp;
    bool readable = true;
};

QHash<QString, CachedFile>& Cache()
{
    static QHash<QString, CachedFile> cache;
    return cache;
}

// Bounds the memory held for files read once (tests and reports opened one
// after the other); the working set of settings files is far smaller.
constexpr int kMaxCachedFiles = 64;

void Forget(const QString& path)
{
    Cache().remove(CacheKey(path));
}

} // namespace

namespace {

const CachedFile& Cached(const QString& path)
{
    auto& cache = Cache();
    const QString key = CacheKey(path);
    const FileStamp stamp = StampOf(path);
    auto it = cache.find(key);
    if (it != cache.end() && it->stamp == stamp)
        return *it;
    if (it == cache.end() && cache.size() >= kMaxCachedFiles)
        cache.clear();
    CachedFile entry;
    // A file that exists but cannot be read is remembered as such, so that
    // no write replaces it with a document that lacks its content.
    entry.readable = entry.document.Load(path) || !stamp.exists;
    entry.stamp = stamp;
    return *cache.insert(key, std::move(entry));
}

void Remember(const QString& path, const ProfileDocument& document)
{
    CachedFile entry;
    entry.document = document;
    entry.stamp = StampOf(path);
    Cache().insert(CacheKey(path), std::move(entry));
}

} // namespace

// ---------------------------------------------------------------------------
// Directories and names

namespace {

void SetError(QString* error, const QString& text);

// A folder named by the environment is used by its bytes: a name that does
// not come back to the same bytes through the file-name encoding would
// stand for another folder.
bool NamesItself(const QByteArray& bytes)
{
    return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
}

int simulatedWriteError = 0;

// Makes a file in `dir`, writes a little to it and removes it again: the
// system's error number when that fails (no rights, a read-only or full file
// system), else 0.
int WriteProbeError(const QString& dir)
{
    if (simulatedWriteError != 0)
        return simulatedWriteError;
    QByteArray name = QFile::encodeName(dir) + "/.vantor-write-probe-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return errno;
    // A page: a full file system refuses the first block of a new file.
    const QByteArray block(4096, ' ');
    int error = 0;
    if (::write(fd, block.constData(), size_t(block.size())) != block.size())
        error = errno != 0 ? errno : ENOSPC;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    ::unlink(name.constData());
    return error;
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString SettingsDirectory()
{
    QString dir;
    const QByteArray home = qgetenv("VANTOR_HOME");
    if (!home.isEmpty()) {
        dir = QFile::decodeName(home);
        // Another folder than the one named; it is refused at the start.
        if (!NamesItself(home))
            return QDir::cleanPath(dir);
    } else {
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        dir = (config.isEmpty() ? QDir::homePath() + QLatin1String("/.config") : config)
              + QLatin1String("/vantor");
    }
    dir = QDir::cleanPath(dir);
    if (!QFileInfo(dir).isDir())
        QDir().mkpath(dir);
    return dir;
}

void AnchorSettingsDirectory()
{
    const QByteArray home = qgetenv("VANTOR_HOME");
    if (home.isEmpty() || home.startsWith('/'))
        return;
    // The bytes as they are: a name the system cannot decode is still
    // refused by CheckSettingsDirectory, now with the folder it meant.
    char* const start = ::getcwd(nullptr, 0);
    if (start == nullptr)
        return;
    const QByteArray folder(start);
    std::free(start);
    qputenv("VANTOR_HOME", folder + '/' + home);
}

bool CheckSettingsDirectory(QString* problem)
{
    const QByteArray home = qgetenv("VANTOR_HOME");
    if (!home.isEmpty() && !NamesItself(home)) {
        SetError(problem, QStringLiteral("The settings folder named by VANTOR_HOME cannot be used: its name \"%1\" "
                                         "is not valid in the system's encoding (UTF-8), so it could not be "
                                         "reached by that name. Name a folder whose name is valid UTF-8.")
                              .arg(QString::fromLatin1(home.toPercentEncoding("/"))));
        return false;
    }
    const QString dir = SettingsDirectory();
    const QString shown = QDir::toNativeSeparators(dir);
    if (!QFileInfo(dir).isDir()) {
        // The reason mkpath() does not give.
        const int error = ::mkdir(QFile::encodeName(dir).constData(), 0777) == 0 ? 0 : errno;
        if (error != 0 || !QFileInfo(dir).isDir()) {
            SetError(problem, QStringLiteral("The settings folder %1 cannot be created: %2.")
                                  .arg(shown, SystemText(error != 0 ? error : ENOTDIR)));
            return false;
        }
    }
    const int error = WriteProbeError(dir);
    if (error == ENOSPC || error == EDQUOT) {
        SetError(problem, QStringLiteral("There is no space left in the settings folder %1: %2.")
                              .arg(shown, SystemText(error)));
        return false;
    }
    if (error != 0) {
        SetError(problem, QStringLiteral("The settings folder %1 cannot be written: %2.").arg(shown, SystemText(error)));
        return false;
    }
    return true;
}

void SimulateSettingsWriteError(int error)
{
    simulatedWriteError = error;
}

QString DataDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("VANTOR_DATA_DIR");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    if (QCoreApplication::instance()) {
        const QString besideProgram = QCoreApplication::applicationDirPath() + QLatin1String("/data");
        if (QFileInfo(besideProgram).isDir())
            return besideProgram;
    }
#ifdef VANTOR_DATA_SOURCE_DIR
    return QDir::cleanPath(QStringLiteral(VANTOR_DATA_SOURCE_DIR));
#else
    return QCoreApplication::applicationDirPath() + QLatin1String("/data");
#endif
}

void InstallDefaultFiles()
{
    const QDir data(DataDirectory());
    const QString settings = SettingsDirectory();
    const QFileInfoList defaults = data.entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    if (defaults.isEmpty())
        return;
    QSet<QString> present;
    for (const QString& name : QDir(settings).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System
                                                        | QDir::NoDotAndDotDot))
        present.insert(name.toCaseFolded());
    for (const QFileInfo& file : defaults) {
        if (present.contains(file.fileName().toCaseFolded()))
            continue;
        QFile source(file.absoluteFilePath());
        if (!source.open(QIODevice::ReadOnly))
            continue;
        // A copy that fails is tried again at the next start.
        ReplaceFileAtomically(settings + QLatin1Char('/') + file.fileName(), source.readAll());
    }
}

QString ResolvePath(const QString& fileName)
{
    if (fileName.isEmpty())
        return QString();
    if (!IsBareName(fileName))
        return fileName;
    const QString dir = SettingsDirectory();
    const QString asGiven = dir + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(asGiven))
        return asGiven;
    const QString matchKey = dir.toCaseFolded() + QLatin1Char('/') + fileName.toCaseFolded();
    auto& matches = CaseMatches();
    const auto known = matches.constFind(matchKey);
    if (known != matches.constEnd() && QFileInfo::exists(*known))
        return *known;
    const QString folded = fileName.toCaseFolded();
    const QStringList entries = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System
                                                    | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.toCaseFolded() == folded) {
            const QString path = dir + QLatin1Char('/') + entry;
            matches.insert(matchKey, path);
            return path;
        }
    }
    matches.remove(matchKey);
    return asGiven;
}

// ---------------------------------------------------------------------------
// Single values

int GetString(const QString& section, const QString& key, const QString& defaultValue,
              QString& result, int bufferSize, const QString& fileName)
{
    // A buffer size of 0 or less means no cut, as for ReadValue.
    result = ReadValue(fileName, section, key, defaultValue, bufferSize);
    return int(result.size());
}

QString ReadValue(const QString& fileName, const QString& section, const QString& key,
                  const QString& defaultValue, int bufferSize)
{
    const QString path = ResolvePath(fileName);
    if (path.isEmpty())
        return bufferSize > 0 ? CutTo(defaultValue, bufferSize - 1) : defaultValue;
    return Cached(path).document.Value(section, key, defaultValue, bufferSize);
}

QString ReadRefusal(const QString& fileName)
{
    const QString path = ResolvePath(fileName);
    if (path.isEmpty())
        return QString();
    int fd = -1;
    QString reason;
    const regularfile::Check check = regularfile::OpenFile(path, ProfileDocument::kMaxFileBytes, fd, &reason);
    if (fd >= 0)
        ::close(fd);
    return check == regularfile::Check::Regular || check == regularfile::Check::Missing ? QString() : reason;
}

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Edits the current content of a file and writes it back. A file that exists
// but cannot be read is not rewritten: its content would be lost.
template <typename Edit>
bool EditFile(const QString& fileName, QString* error, Edit&& edit)
{
    const QString path = ResolvePath(fileName);
    if (path.isEmpty()) {
        SetError(error, QStringLiteral("No file name was given."));
        return false;
    }
    QString notAFile;
    if (!regularfile::MayWriteFile(path, &notAFile)) {
        SetError(error, QStringLiteral("The file %1 cannot be written: %2.").arg(QDir::toNativeSeparators(path), notAFile));
        return false;
    }
    const CachedFile& current = Cached(path);
    if (!current.readable) {
        SetError(error, QStringLiteral("The file %1 cannot be read, so it was not changed.")
                            .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    ProfileDocument document = current.document;
    const bool exists = current.stamp.exists;
    if (!edit(document, exists))
        return true;
    if (!ReplaceFileAtomically(path, document.ToBytes(), error))
        return false;
    Remember(path, document);
    return true;
}

} // namespace

bool WriteString(const QString& section, const QString& key, const QString& value,
                 const QString& fileName, QString* error)
{
    return EditFile(fileName, error, [&](ProfileDocument& document, bool) {
        document.SetValue(section, key, value);
        return true;
    });
}

bool DeleteKey(const QString& section, const QString& key, const QString& fileName, QString* error)
{
    return EditFile(fileName, error, [&](ProfileDocument& document, bool exists) {
        if (!exists || !document.Contains(section, key))
            return false;
        document.RemoveKey(section, key);
        return true;
    });
}

bool DeleteSection(const QString& section, const QString& fileName, QString* error)
{
    return EditFile(fileName, error, [&](ProfileDocument& document, bool exists) {
        if (!exists)
            return false;
        const QByteArray bytesBefore = document.ToBytes();
        document.RemoveSection(section);
        return document.ToBytes() != bytesBefore;
    });
}

QStringList SectionNames(const QString& fileName)
{
    const QString path = ResolvePath(fileName);
    return path.isEmpty() ? QStringList() : Cached(path).document.SectionNames();
}

QStringList KeyNames(const QString& section, const QString& fileName)
{
    const QString path = ResolvePath(fileName);
    return path.isEmpty() ? QStringList() : Cached(path).document.KeyNames(section);
}

// ---------------------------------------------------------------------------
// Whole files

bool ReplaceFileAtomically(const QString& fileName, const QByteArray& bytes, QString* error)
{
    const QString path = ResolvePath(fileName);
    if (path.isEmpty()) {
        SetError(error, QStringLiteral("No file name was given."));
        return false;
    }
    const QString shown = QDir::toNativeSeparators(path);
    // A FIFO, device or folder under the name stays what it is: the rename
    // would put a file in its place (a device node, as root).
    QString notAFile;
    if (!regularfile::MayWriteFile(path, &notAFile)) {
        SetError(error, QStringLiteral("The file %1 cannot be written: %2.").arg(shown, notAFile));
        return false;
    }
    Forget(path);
    QSaveFile file(path);
    // Unbuffered: a short write (disk full, size limit) must be seen here.
    // Through the buffer it would only surface at commit, which then still
    // puts the truncated file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        SetError(error, QStringLiteral("The file %1 cannot be written: %2").arg(shown, file.errorString()));
        return false;
    }
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            SetError(error, QStringLiteral("The file %1 cannot be written: %2").arg(shown, file.errorString()));
            file.cancelWriting();
            return false;
        }
        done += n;
    }
    if (!file.commit()) {
        SetError(error, QStringLiteral("The file %1 cannot be written: %2").arg(shown, file.errorString()));
        return false;
    }
    return true;
}

bool ProfileDocument::Save(const QString& fileName, QString* error) const
{
    if (!ReplaceFileAtomically(fileName, ToBytes(), error))
        return false;
    Remember(ResolvePath(fileName), *this);
    return true;
}

} // namespace platform::profile
