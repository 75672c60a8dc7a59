#include "WordTestSupport.h"

#include "vantor/forms/Pulse1.h"
#include "vantor/reports/PrintTestDocument.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/reports/ResultsLog.h"

#include <QDir>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>

using namespace reporttest;

namespace {

QString RunTool(const QString& program, const QStringList& arguments, int timeoutMs = 180000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return QStringLiteral("<could not start %1>").arg(program);
    process.waitForFinished(timeoutMs);
    return QString::fromLocal8Bit(process.readAll());
}

// The report printed by the page printer into the PDF file; its path.
QString PrintedIntoAPdf(const QString& pdf)
{
    auto pagePrinter = std::make_shared<platform::printer::PagePrinter>();
    pagePrinter->SetPdfFile(pdf);
    platform::printer::SetSystemPrinter(pagePrinter);
    PrintTestDocument(1);
    platform::printer::SetSystemPrinter(nullptr);
    return pdf;
}

class ReportEndToEnd : public ReportTest {
protected:
    void TearDown() override
    {
        wordproc::SetDocumentOpener(nullptr);
        ReportTest::TearDown();
    }

    // The documents as a word processor reads them: converted to PDF by
    // LibreOffice in one run, and the text of each, laid out.
    QStringList ReadByAWordProcessor(const QStringList& documents)
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (soffice.isEmpty() || pdftotext.isEmpty()) {
            ADD_FAILURE() << "soffice or pdftotext is missing: tools/setup.sh installs libreoffice-writer-nogui and "
                             "poppler-utils";
            return {};
        }
        const QString out = InHome(QStringLiteral("converted"));
        const QString profileDir = InHome(QStringLiteral("lo-profile"));
        // A new profile reads as the first start of a new version, and then
        // the word processor runs its graphics self-tests, tens of seconds
        // of work on a busy machine before it converts anything. The profile
        // says the version was started before (any version up to 99.9).
        EXPECT_TRUE(QDir().mkpath(profileDir + QStringLiteral("/user")));
        WriteAll(profileDir + QStringLiteral("/user/registrymodifications.xcu"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
                 "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                 "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                 "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
                 "oor:op=\"fuse\"><value>99.9</value></prop></item>\n"
                 "</oor:items>\n");
        const QString profile = QUrl::fromLocalFile(profileDir).toString();
        const QString log =
            RunTool(soffice, QStringList{QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                                         QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                                         out} + documents);
        QStringList texts;
        for (const QString& document : documents) {
            const QString converted = QDir(out).filePath(QFileInfo(document).completeBaseName() + QStringLiteral(".pdf"));
            EXPECT_TRUE(QFileInfo(converted).isFile()) << log.toStdString();
            texts << RunTool(pdftotext, {QStringLiteral("-layout"), converted, QStringLiteral("-")});
        }
        return texts;
    }
};

// The lines of a text that hold the piece, each with its blanks squeezed.
QStringList LinesHolding(const QString& text, const QString& piece)
{
    QStringList found;
    for (QString line : text.split(QLatin1Char('\n')))
        if (line.contains(piece))
            found << line.simplified();
    return found;
}

// From the results of a power-magnetics run to a saved, reopened, printed
// and exported report that a word processor reads.
TEST_F(ReportEndToEnd, SaveOpenPrintAndExportAReportWithItsResults)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(soffice.isEmpty()) << "soffice is missing: tools/setup.sh installs libreoffice-writer-nogui";
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext is missing: tools/setup.sh installs poppler-utils";

    WriteAll(InHome(QStringLiteral("VANTOR.INI")),
             "[OPTIONS]\r\nGENERATE_FULL_TEST_REPORT=YES\r\n[GENERAL]\r\nCOMPANY_NAME=Bench Ltd\r\n");
    SetSetting(QStringLiteral("GENERATE_FULL_TEST_REPORT"), QStringLiteral("YES"));
    QFile::copy(Fixture(QStringLiteral("reports/fixtures/TTTT.RRR")), TemporaryResultsLogPath());
    MakeTwoTestReport();

