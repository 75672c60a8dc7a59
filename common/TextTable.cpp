/*
 * Fills a hash of numbered texts once, in the constructor, from one file or from the "*.txt" files
 * of a folder. Load cuts each file into lines and passes the part after "=" through Unescape. A
 * file that cannot be opened adds nothing and raises no error.
 */
#include "common/TextTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TextTable::TextTable(const QString& resourcePath)
{
    // A folder holds one file per subsystem; each adds its own texts.
    if (QFileInfo(resourcePath).isDir()) {
        const QDir dir(resourcePath);
        // Reading in name order fixes the outcome when two files hold the same number: the later
        // file's text replaces the earlier one.
        for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
            Load(dir.filePath(name));
        return;
    }
    Load(resourcePath);
}

QString TextTable::Unescape(const QString& stored)
{
    if (!stored.contains(QLatin1Char('\\')))
        return stored;
    QString text;
    text.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c != QLatin1Char('\\') || i + 1 == stored.size()) {
            text += c;
            continue;
        }
        const QChar next = stored.at(i + 1);
        if (next == QLatin1Char('n'))
            text += QLatin1Char('\n');
        else if (next == QLatin1Char('r'))
            text += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            text += QLatin1Char('\\');
        else {
            // An unknown pair keeps its backslash, and the next character is handled in the
            // following round.
            text += c;
            continue;
        }
        ++i;
    }
    return text;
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
        // Covers both a line without "=" (-1) and one with nothing before it (0).
        if (eq <= 0)
            continue;
        bool ok = false;
        const int id = line.left(eq).trimmed().toInt(&ok);
        if (ok)
            texts_.insert(id, Unescape(line.mid(eq + 1)));
    }
}
