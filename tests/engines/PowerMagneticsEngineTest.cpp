#include "PowerMagneticsBench.h"

#include "platform/printer/PrintFile.h"
#include "common/VbError.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/TemporaryResultsLog.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"
#include "tests/support/RunPhases.h"

namespace {

using enginetest::PowerMagneticsBench;
using enginetest::SettingsPath;
using enginetest::WriteSettingsFile;

// The rows of the results log after its three header lines, each without
// its time field.
QStringList RowsWithoutTime(const QByteArray& log)
{
    QStringList rows;
    const QList<QByteArray> lines = log.split('\n');
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (!line.isEmpty())
            rows << line.section(QLatin1Char(';'), 1);
    }
    return rows;
}

class PowerMagneticsEngineTest : public PowerMagneticsBench {
protected:
    void Step()
    {
        qint32 count = 1;
        bool timeTaken = false;
        engine.ExecuteSingleStep(0, count, timeTaken, 1);
    }
    QString FieldRunValue() const { return CurrentTest->Item("FIELD")->Item("FIELD")->RunValue(); }
};

TEST_F(PowerMagneticsEngineTest, ACorrectionWritesTheOldAndTheNewVoltage)
{
    // Regression: 1 A at 2 V, 2 A at 4 V, so 10 A needs 20 V; the first set
    // reads 10 A, the regulation's first reading 9 A.
    coil->ScriptReadings({1.0, 2.0, 10.0, 9.0});
    Step();
    const QStringList rows = RowsWithoutTime(ResultsLog());
    ASSERT_GE(rows.size(), 4) << ResultsLog().constData();
    EXPECT_EQ(rows.at(0), "50;10;10.;10.;20.;OK");
    EXPECT_EQ(rows.at(1), "50;10;10.;9.;20.;Undershoot");
    EXPECT_EQ(rows.at(2), "50;10;10.;10.;22.2222;OK");
    // The coil draws 10 A at 22.2222 V: no further correction; the closing row.
    EXPECT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.at(3), "50;10;10.;10.;22.2222;OK");
    EXPECT_FALSE(source.OutputOn()); // off between steps
    EXPECT_EQ(FieldRunValue(), "10");
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(window.caption.value("lblInfo_2"), "Executing test");
    EXPECT_EQ(window.caption.value("lblInfo_3"), "Measured Current during test  :    \r10");
    EXPECT_EQ(window.caption.value("pnlPulsesExecuted"), "1");
}

TEST_F(PowerMagneticsEngineTest, CorrectionsOutsideTheDeviationBandAreError5)
{
    struct Case {
        double reading;
        const char* newVoltage;
        bool error;
        double resistance; // the coil that draws 10 A at the new voltage
    };
    const Case cases[] = {{5, "40.", true, 4}, {13, "15.3846", true, 1.5385}, {11, "18.1818", false, 1.8182}};
    qsizetype before = 0;
    for (const Case& c : cases) {
        ui::TestResponder::Instance().Clear();
        MarkRunUnderWay();
        CurrentTest->SetStatus("PASS");
        coil->SetResistance(c.resistance);
        coil->ScriptReadings({1.0, 2.0, 10.0, c.reading, 10.0});
        if (c.error)
            ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        Step();
        const QStringList rows = RowsWithoutTime(ResultsLog()).mid(before);
        before += rows.size();
        ASSERT_GE(rows.size(), 3) << c.reading;
        EXPECT_TRUE(rows.at(1).endsWith(";20.;" + QString(c.reading < 10 ? "Undershoot" : "Overshoot")));
        EXPECT_TRUE(rows.at(2).contains(QString::fromLatin1(c.newVoltage))) << rows.at(2).toStdString();
        if (c.error) {
            ASSERT_EQ(Shown().size(), 1);
            EXPECT_TRUE(Shown().first().prompt.startsWith("Coil Voltage Variation error"));
            EXPECT_EQ(CurrentTest->Status(), "ABORTED");
            EXPECT_EQ(rows.size(), 3); // no closing row
            EXPECT_FALSE(source.OutputOn());
        } else {
            EXPECT_TRUE(Shown().isEmpty());
            EXPECT_EQ(CurrentTest->Status(), "PASS");
        }
    }
}

