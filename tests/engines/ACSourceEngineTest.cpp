/*
 * Runs the AC source engine against a simulated source and checks the commands it sends. A Make
 * helper builds the test and ends with Mark, Step or engine.Run drives the engine, and SourceLines
 * or Lines returns the log to compare; a case that loops makes its test anew so that its counts
 * start afresh. The later tests cover what must stop a list from going out: an operator's stop, a
 * source that is not ready, and parameters the engine has to refuse. The last one uses the switch
 * engine on the same bench.
 */
#include "PowerQualityBench.h"

#include "common/VbError.h"
#include "tests/support/ErrorOf.h"
#include "vantor/engines/CTavo_ACSource_Dash11_Engine.h"
#include "vantor/model/RunRefusal.h"
#include "vantor/engines/CTavo_Dash11_Engine.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"
#include "tests/support/RunPhases.h"

#include <QLocale>

namespace {

using enginetest::PowerQualityBench;

// AddValue is made public because the spoiling functions further down call it through an
// ACSourceEngine reference. A protected member could not be reached that way from the class each
// TEST_F derives from this one.
class ACSourceEngine : public PowerQualityBench {
public:
    using PowerQualityBench::AddValue;

protected:
    // The defaults give an event of 0.02 s, an interval of 1 s and three events, on which the
    // expected dwell times, counts and run time below are based.
    void MakeDipsTest(const QString& type, const QString& voltage, const QString& units,
                      const QString& teventUnits = "sec", const QString& tevent = "0.02")
    {
        NewTest(type, 12);
        AddValue("VOLTAGE", voltage, units);
        AddValue("TEVENT", tevent, teventUnits);
        AddValue("TINTERVAL", "1", "sec");
        AddValue("Number of Events", "3", "");
        AddValue("ANGLE", "90", "deg");
        AddGeneral("UNOM", "230");
        AddGeneral("FREQUENCY", "50");
        // Comes last, when the test is complete, so that the log and the time are measured from
        // the start of the run.
        Mark();
    }
    void MakeVariationsTest(const QString& phase, const QString& t1 = "1", const QString& t3 = "3")
    {
        NewTest("AC VOLTAGE VARIATIONS", 20);
        AddValue("VOLTAGE", "115.5", "V");
        AddValue("T1", t1, "sec");
        AddValue("T2", "2", "sec");
        AddValue("T3", t3, "sec");
        AddValue("TINTERVAL", "10", "sec");
        AddValue("Number of Events", "2", "");
        // An empty phase leaves the variation out altogether, which is not the same as a phase the
        // engine does not know.
        if (!phase.isEmpty())
            AddStates("PHASE SELECTION", {phase});
        AddGeneral("UNOM", "230");
        AddGeneral("FREQUENCY", "50");
        Mark();
    }
    void Step()
    {
        // The engine takes both by reference, so they need variables; the tests judge a step by
        // its log and not by these.
        qint32 count = 1;
        bool taken = true;
        engine.ExecuteSingleStep(0, count, taken, 1);
    }
    // The first line with that header, without the header.
    static QString Value(const QStringList& lines, const QString& header)
    {
        // The blank is part of the match: a command that ran into its value, such as
        // TRIG:SYNC:PHASE90, would not be found. The same blank is cut off with the header.
        for (const QString& line : lines)
            if (line.startsWith(header + QLatin1Char(' ')))
                return line.mid(header.size() + 1);
        return QStringLiteral("<none>");
    }
    CTavo_ACSource_Dash11_Engine engine;
};

TEST_F(ACSourceEngine, DipsVoltageTexts)
{
    struct Case {
        const char* type;
        const char* units;
        const char* value;
        const char* listVoltage;
    };
    // The first figure is the dip, the second UNOM. 40 % of 230 is 92, and 115.5 V is sent as it
    // stands. The standard step type takes its value as a percentage even when the units say V: 70
    // gives 161.
    const Case cases[] = {
        {"AC VOLTAGE DIPS", "%", "40", "92,230"},
        {"AC VOLTAGE DIPS", "%", "0", "0,230"},
        {"AC VOLTAGE DIPS", "V", "115.5", "115.5,230"},
        {"VOLTAGE DIPS (STANDARD STEP)", "V", "70", "161,230"},
        // The DC dips go to the voltage set, as the AC dips do; 0 is the
        // interruption.
        {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "%", "40", "92,230"},
        {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "V", "100", "100,230"},
        {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "%", "0", "0,230"},
    };
    for (const Case& c : cases) {
        MakeDipsTest(c.type, c.value, c.units);
        Step();
        const QStringList src = SourceLines();
        EXPECT_EQ(Value(src, "LIST:VOLT"), QString::fromLatin1(c.listVoltage)) << c.type << " " << c.value;
        // The angle as the model writes a run value, with its leading blank.
        EXPECT_EQ(Value(src, "TRIG:SYNC:PHASE"), "90");
        EXPECT_FALSE(src.contains("TRIG:SYNC:PHASE90"));
        EXPECT_EQ(Value(src, "LIST:COUNT"), "3");
        EXPECT_EQ(src.count("INIT:IMM"), 1);
    }
}

TEST_F(ACSourceEngine, ShortInterruptionsHaveNoVoltageAndNoRange)
{
    MakeDipsTest("AC VOLTAGE SHORT INTERRUPTIONS", "100", "V");
    Step();
    const QStringList src = SourceLines();
    // The test asks for 100 V, but an interruption goes to 0 whatever its VOLTAGE says.
    EXPECT_TRUE(Value(src, "LIST:VOLT").startsWith("0,")) << src.join(" | ").toStdString();
    EXPECT_TRUE(src.filter("VOLT:RANG").isEmpty());
}

TEST_F(ACSourceEngine, EventTimeByTheTimeRule)
{
    struct Case {
        const char* units;
        const char* value;
        float mains;
        const char* dwell;
    };
    // Milliseconds are converted, never read as seconds.
    const Case cases[] = {
        {"Periods", "10", 50, "0.2,1"},
        {"Periods", "10", 0, "0.2,1"},
        {"msec", "10", 0, "0.01,1"},
        {"ms", "10", 0, "0.01,1"},
        {"sec", "0.5", 0, "0.5,1"},
    };
    // Ten periods at 50 Hz last 0.2 s, also when MainsFrequency is 0, and 10 ms become 0.01 s. The
    // second figure is TINTERVAL, 1 s in each case.
    for (const Case& c : cases) {
        MainsFrequency = c.mains;
        MakeDipsTest("AC VOLTAGE DIPS", "40", "%", c.units, c.value);
        Step();
        EXPECT_EQ(Value(SourceLines(), "LIST:DWELL"), QString::fromLatin1(c.dwell)) << c.units << " " << c.value;
    }
    // Units the rule cannot convert are refused before anything is sent.
    MakeDipsTest("AC VOLTAGE DIPS", "40", "%", "min", "10");
    // Only a RunRefusal is caught; another kind of exception leaves the test and fails it.
    try {
        Step();
        ADD_FAILURE() << "an event in minutes was not refused";
    } catch (const RunRefusal& refusal) {
        EXPECT_EQ(refusal.Description(),
                  "The test cannot run: its TEVENT units \"min\" are not periods, milliseconds or seconds.");
    }
    EXPECT_EQ(SourceLines(), QStringList());
}

TEST_F(ACSourceEngine, NumbersKeepThePointUnderAGermanLocale)
{
    // Takes a copy of the default in force, so it has to be made before the default is changed.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    MakeDipsTest("AC VOLTAGE DIPS", "115.5", "V", "Periods", "10");
    Step();
    // The default holds for the whole process and is put back before anything is compared.
    QLocale::setDefault(before);
    const QStringList src = SourceLines();
    // With a decimal comma the list would read 115,5,230, three voltages instead of two.
    EXPECT_EQ(Value(src, "LIST:VOLT"), "115.5,230");
    EXPECT_EQ(Value(src, "LIST:DWELL"), "0.2,1");
}

TEST_F(ACSourceEngine, VariationsListAndPhaseSelection)
{
    struct Case {
        const char* phase;
        const char* selection;
    };
    for (const Case& c : {Case{"ALL PHASES", "INST:COUP ALL"}, Case{"PHASE B", "INST:NSEL  2"}, Case{"", nullptr},
                          Case{"NEUTRAL", nullptr}}) {
        MakeVariationsTest(c.phase);
        Step();
        const QStringList src = SourceLines();
        // Voltages and dwell times pair up by position: the dip of 115.5 V is held for T1 and T2,
        // then the nominal voltage for T3 and TINTERVAL, which gives 1, 2, 3 and 10 s after the
        // two short points at the start.
        EXPECT_EQ(Value(src, "LIST:VOLT"), "230,230,115.5,115.5,230,230") << c.phase;
        EXPECT_EQ(Value(src, "LIST:DWELL"), "0.005,0.005,1,2,3,10");
        EXPECT_EQ(Value(src, "LIST:COUNT"), "2");
        // PHASE B is selected as number 2. With no phase selection, or one the engine does not
        // know, no INST command may go out.
        if (c.selection)
            EXPECT_TRUE(src.contains(c.selection)) << c.phase << ": " << src.join(" | ").toStdString();
        else
            EXPECT_TRUE(src.filter("INST:").isEmpty()) << c.phase;
    }
}

TEST_F(ACSourceEngine, StopBeforeTheListSendsNoListOfAnyType)
{
    const QString types[] = {"AC VOLTAGE DIPS", "VOLTAGE DIPS (STANDARD STEP)", "AC VOLTAGE SHORT INTERRUPTIONS",
                             "DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "AC VOLTAGE VARIATIONS", "DC VOLTAGE VARIATIONS"};
    for (const QString& type : types) {
        // Set anew for each type, because the stop inside the loop ends the run.
        MarkRunUnderWay();
        if (type.contains("VARIATIONS")) {
            MakeVariationsTest("ALL PHASES");
            // The helper makes an AC test, so the type is put in afterwards, both in the test and
            // in the selection.
            CurrentTest->SetPulseType(type);
            SelectType(type);
        } else {
            MakeDipsTest(type, "40", "%");
        }
        // The source stays armed until the operator's Stop arrives inside the first readiness wait,
        // between its questions 200 ms apart.
        source.replaced.insert("TRIG:STAT?", "ARM");
        // The source turns idle in the same moment as the stop. The wait would then end with a
        // ready source, so only the stop itself can keep the list from being sent.
        At(Now() + 300, [this] {
            MarkRunStopped();
            source.replaced.insert("TRIG:STAT?", "IDLE");
        });
        Step();
        // Takes the fixed reply away, so the next type starts with the source answering for
        // itself.
        source.replaced.remove("TRIG:STAT?");
        const QStringList lines = Lines();
        // More than one question shows that the engine was already waiting when the stop came; a
        // run stopped earlier would pass the checks below without testing this.
        EXPECT_GT(lines.count("SRC TRIG:STAT?"), 1) << type.toStdString() << ": the stop came in the wait";
        EXPECT_TRUE(lines.filter("LIST:").isEmpty()) << type.toStdString() << ": " << lines.join(" | ").toStdString();
        EXPECT_FALSE(lines.contains("SRC INIT:IMM")) << type.toStdString();
    }
}

TEST_F(ACSourceEngine, ReadinessWaitsWhileArmedOrBusy)
{
    MakeDipsTest("AC VOLTAGE DIPS", "40", "%");
    source.SetArmDelay(100);
    Step();
    // Read after Step has returned, so the difference from start_ covers the whole step.
    const qint64 listStart = Now();
    // The step waited out the list (3 x 1.02 s) before it ended.
    EXPECT_EQ(source.TriggerState(), "IDLE");
    // Three events of 0.02 s, each with its interval of 1 s, make 3060 ms.
    EXPECT_GE(listStart - start_, 3060);
}

TEST_F(ACSourceEngine, ReadinessByReply)
{
    struct Case {
        const char* reply;
        int polls; // of one readiness wait, when the reply never changes
    };
    // An empty reply: the driver itself asks three times before it gives up.
    for (const Case& c : {Case{"IDLE", 1}, Case{"", 3}, Case{"WTG", 1}}) {
        // The reply is fixed before the test is made and is replaced by the next case.
        source.replaced.insert("TRIG:STAT?", c.reply);
        MakeDipsTest("AC VOLTAGE DIPS", "40", "%");
        engine.CheckifSourceIsReady();
        const QStringList lines = Lines();
        EXPECT_EQ(lines.count("SRC TRIG:STAT?"), c.polls) << c.reply;
        // An answer that ends the wait at the loop test had its error query.
        EXPECT_EQ(lines.size(), c.polls) << c.reply;
    }
    // Armed: the wait goes on, asking every 200 ms, until the reply changes.
    source.replaced.insert("TRIG:STAT?", "ARM");
    MakeDipsTest("AC VOLTAGE DIPS", "40", "%");
    // Questions 200 ms apart fall at about 0, 200, 400 and 600 ms before the change, hence more
    // than three.
    At(Now() + 700, [this] { source.replaced.insert("TRIG:STAT?", "IDLE"); });
    engine.CheckifSourceIsReady();
    EXPECT_GT(Lines().count("SRC TRIG:STAT?"), 3);
}

TEST_F(ACSourceEngine, RefusesWhatCannotRunBeforeSendingAnything)
{
    struct Case {
        const char* what;
        std::function<void(ACSourceEngine&)> spoil;
        const char* named;
    };
    const Case cases[] = {
        {"UNOM text", [](ACSourceEngine&) { CurrentTest->GenParamItem("UNOM")->SetValue("abc"); }, "abc"},
        {"FREQUENCY text", [](ACSourceEngine&) { CurrentTest->GenParamItem("FREQUENCY")->SetValue(""); }, "FREQUENCY"},
        {"no events", [](ACSourceEngine& t) { t.AddValue("X", "1", ""); CurrentTest->Remove("Number of Events"); },
         "Number of Events"},
        {"events 0",
         [](ACSourceEngine& t) {
             // The helper has already added this parameter with 3, so it is removed before it is
             // added with 0.
             CurrentTest->Remove("Number of Events");
             t.AddValue("Number of Events", "0", "");
         },
         "Number of Events"},
    };
    // Each case runs twice on a freshly spoiled test, as a single step and as a full run, since
    // both ways in must refuse it.
    for (const Case& c : cases) {
        MakeDipsTest("AC VOLTAGE DIPS", "40", "%");
        c.spoil(*this);
        const int single = testsupport::ErrorOf([&] { Step(); });
        EXPECT_EQ(single, 5) << c.what;
        MakeDipsTest("AC VOLTAGE DIPS", "40", "%");
        c.spoil(*this);
        // Stays empty if the run is not refused, and then the check for the name fails too.
        QString message;
        try {
            engine.Run();
        } catch (const VbError& e) {
            message = e.Description();
        }
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.named))) << c.what << ": " << message.toStdString();
        // Lines covers the whole bench and not just the source, so no other instrument may have
        // been addressed either.
        EXPECT_TRUE(Lines().isEmpty()) << c.what;
    }
    // One of the two times is 0 and the other keeps its usual value, so each refusal has a single
    // cause.
    for (const char* zero : {"T1", "T3"}) {
        MakeVariationsTest("ALL", QString::fromLatin1(zero) == "T1" ? "0" : "1", QString::fromLatin1(zero) == "T3" ? "0" : "3");
        EXPECT_EQ(testsupport::ErrorOf([&] { engine.Run(); }), 5) << zero;
        EXPECT_TRUE(Lines().isEmpty()) << zero;
    }
    // Counts beyond 16 bits.
    MakeDipsTest("AC VOLTAGE DIPS", "40", "%");
    // 40000 is above 32767, the largest signed 16-bit number. The first call puts it in one count,
    // the second sets that back to 1 and puts it in the other.
    SetTiming(3, 40000);
    EXPECT_EQ(testsupport::ErrorOf([&] { engine.Run(); }), 5);
    SetTiming(3, 1, 3, 40000);
    EXPECT_EQ(testsupport::ErrorOf([&] { engine.Run(); }), 5);
    EXPECT_TRUE(Lines().isEmpty());
}

TEST_F(ACSourceEngine, SwitchEngineRefusesAPercentTestWithoutANumericUnom)
{
    NewTest("AC VOLTAGE DIPS", 10);
    AddValue("VOLTAGE", "40", "%");
    AddValue("ANGLE", "0", "deg");
    AddStates("PHASE SELECTION", {"PHASE A"});
    AddValue("NUMBER OF EVENTS", "1", "");
    AddValue("TEVENT", "10", "Periods");
    // A number followed by its unit does not count as numeric. The 40 % has to be taken of this
    // value, so the engine must refuse and not work with the leading 230.
    AddGeneral("Unom", "230 V");
    Mark();
    CTavo_Dash11_Engine dips;
    EXPECT_EQ(testsupport::ErrorOf([&] { dips.Run(); }), 5);
    // The single step has to make the same check itself, as it can be called without Run.
    qint32 count = 1;
    bool taken = true;
    EXPECT_EQ(testsupport::ErrorOf([&] { dips.ExecuteSingleStep(0, count, taken, 1); }), 5);
    EXPECT_TRUE(Lines().isEmpty());
}

} // namespace
