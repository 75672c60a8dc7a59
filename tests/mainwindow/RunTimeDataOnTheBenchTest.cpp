#include "ProgramOnTheBench.h"

#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/FileBytes.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"
#include "tests/support/RunPhases.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <functional>

namespace {

using Lines = QList<QByteArray>;

QString Fixture(const char* name) { return QStringLiteral(VANTOR_TEST_FIXTURES "/fixtures/remote/") + QLatin1String(name); }

// What a run reads besides the test's own values (the phase-to-phase table,
// a DC test's frequency, a time's units, a file's test type) is checked
// before the run's first command, on the simulated bench with a
// three-phase source: a fault ends the run ABORTED with a reason naming
// the file and the key, shown to the operator, and nothing reaches an
// instrument.
// The run's waits that serve the window end at once (the clock moved on by
// them), so a run of many steps takes no longer than its traffic.
class RunTimeData : public benchtest::ProgramOnTheBench {
protected:
    RunTimeData()
        : useEventWaits(clock)
    {
        SkipReplyDelays(clock);
    }

    // The source's lists end as soon as they start: these tests look at
    // what a run sends, not at how long the source runs it.
    void PrepareBench() override
    {
        acSource.SetModel(sim::SimACSource::ThreePhaseKyvulvi());
        acSource.SetTimeScale(0);
        // A list that ends as it starts has taken its length on the program's clock.
        acSource.OnInstantListEnd([this](qint64 ms) { clock.Skip(ms); });
    }

    QString Home(const QString& name) const { return QDir(home_.path()).filePath(name); }

    // A fixture test file in the settings directory, with some of its
    // lines replaced.
    QString PutTestFile(const char* fixture, const QString& name, const QList<std::pair<QByteArray, QByteArray>>& edits = {})
    {
        QByteArray bytes = testsupport::ReadBytes(Fixture(fixture));
        for (const auto& [from, to] : edits) {
            EXPECT_TRUE(bytes.contains(from)) << from.constData();
            bytes.replace(from, to);
        }
        const QString path = Home(name);
        EXPECT_TRUE(platform::profile::ReplaceFileAtomically(path, bytes));
        return path;
    }

    // File, Open of a test file; `boxes` messages answered with OK.
    static void Open(const QString& path, int boxes = 0)
    {
        auto& responder = ui::TestResponder::Instance();
        responder.Clear();
        responder.QueueFileName(path);
        for (int k = 0; k < boxes; ++k)
            responder.QueueMsgBoxResult(ui::vbOK);
        TestChanged = false;
        mnuOpen_Click();
        EXPECT_EQ(responder.Pending(), 0);
    }

    // The numeric parameter at one value in its units, for every step.
    static void Hold(const char* id, const char* value, const char* units)
    {
        const auto entry = CurrentTest->Item(QString::fromLatin1(id))->Item(1);
        entry->SetMode(0);
        entry->SetUnits(QString::fromLatin1(units));
        entry->SetInitialValue(QString::fromLatin1(value));
        entry->SetCurrValue(QString::fromLatin1(value));
    }

    // The list parameter holds these states, in this order.
    static void HoldStates(const QString& id, const QStringList& names)
    {
        CurrentTest->Remove(QVariant(id));
        CurrentTest->AddMultiParam(id, QStringLiteral("STATE"), names.first(), 0, QString(), QString(), QString(),
                                   QString(), QString(), QString(), QString(), QString());
        for (qsizetype k = 1; k < names.size(); ++k)
            CurrentTest->Item(id)->Add(names[k], 0, QString(), QString(), QString(), QString(), QString(), QString(),
                                       QString(), QString(), false);
        CurrentTest->Item(id)->SetCurrentStateIndex(1);
    }

    struct Run {
        QString status;
        QStringList shown;
        Lines toSwitch;
        Lines toSource;
    };
    // GO, the report declined; a refused run's message answered first.
    Run Go(bool refused = false)
    {
        auto& responder = ui::TestResponder::Instance();
        responder.Clear();
        if (refused)
            responder.QueueMsgBoxResult(ui::vbOK); // "The test was aborted: ..."
        responder.QueueMsgBoxResult(ui::vbNo);     // no report of the test
        const qsizetype switchFrom = acSwitch.Received().size();
        const qsizetype sourceFrom = acSource.Received().size();
        cmdGOButton_Click();
        EXPECT_EQ(responder.Pending(), 0);
        Run run{CurrentTest->Status(), {}, acSwitch.Received().mid(switchFrom),
                acSource.Received().mid(sourceFrom)};
        for (const ui::DialogRecord& record : responder.Shown())
            if (record.kind == QLatin1String("MsgBox"))
                run.shown << record.prompt;
        return run;
    }