    Pulse1Form* window = LoadPulse1();
    window->resize(14040 / 15, 8115 / 15);
    ShowReportView();
    Report& view = *window->Report;
    ASSERT_TRUE(FullReportAvailable);
    EXPECT_FALSE(view.grdFullReport->isHidden());
    EXPECT_EQ(view.grdFullReport->Rows(), 5);
    EXPECT_EQ(view.grdFullReport->Cols(), 7);
    EXPECT_EQ(view.Company->text(), QStringLiteral("Bench Ltd"));

    const QString report = InHome(QStringLiteral("REP1.rpf"));
    ui::TestResponder::Instance().QueueFileName(report);
    SaveReportAs();
    ASSERT_TRUE(QFileInfo(report).isFile());
    ASSERT_TRUE(QFileInfo(InHome(QStringLiteral("REP1.RPL"))).isFile());
    EXPECT_EQ(CurrentReport->ReportName(), report);

    // Opened into a fresh report: equal to what was saved.
    platform::profile::ProfileDocument saved;
    CurrentReport->SaveIni(saved);
    InitReportInfo();
    view.grdFullReport->SetRows(2);
    ASSERT_TRUE(LoadReportFile(report));
    CReportInfo reread;
    reread.LoadIni(report);
    platform::profile::ProfileDocument again;
    reread.SaveIni(again);
    QString expected = QString::fromUtf8(saved.ToBytes());
    expected.replace(QStringLiteral(" \r\n"), QStringLiteral("\r\n"));
    // An empty multi-line value reads back as one line break (the test
    // files' rule), so descriptions and comments are compared as texts.
    static const QRegularExpression loose(QStringLiteral("(STATE_RunStateIndex|Description|Comments)=[^\r]*\r\n"));
    EXPECT_EQ(QString::fromUtf8(again.ToBytes()).remove(loose), expected.remove(loose));
    for (int i = 1; i <= 2; ++i)
        EXPECT_EQ(reread.TestSeq().Item(i)->Description().trimmed(),
                  CurrentReport->TestSeq().Item(i)->Description().trimmed());
    EXPECT_TRUE(FullReportAvailable);
    EXPECT_EQ(view.grdFullReport->TextAt(3, 4), QStringLiteral("12.34"));

