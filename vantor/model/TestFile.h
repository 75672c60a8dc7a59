#pragma once

#include <QString>
#include <QStringList>

class CTestInfo;
class CTime;

namespace platform::profile {
class ProfileDocument;
}

// Whole test files (.PLS): test block 1 and its time section.

// Writes the test and its timing as a fresh file, replacing any old one
// atomically. Returns false with the reason when nothing was written; the
// old file is then as it was.
bool WriteTestFile(const QString& path, const CTestInfo& test, const CTime& timing, QString* error = nullptr);

// Reads a test file into the given (fresh) objects. Returns false with the
// reason when the file is missing or not a valid test file.
bool ReadTestFile(const QString& path, CTestInfo& test, CTime& timing, QString* error = nullptr);
// The same from a file already read, so that a load that looks at the file
// first reads it only once.
bool ReadTestFile(const platform::profile::ProfileDocument& document, CTestInfo& test, CTime& timing,
                  QString* error = nullptr);

// "key "K" of section [S] is missing": how a file's missing part is named.
QString MissingKeyText(const QString& section, const QString& key);

// Keys a test block must hold beyond those every block needs: in its
// information section, and in each state section of its parameters.
struct BlockKeys {
    QStringList information;
    QStringList state;
};

// What test block n of a test or report file lacks of the sections and keys
// the test read from it names (its parameters' sections and states, its
// general parameters, and the keys asked for besides), as a text that names
// the section and key; empty when the block is whole.
QString MissingPartOfTestBlock(const platform::profile::ProfileDocument& document, const CTestInfo& test, int n,
                               const BlockKeys& moreKeys = {});

// Saves CurrentTest and TestTiming; a failure is shown to the operator and
// leaves the old file.
bool SaveTestFile(const QString& path);

// Reads the file into new objects and, only when the whole file was read,
// makes them CurrentTest and TestTiming (TestName = the path). A bad file is
// shown to the operator and changes nothing.
bool LoadTestFile(const QString& path);
