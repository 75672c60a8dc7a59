#include "OnTheBenchAtItsWaits.h"

#include "tests/support/LoggedMessages.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/TestFile.h"
#include "vantor/base/Globals.h"

#include <QComboBox>
#include <QDBusPendingCall>
#include <QDir>
#include <algorithm>
#include <ostream>
#include <string>

namespace {

using remotetest::Client;

// A key of a test file as a hand edit leaves it; a null value removes it.
struct Edit {
    std::string section;
    const char* key;
    const char* value;
};

// A file the program refuses to load, and why.
struct RefusedFile {
    const char* why;
    // The type the file is made from in the editor; null: the area's dips
    // file, or (with `base`) another file of the area.
    const char* type;
    const char* base;
    std::vector<Edit> edits;
    // What the refusal's box says, in order.
    std::vector<const char*> shown;
    // Whether the operator's Open refuses it too (else he is told what the
    // test now holds instead: see WindowLoadOfACoilTheBenchDoesNotHold).
    bool refusedInTheWindow;
};

enum class Path { Window, Client };

struct RefusedLoad {
    RefusedFile file;
    Path path;
};

void PrintTo(const RefusedLoad& load, std::ostream* out)
{
    *out << (load.path == Path::Window ? "File > Open of " : "TestLoadFile of ") << load.file.why;
}

const char* kCoilSection = "Test1 Special Parameter Information";

// The edits given, then the initial, current and run values of the
// parameter's first state set to `value`.
std::vector<Edit> At(const char* parameter, const char* value, std::vector<Edit> edits = {})
{
    const std::string section = std::string("Test1 ") + parameter + " STATE 1";
    for (const char* key : {"Initial", "Current", "Run Value"})
        edits.push_back({section, key, value});
    return edits;
}

const std::vector<RefusedFile>& RefusedFiles()
{
    static const std::vector<RefusedFile> files{
        {"a file that cannot be read (a directory)", nullptr, "directory", {}, {"cannot be read"}, true},
        {"a file of another program", nullptr, "FOREIGN.PLS", {}, {"is not a valid Vantor file"}, true},
        {"a file cut short",
         nullptr,
         nullptr,
         {{"Test1 Time Information", "TestDuration", nullptr}},
         {"is not a valid Vantor file", "key \"TestDuration\" of section [Test1 Time Information] is missing"},
         true},
        {"a time in usec",
         nullptr,
         nullptr,
         {{"Test1 TEVENT STATE 1", "Units", "usec"}},
         {"The units \"usec\" (key \"Units\" of section [Test1 TEVENT STATE 1]) are not a time unit the program "
          "converts"},
         true},
        {"three phases for a single-phase source",
         nullptr,
         nullptr,
         {{"Test1 PHASE SELECTION", "STATE_Number Of States", "2"}},
         {"This file contains three phase information."},
         true},
        {"a test type the system does not list",
         nullptr,
         nullptr,
         {{"Test1 Test Information", "Pulse Type", "AC VOLTAGE SURGES"}},
         {"This file uses the Test type (AC VOLTAGE SURGES)", "This Test is not available."},
         true},
        {"AC VOLTAGE VARIATIONS at 400 V",
         "AC VOLTAGE VARIATIONS",
         nullptr,
         At("VOLTAGE", "400"),
         {"cannot be loaded as it was set", "VOLTAGE Initial=400 V is outside the AC source's range, 0 to 300 V."},
         true},
        {"DC VOLTAGE VARIATIONS at 301 V",
         "DC VOLTAGE VARIATIONS",
         nullptr,
         At("VOLTAGE", "301"),
         {"cannot be loaded as it was set", "VOLTAGE Initial=301 V is outside the AC source's range, 0 to 300 V."},
         true},
        {"19 A/m on coil 2 (reach 14 A/m)",
         "POWER MAGNETICS CONTINUOUS",
         nullptr,
         At("FIELD", "19", {{kCoilSection, "CoilName", "Rectangular coil 1 m x 2.6 m"},
          {kCoilSection, "CoilFactor", "0.66"}}),
         {"cannot be loaded as it was set", "FIELD Initial=19 A/m is above 14 A/m"},
         false},
        {"a coil the database does not hold",
         "POWER MAGNETICS CONTINUOUS",
         nullptr,
         At("FIELD", "10", {{kCoilSection, "CoilName", "Loop 9 m"}}),
         {"cannot be loaded as it was set",
          "The coil \"Loop 9 m\" (key CoilName of section [Test1 Special Parameter Information]) is not in the coil "
          "database COILS.INI."},
         false},
        {"a coil factor other than the database's",
         "POWER MAGNETICS CONTINUOUS",
         nullptr,
         At("FIELD", "10", {{kCoilSection, "CoilFactor", "0.5"}}),
         {"cannot be loaded as it was set",
          "The coil factor 0.5 (key CoilFactor of section [Test1 Special Parameter Information]) of the coil \"Square "
          "coil 1 m x 1 m\" is not the coil database's, 0.87."},
         false},
    };
    return files;
}

std::vector<RefusedLoad> RefusedLoads()
{
    std::vector<RefusedLoad> loads;
    for (const RefusedFile& file : RefusedFiles()) {
        if (file.refusedInTheWindow)
            loads.push_back({file, Path::Window});
        loads.push_back({file, Path::Client});
    }
    return loads;
}

// The bench with the program on it, and the test files a case needs: made
// in the editor, or from the area's files, then edited as a hand would.
class LoadOnTheBench : public remotetest::OnTheBenchAtItsWaits {
protected:
    // The operator's choice of a test type: a new test of it.
    static void SelectType(const QString& text)
    {
        const int entry = Pulse1->cmbPulseList->findText(text);
        ASSERT_GE(entry, 0) << text.toStdString();
        Pulse1->cmbPulseList->setCurrentIndex(entry);
        ASSERT_EQ(CurrentTest->PulseType().toStdString(), text.toStdString());
        TestChanged = false;
    }

