#include "ReportTestSupport.h"

#include "vantor/forms/Pulse1.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/reports/ResultsLog.h"

#include <QRegularExpression>
#include <QWidget>

using namespace reporttest;

namespace {

const QString kGolden = QStringLiteral(VANTOR_TEST_FIXTURES "/reports/golden/two_tests.rpf");

class ReportFile : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        LoadPulse1()->setWindowTitle(QStringLiteral("before"));
    }
    void TearDown() override
    {
        MainsFrequency = 0;
        ReportTest::TearDown();
    }
    // Writes the bytes as the report file and loads it, which must be
    // refused with one message naming the file; that message.
    QString RefusedLoad(const QString& path, const QByteArray& bytes)
    {
        WriteAll(path, bytes);
        ui::TestResponder::Instance().Clear();
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        EXPECT_FALSE(LoadReportFile(path));
        if (Shown().size() != 1) {
            ADD_FAILURE() << Shown().size() << " messages";
            return QString();
        }
        const QString prompt = Shown().at(0).prompt;
        EXPECT_TRUE(prompt.contains(path)) << prompt.toStdString();
        EXPECT_TRUE(prompt.contains("is not a valid")) << prompt.toStdString();
        return prompt;
    }
    static QByteArray SaveOf(const CReportInfo& report)
    {
        platform::profile::ProfileDocument document;
        report.SaveIni(document);
        return document.ToBytes();
    }
    // Writes the bytes as the report file and loads it: refused as not
    // complete, naming the key and section missing, with the report loaded
    // before kept as it was.
    void ExpectRefusedAsMissing(const QString& path, const QByteArray& bytes, const char* key, const char* section)
    {
        const auto before = CurrentReport;
        const QByteArray beforeBytes = SaveOf(*CurrentReport);
        const QString prompt = RefusedLoad(path, bytes);
        EXPECT_TRUE(prompt.contains(QStringLiteral("The file is not complete: key \"%1\" of section [%2] is missing.")
                                        .arg(QString::fromLatin1(key), QString::fromLatin1(section))))
            << prompt.toStdString();
        EXPECT_EQ(CurrentReport, before);
        EXPECT_EQ(SaveOf(*CurrentReport), beforeBytes);
    }
};

TEST_F(ReportFile, TwoTestReportMatchesTheGoldenFileAndReadsBackEqual)
{
    MakeTwoTestReport();
    const QString path = InHome(QStringLiteral("REP1.rpf"));
    ASSERT_TRUE(WriteReportFile(path));
    const QByteArray written = ReadAll(path);
    if (qEnvironmentVariableIsSet("VANTOR_WRITE_GOLDEN"))
        WriteAll(kGolden, written);
    EXPECT_EQ(QString::fromUtf8(written), QString::fromUtf8(ReadAll(kGolden)));
    EXPECT_FALSE(written.contains("[Logged Results]"));

    CReportInfo copy;
    platform::profile::ProfileDocument document;
    ASSERT_TRUE(document.Load(path));
    copy.LoadIni(document);
    // Equal but for the blanks that end a value (the title and the first
    // header name), which a profile read drops, and the run index of the
    // state list, which a copied test leaves at 0 and a read brings into
    // its states.
    QString expected = QString::fromUtf8(SaveOf(*CurrentReport));
    expected.replace(QStringLiteral(" \r\n"), QStringLiteral("\r\n"));
    QString actual = QString::fromUtf8(SaveOf(copy));
    static const QRegularExpression runIndex(QStringLiteral("STATE_RunStateIndex=\\d+\r\n"));
    EXPECT_EQ(actual.remove(runIndex), expected.remove(runIndex));
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.TestSeq().Item(1)->TestName(), QStringLiteral("/bench/tests/DIPS.PLS"));
    EXPECT_EQ(copy.TestSeq().Item(2)->SpecialObject->CoilName(), QStringLiteral("Loop 1m"));
    EXPECT_EQ(copy.ReportName(), QStringLiteral("Untitled"));
}

