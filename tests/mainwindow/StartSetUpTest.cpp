#include "RunStartPaths.h"
#include "SmallTestOnTheBench.h"
#include "BoxCheckedSweepBench.h"

#include "platform/ui/Dialogs.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/base/Globals.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CheckTestState.h"

#include <functional>
#include <iostream>
#include <memory>
#include <tuple>

namespace {

using namespace runstart;
using namespace sweeptest;

// The starts of a run asked for: the window's three buttons and the
// automation client's three calls.
const Start kStarts[] = {Start::Go,      Start::Single,     Start::StepByStep,
                         Start::TestRun, Start::TestSingle, Start::TestStepByStep};

const QString kInstruments[] = {QStringLiteral("AC switch"), QStringLiteral("AC source")};

// The lines an instrument got that set it: its queries and error queries
// left out (what a query asks of an instrument changes nothing in it).
QList<QByteArray> SettingLines(const QList<Sent>& sent, const QString& instrument)
{
    QList<QByteArray> lines;
    for (const QByteArray& line : LinesOf(sent, instrument))
        if (!IsQuery(line) && !IsErrorQuery(line))
            lines << line.trimmed();
    return lines;
}

// The set-up of every shipped type as the instruments get it, in its order
// (queries and error queries aside), when the source holds the state
// SourceAsTheSetUpFindsIt leaves: the switch types set the switch for their
// operation on mains and the source to AC; short interruptions also sets the
// source's current limit and takes it to 0 V, off; the source's list types
// set its range where theirs differs, its voltage and mode; power magnetics
// arms the source's current protection.
QList<Sent> SetUpLinesOf(const QString& type)
{
    const QString acSwitch = QStringLiteral("AC switch");
    const QString acSource = QStringLiteral("AC source");
    const QList<Sent> dips{{acSwitch, ":POWER:SOURCE THREE"}, {acSwitch, ":OUTPUT:POWER MAINS"},
                           {acSwitch, ":OPERATION DIPS"},     {acSwitch, ":MODE NORMAL"},
                           {acSource, ":MODE AC"},            {acSource, ":OUTP 1;*WAI"}};
    const QList<Sent> interruptions{{acSwitch, ":POWER:SOURCE THREE"}, {acSwitch, ":OUTPUT:POWER MAINS"},
                                    {acSwitch, ":OPERATION INTERRUPTION"}, {acSwitch, ":MODE NORMAL"},
                                    {acSource, ":MODE AC"},             {acSource, "SOUR:CURR  22"},
                                    {acSource, "SOUR:CURR  22"},        {acSource, ":SOUR:VOLT 0.0"},
                                    {acSource, ":OUTP 0"}};
    const QList<Sent> dcLists{{acSource, "VOLT:RANG:PAIR 150/300"}, {acSource, "VOLT:RANG 300"},
                              {acSource, ":SOUR:VOLT 230.0"},       {acSource, ":MODE DC"},
                              {acSource, ":OUTP 1;*WAI"}};
    const QList<Sent> acVariations{{acSource, ":MODE AC"},         {acSource, "VOLT:RANG:PAIR 150/300"},
                                   {acSource, "VOLT:RANG 300"},    {acSource, ":SOUR:VOLT 230.0"},
                                   {acSource, ":FREQ  50"},        {acSource, ":OUTP 1;*WAI"}};
    const QList<Sent> powerMagnetics{{acSource, "CURR:PROT:DELAY  .2"}, {acSource, "CURR:PROT:STAT ON"}};
    const TypeLines table[] = {
        {"AC VOLTAGE DIPS", dips},
        {"AC VOLTAGE DIPS (STANDARD STEP)", dips},
        {"AC VOLTAGE SHORT INTERRUPTIONS", interruptions},
        {"AC VOLTAGE DIPS (PHASE TO PHASE)", dips},
        {"DC VOLTAGE DIPS/SHORT INTERRUPTIONS", dcLists},
        {"AC VOLTAGE VARIATIONS", acVariations},
        {"DC VOLTAGE VARIATIONS", dcLists},
        {"POWER MAGNETICS CONTINUOUS", powerMagnetics},
        {"POWER MAGNETICS BURST", powerMagnetics},
    };
    return LinesWrittenDownFor(table, type, "set-up");
}

// After a run of one shipped type, each start of every other type: the
// instruments get that type's whole set-up first, whatever the run before
// left in them.
class StartSetUp : public BoxCheckedSweepBench, public ::testing::WithParamInterface<std::tuple<const char*, bool>> {
protected:
    void SetUp() override
    {
        BoxCheckedSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        // The coil's switch position and the question about the report are
        // answered as Escape would; any other box is kept and judged.
        ui::TestResponder::Instance().SetUnexpectedHandler([this](const ui::DialogRecord& box) {
            if (!box.prompt.startsWith(QLatin1String("Switch Position")) && box.title != QLatin1String("Test Report"))
                boxes << box.title + QStringLiteral(" / ") + box.prompt;
        });
        // A step-by-step run waits after its one step for the next press,
        // which ends it.
        SetPauseTestHandler([this] {
            if (!StepByStepRunWaits())
                PauseTest();
            else if (client)
                client->TestStepByStep();
            else
                cmdStepPulse_Click();
        });
    }
    void TearDown() override
    {
        SetPauseTestHandler([] { PauseTest(); });
        client.reset();
        RemoteControlActive = false;
        BoxCheckedSweepBench::TearDown();
    }

