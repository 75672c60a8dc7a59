/*
 * Builds one report holding a test of each type the editor offers, has it written as a Word
 * document, and checks the text of that document. While the report is filled, the test notes the
 * type names and values it must show. The document then goes through soffice to a PDF and through
 * pdftotext to plain text, in which the noted strings are looked for. The report and the current
 * test are globals shared with the editor, so the steps depend on their order.
 */
#include "ShippedEditorFixture.h"

#include "common/NumberText.h"
#include "platform/wordproc/WordDocument.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/InitReportInfo.h"
#include "vantor/reports/MWord.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

// A report of a test of every shipped type, exported as a .docx and read
// back as a word processor shows it (LibreOffice, headless).
namespace {

// Standard error is merged into the returned text, and a failed start comes back as text too, so
// the caller can print the result as its log. Whether the work succeeded is judged by the caller,
// from the PDF or the text.
QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return QStringLiteral("<could not start %1>").arg(program);
    process.waitForFinished(180000);
    return QString::fromLocal8Bit(process.readAll());
}

class WordExportCheck : public shippedtest::ShippedEditorTest {
protected:
    void TearDown() override
    {
        // The opener set in the test captures that test's local variables by reference; it is
        // cleared here, which also runs after a failed assertion, so no later call reaches them.
        wordproc::SetDocumentOpener(nullptr);
        ShippedEditorTest::TearDown();
    }
};

QString WithUnits(const QString& value, const QString& units)
{
    // "230" with "V" gives "230 V"; without units no trailing blank is added.
    return units.isEmpty() ? value : value + QLatin1Char(' ') + units;
}

TEST_F(WordExportCheck, AReportOfEveryShippedTypeReadsWhole)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(soffice.isEmpty()) << "soffice is missing: tools/setup.sh installs libreoffice-writer-nogui";
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext is missing: tools/setup.sh installs poppler-utils";

    InitReportInfo();
    FullReportAvailable = false;
    // What a word processor must show of each test: its type, and each
    // value with its units, apart.
    QStringList expected;
    for (int entry = 1; entry <= Types(); ++entry) {
        New(entry);
        // A fatal failure inside a called helper ends only that helper, so the test has to stop
        // itself.
        if (HasFatalFailure())
            return;
        CurrentReport->AddTestToReport();
        // Items count from 1, so the index Count() is the test just added.
        CTestInfo& item = *CurrentReport->TestSeq().Item(CurrentReport->Count());
        CopyTestIntoReport(item, *CurrentTest);
        item.SetStatus(QStringLiteral("PASS"));
        expected << item.PulseType();
        for (const auto& m : item.MultiCollection)
            if (m->VariationType() == QLatin1String("NUMERIC") && m->Count() >= 1)
                expected << WithUnits(numtext::PlainText(m->Item(1)->InitialValue()), m->Item(1)->Units());
        for (const auto& g : item.GenCollection)
            if (!g->Value().isEmpty())
                expected << WithUnits(g->Value(), g->Units());
    }
    // Without a minimum, an empty report would pass, as the loops below would check nothing.
    ASSERT_GE(CurrentReport->Count(), 4);

    QTemporaryDir dir;
    QString docx;
    wordproc::SetDocumentOpener([&](const QString& path) {
        docx = path;
        return true;
    });
    CurrentReport->SetReportName(dir.filePath(QStringLiteral("TYPES.rpf")));
    CreateWordReport();
    ASSERT_EQ(docx, dir.filePath(QStringLiteral("TYPES.docx")));
    // A profile of its own keeps the conversion apart from the user's settings and from a running
    // LibreOffice; the option takes a URL, not a path.
    const QString profile = QUrl::fromLocalFile(dir.filePath(QStringLiteral("lo-profile"))).toString();
    const QString log = RunTool(soffice, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                          QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                                          QStringLiteral("--outdir"), dir.path(), docx});
    const QString pdf = dir.filePath(QStringLiteral("TYPES.pdf"));
    ASSERT_TRUE(QFileInfo(pdf).isFile()) << log.toStdString();
    QString text;
    for (const QString& line : RunTool(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).split('\n'))
        text += line.simplified() + QLatin1Char('\n');
    for (int i = 1; i <= CurrentReport->Count(); ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("Test Number %1").arg(i))) << i;
    // The reader may close up a blank before a sign ("0 %" reads "0%"):
    // the blanks are compared elsewhere, here that nothing is missing.
    QString squeezed = text;
    squeezed.remove(QRegularExpression(QStringLiteral("\\s+")));
    // Taken by value, because remove() changes the string in place.
    for (QString shown : expected)
        EXPECT_TRUE(squeezed.contains(shown.remove(QRegularExpression(QStringLiteral("\\s+")))))
            << shown.toStdString() << "\n" << text.toStdString();
    CurrentReport->Flush();
}

} // namespace