TEST_F(ReportFile, LoadingKeepsTheRecordedFrequency)
{
    MakeTwoTestReport();
    CurrentReport->TestSeq().Item(2)->AddGenParam(QStringLiteral("FREQUENCY"), QStringLiteral("Hz"));
    CurrentReport->TestSeq().Item(2)->GenParamItem(QStringLiteral("FREQUENCY"))->SetValue(QStringLiteral("50"));
    const QString path = InHome(QStringLiteral("F.rpf"));
    ASSERT_TRUE(WriteReportFile(path));
    MainsFrequency = 60;
    ASSERT_TRUE(LoadReportFile(path));
    EXPECT_EQ(CurrentReport->TestSeq().Item(2)->GenParamItem(QStringLiteral("FREQUENCY"))->Value(),
              QStringLiteral("50"));
}

TEST_F(ReportFile, LoadReportFileShowsTheReportAndLeavesTheNameToTheCaller)
{
    MakeTwoTestReport();
    const QString path = InHome(QStringLiteral("REP1.rpf"));
    ASSERT_TRUE(WriteReportFile(path));
    InitReportInfo();
    ASSERT_TRUE(LoadReportFile(path));
    EXPECT_EQ(CurrentReport->Count(), 2);
    EXPECT_EQ(CurrentReport->ReportName(), QStringLiteral("Untitled"));
    EXPECT_EQ(CurrentReport->ReportHeaders().Item(1)->Name(), QStringLiteral("Equipment Tested"));
    Report& v = Report::View();
    EXPECT_FALSE(v.vsbTestScroll->isHidden());
    EXPECT_EQ(v.vsbTestScroll->maximum(), 1);
    EXPECT_EQ(v.TestName->text(), QStringLiteral("/bench/tests/DIPS.PLS"));
    EXPECT_FALSE(FullReportAvailable);
}

TEST_F(ReportFile, ARelativeNameLiesInTheSettingsDirectory)
{
    MakeTwoTestReport();
    ASSERT_TRUE(WriteReportFile(QStringLiteral("temp.rpf")));
    EXPECT_TRUE(QFile::exists(InHome(QStringLiteral("temp.rpf"))));
    ASSERT_TRUE(LoadReportFile(QStringLiteral("temp.rpf")));
}

struct Refusal {
    const char* name;
    QByteArray content; // empty: no file
    QString title;
    QString promptPart;
};

TEST_F(ReportFile, RefusedFilesLeaveTheReportAsItWas)
{
    MakeTwoTestReport();
    ASSERT_TRUE(WriteReportFile(InHome(QStringLiteral("GOOD.rpf"))));
    QByteArray broken = ReadAll(InHome(QStringLiteral("GOOD.rpf")));
    // Test 2 names one parameter twice: the file breaks half-way.
    broken.replace("Parameter 2=Frequency", "Parameter 2=FIELD STRENGTH");
    const Refusal cases[] = {
        {"MISSING.rpf", QByteArray(), QStringLiteral(" No File Found "), QStringLiteral("  Not Found !! ")},
        {"FOREIGN.rpf", "[Report]\r\nVersion=Other 1.0\r\nTestCount=0\r\n", QStringLiteral("Pelmar Report"),
         QStringLiteral(" is not a valid Vantorfile.")},
        {"NOVERSION.rpf", "[Report]\r\nTestCount=0\r\n", QStringLiteral("Pelmar Report"),
         QStringLiteral("is not a valid")},
        {"BROKEN.rpf", broken, QStringLiteral("Pelmar Report"), QStringLiteral("held twice")},
    };
    const auto before = CurrentReport;
    const QByteArray beforeBytes = SaveOf(*CurrentReport);
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = InHome(QString::fromLatin1(c.name));
        if (!c.content.isEmpty())
            WriteAll(path, c.content);
        ui::TestResponder::Instance().Clear();
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        EXPECT_FALSE(LoadReportFile(path));
        ASSERT_EQ(Shown().size(), 1);
        EXPECT_EQ(Shown().at(0).title, c.title);
        EXPECT_TRUE(Shown().at(0).prompt.contains(c.promptPart)) << Shown().at(0).prompt.toStdString();
        EXPECT_TRUE(Shown().at(0).prompt.contains(path));
        EXPECT_EQ(CurrentReport, before);
        EXPECT_EQ(SaveOf(*CurrentReport), beforeBytes);
    }
}

