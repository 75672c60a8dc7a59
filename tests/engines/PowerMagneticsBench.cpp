/*
 * Builds the world of one power-magnetics run afresh for each test and takes it down again. SetUp
 * writes the settings files, puts the simulated source on the bus, opens the driver over it, and
 * fills the global run objects that the engine works on. A test then adjusts the options or the
 * test itself, steps the engine, and reads back the commands and the log. Because the run objects
 * are globals, TearDown resets them so that nothing reaches the next test.
 */
#include "PowerMagneticsBench.h"

#include "vantor/base/CSetupParameter.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CVariation.h"
#include "tests/support/RunPhases.h"

#include <QCoreApplication>

namespace enginetest {

void PowerMagneticsBench::SetUp()
{
    ui::TestResponder::Instance().Clear();
    QFile::remove(SettingsPath("TTTT.RRR"));
    QFile::remove(SettingsPath("CONFTAVO.INI"));
    WriteSettingsFile("SOURCES.INI", {"[SOURCES]", "PM SOURCE 5=5,SINGLE", "[GENERAL]", "MEASURE_CURRENT_TIMEOUT=1000"});
    // With a factor of 100 the first voltage is the whole estimate: 2 V at 1 A gives 20 V for 10
    // A, where the default of 97 % would set 19.4 V.
    WriteSettingsFile("COILS.INI", {"[GENERAL]", "TOTAL_NUMBER_OF_COILS= 0", "ADJUSTMENT_FACTOR=100"});
    clock.clock().SetNow(100000);
    source.SetCoil(coil);
    source.SetReplyDelay(5);
    // The source must be on the bus before QuickInitialise below addresses it.
    link = std::make_unique<sim::GpibAttachment>(bus.bus(), kSourceAddress, source);
    Communications = std::make_shared<CCommunications>();
    const auto driver = Communications->mACSource();
    automation::CallByName(driver.get(), "QuickInitialise", automation::CallType::Method,
                           {QStringLiteral("IEEE"), QString::number(kSourceAddress), true, false});
    automation::CallByName(driver.get(), "NAME", automation::CallType::Method, {1});
    ASSERT_TRUE(CommunicationsOpen);
    SetupParameters = std::make_shared<CSetupParameters>();
    SetOption("GENERATE_FULL_TEST_REPORT", "YES");
    SetOption("PROMPT_SWITCH_POSITION", "NO");
    TestRunTime = std::make_shared<CRunTime>();
    TestTiming = std::make_shared<CTime>();
    TestTiming->Flush();
    TestTiming->SetTestDurationMode(3);
    TestTiming->SetTestDuration(1);
    TestTiming->SetStepDurationMode(0);
    TestTiming->SetStepDuration(2);
    MakeTest("10");
    // Tests may call ExecuteSingleStep without Run, so the run is marked as under way here.
    MarkRunUnderWay();
    RunMode = 1;
    // Keeps the commands of opening the driver out of the first Lines().
    Mark();
}

void PowerMagneticsBench::TearDown()
{
    EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0) << "a queued answer was not used";
    ui::TestResponder::Instance().Clear();
    Communications.reset();
    CommunicationsOpen = false;
    link.reset();
    CurrentTest.reset();
    TestTiming.reset();
    TestRunTime.reset();
    SetupParameters.reset();
    MarkRunStopped();
    RunMode = 0;
    TestFailed = false;
}

// Without a final field the step is ignored and the final value equals the initial one.
void PowerMagneticsBench::MakeTest(const QString& field, const QString& finalField, const QString& step)
{
    CurrentTest = std::make_shared<CTestInfo>();
    CurrentTest->Flush();
    CurrentTest->SetPulseType("Power Magnetics Continuous");
    CurrentTest->SetPulseId(14);
    const bool ramp = !finalField.isEmpty();
    CurrentTest->AddMultiParam("FIELD", "NUMERIC", "FIELD", ramp ? 1 : 0, "0", "1000", field,
                               ramp ? finalField : field, ramp ? step : "1", "", field, "A/m");
    CurrentTest->AddMultiParam("FREQUENCY", "NUMERIC", "FREQUENCY", 0, "15", "1200", "50", "50", "1", "", "50", "Hz");
    CurrentTest->AddGenParam("TOLERANCE", "%");
    CurrentTest->GenParamItem("TOLERANCE")->SetValue("5");
    auto testCoil = std::make_shared<CCoil>();
    testCoil->SetCoilName("Bench coil");
    // Factor 1 makes field and current the same number: 10 A/m asks for 10 A.
    testCoil->SetCoilFactor("1");
    testCoil->SetSwitchSetting("B");
    CurrentTest->SpecialObject = testCoil;
}

void PowerMagneticsBench::SetOption(const QString& name, const QString& value)
{
    if (!SetupParameters->Add(name, value, "OPTIONS"))
        SetupParameters->Item(name)->SetValue(value);
}

void PowerMagneticsBench::SetCoilsGeneral(const QString& key, const QString& value)
{
    platform::profile::WriteString("GENERAL", key, value, "COILS.INI");
}

QStringList PowerMagneticsBench::Lines()
{
    QStringList lines;
    const QList<QByteArray> received = source.Received();
    for (qsizetype i = mark_; i < received.size(); ++i) {
        const QString line = QString::fromLatin1(received.at(i));
        if (line != ":SYST:ERR?")
            lines << line;
    }
    // Each line is handed out once; a second call returns only what came since.
    Mark();
    return lines;
}

QByteArray PowerMagneticsBench::ResultsLog() const { return testsupport::ReadBytes(SettingsPath("TTTT.RRR")); }

void PowerMagneticsBench::At(qint64 at, std::function<void()> action)
{
    // The flag is shared so that copies of the listener agree that the action has been queued;
    // later clock changes then do nothing.
    clock.clock().AddListener([at, action, done = std::make_shared<bool>(false)](qint64 now) {
        if (*done || now < at)
            return;
        *done = true;
        // Queued, so the action runs from the event loop and not inside the clock's notification.
        QMetaObject::invokeMethod(qApp, action, Qt::QueuedConnection);
    });
}

} // namespace enginetest
