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

// Sections and keys are compared without regard to case and outer blanks.
QString Fold(const QString& name)
{
    return name.trimmed().toCaseFolded();
}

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

namespace {

struct Line {
    QString raw;     // the line as it stands in the file (no line end)
    QString key;     // trimmed key name, when isKey
    QString value;   // trimmed value, when isKey
    bool isKey = false;
};

struct Section {
    QString name;          // trimmed, as in the file; "" for the lines before the first header
    bool hasHeader = false;
    QString header;        // the header line as it stands
    std::vector<Line> lines;
    QHash<QString, int> keyIndex;  // folded key -> first line holding it

    void Reindex()
    {
        keyIndex.clear();
        for (int i = 0; i < int(lines.size()); ++i) {
            if (lines[i].isKey) {
                const QString folded = Fold(lines[i].key);
                if (!keyIndex.contains(folded))
                    keyIndex.insert(folded, i);
            }
        }
    }
};

Line ParseLine(const QString& raw)
{
    Line line;
    line.raw = raw;
    const QString trimmed = raw.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char(';')))
        return line;
    const qsizetype eq = raw.indexOf(QLatin1Char('='));
    if (eq < 0)
        return line;
    line.isKey = true;
    line.key = raw.left(eq).trimmed();
    line.value = raw.mid(eq + 1).trimmed();
    return line;
}

// "[name]" -> name; false when the line is no section header.
bool ParseHeader(const QString& raw, QString& name)
{
    const QString trimmed = raw.trimmed();
    if (!trimmed.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

} // namespace

struct ProfileDocument::Data {
    std::vector<Section> sections;          // [0]: the lines before the first header
    QHash<QString, int> sectionIndex;       // folded name -> first section of that name

    Data() { sections.emplace_back(); }

    void Reindex()
    {
        sectionIndex.clear();
        for (int i = 0; i < int(sections.size()); ++i) {
            const QString folded = Fold(sections[i].name);
            if (!sectionIndex.contains(folded))
                sectionIndex.insert(folded, i);
        }
    }

    // Names are looked up as they would have been written, so a name
    // holding a line break finds the key written under it.
    const Section* FindSection(const QString& name) const
    {
        const int i = sectionIndex.value(Fold(CleanSectionName(name)), -1);
        return i < 0 ? nullptr : &sections[i];
    }

    const Line* FindKey(const QString& section, const QString& key) const
    {
        const Section* s = FindSection(section);
        if (!s)
            return nullptr;
        const int i = s->keyIndex.value(Fold(CleanKeyOrValue(key)), -1);
        return i < 0 ? nullptr : &s->lines[i];
    }

    void Parse(const QString& text)
    {
        sections.clear();
        sections.emplace_back();
        if (text.isEmpty()) {
            Reindex();
            return;
        }
        const QStringList rawLines = text.split(QLatin1Char('\n'));
        const int count = text.endsWith(QLatin1Char('\n')) ? int(rawLines.size()) - 1 : int(rawLines.size());
        for (int i = 0; i < count; ++i) {
            QString raw = rawLines[i];
            if (raw.endsWith(QLatin1Char('\r')))
                raw.chop(1);
            QString name;
            if (ParseHeader(raw, name)) {
                Section s;
                s.name = name;
                s.hasHeader = true;
                s.header = raw;
                sections.push_back(std::move(s));
                continue;
            }
            sections.back().lines.push_back(ParseLine(raw));
        }
        for (Section& s : sections)
            s.Reindex();
        Reindex();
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
    d->Parse(QString());
    if (refusal)
        refusal->clear();
    const QString path = ResolvePath(fileName);
    QByteArray bytes;
    if (regularfile::ReadFile(path, kMaxFileBytes, bytes, refusal) != regularfile::Check::Regular)
        return false;
    d->Parse(DecodeFileBytes(bytes));
    return true;
}

QString ProfileDocument::Value(const QString& section, const QString& key,
                               const QString& defaultValue, int bufferSize) const
{
    const Line* line = d->FindKey(section, key);
    const QString& value = line ? line->value : defaultValue;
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

    int si = d->sectionIndex.value(Fold(sectionName), -1);
    if (si < 0) {
        Section s;
        s.name = sectionName;
        s.hasHeader = true;
        s.header = QLatin1Char('[') + sectionName + QLatin1Char(']');
        d->sections.push_back(std::move(s));
        si = int(d->sections.size()) - 1;
        d->sectionIndex.insert(Fold(sectionName), si);
    }
    Section& s = d->sections[si];
    const int li = s.keyIndex.value(Fold(keyName), -1);
    if (li >= 0) {
        // The key keeps the spelling it has in the file.
        Line& line = s.lines[li];
        line.raw = line.key + QLatin1Char('=') + cleanValue;
        line.value = cleanValue.trimmed();
        return;
    }
    Line line;
    line.isKey = true;
    line.key = keyName;
    line.value = cleanValue.trimmed();
    line.raw = keyName + QLatin1Char('=') + cleanValue;
    // After the section's last non-blank line, so that blank lines that
    // separate it from the next section stay behind the new key. Only blank
    // lines follow, so no indexed key moves.
    int at = int(s.lines.size());
    while (at > 0 && s.lines[at - 1].raw.trimmed().isEmpty())
        --at;
    s.lines.insert(s.lines.begin() + at, std::move(line));
    s.keyIndex.insert(Fold(keyName), at);
}

void ProfileDocument::RemoveKey(const QString& section, const QString& key)
{
    const int si = d->sectionIndex.value(Fold(CleanSectionName(section)), -1);
    if (si < 0)
        return;
    Section& s = d->sections[si];
    const int li = s.keyIndex.value(Fold(CleanKeyOrValue(key)), -1);
    if (li < 0)
        return;
    s.lines.erase(s.lines.begin() + li);
    s.Reindex();
}

void ProfileDocument::RemoveSection(const QString& section)
{
    const int si = d->sectionIndex.value(Fold(CleanSectionName(section)), -1);
    if (si < 0)
        return;
    if (si == 0 && !d->sections[0].hasHeader) {
        // The lines before the first header: drop their keys, keep comments.
        auto& lines = d->sections[0].lines;
        std::erase_if(lines, [](const Line& l) { return l.isKey; });
        d->sections[0].Reindex();
        return;
    }
    d->sections.erase(d->sections.begin() + si);
    d->Reindex();
}

QStringList ProfileDocument::SectionNames() const
{
    QStringList names;
    for (const Section& s : d->sections) {
        if (s.hasHeader)
            names << s.name;
    }
    return names;
}

QStringList ProfileDocument::KeyNames(const QString& section) const
{
    QStringList names;
    const Section* s = d->FindSection(section);
    if (!s)
        return names;
    for (const Line& line : s->lines) {
        if (line.isKey)
            names << line.key;
    }
    return names;
}

int ProfileDocument::SectionCount() const
{
    // Only the lines before the first header, always first, have no header.
    // Asked once for each test and parameter a file holds: no walk.
    return int(d->sections.size()) - (d->sections.empty() || d->sections.front().hasHeader ? 0 : 1);
}

int ProfileDocument::KeyCount(const QString& section) const
{
    const Section* s = d->FindSection(section);
    return s ? int(std::count_if(s->lines.begin(), s->lines.end(), [](const Line& l) { return l.isKey; })) : 0;
}

QByteArray ProfileDocument::ToBytes() const
{
    QString text;
    const QLatin1String crlf("\r\n");
    for (const Section& s : d->sections) {
        if (s.hasHeader)
            text += s.header + crlf;
        for (const Line& line : s.lines)
            text += line.raw + crlf;
    }
    return text.toUtf8();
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