// A report cut short is refused with its file named, as a test file cut
// short is: cut anywhere before its last footer's name, it would load with
// tests, headers or footers missing. The report loaded before stays.
TEST_F(ReportFile, AReportCutShortIsRefusedNamingTheFile)
{
    const QByteArray whole = ReadAll(kGolden);
    const qsizetype lastName = whole.lastIndexOf("GenName#5=");
    ASSERT_GT(lastName, whole.indexOf("[RepFooters]"));
    const qsizetype wholeFrom = whole.indexOf('\n', lastName) + 1;
    QList<qsizetype> cuts{111};
    for (qsizetype at = whole.indexOf('\n'); at >= 0 && at + 1 < wholeFrom; at = whole.indexOf('\n', at + 1))
        cuts << at + 1 << at - 2; // after a line, and inside it
    MakeTwoTestReport();
    const auto before = CurrentReport;
    const QByteArray beforeBytes = SaveOf(*CurrentReport);
    const QString path = InHome(QStringLiteral("CUT.rpf"));
    for (const qsizetype cut : cuts) {
        if (cut <= whole.indexOf("Vantor Ver 6.00") + 15)
            continue; // no product's version yet: refused as another program's
        SCOPED_TRACE(cut);
        const QString prompt = RefusedLoad(path, whole.left(cut));
        // Cut before the test count: what is missing; inside the footers:
        // the footers' count that the file does not hold.
        if (cut == 111) {
            EXPECT_TRUE(prompt.contains("The file is not complete: key \"TestCount\" of section [Report]"))
                << prompt.toStdString();
        }
        if (cut > whole.indexOf("[RepFooters]")) {
            EXPECT_TRUE(prompt.contains("RepFooters") || prompt.contains("FooterCount")) << prompt.toStdString();
        }
        EXPECT_EQ(CurrentReport, before);
        EXPECT_EQ(SaveOf(*CurrentReport), beforeBytes);
    }
    // From the last footer's name on the report holds every footer.
    ui::TestResponder::Instance().Clear();
    WriteAll(path, whole.left(wholeFrom));
    EXPECT_TRUE(LoadReportFile(path));
    EXPECT_EQ(CurrentReport->Count(), 2);
    EXPECT_EQ(CurrentReport->ReportFooters().Count(), 5);
}

TEST_F(ReportFile, OpenRefusesANameNotEndingInRpf)
{
    const QString path = InHome(QStringLiteral("REP.XRPF"));
    WriteAll(path, "[Report]\r\nVersion=Vantor Ver 6.00\r\n");
    auto& responder = ui::TestResponder::Instance();
    responder.QueueFileName(path);
    responder.QueueMsgBoxResult(ui::vbOK);
    OpenReport();
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_EQ(Shown().at(1).prompt, QStringLiteral("Not a valid report file."));
    EXPECT_EQ(Shown().at(1).title, QStringLiteral("Load Sequence"));
    EXPECT_EQ(CurrentReport->ReportName(), QStringLiteral("Untitled"));
}