TEST_F(PowerMagneticsEngineTest, DefaultsOfTheCoilDatabaseSettings)
{
    // No ADJUSTMENT_FACTOR: the first voltage is 97 % of the estimate.
    WriteSettingsFile("COILS.INI", {"[GENERAL]", "VOLTAGE_DEVIATION=abc"});
    coil->ScriptReadings({1.0, 2.0, 10.0, 8.4, 10.0});
    Step();
    const QStringList lines = Lines();
    EXPECT_TRUE(lines.contains(":SOUR:VOLT 19.4")) << lines.join(" | ").toStdString();
    // 8.4 A asks for 19 % more: inside the 20 % band.
    EXPECT_TRUE(Shown().isEmpty());

    // A 10 % band refuses it.
    WriteSettingsFile("COILS.INI", {"[GENERAL]", "VOLTAGE_DEVIATION=10", "ADJUSTMENT_FACTOR=100"});
    coil->ScriptReadings({1.0, 2.0, 10.0, 8.4, 10.0});
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    Step();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Shown().first().prompt.startsWith("Coil Voltage Variation error"));
}

TEST_F(PowerMagneticsEngineTest, TheResultsLogHeaderAndTheSampleRow)
{
    EXPECT_EQ(numtext::Format(0.5312, "#####0.####"), "0.5312");
    EXPECT_EQ(numtext::Format(10, "######.#####"), "10.");
    EXPECT_EQ(numtext::Format(0.5, "#####.####"), ".5");
    engine.LogResultsToTempFile("0.5312", "50", "10", numtext::Format(10, "######.#####"),
                                numtext::Format(9.8765, "######.####"), numtext::Format(20.1234, "#####.####"), "OK");
    engine.LogResultsToTempFile("1.25", "50", "10", "10.", "10.", "20.", "OK");
    EXPECT_EQ(ResultsLog(), QByteArray(" 7 \r\n8;10;11;11;11;11;10\r\n"
                                       "[Time];Frequency;Target Field;Target Current;Actual Current;Actual Voltage;"
                                       "Status\r\n"
                                       "0.5312;50;10;10.;9.8765;20.1234;OK\r\n"
                                       "1.25;50;10;10.;10.;20.;OK\r\n"));
}

// A row the results log cannot take (the log is at the limit the report
// reads, or cannot be written) is an error of the run, with the log's name
// and the reason, and the log stays as it was.
TEST_F(PowerMagneticsEngineTest, ARowTheLogCannotTakeIsAnErrorNamingTheLog)
{
    const QString log = SettingsPath("TTTT.RRR");
    engine.LogResultsToTempFile("0.5", "50", "10", "10.", "10.", "20.", "OK");
    {
        QFile file(log);
        ASSERT_TRUE(file.resize(kMaxResultsLogBytes - 10));
    }
    try {
        engine.LogResultsToTempFile("1.25", "50", "10", "10.", "10.", "20.", "OK");
        ADD_FAILURE() << "a row beyond the limit was taken";
    } catch (const VbError& e) {
        EXPECT_EQ(e.Description(),
                  QStringLiteral("The results log %1 is full: a report reads at most 32 MB of it.").arg(log));
    }
    EXPECT_EQ(QFileInfo(log).size(), kMaxResultsLogBytes - 10);

    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QDir().mkdir(log));
    try {
        engine.LogResultsToTempFile("1.25", "50", "10", "10.", "10.", "20.", "OK");
        ADD_FAILURE() << "a row was taken by a folder";
    } catch (const VbError& e) {
        EXPECT_TRUE(e.Description().startsWith(QStringLiteral("The results log %1 cannot be written: ").arg(log)))
            << e.Description().toStdString();
    }
    ASSERT_TRUE(QDir().rmdir(log));
}