    // The file of the case, under `name` in the settings directory.
    QString MakeFile(const RefusedFile& file, const QString& name)
    {
        const QString path = HomeFile(name);
        if (file.base && QString::fromLatin1(file.base) == QLatin1String("directory")) {
            EXPECT_TRUE(QDir().mkpath(path));
            return path;
        }
        if (file.type) {
            SelectType(QString::fromLatin1(file.type));
            EXPECT_TRUE(WriteTestFile(path, *CurrentTest, *TestTiming));
        } else {
            EXPECT_TRUE(QFile::copy(HomeFile(QString::fromLatin1(file.base ? file.base : "ACDIPS_REMOTE.PLS")), path));
        }
        platform::profile::ProfileDocument document;
        EXPECT_TRUE(document.Load(path));
        for (const Edit& edit : file.edits) {
            const QString section = QString::fromStdString(edit.section);
            const QString key = QString::fromLatin1(edit.key);
            EXPECT_TRUE(document.Contains(section, key)) << edit.section << " " << edit.key;
            if (edit.value)
                document.SetValue(section, key, QString::fromLatin1(edit.value));
            else
                document.RemoveKey(section, key);
        }
        EXPECT_TRUE(document.Save(path));
        return path;
    }

    // The message boxes shown since `from`.
    static QStringList BoxesSince(qsizetype from)
    {
        QStringList prompts;
        for (qsizetype i = from; i < Shown().size(); ++i)
            if (Shown()[i].kind == QLatin1String("MsgBox"))
                prompts << Shown()[i].prompt;
        return prompts;
    }

    // The operator's File > Open of the file; each box is answered OK.
    static void OpenInTheWindow(const QString& path, int boxes)
    {
        ui::TestResponder::Instance().QueueFileName(path);
        for (int i = 0; i < boxes; ++i)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        mnuOpen_Click();
    }