TEST_F(ReportFile, OpenLoadsAndNamesTheReportKeepingThePathCase)
{
    MakeTwoTestReport();
    const QString path = InHome(QStringLiteral("Mixed.Rpf"));
    ASSERT_TRUE(WriteReportFile(path));
    InitReportInfo();
    ui::TestResponder::Instance().QueueFileName(path);
    OpenReport();
    EXPECT_EQ(CurrentReport->ReportName(), path);
    EXPECT_EQ(CurrentReport->Count(), 2);
    EXPECT_EQ(Pulse1->windowTitle(), QStringLiteral("Vantor  < ") + path + QStringLiteral(" > "));
    const ui::DialogRecord& dialog = Shown().at(0);
    EXPECT_EQ(dialog.kind, QStringLiteral("OpenFile"));
    EXPECT_EQ(dialog.title, QStringLiteral("Load Report"));
    EXPECT_EQ(dialog.prompt, QStringLiteral("Report Files (*.rpf)|*.rpf"));
}

TEST_F(ReportFile, ADuplicateHeaderNameLoadsOnce)
{
    const QString path = InHome(QStringLiteral("DUP.rpf"));
    WriteAll(path, "[Report]\r\nVersion=Vantor Ver 6.00\r\nTestCount=0\r\nHeaderCount=3\r\nFooterCount=0\r\n"
                   "[RepHeaders]\r\nGenName#1=Serial Number\r\nValue#1=A\r\nGenName#2=serial number\r\nValue#2=B\r\n"
                   "GenName#3=Batch\r\nValue#3=C\r\n");
    ASSERT_TRUE(LoadReportFile(path));
    ASSERT_EQ(CurrentReport->ReportHeaders().Count(), 2);
    EXPECT_EQ(CurrentReport->ReportHeaders().Item(1)->Value(), QStringLiteral("A"));
    EXPECT_EQ(CurrentReport->ReportHeaders().Item(2)->Name(), QStringLiteral("Batch"));
    EXPECT_EQ(CurrentReport->ReportFooters().Count(), 0);
}

struct SaveName {
    QString typed;    // relative to the settings directory
    QString expected; // likewise
    bool message;
};

TEST_F(ReportFile, SaveAsRepairsTheExtensionOnTheFilesOwnName)
{
    QDir(Home()).mkpath(QStringLiteral("x.y"));
    const SaveName cases[] = {
        {QStringLiteral("REP1.TXT"), QStringLiteral("REP1.rpf"), true},
        {QStringLiteral("REP2"), QStringLiteral("REP2.RPF"), false},
        {QStringLiteral("REP3.RPF"), QStringLiteral("REP3.RPF"), false},
        {QStringLiteral("REP.XRPF"), QStringLiteral("REP.XRPF"), false},
        {QStringLiteral("x.y/REP4"), QStringLiteral("x.y/REP4.RPF"), false},
        {QStringLiteral("x.y/Rep5.txt"), QStringLiteral("x.y/Rep5.rpf"), true},
    };
    MakeTwoTestReport();
    for (const SaveName& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        auto& responder = ui::TestResponder::Instance();
        responder.Clear();
        responder.QueueFileName(InHome(c.typed));
        if (c.message)
            responder.QueueMsgBoxResult(ui::vbOK);
        SaveReportAs();
        ASSERT_EQ(Shown().size(), c.message ? 2 : 1);
        EXPECT_EQ(Shown().at(0).kind, QStringLiteral("SaveFile"));
        EXPECT_EQ(Shown().at(0).title, QStringLiteral("Save Report"));
        if (c.message) {
            EXPECT_EQ(Shown().at(1).prompt,
                      QStringLiteral("Invalid file extension.\r\n Correct file extension has been appended."));
            EXPECT_EQ(Shown().at(1).title, QStringLiteral("Vantor"));
        }
        EXPECT_TRUE(QFileInfo(InHome(c.expected)).isFile());
        EXPECT_EQ(CurrentReport->ReportName(), InHome(c.expected));
        EXPECT_EQ(Pulse1->windowTitle(), QStringLiteral("Vantor  < ") + InHome(c.expected) + QStringLiteral(" > "));
    }
    EXPECT_FALSE(QFileInfo::exists(InHome(QStringLiteral("x.rpf"))));
}