    // Printed into a PDF by the page printer.
    const QString pdf = PrintedIntoAPdf(InHome(QStringLiteral("report.pdf")));
    ASSERT_TRUE(QFileInfo(pdf).isFile());
    const QString printed = RunTool(pdftotext, {pdf, QStringLiteral("-")});
    EXPECT_TRUE(printed.contains(QStringLiteral("Full Test Report"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("12.34")));

    // Exported, and read by a word processor.
    QString docx;
    wordproc::SetDocumentOpener([&](const QString& path) {
        docx = path;
        return true;
    });
    CurrentReport->SetReportName(report);
    CreateWordReport();
    ASSERT_EQ(docx, InHome(QStringLiteral("REP1.docx")));
    const QStringList read = ReadByAWordProcessor({docx});
    ASSERT_EQ(read.size(), 1);
    const QString& text = read[0];
    for (const QString& expectedText :
         {QStringLiteral("Vantor Test Report"), QStringLiteral("General Conditions"), QStringLiteral("Results Logged"),
          QStringLiteral("/bench/tests/DIPS.PLS"), QStringLiteral("12.34"), QStringLiteral("Coil Details")})
        EXPECT_TRUE(text.contains(expectedText)) << expectedText.toStdString() << "\n" << text.toStdString();
}

// The printed lines from the first that begins with `from` up to the
// first that begins with `to`, the page numbers of the page feet left out.
QStringList PrintedLinesBetween(const QString& printed, const QString& from, const QString& to)
{
    static const QRegularExpression pageFoot(QStringLiteral("^Page \\d+$"));
    QStringList lines;
    bool inside = false;
    for (const QString& raw : printed.split(QLatin1Char('\n'))) {
        const QString line = QString(raw).remove(QLatin1Char('\f')).trimmed();
        if (inside && line.startsWith(to))
            return lines;
        if (inside && !line.isEmpty() && !pageFoot.match(line).hasMatch())
            lines << line;
        inside = inside || line.startsWith(from);
    }
    ADD_FAILURE() << "no \"" << to.toStdString() << "\" after \"" << from.toStdString() << "\":\n"
                  << printed.toStdString();
    return lines;
}

// A report's notes as typed: a description with hyphens and a comment of 30
// lines of 100 characters, printed into a PDF and read back. Every
// character comes out, in its order, over as many lines and pages as it
// takes; a line breaks at a blank or after a hyphen, and no blank is added;
// the footers and the signature follow.
TEST_F(ReportEndToEnd, APrintedCommentIsWholeAndKeepsItsHyphens)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext is missing: tools/setup.sh installs poppler-utils";
    AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QStringLiteral("/bench/tests/DIPS.PLS"),
                    QStringLiteral("PASS"), QStringLiteral("0000:12:30"));
    QStringList chain;
    for (int k = 1; k <= 40; ++k)
        chain << QStringLiteral("part%1").arg(k);
    const QString description = QStringLiteral("Set-up on the table-top with the X-200 coil; re-run at warm-up. ") +
                                chain.join(QLatin1Char('-'));
    QStringList comment;
    for (int i = 1; i <= 30; ++i) {
        QString line = QStringLiteral("Line %1: the EUT on its table-top, X-200 set-up").arg(i, 2, 10, QLatin1Char('0'));
        while (line.size() < 100)
            line += QStringLiteral(" w%1").arg(line.size());
        line.truncate(100);
        if (line.endsWith(QLatin1Char(' ')))
            line[99] = QLatin1Char('z');
        comment << line;
    }
    ASSERT_EQ(comment.join(QString()).size(), 3000);
    CTestInfo& test = *CurrentReport->TestSeq().Item(1);
    test.SetDescription(description);
    test.SetCOMMENTS(comment.join(QStringLiteral("\r\n")));

    const QString pdf = PrintedIntoAPdf(InHome(QStringLiteral("notes.pdf")));
    ASSERT_TRUE(QFileInfo(pdf).isFile());
    // Laid out as printed: a reader of the text alone would join a word
    // broken after its hyphen and drop the hyphen.
    const QString printed = RunTool(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});

    // The lines read back as one text: a line that ends in a hyphen goes on
    // at the next one's first character, any other at a blank.
    QString read;
    for (const QString& line :
         PrintedLinesBetween(printed, QStringLiteral("Comments:"), QStringLiteral("Ambient Temperature")))
        read += read.isEmpty() || read.endsWith(QLatin1Char('-')) ? line : QLatin1Char(' ') + line;
    const QString typed = description + QLatin1Char(' ') + comment.join(QLatin1Char(' '));
    EXPECT_EQ(read.toStdString(), typed.toStdString()) << printed.toStdString();
    EXPECT_GE(printed.count(QLatin1Char('\f')), 2) << "the notes fill more than a page";
    EXPECT_TRUE(printed.contains(QStringLiteral("Signed :"))) << printed.toStdString();
}