    // What is sent to each instrument from the marks taken on.
    void MarkTraffic()
    {
        sourceFrom_ = acSource.Received().size();
        switchFrom_ = acSwitch.Received().size();
    }
    void ExpectNoTraffic()
    {
        ASSERT_TRUE(Communications);
        EXPECT_EQ(testsupport::SentUpToNow(Communications->mACSource().get(), acSource, sourceFrom_),
                  QList<QByteArray>{});
        EXPECT_EQ(testsupport::SentUpToNow(Communications->mAcSwitch().get(), acSwitch, switchFrom_),
                  QList<QByteArray>{});
    }

private:
    qsizetype sourceFrom_ = 0;
    qsizetype switchFrom_ = 0;
};

class RefusedLoadChangesNothing : public LoadOnTheBench, public ::testing::WithParamInterface<RefusedLoad> {};

// With the area's AC dips test loaded, a file of each reason the program
// refuses a file for is loaded: the box names the reason, and the test, its
// type, the window and the instruments stay as they were.
TEST_P(RefusedLoadChangesNothing, TheTestItsTypeAndTheInstrumentsStayAsTheyWere)
{
    const RefusedLoad& load = GetParam();
    const QString refused = MakeFile(load.file, QStringLiteral("REFUSED.PLS"));
    if (HasFailure())
        return;
    const QString dips = HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS"));
    std::optional<Client> client;
    if (load.path == Path::Client) {
        client.emplace(QStringLiteral("loader"));
        ASSERT_TRUE(client->Result(QStringLiteral("TestLoadFile"), {dips}).toBool());
    } else {
        OpenInTheWindow(dips, 0);
    }
    ASSERT_EQ(CurrentTest->TestName().toStdString(), dips.toStdString());
    ASSERT_EQ(CurrentTest->PulseType().toStdString(), "AC VOLTAGE DIPS");
    const std::shared_ptr<CTestInfo> before = CurrentTest;
    const std::shared_ptr<CTime> timingBefore = TestTiming;
    MarkTraffic();
    const qsizetype shownBefore = Shown().size();

    const testsupport::LoggedMessages log;
    if (load.path == Path::Client) {
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        EXPECT_FALSE(client->Result(QStringLiteral("TestLoadFile"), {refused}).toBool());
    } else {
        OpenInTheWindow(refused, 1);
    }

    const QStringList prompts = BoxesSince(shownBefore);
    ASSERT_EQ(prompts.size(), 1) << prompts.join(QLatin1String("\n----\n")).toStdString();
    // The client's load shows its refusal to the operator, and the log says so.
    if (client) {
        const QStringList boxLines = log.Messages().filter(QStringLiteral("MsgBox "));
        ASSERT_EQ(boxLines.size(), 1) << boxLines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(
            boxLines[0].startsWith(QLatin1String("MsgBox shown to the operator, the call answers once it has closed: ")))
            << boxLines[0].toStdString();
        for (const char* part : load.file.shown)
            EXPECT_TRUE(boxLines[0].contains(QString::fromLatin1(part))) << part << "\nin: " << boxLines[0].toStdString();
    }
    for (const char* part : load.file.shown)
        EXPECT_TRUE(prompts[0].contains(QString::fromLatin1(part))) << part << "\nin: " << prompts[0].toStdString();
    ExpectNoTraffic();
    // The test as it was: the same object, its name, type and values.
    EXPECT_TRUE(CurrentTest == before) << "another test object";
    EXPECT_TRUE(TestTiming == timingBefore) << "another timing object";
    EXPECT_EQ(CurrentTest->TestName().toStdString(), dips.toStdString());
    EXPECT_EQ(CurrentTest->PulseType().toStdString(), "AC VOLTAGE DIPS");
    EXPECT_EQ(CurrentTest->Description().toStdString(), "Dips through the AC switch driven by automation\r\n");
    EXPECT_EQ(CurrentTest->Count(), 6);
    ASSERT_TRUE(CurrentTest->IsMultiParam(QStringLiteral("VOLTAGE")));
    EXPECT_EQ(CurrentTest->Item(QStringLiteral("VOLTAGE"))->Item(1)->InitialValueText().toStdString(), "40");
    EXPECT_EQ(Pulse1->cmbPulseList->currentText().toStdString(), "AC VOLTAGE DIPS");
    EXPECT_FALSE(TestChanged);
    if (client) {
        EXPECT_EQ(client->Get(QStringLiteral("TestDescription")).toString().toStdString(),
                  "Dips through the AC switch driven by automation\r\n");
    }
}

INSTANTIATE_TEST_SUITE_P(EachReason, RefusedLoadChangesNothing, ::testing::ValuesIn(RefusedLoads()));

// A power-magnetics file the bench cannot run as it was set, opened by the
// operator: he is told what the test now holds, and it holds the nearest
// the bench reaches, marked changed.
struct HeldInstead {
    RefusedFile file;
    // What the test holds after the load.
    const char* coilName;
    const char* coilFactor;
    const char* field;
    // How many boxes tell it (what they say is the file's `shown`).
    int boxes;
};

void PrintTo(const HeldInstead& held, std::ostream* out)
{
    *out << "File > Open of " << held.file.why;
}

class WindowLoadOfWhatTheBenchDoesNotHold : public LoadOnTheBench, public ::testing::WithParamInterface<HeldInstead> {};

TEST_P(WindowLoadOfWhatTheBenchDoesNotHold, TellsWhatTheTestNowHolds)
{
    const HeldInstead& held = GetParam();
    const QString path = MakeFile(held.file, QStringLiteral("HELD.PLS"));
    if (HasFailure())
        return;
    OpenInTheWindow(HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS")), 0);
    ASSERT_EQ(CurrentTest->PulseType().toStdString(), "AC VOLTAGE DIPS");
    const qsizetype shownBefore = Shown().size();

    OpenInTheWindow(path, held.boxes);

    const QStringList prompts = BoxesSince(shownBefore);
    const QString told = prompts.join(QLatin1String("\n----\n"));
    ASSERT_EQ(prompts.size(), held.boxes) << told.toStdString();
    for (const char* part : held.file.shown)
        EXPECT_TRUE(told.contains(QString::fromLatin1(part))) << part << "\nin: " << told.toStdString();
    EXPECT_EQ(CurrentTest->TestName().toStdString(), path.toStdString());
    EXPECT_EQ(CurrentTest->PulseType().toStdString(), "POWER MAGNETICS CONTINUOUS");
    EXPECT_EQ(Pulse1->cmbPulseList->currentText().toStdString(), "POWER MAGNETICS CONTINUOUS");
    ASSERT_TRUE(CurrentTest->SpecialObject);
    EXPECT_EQ(CurrentTest->SpecialObject->CoilName().toStdString(), held.coilName);
    EXPECT_EQ(CurrentTest->SpecialObject->CoilFactor().toStdString(), held.coilFactor);
    const auto field = CurrentTest->Item(QStringLiteral("FIELD"))->Item(1);
    EXPECT_EQ(field->InitialValueText().toStdString(), held.field);
    EXPECT_EQ(field->CurrValue().toStdString(), held.field);
    EXPECT_EQ(field->RunValue().toStdString(), held.field);
    EXPECT_TRUE(TestChanged);
    TestChanged = false;
}

const char* kSquare = "Square coil 1 m x 1 m";

INSTANTIATE_TEST_SUITE_P(
    EachCase, WindowLoadOfWhatTheBenchDoesNotHold,
    ::testing::Values(
        HeldInstead{{"30 A/m on coil 1 (reach 19 A/m)",
                     "POWER MAGNETICS CONTINUOUS",
                     nullptr,
                     At("FIELD", "30"),
                     {"FIELD Initial=30 A/m is above 19 A/m", "lowered; the test has changed",
                      "The test now holds FIELD 19 A/m"},
                     false},
                    kSquare,
                    "0.87",
                    "19",
                    1},
        HeldInstead{{"a coil the database does not hold",
                     "POWER MAGNETICS CONTINUOUS",
                     nullptr,
                     At("FIELD", "10", {{kCoilSection, "CoilName", "Loop 9 m"}}),
                     {"Unable to find the coil 'Loop 9 m' used in this test file.",
                      "The test now holds the coil 'Square coil 1 m x 1 m'."},
                     false},
                    kSquare,
                    "0.87",
                    "10",
                    1},
        HeldInstead{{"a coil the database does not hold, at 30 A/m",
                     "POWER MAGNETICS CONTINUOUS",
                     nullptr,
                     At("FIELD", "30", {{kCoilSection, "CoilName", "Loop 9 m"},
                      {kCoilSection, "CoilFactor", "5"}}),
                     {"The test now holds the coil 'Square coil 1 m x 1 m'.", "FIELD Initial=30 A/m is above 19 A/m",
                      "The test now holds FIELD 19 A/m"},
                     false},
                    kSquare,
                    "0.87",
                    "19",
                    2},
        HeldInstead{{"a coil factor other than the database's",
                     "POWER MAGNETICS CONTINUOUS",
                     nullptr,
                     At("FIELD", "10", {{kCoilSection, "CoilFactor", "0.5"}}),
                     {"The coil factor when this test was saved was 0.5", "The coil factor is now 0.87"},
                     false},
                    kSquare,
                    "0.87",
                    "10",
                    1}));

} // namespace

namespace {

class RunAfterARefusedLoad : public LoadOnTheBench {};

// The client's run after a refused power-magnetics load runs the test loaded
// before: the dips through the switch, to PASS, and nothing of a coil.
TEST_F(RunAfterARefusedLoad, RunsTheTestLoadedBefore)
{
    const auto& files = RefusedFiles();
    const auto coil2 = std::find_if(files.begin(), files.end(), [](const RefusedFile& file) {
        return QString::fromLatin1(file.why).startsWith(QLatin1String("19 A/m on coil 2"));
    });
    ASSERT_NE(coil2, files.end());
    const QString refused = MakeFile(*coil2, QStringLiteral("REFUSED.PLS"));
    if (HasFailure())
        return;
    Client client(QStringLiteral("runner"));
    ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(client.Result(QStringLiteral("TestLoadFile"), {refused}).toBool());
    // A run of another test would wait on its own instruments' questions.
    ASSERT_EQ(CurrentTest->PulseType().toStdString(), "AC VOLTAGE DIPS");
    const int startsBefore = acSwitch.Starts();
    const qsizetype sourceFrom = acSource.Received().size();

    QDBusPendingCall run = client.AsyncCall(QStringLiteral("TestRun"));
    ASSERT_TRUE(Until([&] { return run.isFinished(); }, 120000));
    EXPECT_FALSE(run.isError()) << run.error().message().toStdString();
    EXPECT_EQ(acSwitch.Starts() - startsBefore, 12);
    EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString().toStdString(), "PASS");
    for (const QByteArray& line : acSource.Received().mid(sourceFrom))
        EXPECT_FALSE(line.contains("MEAS:CURR")) << line.toStdString();
}

} // namespace