TEST_F(ReportFile, AFailedSaveShowsMessage466AndKeepsNameCaptionAndOldFile)
{
    MakeTwoTestReport();
    auto& responder = ui::TestResponder::Instance();
    responder.QueueFileName(InHome(QStringLiteral("no/such/folder/REP1.rpf")));
    responder.QueueMsgBoxResult(ui::vbOK);
    SaveReportAs();
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_TRUE(Shown().at(1).prompt.startsWith(QStringLiteral("Bad file name or path not found.\r\n Try Again.")));
    EXPECT_EQ(Shown().at(1).title, QStringLiteral("New Sequence"));
    EXPECT_EQ(CurrentReport->ReportName(), QStringLiteral("Untitled"));
    EXPECT_EQ(Pulse1->windowTitle(), QStringLiteral("before"));

    // A results log that cannot be written leaves the old report file.
    const QString path = InHome(QStringLiteral("OLD.rpf"));
    WriteAll(path, "[Report]\r\nVersion=Vantor Ver 6.00\r\nTitle=old\r\n");
    QDir(Home()).mkpath(QStringLiteral("OLD.RPL"));
    FullReportAvailable = true;
    responder.Clear();
    responder.QueueFileName(path);
    responder.QueueMsgBoxResult(ui::vbOK);
    SaveReportAs();
    ASSERT_EQ(Shown().size(), 2);
    EXPECT_EQ(Shown().at(1).title, QStringLiteral("New Sequence"));
    EXPECT_EQ(ReadAll(path), QByteArray("[Report]\r\nVersion=Vantor Ver 6.00\r\nTitle=old\r\n"));
    EXPECT_EQ(CurrentReport->ReportName(), QStringLiteral("Untitled"));
}

TEST_F(ReportFile, ACancelledDialogChangesNothing)
{
    ui::TestResponder::Instance().QueueFileName(QString());
    SaveReportAs();
    ui::TestResponder::Instance().QueueFileName(QString());
    OpenReport();
    EXPECT_EQ(Shown().size(), 2);
    EXPECT_EQ(CurrentReport->ReportName(), QStringLiteral("Untitled"));
    EXPECT_EQ(Pulse1->windowTitle(), QStringLiteral("before"));
}

// A save writes the report whole: the tests, parameters and log entry of
// a longer report saved there before are gone.
TEST_F(ReportFile, SavingOverALongerReportLeavesNothingOfIt)
{
    MakeTwoTestReport();
    Report::View().grdFullReport->SetRows(3);
    const QString path = InHome(QStringLiteral("R.rpf"));
    FullReportAvailable = true;
    ASSERT_TRUE(WriteReportFile(path));
    EXPECT_TRUE(ReadAll(path).contains("FULL REPORT NAME=" + InHome(QStringLiteral("R.")).toUtf8()));
    EXPECT_TRUE(QFile::exists(InHome(QStringLiteral("R.RPL"))));

    CurrentReport->TestSeq().Remove(2);
    FullReportAvailable = false;
    ASSERT_TRUE(WriteReportFile(path));
    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(bytes.contains("TestCount=1"));
    EXPECT_FALSE(bytes.contains("[Test2 "));
    EXPECT_FALSE(bytes.contains("FIELD STRENGTH"));
    EXPECT_FALSE(bytes.contains("Special Parameter Information"));
    EXPECT_FALSE(bytes.contains("Logged Results"));
    CReportInfo copy;
    copy.LoadIni(path);
    EXPECT_EQ(copy.Count(), 1);
}

// A report of one test, made anew.
void MakeOneTestReport(const char* fixture)
{
    InitReportInfo();
    AddFinishedTest(Fixture(QString::fromLatin1(fixture)), QStringLiteral("/bench/tests/ONE.PLS"),
                    QStringLiteral("Pass"), QStringLiteral("0000:01:00"));
}