    // The operator chooses the type and makes its small test.
    void SmallTestOf(const QString& type)
    {
        SelectType(type);
        if (HasFatalFailure())
            return;
        benchtest::MakeShortestTest(type);
        TestChanged = false;
    }

    // The source's range and current limit as the run before may have left
    // them, set the same before every start: a type sets the range only
    // where it differs, so its set-up is written down for this one state.
    void SourceAsTheSetUpFindsIt()
    {
        acSource.Feed("VOLT:RANG:PAIR 135/270\n");
        acSource.Feed("VOLT:RANG 135\n");
        acSource.Feed("SOUR:CURR 10\n");
    }

    // The start; the lines the instruments got, in order, and the answer of
    // the client's call ("" when it succeeded).
    QList<Sent> Started(Start start, QString& answer)
    {
        transcript->Clear();
        answer.clear();
        if (ByClient(start))
            client = std::make_unique<Remotecontrol>();
        try {
            switch (start) {
            case Start::Go:
                cmdGOButton_Click();
                break;
            case Start::Single:
                cmdSinglePulse_Click();
                break;
            case Start::StepByStep:
                cmdStepPulse_Click();
                break;
            case Start::TestRun:
                client->TestRun();
                break;
            case Start::TestSingle:
                client->TestSingle();
                break;
            case Start::TestStepByStep:
                client->TestStepByStep();
                break;
            case Start::Sequencer:
                ADD_FAILURE() << "the sequencer's start is not in this table";
                break;
            }
        } catch (const VbError& error) {
            answer = QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
        }
        client.reset();
        RemoteControlActive = false;
        return TrafficOf(*transcript);
    }

