/*
 * Reads generator firmware files whole and checks their structure before handing anything on. Both
 * readers fetch the bytes through ReadWhole under the kMaxFileBytes limit, then cut them into
 * binary records or test each text line as Intel HEX. A cut record or a bad line makes the whole
 * result nothing, so a caller gets no partial list.
 */
#include "driverlib/generators/FirmwareRecords.h"

#include "common/RegularFile.h"

#include <cctype>

namespace firmware {

bool OpenFirmwareFile(const QString& path, QFile& file)
{
    int fd = -1;
    if (regularfile::OpenFile(path, kMaxFileBytes, fd) != regularfile::Check::Regular)
        return false;
    // AutoCloseHandle makes the QFile own the descriptor, so closing the file also closes fd.
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}

namespace {

std::optional<QByteArray> ReadWhole(const QString& path)
{
    QByteArray bytes;
    if (regularfile::ReadFile(path, kMaxFileBytes, bytes) != regularfile::Check::Regular)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<RecordFile> ReadRecordFile(const QString& path)
{
    const std::optional<QByteArray> read = ReadWhole(path);
    if (!read)
        return std::nullopt;
    const QByteArray& bytes = *read;
    RecordFile result;
    result.size = bytes.size();
    qint64 position = 0;
    while (position < bytes.size()) {
        if (position + 2 > bytes.size())
            return std::nullopt;
        // Type byte, length byte and n + 1 data bytes: n = 5 makes a record of 8 bytes.
        const qint64 length = static_cast<unsigned char>(bytes.at(position + 1)) + 3;
        if (position + length > bytes.size())
            return std::nullopt;
        const QByteArray record = bytes.mid(position, length);
        position += length;
        result.records << record;
        result.endPositions << position;
        if (static_cast<unsigned char>(record.at(0)) == 255)
            break;
    }
    if (result.records.isEmpty())
        return std::nullopt;
    return result;
}

QString VersionLabel(const QByteArray& record)
{
    if (record.size() < 2)
        return QString();
    const int n = static_cast<unsigned char>(record.at(1));
    if (record.size() < n + 3)
        return QString();
    QString label;
    for (int i = 0; i < n; ++i) {
        const int byte = static_cast<unsigned char>(record.at(2 + i));
        label += byte == 255 ? QStringLiteral(".") : QString::number(byte);
        // The bytes 1, 255, 7, 5, 39 give "1.75 Beta 39": the mark follows the fourth byte, 5.
        if (n == 5 && i == 3 && byte != 255)
            label += QStringLiteral(" Beta ");
    }
    return label;
}

bool IsIntelHexRecord(const QString& line)
{
    if (line.size() < 11 || line.at(0) != QLatin1Char(':') || (line.size() - 1) % 2 != 0)
        return false;
    const QByteArray bytes = QByteArray::fromHex(line.mid(1).toLatin1());
    if (bytes.size() * 2 != line.size() - 1)
        return false;
    // fromHex skips characters that are not digits and pads an odd count: ten characters with one
    // bad still give five bytes, so the size test alone would pass them.
    for (const QChar c : line.mid(1))
        if (!isxdigit(c.toLatin1()))
            return false;
    // The five bytes beside the data are the count, two address bytes, the type and the checksum.
    if (static_cast<unsigned char>(bytes.at(0)) + 5 != bytes.size())
        return false;
    // The line ":00000001FF" adds up to 1 + 255 = 256, whose low byte is 0.
    unsigned sum = 0;
    for (const char b : bytes)
        sum += static_cast<unsigned char>(b);
    return (sum & 0xFF) == 0;
}

std::optional<QStringList> ReadHexFile(const QString& path, int minimumLines)
{
    const std::optional<QByteArray> read = ReadWhole(path);
    if (!read)
        return std::nullopt;
    const QByteArray& bytes = *read;
    QStringList lines = QString::fromLatin1(bytes).split(QLatin1Char('\n'));
    // The empty piece after a final newline is dropped; an empty line elsewhere fails as a record.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!IsIntelHexRecord(line))
            return std::nullopt;
    }
    if (lines.size() < minimumLines)
        return std::nullopt;
    return lines;
}

QString ShownVersion(const QString& label)
{
    return label == QLatin1String("1.75 Beta 39") ? QStringLiteral("1.75 KEBU 3902") : label;
}

} // namespace firmware