const char* const kDips = "model/fixtures/dips.PLS";
const char* const kPowerMagnetics = "model/fixtures/powermagnetics.PLS";

// The sections the other type's test has and this one's has not.
struct OtherReport {
    const char* first;
    const char* second;
    QList<QByteArray> gone;
};

const OtherReport kOtherReports[] = {
    {kPowerMagnetics,
     kDips,
     {"[Test1 FIELD STRENGTH]", "[Test1 FIELD STRENGTH STATE 1]", "[Test1 Frequency]", "[Test1 Frequency STATE 1]",
      "[Test1 Special Parameter Information]", "CoilName"}},
    {kDips,
     kPowerMagnetics,
     {"[Test1 TEVENT]", "[Test1 TEVENT STATE 1]", "[Test1 PHASE SELECTION]", "[Test1 PHASE SELECTION STATE 3]",
      "Parameter 2=PHASE SELECTION"}},
};

// The same report name for a power-magnetics test, then a dips test, and
// the other way round: the file holds the second report alone, byte for
// byte what a save into a new file writes.
TEST_F(ReportFile, ASaveOverAnotherTypesReportHoldsItsOwnReportAlone)
{
    for (const OtherReport& c : kOtherReports) {
        SCOPED_TRACE(c.second);
        const QString path = InHome(QStringLiteral("SAME.rpf"));
        const QString fresh = InHome(QStringLiteral("FRESH.rpf"));
        QFile::remove(path);
        QFile::remove(fresh);
        MakeOneTestReport(c.first);
        ASSERT_TRUE(WriteReportFile(path));
        MakeOneTestReport(c.second);
        ASSERT_TRUE(WriteReportFile(path));
        ASSERT_TRUE(WriteReportFile(fresh));
        const QByteArray bytes = ReadAll(path);
        for (const QByteArray& part : c.gone)
            EXPECT_FALSE(bytes.contains(part)) << part.constData();
        EXPECT_EQ(bytes, ReadAll(fresh));
        ASSERT_TRUE(LoadReportFile(path));
        ASSERT_EQ(CurrentReport->Count(), 1);
        EXPECT_EQ(CurrentReport->TestSeq().Item(1)->SpecialObject != nullptr, c.second == kPowerMagnetics);
    }
}

// The report file a save made before over another type's report (the
// second's keys written into the first's file) still holds the first's
// sections: File, Open of it, then Save As over another test's report,
// carries nothing of them.
TEST_F(ReportFile, OpenThenSaveAsCarriesNothingOfAnotherReport)
{
    for (const OtherReport& c : kOtherReports) {
        SCOPED_TRACE(c.second);
        const QString mixed = InHome(QStringLiteral("MIXED.rpf"));
        const QString other = InHome(QStringLiteral("OTHER.rpf"));
        const QString fresh = InHome(QStringLiteral("FRESH.rpf"));
        MakeOneTestReport(c.first);
        ASSERT_TRUE(WriteReportFile(mixed));
        ASSERT_TRUE(WriteReportFile(other));
        MakeOneTestReport(c.second);
        ASSERT_TRUE(WriteReportFile(fresh));
        {
            platform::profile::ProfileDocument document;
            ASSERT_TRUE(document.Load(mixed));
            CurrentReport->SaveIni(document);
            ASSERT_TRUE(document.Save(mixed));
        }
        const QByteArray mixedBytes = ReadAll(mixed);
        ASSERT_TRUE(mixedBytes.contains(c.gone.first()));

        InitReportInfo();
        auto& responder = ui::TestResponder::Instance();
        responder.Clear();
        responder.QueueFileName(mixed);
        OpenReport();
        ASSERT_EQ(CurrentReport->Count(), 1);
        EXPECT_EQ(CurrentReport->TestSeq().Item(1)->SpecialObject != nullptr, c.second == kPowerMagnetics);
        responder.QueueFileName(other);
        SaveReportAs();
        EXPECT_EQ(CurrentReport->ReportName(), other);
        const QByteArray bytes = ReadAll(other);
        for (const QByteArray& part : c.gone)
            EXPECT_FALSE(bytes.contains(part)) << part.constData();
        EXPECT_EQ(ReadAll(mixed), mixedBytes);
        // What the same steps make of a file that holds this report alone.
        const QString again = InHome(QStringLiteral("AGAIN.rpf"));
        QFile::remove(again);
        InitReportInfo();
        responder.QueueFileName(fresh);
        OpenReport();
        responder.QueueFileName(again);
        SaveReportAs();
        EXPECT_EQ(bytes, ReadAll(again));
    }
}