TEST_F(PowerMagneticsEngineTest, WithoutTheOptionNoLogIsWrittenButTheHeaderStillIs)
{
    SetOption("GENERATE_FULL_TEST_REPORT", "NO");
    coil->ScriptReadings({1.0, 2.0, 10.0});
    Step();
    EXPECT_FALSE(QFile::exists(SettingsPath("TTTT.RRR")));

    const QString path = SettingsPath("report.RPL");
    const int file = platform::printer::FreeFile();
    platform::printer::OpenForOutput(file, path);
    engine.LogTheResultsHeader(static_cast<qint16>(file));
    ASSERT_TRUE(platform::printer::CloseFile(file));
    EXPECT_EQ(testsupport::ReadBytes(path),
              QByteArray(" 7 \r\n8;10;11;11;11;11;10\r\n[Time];Frequency;Target Field;Target Current;Actual Current;"
                         "Actual Voltage;Status\r\n"));
}

TEST_F(PowerMagneticsEngineTest, StopInTheRegulationLeavesNoClosingRow)
{
    coil->ScriptReadings({1.0, 2.0, 10.0});
    const qint64 start = Now();
    At(start + 3000, [this] {
        engine.StopTest();
        MarkRunStopped();
        MarkRunFinished();
    });
    Step();
    // The first setting and the correction of the warm coil's 9 A at 20 V;
    // no closing row.
    const QStringList rows = RowsWithoutTime(ResultsLog());
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.last(), "50;10;10.;10.;22.22;OK");
    EXPECT_FALSE(source.OutputOn());
    EXPECT_EQ(source.Voltage(), 0);
    EXPECT_EQ(FieldRunValue(), "10");
    EXPECT_LT(Now() - start, 3200);
}

TEST_F(PowerMagneticsEngineTest, APauseLongerThanTheStepEndsItRightAfterTheResume)
{
    TestTiming->SetStepDuration(10);
    coil->ScriptReadings({1.0, 2.0, 10.0});
    const qint64 start = Now();
    qint64 resumedAt = 0;
    At(start + 6000, [this, &resumedAt] {
        engine.Pause();
        QMetaObject::invokeMethod(
            qApp,
            [this, &resumedAt] {
                clock.clock().Advance(15000);
                resumedAt = Now();
                engine.ResumeTest();
            },
            Qt::QueuedConnection);
    });
    Step();
    ASSERT_GT(resumedAt, 0);
    EXPECT_LT(Now() - resumedAt, 400); // the closing block came at once
    const QStringList rows = RowsWithoutTime(ResultsLog());
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows.last(), "50;10;10.;10.;22.22;OK");
    EXPECT_FALSE(source.OutputOn());
}

