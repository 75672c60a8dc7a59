/*
 * Calls members of ACSRC against the simulated source of SourceBench and compares what arrives
 * there, line for line, including the pauses of the virtual clock. A table covers single calls,
 * each on a newly opened driver; the tests after it run sequences in which an earlier mode, range
 * or load affects a later call. They depend on Open, which identifies the source and then sets the
 * mark from which Traffic() counts.
 */
#include "ACSRCTest.h"

#include "common/VbError.h"

#include <functional>

namespace {

// One call and what it must cause. An empty traffic list means that the source receives nothing,
// an empty event list that the output signal stays silent.
struct MemberCase {
    const char* what;
    sim::SimACSource::Model model;
    std::function<void(ACSRC&)> call;
    // Written in the notation of Traffic(): "~20" says the clock moved on 20 ms before the next
    // line, so a changed wait fails the row just like a changed command.
    QStringList traffic;
    QList<int> outputEvents;
};

QList<int> Events(const QSignalSpy& spy)
{
    QList<int> events;
    for (const auto& call : spy)
        events.append(call.at(0).toInt());
    return events;
}

// The model decides the driver's branch: for a range change the generic source gets a
// VOLT:RANG:PAIR line first and the Kyvulvi models do not, while INST lines belong to the
// three-phase model.
const auto kGeneric = sim::SimACSource::GenericModel();
const auto kKyv45 = sim::SimACSource::SinglePhaseKyvulvi();
const auto kKyv135 = sim::SimACSource::ThreePhaseKyvulvi();

} // namespace

