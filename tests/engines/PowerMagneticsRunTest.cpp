#include "ConfiguredSystemStandIn.h"
#include "PowerMagneticsBench.h"

#include "tests/support/LookPath.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CoilDatabase.h"
#include "vantor/engines/CreateEngineForPulse.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"
#include "tests/support/RunPhases.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QRegularExpression>

namespace {

using enginetest::PowerMagneticsBench;
using enginetest::SettingsPath;

// One step of the run as the source received it: its set-up (up to the
// first setting's reading), its regulation, and its closing lines.
struct StepTranscript {
    QStringList setUp;
    QStringList regulation;
    QStringList closing;
};

// Splits the lines of a run into steps: a step's set-up begins with the
// mode query of its frequency setting, its regulation after the first
// setting's reading, its closing at the last reading before the output is
// switched off.
QList<StepTranscript> SplitSteps(const QStringList& lines)
{
    QList<StepTranscript> steps;
    qsizetype i = 0;
    while (i < lines.size()) {
        StepTranscript step;
        // Set-up: up to the first reading after ":OUTP 1;*WAI" that follows
        // the current limit of the target.
        int onCount = 0;
        while (i < lines.size()) {
            step.setUp << lines.at(i);
            if (lines.at(i) == ":OUTP 1;*WAI")
                ++onCount;
            ++i;
            // Regression on, range change on again, then the output on at
            // the adjusted voltage: the first setting follows the third.
            if (onCount == 3 && lines.at(i - 1) == ":MEAS:CURR?;*WAI")
                break;
        }
        // Regulation and closing: up to ":OUTP 0" and the display's query.
        qsizetype off = lines.indexOf(":OUTP 0", i);
        if (off < 0)
            off = lines.size();
        const qsizetype closingStart = off - 2; // ":MODE?", ":MEAS:CURR?;*WAI"
        step.regulation = lines.mid(i, closingStart - i);
        i = closingStart;
        while (i < lines.size() && (i <= off + 1)) {
            step.closing << lines.at(i);
            ++i;
        }
        steps << step;
    }
    return steps;
}

// The regulation as tokens: R a reading (mode query and measurement), S a
// voltage setting.
QString Tokens(const QStringList& regulation)
{
    QString tokens;
    for (qsizetype i = 0; i < regulation.size(); ++i) {
        const QString& line = regulation.at(i);
        if (line == ":MODE?" && regulation.value(i + 1) == ":MEAS:CURR?;*WAI") {
            tokens += QLatin1Char('R');
            ++i;
        } else if (line.startsWith(":SOUR:VOLT ")) {
            tokens += QLatin1Char('S');
        } else {
            tokens += QLatin1Char('?');
        }
    }
    return tokens;
}

class PowerMagneticsRunTest : public PowerMagneticsBench {
protected:
    void SetUp() override
    {
        PowerMagneticsBench::SetUp();
        // The shipped coil database; its first coil has the factor 0.87.
        QFile::remove(SettingsPath("COILS.INI"));
        ASSERT_TRUE(QFile::copy(QDir(platform::profile::DataDirectory()).filePath("COILS.INI"),
                                SettingsPath("COILS.INI")));
        coil->SetResistance(1.5);
        coil->SetInductance(0.002);
        coil->SetHeating(0.0005, 0.3);
        system = std::make_shared<ConfiguredSystemStandIn>();
        system->Add(14);
        ConfiguredSystem = system;
        LoadPulse1();
        {
            // The list only shows the type: the test makes its own test.
            const QSignalBlocker quiet(Pulse1->cmbPulseList);
            Pulse1->cmbPulseList->addItem("Power Magnetics Continuous", 1);
            Pulse1->cmbPulseList->setCurrentIndex(0);
        }
        ActiveEngine.reset();
        TestTiming->SetStepDuration(10);
        // A FIELD ramp of two steps, 3 and 6 A/m, at 50 Hz, 5 % tolerance.
        MakeTest("3", "6", "3");
        CreateCoilSpecialObject();
        CreateEngineForPulse();
        MarkRunStopped();
        RunMode = 1;
        Mark();
    }
    void TearDown() override
    {
        delete Pulse1;
        ConfiguredSystem.reset();
        ActiveEngine.reset();
        CoilList.reset();
        PowerMagneticsBench::TearDown();
    }
    std::shared_ptr<ConfiguredSystemStandIn> system;
};

TEST_F(PowerMagneticsRunTest, ATwoStepRunAsGoRunsIt)
{
    ASSERT_TRUE(std::dynamic_pointer_cast<CTavo_PowerMagnetics_Engine>(ActiveEngine));
    ASSERT_EQ(CurrentTest->SpecialObject, CoilList->Item(1));
    ActiveEngine->Validate();
    ActiveEngine->Run();

    EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay); // the run ended by itself; the window finishes it
    EXPECT_EQ(CurrentTest->Status(), "PASS");
    EXPECT_FALSE(source.OutputOn());
    EXPECT_TRUE(Shown().isEmpty());

