#include "Variants.h"

#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "platform/wordproc/WordDocument.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

using namespace robustness;

namespace {

// Reads the template: a document whose body can be walked, or error 5151
// with its reason; nothing else.
void ExpectReadOrRefused(const QString& path)
{
    try {
        const auto document = wordproc::Document::FromTemplate(path);
        ASSERT_TRUE(document);
        for (const QString& name : document->BookmarkNames()) {
            // A bookmark whose end was damaged away is no bookmark: asking
            // for it gives the clear error the export reports.
            try {
                document->BookmarkText(name);
            } catch (const VbError& e) {
                EXPECT_EQ(e.Number(), 5941) << e.Description().toStdString();
            }
        }
        document->PlainText();
        EXPECT_FALSE(document->DocumentXml().isEmpty());
    } catch (const VbError& e) {
        EXPECT_EQ(e.Number(), 5151);
        EXPECT_TRUE(e.Description().contains(QStringLiteral("could not be read"))) << e.Description().toStdString();
    }
}

// The packed template as shipped, and its main part inside an unpacked copy
// (the form the reader also takes), each damaged a few hundred ways.
TEST(WordTemplateRobustness, DamagedTemplates)
{
    QTemporaryDir dir;
    int variants = 0;
    // Each variant of `good` put at `damaged`; the template read from `read`.
    const auto damage = [&](const QByteArray& good, quint32 seed, const QString& damaged, const QString& read) {
        ASSERT_FALSE(good.isEmpty()) << damaged.toStdString();
        for (const Variant& variant : VariantsOf(good, seed)) {
            SCOPED_TRACE(damaged.toStdString() + ": " + variant.name.toStdString());
            ++variants;
            Put(variant, damaged);
            ExpectReadOrRefused(read);
            EXPECT_TRUE(Unchanged(variant, damaged));
        }
    };
    const QString packed = dir.filePath(QStringLiteral("Vantor.dotx"));
    damage(BytesOf(QDir(platform::profile::DataDirectory()).filePath(QStringLiteral("templates/Vantor.dotx"))), 2707,
           packed, packed);

    const QString source = QStringLiteral(VANTOR_TEST_FIXTURES "/../data/templates/Vantor");
    const QString unpacked = dir.filePath(QStringLiteral("Vantor"));
    for (const char* part : {"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/styles.xml"}) {
        const QString target = QDir(unpacked).filePath(QString::fromLatin1(part));
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(QDir(source).filePath(QString::fromLatin1(part)), target)) << part;
    }
    damage(BytesOf(QDir(source).filePath(QStringLiteral("word/document.xml"))), 2708,
           QDir(unpacked).filePath(QStringLiteral("word/document.xml")), unpacked);
    std::cout << "word-processor templates: " << variants << " variants\n";
}

} // namespace