TEST_F(SourceBench, MembersSendTheirExactLinesAndWaits)
{
    // Voltage rounds to one decimal, so 229.996 becomes 230.0. The protection delay is held
    // between 0.1 and 5: 0.05 is sent as 0.1 and 7 as 5, while 0.2, inside the limits, keeps a
    // blank for the sign and loses its zero. SetVRange reads the range first and changes nothing
    // when 30 is wanted and 300 is set. The mag test rows switch the output off, handle the range
    // and switch it on again, hence the events 0 and 1.
    const QList<MemberCase> cases = {
        {"Off", kGeneric, [](ACSRC& d) { d.Off(1, 1); }, {":OUTP 0", kErr}, {0}},
        {"ON_", kGeneric, [](ACSRC& d) { d.ON_(1, 1); }, {":OUTP 1;*WAI", "~20", kErr, ":OUTP?", kErr}, {1}},
        {"IsOutputOn", kGeneric, [](ACSRC& d) { d.IsOutputOn(); }, {":OUTP?", kErr}, {}},
        {"Voltage let 230", kGeneric, [](ACSRC& d) { d.Voltage(1, 1, 230); }, {":SOUR:VOLT 230.0", kErr}, {}},
        {"Voltage let 229.996", kGeneric, [](ACSRC& d) { d.Voltage(1, 1, QStringLiteral("229.996")); },
         {":SOUR:VOLT 230.0", kErr}, {}},
        {"Voltage let 92.5", kGeneric, [](ACSRC& d) { d.Voltage(1, 1, 92.5); }, {":SOUR:VOLT 92.5", kErr}, {}},
        {"Voltage let 0", kGeneric, [](ACSRC& d) { d.Voltage(1, 1, 0); }, {":SOUR:VOLT 0.0", kErr}, {}},
        {"Voltage get", kGeneric, [](ACSRC& d) { d.Voltage(1, 1); }, {":MEAS:VOLT?", kErr}, {}},
        {"limit get", kGeneric, [](ACSRC& d) { d.limit(1, 1); }, {":MEAS:CURR?", kErr}, {}},
        {"limit let", kGeneric, [](ACSRC& d) { d.limit(1, 1, 5); }, {":CURR  5", kErr}, {}},
        {"SetCurrentLimit", kGeneric, [](ACSRC& d) { d.SetCurrentLimit(5); },
         {"SOUR:CURR  5", "~20", kErr, "SOUR:CURR?", kErr}, {}},
        {"SetCurrentProtectionState", kGeneric, [](ACSRC& d) { d.SetCurrentProtectionState("ON"); },
         {"CURR:PROT:STAT ON", kErr}, {}},
        {"SetCurrentProtectionDelay 0.05", kGeneric, [](ACSRC& d) { d.SetCurrentProtectionDelay(0.05f); },
         {"CURR:PROT:DELAY 0.1", kErr}, {}},
        {"SetCurrentProtectionDelay 0.1", kGeneric, [](ACSRC& d) { d.SetCurrentProtectionDelay(0.1f); },
         {"CURR:PROT:DELAY  .1", kErr}, {}},
        {"SetCurrentProtectionDelay 0.2", kGeneric, [](ACSRC& d) { d.SetCurrentProtectionDelay(0.2f); },
         {"CURR:PROT:DELAY  .2", kErr}, {}},
        {"SetCurrentProtectionDelay 5", kGeneric, [](ACSRC& d) { d.SetCurrentProtectionDelay(5.0f); },
         {"CURR:PROT:DELAY  5", kErr}, {}},
        {"SetCurrentProtectionDelay 7", kGeneric, [](ACSRC& d) { d.SetCurrentProtectionDelay(7.0f); },
         {"CURR:PROT:DELAY 5", kErr}, {}},
        {"Frequency 50 on AC", kGeneric, [](ACSRC& d) { d.Frequency(50); }, {":MODE?", kErr, ":FREQ  50", kErr}, {}},
        {"Frequency \"60\" on AC", kGeneric, [](ACSRC& d) { d.Frequency(QStringLiteral("60")); },
         {":MODE?", kErr, ":FREQ  60", kErr}, {}},
        {"Frequency 0", kGeneric, [](ACSRC& d) { d.Frequency(0); }, {":MODE DC", kErr}, {}},
        {"Frequency \"0\"", kGeneric, [](ACSRC& d) { d.Frequency(QStringLiteral("0")); }, {":MODE DC", kErr}, {}},
        {"Mode AC", kGeneric, [](ACSRC& d) { d.Mode("AC"); }, {":MODE AC", kErr}, {}},
        {"GetACDCMode", kGeneric, [](ACSRC& d) { d.GetACDCMode(); }, {":MODE?", kErr}, {}},
        {"MainSync on", kGeneric, [](ACSRC& d) { d.MainSync(true); }, {"FREQ:MODE SENS"}, {}},
        {"MainSync off", kGeneric, [](ACSRC& d) { d.MainSync(false); }, {"FREQ:MODE FIX"}, {}},
        {"GetVRange", kGeneric, [](ACSRC& d) { d.GetVRange(); }, {"VOLT:RANG?", kErr}, {}},
        {"SetVRange already set", kGeneric, [](ACSRC& d) { d.SetVRange("300"); }, {"VOLT:RANG?", kErr}, {}},
        {"SetVRange 30 inside 300", kGeneric, [](ACSRC& d) { d.SetVRange("30"); }, {"VOLT:RANG?", kErr}, {}},
        {"SetVRange 135 other model", kGeneric, [](ACSRC& d) { d.SetVRange("135"); },
         {"VOLT:RANG?", "VOLT:RANG:PAIR 135/270", "VOLT:RANG 135", "~4000", kErr}, {}},
        {"SetVRange 150 other model", kGeneric, [](ACSRC& d) { d.SetVRange("150"); },
         {"VOLT:RANG?", "VOLT:RANG:PAIR 150/300", "VOLT:RANG 150", "~4000", kErr}, {}},
        {"SetVRange 150 listed model", kKyv45, [](ACSRC& d) { d.SetVRange("150"); },
         {"VOLT:RANG?", "VOLT:RANG 150", "~4000", kErr}, {}},
        {"mag test, range already set", kGeneric, [](ACSRC& d) { d.SetVRangeDuringMagTest("300"); },
         {":OUTP 0", kErr, "VOLT:RANG?", kErr, ":OUTP 1;*WAI", "~20", kErr, ":OUTP?", kErr}, {0, 1}},
        {"mag test, range change", kGeneric, [](ACSRC& d) { d.SetVRangeDuringMagTest("150"); },
         {":OUTP 0", kErr, "VOLT:RANG?", "VOLT:RANG:PAIR 150/300", "VOLT:RANG 150", "~4000", kErr,
          ":OUTP 1;*WAI", "~20", kErr, ":OUTP?", kErr},
         {0, 1}},
        {"mag test DC", kGeneric, [](ACSRC& d) { d.SetVRangeDuringMagTest_DC("200"); },
         {":OUTP 0", kErr, "VOLT:RANG?", "VOLT:RANG:PAIR 200/400", "VOLT:RANG 200", "~4000", kErr,
          ":OUTP 1;*WAI", "~20", kErr, ":OUTP?", kErr},
         {0, 1}},
        {"mag test DC listed model", kKyv135, [](ACSRC& d) { d.SetVRangeDuringMagTest_DC("400"); },
         {":OUTP 0", kErr, "VOLT:RANG?", "VOLT:RANG 400", "~4000", kErr, ":OUTP 1;*WAI", "~20", kErr, ":OUTP?",
          kErr},
         {0, 1}},
        {"SelectPhase single-phase", kGeneric, [](ACSRC& d) { d.SelectPhase(2); }, {}, {}},
        {"SelectPhase 2 three-phase", kKyv135, [](ACSRC& d) { d.SelectPhase(2); },
         {"INST:COUP?", "INST:COUP NONE", "~500", kErr, "INST:NSEL  2", kErr, "INST:SEL?", kErr}, {}},
        {"SelectPhase 4 three-phase", kKyv135, [](ACSRC& d) { d.SelectPhase(4); },
         {"INST:COUP ALL", "~500", kErr}, {}},
        {"oldSelectPhase B", kKyv135, [](ACSRC& d) { d.oldSelectPhase("b"); },
         {"INST:COUP NONE", "~500", kErr, "INST:NSEL 2", kErr, "INST:SEL?", kErr}, {}},
        {"oldSelectPhase with an A", kKyv135, [](ACSRC& d) { d.oldSelectPhase("CA"); },
         {"INST:COUP NONE", "~500", kErr, "INST:NSEL 1", kErr, "INST:SEL?", kErr}, {}},
        {"SetPhaseAngle single-phase", kGeneric, [](ACSRC& d) { d.SetPhaseAngle(120, 2); }, {":PHAS 120", kErr}, {}},
        {"SetPhaseAngle three-phase", kKyv135, [](ACSRC& d) { d.SetPhaseAngle(-30, 3); },
         {"INST:COUP?", "INST:COUP NONE", "~500", kErr, "INST:NSEL  3", kErr, "INST:SEL?", kErr, ":PHAS -30", kErr}, {}},
        {"SetPhaseVoltage single-phase", kGeneric, [](ACSRC& d) { d.SetPhaseVoltage(230, 1); },
         {":SOUR:VOLT 230.0", kErr}, {}},
        {"Current single-phase AC", kGeneric, [](ACSRC& d) { d.Current(1, 1); }, {":MODE?", ":MEAS:CURR?;*WAI"}, {}},
        {"Current three-phase all", kKyv135, [](ACSRC& d) { d.Current(1, 4); },
         {"INST:COUP ALL", "~500", kErr, ":MODE?", ":MEAS:CURR?;*WAI"}, {}},
        {"Reset", kGeneric, [](ACSRC& d) { d.Reset(); }, {"*RST", kErr}, {}},
        {"StopTest", kGeneric, [](ACSRC& d) { d.StopTest(1); }, {"ABORT", kErr}, {}},
        {"status get", kGeneric, [](ACSRC& d) { d.status(); }, {kErr}, {}},
        {"Phases", kGeneric, [](ACSRC& d) { d.Phases(); }, {kErr}, {}},
        {"Identify", kGeneric, [](ACSRC& d) { d.Identify(); }, {}, {}},
        {"count", kGeneric, [](ACSRC& d) { d.count(); }, {}, {}},
    };
    for (const MemberCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before Open, because Open has the driver identify the source. The rows share one
        // source yet count on its starting state: a row that expects 300 to be set already follows
        // rows that chose 150.
        source.SetModel(c.model);
        ACSRC driver;
        Open(driver);
        // Created after Open so that a signal sent while connecting is not counted.
        QSignalSpy output(&driver, &ACSRC::ReflectOutputState);
        c.call(driver);
        EXPECT_EQ(Traffic(), c.traffic);
        EXPECT_EQ(Events(output), c.outputEvents);
        // MainSync sends no error query, so an entry queued for a bad line would show up here and
        // not in the traffic.
        EXPECT_EQ(source.ErrorCount(), 0);
        EXPECT_TRUE(driver.InstrumentFound());
    }
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(SourceBench, FrequencyOnADcSourceSwitchesToAcFirst)
{
    ACSRC driver;
    Open(driver);
    // Frequency 0 is sent as :MODE DC. The assertion below stops the test if that fails, since the
    // next call would then take the AC path.
    driver.Frequency(0);
    ASSERT_EQ(source.Mode(), QStringLiteral("DC"));
    Mark();
    // The driver reads the mode, finds DC and sets AC before the frequency; on a source already on
    // AC the :MODE AC line is left out.
    driver.Frequency(60);
    EXPECT_EQ(Traffic(), (QStringList{":MODE?", kErr, ":MODE AC", kErr, ":FREQ  60", kErr}));
    EXPECT_EQ(source.Mode(), QStringLiteral("AC"));
    EXPECT_DOUBLE_EQ(source.Frequency(), 60);
}

TEST_F(SourceBench, RangeMembersSetTheSourceAndMaxVoltage)
{
    ACSRC driver;
    Open(driver);
    ASSERT_FLOAT_EQ(driver.MaxVoltage(), 300.0f);
    driver.SetVRange("300");
    EXPECT_FLOAT_EQ(driver.MaxVoltage(), 300.0f);
    // On this model 135 is the lower half of the pair 135/270, so the pair is selected first, and
    // MaxVoltage follows from 300 down to 135.
    driver.SetVRange("135");
    EXPECT_EQ(source.RangePair(), QStringLiteral("135/270"));
    EXPECT_EQ(source.Range(), 135);
    EXPECT_FLOAT_EQ(driver.MaxVoltage(), 135.0f);
    // Puts in a wrong maximum: GetVRange has to replace the 1 by the 135 it reads, so a query
    // refreshes MaxVoltage too.
    driver.setMaxVoltage(1);
    EXPECT_DOUBLE_EQ(driver.GetVRange().toDouble(), 135.0);
    EXPECT_FLOAT_EQ(driver.MaxVoltage(), 135.0f);
    EXPECT_EQ(source.ErrorCount(), 0);
}

TEST_F(SourceBench, CurrentOnADcSourceAndFromTheLoad)
{
    ACSRC driver;
    Open(driver);
    driver.Voltage(1, 1, 230);
    driver.ON_(1, 1);
    // 230 volts across 46 ohms give 230 / 46 = 5 amperes, expected on AC and on DC alike.
    source.SetLoadResistance(46);
    EXPECT_DOUBLE_EQ(driver.Current(1, 1), 5.0);
    driver.Frequency(0);
    Mark();
    EXPECT_DOUBLE_EQ(driver.Current(1, 1), 5.0);
    EXPECT_EQ(Traffic(), (QStringList{":MODE?", ":MEAS:CURR:DC?;*WAI"}));
    // Asked last because IsOutputOn sends a query of its own, which would have shown in the
    // traffic compared above. The 1 confirms that the change to DC left the output on.
    EXPECT_EQ(driver.IsOutputOn(), 1);
}

