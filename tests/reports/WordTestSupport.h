#pragma once

#include "ReportTestSupport.h"

#include "platform/wordproc/WordDocument.h"
#include "vantor/reports/MWord.h"

#include <QRegularExpression>

namespace reporttest {

// The template the program ships (packed by the build beside the tests).
inline QString ShippedTemplate()
{
    return QDir(platform::profile::DataDirectory()).filePath(QStringLiteral("templates/Vantor.dotx"));
}

// A data directory whose template is the shipped one with its main part
// changed by `edit`.
inline void MakeTemplateVariant(const QString& dataDir, const std::function<void(QByteArray&)>& edit)
{
    QMap<QString, QByteArray> parts = wordproc::ReadPackage(ShippedTemplate());
    edit(parts[QStringLiteral("word/document.xml")]);
    QDir(dataDir).mkpath(QStringLiteral("templates"));
    QString error;
    ASSERT_TRUE(wordproc::WritePackage(dataDir + QStringLiteral("/templates/Vantor.dotx"), parts, &error))
        << error.toStdString();
}

inline QByteArray WithoutElement(QByteArray xml, const QString& pattern)
{
    return QString::fromUtf8(xml).remove(QRegularExpression(pattern)).toUtf8();
}

// The tables of a document and their cell texts.
inline QList<QList<QStringList>> Tables(const wordproc::Document& document)
{
    QList<QList<QStringList>> tables;
    for (const auto& block : document.Body()) {
        if (!block.table)
            continue;
        QList<QStringList> rows;
        for (const auto& row : block.table->rows) {
            QStringList cells;
            for (const auto& cell : row.cells)
                cells << cell.Text();
            rows << cells;
        }
        tables << rows;
    }
    return tables;
}

} // namespace reporttest