// A power-magnetics report with its results, saved; then an AC dips report
// of eight header rows, saved without results and opened: its export holds
// its own rows and no results of the report before, as a word processor
// reads it.
TEST_F(ReportEndToEnd, AnExportHoldsTheOpenReportWholeAndNoResultsOfAnother)
{
    WriteAll(InHome(QStringLiteral("VANTOR.INI")), "[OPTIONS]\r\nGENERATE_FULL_TEST_REPORT=YES\r\n");
    SetSetting(QStringLiteral("GENERATE_FULL_TEST_REPORT"), QStringLiteral("YES"));
    QFile::copy(Fixture(QStringLiteral("reports/fixtures/TTTT.RRR")), TemporaryResultsLogPath());
    AddFinishedTest(Fixture(QStringLiteral("model/fixtures/powermagnetics.PLS")), QStringLiteral("/bench/tests/PM.PLS"),
                    QStringLiteral("PASS"), QStringLiteral("0000:00:05"));
    LoadPulse1();
    ShowReportView();
    ASSERT_TRUE(FullReportAvailable);
    const QString withResults = InHome(QStringLiteral("PM.rpf"));
    ASSERT_TRUE(WriteReportFile(withResults));

    InitReportInfo();
    AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QStringLiteral("/bench/tests/DIPS.PLS"),
                    QStringLiteral("PASS"), QStringLiteral("0000:12:30"));
    CurrentReport->ReportHeaders().Item(1)->SetValue(QStringLiteral("Drive unit"));
    for (int k = 5; k <= 8; ++k) {
        CurrentReport->AddHeaderParam(QStringLiteral("Extra row %1").arg(k));
        CurrentReport->ReportHeaders().Item(k)->SetValue(QStringLiteral("value of row %1").arg(k));
    }
    FullReportAvailable = false;
    const QString withoutResults = InHome(QStringLiteral("DIPS.rpf"));
    ASSERT_TRUE(WriteReportFile(withoutResults));

    QStringList documents;
    wordproc::SetDocumentOpener([&](const QString& path) {
        documents << path;
        return true;
    });
    for (const QString& report : {withResults, withoutResults}) {
        ASSERT_TRUE(LoadReportFile(report));
        CurrentReport->SetReportName(report);
        CreateWordReport();
    }
    ASSERT_EQ(documents, (QStringList{InHome(QStringLiteral("PM.docx")), InHome(QStringLiteral("DIPS.docx"))}));
    const QStringList texts = ReadByAWordProcessor(documents);
    ASSERT_EQ(texts.size(), 2);

    EXPECT_TRUE(texts[0].contains(QStringLiteral("Results Logged"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("12.34"))) << texts[0].toStdString();

    const QString& dips = texts[1];
    EXPECT_FALSE(dips.contains(QStringLiteral("Results Logged"))) << dips.toStdString();
    EXPECT_FALSE(dips.contains(QStringLiteral("12.34"))) << dips.toStdString();
    // Every header row, in its order, each with its value on its line.
    qsizetype from = dips.indexOf(QStringLiteral("Test Procedure Used :"));
    EXPECT_GE(from, 0) << dips.toStdString();
    for (int k = 5; k <= 8; ++k) {
        const QString name = QStringLiteral("Extra row %1 :").arg(k);
        const qsizetype at = dips.indexOf(name);
        EXPECT_GT(at, from) << name.toStdString() << "\n" << dips.toStdString();
        from = at;
        EXPECT_EQ(LinesHolding(dips, name), (QStringList{name + QStringLiteral(" value of row %1").arg(k)}));
    }
    // Values apart from their units.
    EXPECT_EQ(LinesHolding(dips, QStringLiteral("TEVENT")).value(0),
              QStringLiteral("TEVENT Linear 10 Periods 50 Periods 20 Periods N/A"))
        << dips.toStdString();
    EXPECT_EQ(LinesHolding(dips, QStringLiteral("FREQUENCY")).value(0), QStringLiteral("FREQUENCY 50 Hz"));
}

// The save a client asks for after a test, into a place where the report
// cannot be written (its results log's name is held by a folder): the
// client is told why, no box waits for the operator, and the old file stays.
TEST_F(ReportEndToEnd, AFailedSaveForAClientAfterATestSaysWhyAndKeepsTheOldFile)
{
    WriteAll(InHome(QStringLiteral("VANTOR.INI")), "[OPTIONS]\r\nGENERATE_FULL_TEST_REPORT=YES\r\n");
    SetSetting(QStringLiteral("GENERATE_FULL_TEST_REPORT"), QStringLiteral("YES"));
    QFile::copy(Fixture(QStringLiteral("reports/fixtures/TTTT.RRR")), TemporaryResultsLogPath());
    MakeTwoTestReport();
    const QString report = InHome(QStringLiteral("CLIENT.rpf"));
    const QByteArray old("[Report]\r\nVersion=Vantor Ver 6.00\r\nTitle=old\r\n");
    WriteAll(report, old);
    ASSERT_TRUE(QDir(Home()).mkpath(QStringLiteral("CLIENT.RPL")));

    const auto before = ReportAutomationObject;
    ReportAutomationObject = [report]() -> std::optional<ReportAutomationRequest> {
        ReportAutomationRequest request;
        request.ReportSaveAfterTest = true;
        request.ReportName = report;
        return request;
    };
    LoadPulse1();
    ShowReportView();
    ReportAutomationObject = before;
    EXPECT_TRUE(FullReportAvailable);
    // No one sits at the window for the client: no box; the client's call
    // is told the file and why.
    EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
    EXPECT_TRUE(ReportAutomationSaveFailed.startsWith(report + QStringLiteral(" ("))) << ReportAutomationSaveFailed.toStdString();
    EXPECT_GT(ReportAutomationSaveFailed.size(), report.size() + 4);
    EXPECT_EQ(ReadAll(report), old);
    FullReportAvailable = false;
}

} // namespace