    // A refused run: ABORTED with the reason, the reason shown, nothing sent.
    void ExpectRefused(const Run& run, const QString& reason) const
    {
        EXPECT_EQ(run.status, "ABORTED");
        ASSERT_FALSE(run.shown.isEmpty());
        EXPECT_EQ(run.shown.first(), QStringLiteral("The test was aborted:\r") + reason);
        EXPECT_EQ(run.toSwitch, Lines{});
        EXPECT_EQ(run.toSource, Lines{});
        EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
    }

    // The values of the lines with that header, in the order sent.
    static Lines Values(const Lines& lines, const QByteArray& header)
    {
        Lines values;
        for (const QByteArray& line : lines)
            if (line.startsWith(header))
                values << line.mid(header.size()).trimmed();
        return values;
    }

    testsupport::SkipEventWaitsClock clock;
    testsupport::ScopedClock useEventWaits;
};

// Every pair of a VOLTAGE level and a PHASE SELECTION state the test will
// run must have its phase voltages and angles in TavoPtoP.INI: the pair
// run last is damaged, and not even the first pair's commands go out.
TEST_F(RunTimeData, PhaseToPhaseTableIsCheckedForEveryPairBeforeTheFirstCommand)
{
    SelectType(QStringLiteral("AC VOLTAGE DIPS (PHASE TO PHASE)"));
    HoldStates(QStringLiteral("VOLTAGE"), {QStringLiteral("40%"), QStringLiteral("80%")});
    HoldStates(QStringLiteral("PHASE SELECTION"), {QStringLiteral("PHASE B"), QStringLiteral("PHASE A")});
    Hold("Number of Events", "1", "events");
    const QString table = Home(QStringLiteral("TavoPtoP.INI"));
    const QByteArray shipped = testsupport::ReadBytes(table);
    ASSERT_FALSE(shipped.isEmpty());
    const QString pair = QStringLiteral("80%_PHASE A");
    using platform::profile::WriteString;
    const struct {
        const char* name;
        std::function<void()> damage;
        QString reason; // after "The test cannot run: the phase-to-phase table "
    } cases[] = {
        {"a pair without its section", [&] { platform::profile::DeleteSection(pair, table); },
         QStringLiteral("TavoPtoP.INI has no section [80%_PHASE A].")},
        {"a key missing", [&] { platform::profile::DeleteKey(pair, QStringLiteral("AngleC"), table); },
         QStringLiteral("TavoPtoP.INI has no key AngleC in section [80%_PHASE A].")},
        {"a value that is no number", [&] { WriteString(pair, QStringLiteral("VoltageB"), QStringLiteral("8O"), table); },
         QStringLiteral("the key VoltageB of section [80%_PHASE A] in TavoPtoP.INI holds \"8O\", not a number.")},
        {"no table", [&] { QFile::remove(table); }, QStringLiteral("the phase-to-phase table TavoPtoP.INI is missing.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(platform::profile::ReplaceFileAtomically(table, shipped));
        c.damage();
        const QString reason = QStringLiteral("The test cannot run: ") +
                               (c.reason.startsWith(QLatin1String("TavoPtoP")) ? QStringLiteral("the phase-to-phase table ")
                                                                               : QString()) +
                               c.reason;
        ExpectRefused(Go(true), reason);
    }
    // A table file that is no file refuses the run too.
    QFile::remove(table);
    ASSERT_TRUE(QDir().mkdir(table));
    const Run folder = Go(true);
    EXPECT_EQ(folder.status, "ABORTED");
    ASSERT_FALSE(folder.shown.isEmpty());
    EXPECT_TRUE(folder.shown.first().startsWith(
        QStringLiteral("The test was aborted:\rThe test cannot run: the phase-to-phase table TavoPtoP.INI cannot be "
                       "read: it is a folder, not a file.")))
        << folder.shown.first().toStdString();
    EXPECT_EQ(folder.toSource, Lines{});
    ASSERT_TRUE(QDir().rmdir(table));

    // The whole table: every pair runs with its own phase voltages.
    ASSERT_TRUE(platform::profile::ReplaceFileAtomically(table, shipped));
    const int startsBefore = acSwitch.Starts();
    const Run run = Go();
    EXPECT_EQ(run.status, "PASS");
    EXPECT_EQ(acSwitch.Starts() - startsBefore, 4);
    // The pair run last: phase A at 80 % of 230 V.
    EXPECT_EQ(Values(run.toSource, ":SOUR:VOLT ").value(Values(run.toSource, ":SOUR:VOLT ").size() - 3), "184.0");
}

// A DC test file saved with a mains frequency (an earlier file) loads with
// the frequency 0, says once that the file's frequency was not used, and
// runs on DC: no AC mode and no frequency reach the source.
TEST_F(RunTimeData, ADcTestFileWithAMainsFrequencyRunsOnDcAndSaysSoOnce)
{
    const QString path = PutTestFile("DIPS_REMOTE.PLS", QStringLiteral("DC50.PLS"),
                                     {{"Value#2=0\r", "Value#2=50\r"}, {"MinValue2=0\r", "MinValue2=50\r"},
                                      {"MaxValue2=0\r", "MaxValue2=60\r"}});
    Open(path, 1);
    ASSERT_EQ(CurrentTest->TestName(), path);
    QList<ui::DialogRecord> shown;
    for (const ui::DialogRecord& record : ui::TestResponder::Instance().Shown())
        if (record.kind == QLatin1String("MsgBox"))
            shown << record;
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().prompt.contains(path)) << shown.first().prompt.toStdString();
    EXPECT_TRUE(shown.first().prompt.contains(QStringLiteral("its FREQUENCY \"50\" was not used")))
        << shown.first().prompt.toStdString();
    EXPECT_EQ(CurrentTest->GenParamItem(QStringLiteral("FREQUENCY"))->Value(), "0");
    Hold("VOLTAGE", "40", "V");
    for (int run = 1; run <= 2; ++run) {
        const Run r = Go();
        EXPECT_EQ(r.status, "PASS") << run;
        for (const QString& prompt : r.shown)
            EXPECT_FALSE(prompt.contains(QLatin1String("FREQUENCY"))) << run;
        EXPECT_TRUE(r.toSource.contains(":MODE DC")) << run;
        EXPECT_FALSE(r.toSource.contains(":MODE AC")) << run;
        for (const QByteArray& line : r.toSource)
            EXPECT_FALSE(line.contains("FREQ")) << run << ": " << line.constData();
    }
}

// A DC dip goes to the voltage the operator set, by the rule of the AC
// dips (volts, or percent of UNOM); 0 is the interruption.
TEST_F(RunTimeData, DcDipsGoToTheVoltageSet)
{
    Open(PutTestFile("DIPS_REMOTE.PLS", QStringLiteral("DC.PLS")));
    const struct {
        const char* value;
        const char* units;
        QByteArray list;
    } cases[] = {{"40", "V", "40,230"}, {"40", "%", "92,230"}, {"0", "%", "0,230"}};
    for (const auto& c : cases) {
        Hold("VOLTAGE", c.value, c.units);
        const Run r = Go();
        EXPECT_EQ(r.status, "PASS") << c.value << c.units;
        const Lines lists = Values(r.toSource, "LIST:VOLT ");
        EXPECT_FALSE(lists.isEmpty()) << c.value << c.units;
        for (const QByteArray& list : lists)
            EXPECT_EQ(list, c.list) << c.value << c.units;
    }
}

// A time in milliseconds is converted, on the AC source's lists and on the
// AC switch alike; units no engine converts refuse the run.
TEST_F(RunTimeData, MillisecondsAreConvertedAndUnknownUnitsRefused)
{
    Open(PutTestFile("DIPS_REMOTE.PLS", QStringLiteral("DC.PLS")));
    Hold("VOLTAGE", "40", "V");
    for (const char* units : {"msec", "ms"}) {
        Hold("TEVENT", "20", units);
        const Run r = Go();
        EXPECT_EQ(r.status, "PASS") << units;
        EXPECT_EQ(Values(r.toSource, "LIST:DWELL ").value(0), "0.02,1") << units;
    }
    Hold("TEVENT", "20", "min");
    ExpectRefused(Go(true), QStringLiteral("The test cannot run: its TEVENT units \"min\" are not periods, "
                                           "milliseconds or seconds."));

    Open(PutTestFile("ACDIPS_REMOTE.PLS", QStringLiteral("ACDIPS.PLS")));
    Hold("VOLTAGE", "40", "%");
    Hold("TEVENT", "20", "msec");
    const Run r = Go();
    EXPECT_EQ(r.status, "PASS");
    EXPECT_EQ(Values(r.toSwitch, ":TEVENT ").value(0), ".02");
}

// The instrument definitions as shipped, with lines replaced, in the
// settings directory before the program starts; the start-up's messages
// answered with OK.
class WithDefinitions : public RunTimeData {
protected:
    virtual QList<std::pair<QByteArray, QByteArray>> Edits() const = 0;
    virtual int StartUpBoxes() const { return 1; }
    void PrepareBench() override
    {
        RunTimeData::PrepareBench();
        QByteArray bytes =
            testsupport::ReadBytes(QDir(platform::profile::DataDirectory()).filePath(QStringLiteral("CONFTAVO.INI")));
        for (const auto& [from, to] : Edits()) {
            EXPECT_TRUE(bytes.contains(from)) << from.constData();
            bytes.replace(from, to);
        }
        ASSERT_TRUE(platform::profile::ReplaceFileAtomically(Home(QStringLiteral("CONFTAVO.INI")), bytes));
        for (int k = 0; k < StartUpBoxes(); ++k)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    }
    static QStringList Entries()
    {
        QStringList entries;
        for (int k = 0; k < Pulse1->cmbPulseList->count(); ++k)
            entries << Pulse1->cmbPulseList->itemText(k);
        return entries;
    }
};

// An earlier CONFTAVO.INI that gives the DC types a mains frequency: the
// DC test still runs on DC at 0 Hz, offers and shows 0, and the operator is
// told once.
class WithEarlierDcDefinitions : public WithDefinitions {
protected:
    QList<std::pair<QByteArray, QByteArray>> Edits() const override
    {
        return {{"SRCV2_GENERAL_PARAMETERS=UNOM,0,FREQUENCY,1", "SRCV2_GENERAL_PARAMETERS=UNOM,0,FREQUENCY,2"},
                {"GENERAL_PARAMETERS_FREQUENCY=FREQUENCY,0,Hz,0,0,0,0,LIST_COMBO\n; Test editor: the variation "
                 "definitions of the parameters' modes.\nVOLTAGE=VOLTAGE,NUMERIC,0,0,300,230",
                 "GENERAL_PARAMETERS_FREQUENCY=FREQUENCY,50,60,Hz,50,0,50,60,LIST_COMBO\n; Test editor: the "
                 "variation definitions of the parameters' modes.\nVOLTAGE=VOLTAGE,NUMERIC,0,0,300,230"}};
    }
    int StartUpBoxes() const override { return 0; }
};

TEST_F(WithEarlierDcDefinitions, ADcTypeRunsOnDcAtZeroHertzAndSaysSoOnce)
{
    const QString type = QStringLiteral("DC VOLTAGE VARIATIONS");
    for (int choice = 1; choice <= 2; ++choice) {
        auto& responder = ui::TestResponder::Instance();
        responder.Clear();
        if (choice == 1)
            responder.QueueMsgBoxResult(ui::vbOK);
        SelectType(QStringLiteral("AC VOLTAGE DIPS"));
        SelectType(type);
        EXPECT_EQ(responder.Pending(), 0) << choice;
        if (choice == 1) {
            ASSERT_EQ(responder.Shown().size(), 1);
            const QString prompt = responder.Shown().first().prompt;
            EXPECT_TRUE(prompt.contains(QStringLiteral("GENERAL_PARAMETERS_FREQUENCY of section [DC VOLTAGE VARIATIONS] "
                                                       "in CONFTAVO.INI")))
                << prompt.toStdString();
            EXPECT_TRUE(prompt.contains(QStringLiteral("\"50\""))) << prompt.toStdString();
        } else {
            EXPECT_TRUE(responder.Shown().isEmpty());
        }
    }
    EXPECT_EQ(CurrentTest->GenParamItem(QStringLiteral("FREQUENCY"))->Value(), "0");
    QStringList offered;
    for (auto* combo : Pulse1->findChildren<QComboBox*>())
        if (combo->objectName().startsWith(QLatin1String("cmbListGeneral_")) &&
            combo->property("Tag").toString().compare(QLatin1String("FREQUENCY"), Qt::CaseInsensitive) == 0)
            for (int k = 0; k < combo->count(); ++k)
                offered << combo->itemText(k);
    EXPECT_EQ(offered, QStringList{QStringLiteral("0")});
    Hold("TINTERVAL", "0.5", "sec");
    Hold("Number of Events", "1", "events");
    const Run r = Go();
    EXPECT_EQ(r.status, "PASS");
    EXPECT_TRUE(r.toSource.contains(":MODE DC"));
    EXPECT_FALSE(r.toSource.contains(":MODE AC"));
    for (const QByteArray& line : r.toSource)
        EXPECT_FALSE(line.contains("FREQ")) << line.constData();
}

// A test type the start-up leaves out is no other type's: a file of that
// type is refused, not loaded as the type whose name holds its own. The
// type is left out because its definition cannot be used, or because its
// IDNumber names no test the program runs (which the start-up says).
class WithoutItsSetUp : public WithDefinitions {
protected:
    QList<std::pair<QByteArray, QByteArray>> Edits() const override
    {
        return {{"DIPS1_SETUP=1.00,AC VOLTAGE DIPS,5,1,2,0\n", ""}};
    }
};

class WithAnUnknownIdNumber : public WithDefinitions {
protected:
    QList<std::pair<QByteArray, QByteArray>> Edits() const override
    {
        return {{"[SOURCE_AND_AC SWITCH 3]\nSTANDARD_TYPES=DIPS1,AC VOLTAGE DIPS,10,",
                 "[SOURCE_AND_AC SWITCH 3]\nSTANDARD_TYPES=DIPS1,AC VOLTAGE DIPS,13,"}};
    }
};

void ExpectAFileOfTheLeftOutTypeRefused(const QString& path)
{
    const auto before = CurrentTest;
    const QString entry = Pulse1->cmbPulseList->currentText();
    auto& responder = ui::TestResponder::Instance();
    responder.Clear();
    responder.QueueFileName(path);
    responder.QueueMsgBoxResult(ui::vbOK);
    TestChanged = false;
    mnuOpen_Click();
    EXPECT_EQ(responder.Pending(), 0);
    ASSERT_FALSE(responder.Shown().isEmpty());
    EXPECT_EQ(responder.Shown().last().prompt,
              "This file uses the Test type (AC VOLTAGE DIPS)\rThis Test is not available.\rUnable to load the file.");
    EXPECT_EQ(CurrentTest, before);
    EXPECT_EQ(Pulse1->cmbPulseList->currentText(), entry);
}

TEST_F(WithoutItsSetUp, AFileOfTheLeftOutTypeIsRefused)
{
    EXPECT_FALSE(Entries().contains(QStringLiteral("AC VOLTAGE DIPS")));
    EXPECT_TRUE(Entries().contains(QStringLiteral("AC VOLTAGE DIPS (STANDARD STEP)")));
    ExpectAFileOfTheLeftOutTypeRefused(PutTestFile("ACDIPS_REMOTE.PLS", QStringLiteral("ACDIPS.PLS")));
}

TEST_F(WithAnUnknownIdNumber, TheTypeIsLeftOutAtStartUpNamingItsIdNumber)
{
    QStringList prompts;
    for (const ui::DialogRecord& record : ui::TestResponder::Instance().Shown())
        prompts << record.prompt;
    EXPECT_TRUE(prompts.contains(QStringLiteral("The test type \"AC VOLTAGE DIPS\" is left out: its line STANDARD_TYPES in "
                                                "CONFTAVO.INI gives it the IDNumber \"13\", which names no test this "
                                                "program runs.")))
        << prompts.join(QStringLiteral("\n")).toStdString();
    EXPECT_FALSE(Entries().contains(QStringLiteral("AC VOLTAGE DIPS")));
    EXPECT_TRUE(Entries().contains(QStringLiteral("AC VOLTAGE DIPS (STANDARD STEP)")));
    ExpectAFileOfTheLeftOutTypeRefused(PutTestFile("ACDIPS_REMOTE.PLS", QStringLiteral("ACDIPS.PLS")));
}

} // namespace
