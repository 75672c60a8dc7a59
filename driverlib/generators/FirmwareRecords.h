#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The generators' ".BIN" firmware files: records of a type byte, a data
// length n and n + 1 data bytes, the type-255 record last.
namespace firmware {

struct RecordFile {
    QList<QByteArray> records; // up to and including type 255, in file order
    QList<qint64> endPositions; // the file position after each record
    qint64 size = 0;           // the file's length in bytes
};

// A generator's flash holds a few megabytes; a file far larger is not
// firmware and would only fill memory.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

// Opens a firmware file for reading: only an existing regular file of
// exactly this name, within the size a firmware file has, counts (no
// wildcards); false for any other.
bool OpenFirmwareFile(const QString& path, QFile& file);

// The whole file, read before anything is sent, so that a download never
// starts on a file it cannot finish: nothing for a missing or unreadable
// file, one without a record, or one whose last record is cut short.
// Records after type 255 are not read; a file that ends on a record
// boundary without type 255 gives the records it has.
std::optional<RecordFile> ReadRecordFile(const QString& path);

// The version label of a first record: of its n + 1 data bytes the first n,
// 255 as ".", any other byte in decimal, and " Beta " after the fourth when
// n is 5 (unless that byte is 255). Empty for a record cut short.
QString VersionLabel(const QByteArray& record);

// An ".H86" file read whole: its lines without their line ends. Nothing for
// a missing or unreadable file, one of fewer than `minimumLines` lines, or
// one with a line that is not an Intel HEX record (":", an even count of
// hexadecimal digits, the byte count and the checksum right).
std::optional<QStringList> ReadHexFile(const QString& path, int minimumLines);
bool IsIntelHexRecord(const QString& line);

// "1.75 Beta 39" is shown as "1.75 KEBU 3902".
QString ShownVersion(const QString& label);

} // namespace firmware