// A report whose test lacks a section or key its block names (a parameter's
// section, the list of its parameters, a state, the coil of a
// power-magnetics test) is refused naming the file and what is missing, and
// the report loaded before stays.
TEST_F(ReportFile, AReportMissingAPartItsTestsNeedIsRefusedNamingIt)
{
    const QByteArray whole = ReadAll(kGolden);
    struct Missing {
        const char* section;  // a whole section taken out
        const char* line;     // or one line, by its start
        const char* named;    // section named in the message
        const char* key;      // key named in the message
    };
    const Missing cases[] = {
        {"Test1 TEVENT", nullptr, "Test1 TEVENT", "STATE_Number Of States"},
        {"Test1 PHASE SELECTION", nullptr, "Test1 PHASE SELECTION", "STATE_Number Of States"},
        {"Test2 FIELD STRENGTH", nullptr, "Test2 FIELD STRENGTH", "STATE_Number Of States"},
        {"Test2 Frequency", nullptr, "Test2 Frequency", "STATE_Number Of States"},
        {"Test1 TEST PARAMETER DESCRIPTION", nullptr, "Test1 TEST PARAMETER DESCRIPTION", "Parameter 1"},
        {nullptr, "Parameter 2=Frequency", "Test2 TEST PARAMETER DESCRIPTION", "Parameter 2"},
        {"Test1 PHASE SELECTION STATE 2", nullptr, "Test1 PHASE SELECTION STATE 2", "Name"},
        {"Test2 Special Parameter Information", nullptr, "Test2 Special Parameter Information", "Coil_ID"},
        {nullptr, "EstimatedImpedance=", "Test2 Special Parameter Information", "EstimatedImpedance"},
        {"Test2 General Parameter Information", nullptr, "Test2 General Parameter Information",
         "GenParameter Count"},
    };
    MakeTwoTestReport();
    const QString path = InHome(QStringLiteral("PART.rpf"));
    for (const Missing& c : cases) {
        SCOPED_TRACE(c.section ? c.section : c.line);
        QByteArray bytes = whole;
        const QByteArray start = c.section ? "[" + QByteArray(c.section) + "]\r\n" : QByteArray(c.line);
        const qsizetype at = bytes.indexOf(start);
        ASSERT_GE(at, 0);
        ASSERT_EQ(bytes.indexOf(start, at + 1), -1);
        const qsizetype end = c.section ? bytes.indexOf("\r\n[", at) + 2 : bytes.indexOf("\r\n", at) + 2;
        bytes.remove(at, end - at);
        ExpectRefusedAsMissing(path, bytes, c.key, c.named);
    }
}

