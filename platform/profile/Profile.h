#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// INI files with the rules of the classic profile-string functions:
//  - sections and keys match without regard to letter case and to blanks at
//    either end; values are read without blanks at either end;
//  - an absent key reads as the default; a read is cut to bufferSize - 1
//    characters;
//  - every write reaches the file at once, and the file is replaced
//    atomically (temporary file and rename), so it is never half-written;
//  - a new key goes at the end of its section, a new section at the end of
//    the file; lines are written with CRLF; CRLF or LF is read;
//  - a file is read as UTF-8 when its bytes are valid UTF-8, else as
//    Windows-1252; it is written as UTF-8;
//  - CR, LF and NUL never reach the file inside a key or value (each becomes
//    a blank), nor "]", CR or LF inside a section name.
// A bare file name (no folder) lies in the settings directory and matches
// the file there without regard to letter case. Reads come from a parsed copy
// that is refreshed when the file changes on disk.
namespace platform::profile {

// $VANTOR_HOME when set, else $XDG_CONFIG_HOME/vantor, else ~/.config/vantor.
// Created when missing. A VANTOR_HOME whose bytes are no valid file name in
// the system's encoding cannot be reached by name: nothing is created for
// it, and CheckSettingsDirectory refuses it.
QString SettingsDirectory();
// Makes a relative VANTOR_HOME absolute against the current folder, once at
// the program's start: every later name built from the settings folder then
// means the same file, whatever folder a reader resolves it against.
void AnchorSettingsDirectory();

// Whether the program can keep its files in the settings directory: its name
// can be used, it exists or can be made, and a file can be made and written
// in it. Else `problem` says what is wrong (no rights, a read-only file
// system, no space left), naming the folder.
bool CheckSettingsDirectory(QString* problem = nullptr);
// Tests stand in for a folder whose writes fail with the system's error
// `error` (0: none) where the machine lets them mount no file system.
void SimulateSettingsWriteError(int error);

// Where the program's shipped default files lie (data/ beside the program,
// or $VANTOR_DATA_DIR).
QString DataDirectory();

// Copies into the settings directory every default file of the data
// directory that it does not hold yet (compared without regard to case).
void InstallDefaultFiles();

// The path a file name stands for: a bare name resolves into the settings
// directory (to an existing file of any letter case, else to the name as
// given); a name with a folder is used as it stands.
QString ResolvePath(const QString& fileName);

// Reads a value. Returns the number of characters copied into `result`
// (at most bufferSize - 1); `result` gets the default when the section or
// key is absent (also cut to the buffer).
int GetString(const QString& section, const QString& key, const QString& defaultValue,
              QString& result, int bufferSize, const QString& fileName);

// Convenience form: the value, or the default; no buffer cut when
// bufferSize is 0 or less.
QString ReadValue(const QString& fileName, const QString& section, const QString& key,
                  const QString& defaultValue = QString(), int bufferSize = 0);

// Why a file that is there is read as empty (a folder, FIFO or device, no
// rights to read it, larger than a document holds); empty when the file
// reads or is absent. Readers of settings files that would otherwise take
// their defaults name the file and this reason.
QString ReadRefusal(const QString& fileName);

// Writes one value (creating file, section and key as needed). Returns false
// when the file could not be written; `error` then says why.
bool WriteString(const QString& section, const QString& key, const QString& value,
                 const QString& fileName, QString* error = nullptr);

// Removes one key, or a whole section. Returns false when the file could not
// be written.
bool DeleteKey(const QString& section, const QString& key, const QString& fileName,
               QString* error = nullptr);
bool DeleteSection(const QString& section, const QString& fileName, QString* error = nullptr);

// Section names in file order; keys of one section in file order.
QStringList SectionNames(const QString& fileName);
QStringList KeyNames(const QString& section, const QString& fileName);

// Writes `bytes` to `path` through a temporary file in the same folder and a
// rename: either the new content is there whole or the old file is
// untouched. A name that stands for something else than a regular file (a
// folder, FIFO or device, also through a symbolic link) is refused and left
// as it is. Returns false with a reason in `error` on failure.
bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// An INI file built (or edited) in memory and saved in one atomic step:
// whole-file saves (tests, reports, coils, upgrades) build a document and
// save it, so a failure leaves the old file as it was.
class ProfileDocument {
public:
    ProfileDocument();
    ~ProfileDocument();
    ProfileDocument(const ProfileDocument&);
    ProfileDocument& operator=(const ProfileDocument&);

    // The largest file a document reads: some thousands of tests in one
    // report, a hundred times the largest settings file. A larger file, and
    // anything that is not a regular file (a folder, FIFO or device), is
    // refused unopened.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // Loads a file (the profile rules above); a missing or refused file gives
    // an empty document and returns false. `refusal` says why a file that is
    // there was not read (empty when the file is missing).
    bool Load(const QString& fileName, QString* refusal = nullptr);
    // Reads as GetString does (bufferSize <= 0: no cut).
    QString Value(const QString& section, const QString& key,
                  const QString& defaultValue = QString(), int bufferSize = 0) const;
    bool Contains(const QString& section, const QString& key) const;
    void SetValue(const QString& section, const QString& key, const QString& value);
    void RemoveKey(const QString& section, const QString& key);
    void RemoveSection(const QString& section);
    QStringList SectionNames() const;
    QStringList KeyNames(const QString& section) const;
    // How many sections the document holds, and how many keys one of them:
    // the most items of a kind a count in the file can stand for.
    int SectionCount() const;
    int KeyCount(const QString& section) const;
    // The file's bytes: UTF-8, CRLF lines.
    QByteArray ToBytes() const;
    // Replaces the file atomically with this document.
    bool Save(const QString& fileName, QString* error = nullptr) const;

private:
    struct Data;
    Data* d;
};

} // namespace platform::profile
