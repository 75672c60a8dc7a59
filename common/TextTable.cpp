#include "common/TextTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TextTable::TextTable(const QString& resourcePath)
{
    // A folder holds one file per subsystem; each adds its own texts.
    if (QFileInfo(resourcePath).isDir()) {
        const QDir dir(resourcePath);
        for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
            Load(dir.filePath(name));
        return;
    }
    Load(resourcePath);
}

void TextTable::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString all = QString::fromUtf8(file.readAll());
    for (QString line : all.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        bool ok = false;
        const int id = line.left(eq).trimmed().toInt(&ok);
        if (ok)
            texts_.insert(id, line.mid(eq + 1));
    }
}
