#include "driverlib/generators/FirmwareRecords.h"

#include <QFile>
#include <QFileInfo>

namespace firmware {

bool IsFirmwareFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.isFile();
}

std::optional<RecordFile> ReadRecordFile(const QString& path)
{
    if (!IsFirmwareFile(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    RecordFile result;
    result.size = bytes.size();
    qint64 position = 0;
    while (position < bytes.size()) {
        if (position + 2 > bytes.size())
            return std::nullopt;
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
        if (n == 5 && i == 3 && byte != 255)
            label += QStringLiteral(" Beta ");
    }
    return label;
}

QString ShownVersion(const QString& label)
{
    return label == QLatin1String("1.75 Beta 39") ? QStringLiteral("1.75 KEBU 3902") : label;
}

} // namespace firmware