    QStringList lines = Lines();
    // The run asks for the source's current protection before it turns it
    // on, puts it back as it found it after its last step, and reads it
    // back.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(lines.size() - 4), (QStringList{"CURR:PROT:DELAY  .1", "CURR:PROT:STAT OFF",
                                                        "CURR:PROT:STAT?", "CURR:PROT:DELAY?"}));
    EXPECT_FALSE(source.ProtectionOn());
    EXPECT_DOUBLE_EQ(source.ProtectionDelay(), 0.1);
    lines.resize(lines.size() - 4);
    const QList<StepTranscript> steps = SplitSteps(lines);
    ASSERT_EQ(steps.size(), 2) << lines.join("\n").toStdString();

    // The set-up and closing lines against the transcript checked by hand.
    QStringList transcript;
    for (int s = 0; s < steps.size(); ++s) {
        transcript << QStringLiteral("# step %1 set-up").arg(s + 1) << steps.at(s).setUp;
        transcript << QStringLiteral("# step %1 closing").arg(s + 1) << steps.at(s).closing;
    }
    const QString goldenPath = QStringLiteral(VANTOR_TEST_FIXTURES "/engines/golden/PowerMagneticsRun.txt");
    const QString golden = QString::fromUtf8(testsupport::ReadBytes(goldenPath)).trimmed();
    if (golden.isEmpty())
        testsupport::WriteBytes(testsupport::LookPath(QStringLiteral("PowerMagneticsRun.txt")), transcript.join("\n").toUtf8());
    EXPECT_EQ(transcript.join("\n"), golden);

    // The regulation: a reading per pass, a voltage line only with a
    // correction.
    const QByteArray log = ResultsLog();
    QStringList rows;
    for (const QByteArray& line : log.split('\n').mid(3))
        if (!line.trimmed().isEmpty())
            rows << QString::fromUtf8(line.trimmed());
    int corrections = 0;
    for (const StepTranscript& step : steps) {
        const QString tokens = Tokens(step.regulation);
        EXPECT_TRUE(QRegularExpression("^(R(SR)?R|R)+$").match(tokens).hasMatch()) << tokens.toStdString();
        corrections += static_cast<int>(tokens.count(QLatin1Char('S')));
    }
    EXPECT_GT(corrections, 0); // the warming coil needed corrections
    // First setting, two rows per correction, closing, for each step.
    EXPECT_EQ(rows.size(), 2 * 2 + 2 * corrections) << log.constData();
    EXPECT_TRUE(log.startsWith(" 7 \r\n8;10;11;11;11;11;10\r\n[Time];"));

    // Each step's closing row: the field inside the tolerance band.
    const double targets[] = {3 / 0.87, 6 / 0.87};
    // The last row of each step is its closing row.
    QStringList lastRows;
    for (const QString& row : rows)
        if (!lastRows.isEmpty() && lastRows.last().section(';', 2, 2) == row.section(';', 2, 2))
            lastRows.last() = row;
        else
            lastRows << row;
    ASSERT_EQ(lastRows.size(), 2);
    for (int s = 0; s < 2; ++s) {
        const double current = numtext::Val(lastRows.at(s).section(';', 4, 4));
        EXPECT_GE(current, targets[s] * 0.95) << lastRows.at(s).toStdString();
        EXPECT_LE(current, targets[s] * 1.05) << lastRows.at(s).toStdString();
        EXPECT_EQ(lastRows.at(s).section(';', 6, 6), "OK");
    }
}

TEST_F(PowerMagneticsRunTest, TheSwitchPositionIsAskedForBeforeTheRun)
{
    SetOption("PROMPT_SWITCH_POSITION", "Yes");
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    TestTiming->SetStepDuration(1);
    ActiveEngine->Run();
    ASSERT_GE(Shown().size(), 1);
    EXPECT_EQ(Shown().first().title, "Power Magnetics");
    EXPECT_EQ(Shown().first().prompt, "Switch Position\r\rPlease select Switch Position A");
    EXPECT_EQ(Shown().first().buttons, ui::vbOKOnly | ui::vbExclamation);
}

} // namespace