    QStringList boxes;
    std::unique_ptr<Remotecontrol> client;
};

QString Traffic(const QList<Sent>& sent)
{
    QString text;
    for (const Sent& one : sent)
        text += one.instrument + QStringLiteral(": ") + QString::fromLatin1(one.line.trimmed()) + QLatin1Char('\n');
    return text;
}

// Each case: a run of its first type by GO, then a start of every other
// type, once by each of the window's buttons or of the client's calls, on a
// source set to one state before it (SetUpLinesOf).
TEST_P(StartSetUp, EveryStartOfAnotherTypeSendsItsOwnSetUp)
{
    const QString before = QString::fromLatin1(std::get<0>(GetParam()));
    const bool byClient = std::get<1>(GetParam());
    const auto runBefore = [&](const std::string& where) {
        SmallTestOf(before);
        if (HasFatalFailure())
            return;
        QString answer;
        Started(Start::Go, answer);
        ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << where << ": " << benchtest::RunEndReason().toStdString();
    };
    for (const char* name : kShippedTypes) {
        const QString type = QString::fromLatin1(name);
        if (type == before)
            continue;
        const QList<Sent> setUp = SetUpLinesOf(type);
        for (const Start start : kStarts) {
            if (ByClient(start) != byClient)
                continue;
            const std::string where = before.toStdString() + " run, then " + NameOf(start) + " of "
                + type.toStdString();
            runBefore(where);
            if (HasFatalFailure())
                return;
            SmallTestOf(type);
            boxes.clear();
            // The source's current protection as no run sets it.
            acSource.Feed("CURR:PROT:STAT OFF\n");
            acSource.Feed("CURR:PROT:DELAY 1.5\n");
            SourceAsTheSetUpFindsIt();
            const bool protectionBefore = acSource.ProtectionOn();
            const double delayBefore = acSource.ProtectionDelay();
            QString answer;
            const QList<Sent> sent = Started(start, answer);
            // A run leaves the source's current protection as it found it.
            EXPECT_EQ(acSource.ProtectionOn(), protectionBefore) << where;
            EXPECT_EQ(acSource.ProtectionDelay(), delayBefore) << where;
            EXPECT_EQ(answer.toStdString(), "") << where;
            EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS") << where << ": " << benchtest::RunEndReason().toStdString();
            EXPECT_EQ(boxes.join(QLatin1Char('\n')).toStdString(), "") << where;
            for (const QString& instrument : kInstruments) {
                const QList<QByteArray> wanted = SettingLines(setUp, instrument);
                const QList<QByteArray> got = SettingLines(sent, instrument);
                EXPECT_EQ(got.mid(0, wanted.size()).join('\n').toStdString(), wanted.join('\n').toStdString())
                    << where << ": the " << instrument.toStdString() << "'s set-up\n"
                    << Traffic(sent).toStdString();
            }
        }
    }
}

// The case as the bench's log showed it: after a run of short interruptions
// (the switch set for interruptions), a client's single step of a 40 % dip
// sets the switch for dips, on mains, in its normal mode, before its :INIT.
TEST_F(StartSetUp, AfterShortInterruptionsASingleDipStepSetsTheSwitchForDips)
{
    SmallTestOf(QStringLiteral("AC VOLTAGE SHORT INTERRUPTIONS"));
    if (HasFatalFailure())
        return;
    QString answer;
    const QList<QByteArray> interruptions = SettingLines(Started(Start::Go, answer), QStringLiteral("AC switch"));
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << benchtest::RunEndReason().toStdString();
    ASSERT_TRUE(interruptions.contains(":OPERATION INTERRUPTION"));

    SmallTestOf(QStringLiteral("AC VOLTAGE DIPS"));
    const auto voltage = CurrentTest->Item(QStringLiteral("VOLTAGE"))->Item(1);
    voltage->SetInitialValue(QStringLiteral("40"));
    voltage->SetCurrValue(QStringLiteral("40"));
    const QList<Sent> sent = Started(Start::TestSingle, answer);
    EXPECT_EQ(answer.toStdString(), "");
    EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS") << benchtest::RunEndReason().toStdString();
    const QList<QByteArray> toSwitch = SettingLines(sent, QStringLiteral("AC switch"));
    const qsizetype init = toSwitch.indexOf(":INIT");
    ASSERT_GE(init, 0) << Traffic(sent).toStdString();
    for (const QByteArray line : {":OPERATION DIPS", ":OUTPUT:POWER MAINS", ":MODE NORMAL"}) {
        const qsizetype at = toSwitch.indexOf(line);
        EXPECT_TRUE(at >= 0 && at < init) << line.toStdString() << "\n" << Traffic(sent).toStdString();
    }
    EXPECT_FALSE(toSwitch.contains(":OPERATION INTERRUPTION")) << Traffic(sent).toStdString();
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<const char*, bool>>& info)
{
    return TypeTestName(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_ClientStarts" : "_WindowStarts");
}

INSTANTIATE_TEST_SUITE_P(AfterARunOf, StartSetUp,
                         ::testing::Combine(::testing::ValuesIn(kShippedTypes), ::testing::Bool()), CaseName);

} // namespace