TEST_F(PowerMagneticsEngineTest, TestsThatCannotRunAreRefusedBeforeAnyCommand)
{
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"no coil", [] { CurrentTest->SpecialObject.reset(); }},
        {"an empty coil", [] { CurrentTest->SpecialObject = std::make_shared<CCoil>(); }},
        {"factor abc", [] { CurrentTest->SpecialObject->SetCoilFactor("abc"); }},
        {"factor 0", [] { CurrentTest->SpecialObject->SetCoilFactor("0"); }},
        {"factor -1", [] { CurrentTest->SpecialObject->SetCoilFactor("-1"); }},
        {"no FIELD", [] { CurrentTest->Remove("FIELD"); }},
        {"no FREQUENCY", [] { CurrentTest->Remove("FREQUENCY"); }},
        {"FIELD 0", [this] { MakeTest("0"); }},
        {"a FIELD ramp from 0", [this] { MakeTest("0", "10", "5"); }},
        {"TOLERANCE x", [] { CurrentTest->GenParamItem("TOLERANCE")->SetValue("x"); }},
        // FIELD 10 on a coil that reaches 5 would run as another test.
        {"FIELD beyond the coil", [] { CurrentTest->SpecialObject->SetMaxContinuousFieldStrength("5"); }},
        // The source's 5 kVA drive 37 A, 3.7 A/m through a coil of 0.1.
        {"FIELD beyond the source", [] {
             CurrentTest->SpecialObject->SetMaxContinuousFieldStrength("1000");
             CurrentTest->SpecialObject->SetCoilFactor("0.1");
         }},
        {"passes", [] { TestTiming->SetTestDuration(40000); }},
        {"repeats", [] {
             TestTiming->SetStepDurationMode(3);
             TestTiming->SetStepDuration(40000);
         }},
    };
    for (const Case& c : cases) {
        MakeTest("10");
        TestTiming->SetTestDuration(1);
        TestTiming->SetStepDurationMode(0);
        c.spoil();
        MarkRunStopped();
        try {
            engine.Run();
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const VbError& e) {
            EXPECT_EQ(e.Number(), 5) << c.what;
            EXPECT_TRUE(e.Description().startsWith("The power magnetics test cannot run: ")) << c.what;
        }
        qint32 count = 1;
        bool taken = false;
        EXPECT_THROW(engine.ExecuteSingleStep(0, count, taken, 1), VbError) << c.what;
        EXPECT_TRUE(Lines().isEmpty()) << c.what;
        EXPECT_TRUE(RunMarkedStopped()) << c.what;
    }
    // No TOLERANCE at all.
    MakeTest("10");
    CurrentTest->Remove("TOLERANCE");
    EXPECT_THROW(engine.Run(), VbError);
    EXPECT_TRUE(Lines().isEmpty());
}

} // namespace

namespace {

// A step the current limit refuses is not applied: it is logged with its
// reason and the run ends there with that reason, for a test that left a
// step out has not passed.
TEST_F(PowerMagneticsEngineTest, AStepTheCurrentLimitRefusesEndsTheRunWithItsReason)
{
    // 16 A in the 300 V range of a 5 A source: the limit cannot be had.
    MakeTest("16");
    coil->ScriptReadings({1.0, 2.0});
    try {
        Step();
        ADD_FAILURE() << "the step went on";
    } catch (const VbError& error) {
        EXPECT_EQ(error.Description(),
                  "Step 1 was not applied: Cannot achieve the desired current (16 A from the AC source).");
    }
    const QStringList rows = RowsWithoutTime(ResultsLog());
    ASSERT_EQ(rows.size(), 1) << ResultsLog().constData();
    EXPECT_EQ(rows.first(), "50;16;16.;;;Cannot achieve the desired current");
    EXPECT_EQ(window.caption.value("lblInfo_4"), "Cannot achieve the desired current");
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(FieldRunValue(), "16");
}

TEST_F(PowerMagneticsEngineTest, StepByStepPausesAfterEveryStep)
{
    MakeTest("3", "6", "3");
    TestTiming->SetStepDuration(1);
    MarkRunStopped();
    RunMode = 2;
    int pauses = 0;
    QStringList beforeResume;
    // The main window's pause loop; the Step button resumes the run (MarkRunUnderWay).
    SetPauseTestHandler([&] {
        ++pauses;
        const QStringList lines = Lines();
        beforeResume = lines.mid(lines.size() - 2);
        MarkRunUnderWay();
    });
    engine.Run();
    // Paused after the first step (and resumed), and after the last one,
    // where the run ends paused for the main window to finish.
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(CurrentRunPhase(), RunPhase::Paused);
    EXPECT_EQ(window.enabled.value("cmdStepPulse"), true);
    // The next step's frequency is set before its first run check waits in
    // the pause.
    EXPECT_EQ(beforeResume, (QStringList{":MODE?", ":FREQ  50"}));
    SetPauseTestHandler(nullptr);
}

} // namespace