// A report whose test lacks its type, or a state its first value or its
// unit, would show another test than the one that ran (a field from 0 A/m,
// an empty type): it is refused naming the section and key, and the report
// loaded before stays. A unit held empty (a state of a switch) is one.
TEST_F(ReportFile, AReportMissingWhatItsValuesShowIsRefusedNamingIt)
{
    const QByteArray whole = ReadAll(kGolden);
    struct Missing {
        const char* section; // the key is taken out of this section
        const char* key;
    };
    const Missing cases[] = {
        {"Test1 Test Information", "Pulse Type"},
        {"Test2 Test Information", "Pulse Type"},
        {"Test2 FIELD STRENGTH STATE 1", "Initial"},
        {"Test1 TEVENT STATE 1", "Initial"},
        {"Test2 FIELD STRENGTH STATE 1", "Units"},
        {"Test1 PHASE SELECTION STATE 3", "Units"},
    };
    MakeTwoTestReport();
    const QString path = InHome(QStringLiteral("PART.rpf"));
    for (const Missing& c : cases) {
        SCOPED_TRACE(std::string(c.section) + ", " + c.key);
        QByteArray bytes = whole;
        const qsizetype section = bytes.indexOf("[" + QByteArray(c.section) + "]\r\n");
        ASSERT_GE(section, 0);
        const qsizetype line = bytes.indexOf("\r\n" + QByteArray(c.key) + "=", section);
        ASSERT_GT(line, section);
        ASSERT_LT(line, bytes.indexOf("\r\n[", section + 1));
        const qsizetype at = line + 2;
        bytes.remove(at, bytes.indexOf("\r\n", at) + 2 - at);
        ExpectRefusedAsMissing(path, bytes, c.key, c.section);
    }
}

// A power-magnetics report written over a dips report by a save that kept
// the old keys ends with the sections the dips report had not: a copy cut
// anywhere before its last line is refused, never shown with a field empty.
TEST_F(ReportFile, ACutOfAReportMixedWithAnotherIsRefused)
{
    const QString path = InHome(QStringLiteral("MIXED.rpf"));
    MakeOneTestReport(kDips);
    ASSERT_TRUE(WriteReportFile(path));
    MakeOneTestReport(kPowerMagnetics);
    {
        platform::profile::ProfileDocument document;
        ASSERT_TRUE(document.Load(path));
        CurrentReport->SaveIni(document);
        ASSERT_TRUE(document.Save(path));
    }
    const QByteArray whole = ReadAll(path);
    const qsizetype footers = whole.indexOf("[RepFooters]");
    const qsizetype field = whole.indexOf("[Test1 FIELD STRENGTH]");
    ASSERT_GT(field, footers);
    const qsizetype lastLine = whole.lastIndexOf("\r\n", whole.size() - 3) + 2;
    InitReportInfo();
    const auto before = CurrentReport;
    int cuts = 0;
    for (qsizetype cut = field; cut <= lastLine; cut = whole.indexOf('\n', cut) + 1) {
        SCOPED_TRACE(cut);
        const QString prompt = RefusedLoad(path, whole.left(cut));
        EXPECT_TRUE(prompt.contains(QStringLiteral("The file is not complete: "))) << prompt.toStdString();
        EXPECT_EQ(CurrentReport, before);
        ++cuts;
    }
    EXPECT_GE(cuts, 20);
    ui::TestResponder::Instance().Clear();
    WriteAll(path, whole);
    ASSERT_TRUE(LoadReportFile(path));
    ASSERT_TRUE(CurrentReport->TestSeq().Item(1)->SpecialObject);
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->Item(1)->VariationID(), QStringLiteral("FIELD STRENGTH"));
}

TEST_F(ReportFile, AMissingHeaderCountLoadsNoHeaders)
{
    const QString path = InHome(QStringLiteral("NOHEAD.rpf"));
    WriteAll(path, "[Report]\r\nVersion=Vantor Ver 6.00\r\nTestCount=0\r\nFooterCount=1\r\n[RepFooters]\r\n"
                   "GenName#1=Humidity\r\nWidth#1= 800\r\n");
    ASSERT_TRUE(LoadReportFile(path));
    EXPECT_EQ(CurrentReport->ReportHeaders().Count(), 0);
    ASSERT_EQ(CurrentReport->ReportFooters().Count(), 1);
    EXPECT_EQ(CurrentReport->ReportFooters().Item(1)->Width(), 800);
}

} // namespace
