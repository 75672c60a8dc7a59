#include "BoxCheckedSweepBench.h"

#include "platform/ui/Dialogs.h"
#include "sim/SimCoil.h"
#include "vantor/base/Globals.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CEngine.h"
#include "vantor/links/CCommunications.h"
#include "vantor/model/CTestInfo.h"
#include "tests/support/RunPhases.h"

#include <QTimer>

#include <functional>
#include <iostream>

namespace {

using namespace sweeptest;
using Fault = sim::SimInstrument::Fault;

// An end that a run records of itself (the source's stop request, the
// power-magnetics engine's errors that end the run) ends it as a stop
// does: from the moment the end is known, nothing more of the run reaches
// an instrument but the stop lines and the error queries between them, and
// the operator is told of the end once, by the error's own box. The run's
// boxes are answered as Escape would.
class RecordedEndGate : public BoxCheckedSweepBench {
protected:
    enum class Press { Go, SingleStep };

    static const char* NameOf(Press press) { return press == Press::Go ? "GO" : "a single step"; }

    // The traffic of one run the press starts; `boxShownAt` is the length
    // the traffic had when the first box of `title` came (-1: none came).
    QList<Sent> Run(Press press, const QString& title = QString(), qsizetype* boxShownAt = nullptr)
    {
        acSource.SetModel(acSource.CurrentModel());
        ui::TestResponder::Instance().Clear();
        if (boxShownAt) {
            *boxShownAt = -1;
            ui::TestResponder::Instance().SetUnexpectedHandler([this, title, boxShownAt](const ui::DialogRecord& box) {
                if (*boxShownAt < 0 && box.title == title)
                    *boxShownAt = transcript->Lines().size();
            });
        }
        transcript->Clear();
        if (press == Press::Go)
            cmdGOButton_Click();
        else
            cmdSinglePulse_Click();
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
        return TrafficOf(*transcript);
    }

    // Every line sent from `from` on is a stop line or an error query, or
    // puts back the source's current protection as the run found it (what
    // it puts back is judged by the source's state at the end).
    static void ExpectOnlyStopLinesFrom(const QList<Sent>& sent, qsizetype from, const QList<Sent>& stopLines,
                                        const std::string& where)
    {
        for (qsizetype i = from; i < sent.size(); ++i) {
            const Sent& after = sent.at(i);
            bool stopLine = IsErrorQuery(after.line) || after.line.startsWith("CURR:PROT:");
            for (const Sent& stop : stopLines)
                stopLine = stopLine || (stop.instrument == after.instrument && stop.line == after.line);
            EXPECT_TRUE(stopLine) << where << ": \"" << after.line.trimmed().toStdString() << "\" to the "
                                  << after.instrument.toStdString() << " after the end\n"
                                  << TrafficText(sent);
        }
    }

    // The boxes the run showed with the program's own "aborted" message: the
    // end's own box has told the operator already.
    static int AbortedBoxes()
    {
        int count = 0;
        for (const ui::DialogRecord& box : ui::TestResponder::Instance().Shown())
            count += box.prompt.startsWith(QLatin1String("The test was aborted")) ? 1 : 0;
        return count;
    }
};

// The source answers the error query after one of its lines with its
// current-limit fault, and asks its client to stop the test: the run ends
// there, ABORTED with the source's comment, whether GO or a single step
// started it, for a type the source runs alone and for power magnetics.
// Each of the source's lines that has its own error query is faulted once,
// in a run of its own.
class SourceStopRequest : public RecordedEndGate,
                          public ::testing::WithParamInterface<std::tuple<const char*, bool>> {
};

TEST_P(SourceStopRequest, EndsTheRunAtTheSourcesAnswer)
{
    const QString type = QString::fromLatin1(std::get<0>(GetParam()));
    const Press press = std::get<1>(GetParam()) ? Press::Go : Press::SingleStep;
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    const QList<Sent> clean = Run(press);
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << benchtest::RunEndReason().toStdString();
    const QList<Sent> stopLines = StopLinesOnASoundBench();
    const QString source = QStringLiteral("AC source");

    int runs = 0;
    int line = 0;
    for (qsizetype k = 0; k < clean.size(); ++k) {
        const Sent& target = clean.at(k);
        if (target.instrument != source)
            continue;
        ++line;
        if (IsErrorQuery(target.line) || IsQuery(target.line))
            continue;
        qsizetype query = k + 1;
        while (query < clean.size() && clean.at(query).instrument != source)
            ++query;
        if (query >= clean.size() || !IsErrorQuery(clean.at(query).line))
            continue;
        const std::string where = type.toStdString() + ", " + NameOf(press) + ": the source's stop request at line " +
                                  std::to_string(line) + " \"" + target.line.trimmed().toStdString() + "\"";
        acSource.SetFaultAt(line, Fault::Refuse, 2, QStringLiteral("Current limit exceeded"));
        qsizetype boxAt = -1;
        const bool protectionFound = acSource.ProtectionOn();
        const QList<Sent> sent = Run(press, QStringLiteral("AC Source Error"), &boxAt);
        acSource.SetFaultAt(0, Fault::None);
        EXPECT_EQ(acSource.ProtectionOn(), protectionFound) << where << "\n" << TrafficText(sent);
        ++runs;
        EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED") << where;
        EXPECT_EQ(benchtest::RunEndReason().toStdString(), "AC Source Error No 2. Current Limit fault") << where;
        EXPECT_EQ(AbortedBoxes(), 0) << where;
        // The source's box comes once its answer is read: its error query
        // was the last line before the box.
        ASSERT_GT(boxAt, 0) << where;
        EXPECT_TRUE(IsErrorQuery(sent.at(boxAt - 1).line)) << where;
        ExpectOnlyStopLinesFrom(sent, boxAt, stopLines, where);
    }
    EXPECT_GT(runs, 0);
    std::cout << type.toStdString() << ", " << NameOf(press) << ": " << runs << " stop requests" << std::endl;
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<const char*, bool>>& info)
{
    return TypeTestName(std::get<0>(info.param)) + (std::get<1>(info.param) ? "Go" : "SingleStep");
}

INSTANTIATE_TEST_SUITE_P(SourceTypes, SourceStopRequest,
                         ::testing::Combine(::testing::Values("DC VOLTAGE DIPS/SHORT INTERRUPTIONS",
                                                              "POWER MAGNETICS CONTINUOUS"),
                                            ::testing::Bool()),
                         CaseName);

// The source's stop request served while a driver call is under way (the
// serial link serves the window's events at the end of each exchange), at
// each line of the source's traffic in turn: the rest of that call and of
// the run stays off the instruments but for the stop lines, also where
// the source has refused no line.
class StopRequestInACall : public RecordedEndGate, public ::testing::WithParamInterface<const char*> {
};

TEST_P(StopRequestInACall, EndsTheRestOfTheCall)
{
    const QString type = QString::fromLatin1(GetParam());
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    const QList<Sent> clean = Run(Press::Go);
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << benchtest::RunEndReason().toStdString();
    const QList<Sent> stopLines = StopLinesOnASoundBench();
    const QString source = QStringLiteral("AC source");
    const QString comment = QStringLiteral("AC Source Error No 2. Current Limit fault");

    int runs = 0;
    int sourceLines = 0;
    for (const Sent& target : clean) {
        if (target.instrument != source)
            continue;
        ++sourceLines;
        if (IsErrorQuery(target.line))
            continue;
        const std::string where = type.toStdString() + ": the stop request after the source's line " +
                                  std::to_string(sourceLines) + " \"" + target.line.trimmed().toStdString() + "\"";
        // Served at the first event after the source has had the line.
        qsizetype servedAt = -1;
        std::function<void()> arm;
        arm = [&, line = sourceLines] {
            const QList<Sent> now = TrafficOf(*transcript);
            if ((CurrentRunPhase() == RunPhase::UnderWay || CurrentRunPhase() == RunPhase::Paused) && LinesOf(now, source).size() >= line) {
                servedAt = now.size();
                QMetaObject::invokeMethod(Communications->mACSource().get(), "StopTheTest", Qt::DirectConnection,
                                          Q_ARG(QString, comment));
                return;
            }
            if (CurrentRunPhase() != RunPhase::Ended)
                QTimer::singleShot(0, arm);
        };
        QTimer::singleShot(0, arm);
        const QList<Sent> sent = Run(Press::Go);
        ++runs;
        ASSERT_GE(servedAt, 0) << where;
        EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED") << where;
        EXPECT_EQ(benchtest::RunEndReason(), comment) << where;
        // The line whose exchange was ending may reach the transcript just
        // after the request was served: it went out before it.
        qsizetype from = servedAt;
        if (from < sent.size() && from < clean.size() && sent.at(from).instrument == clean.at(from).instrument &&
            sent.at(from).line == clean.at(from).line)
            ++from;
        ExpectOnlyStopLinesFrom(sent, from, stopLines, where);
        if (HasFailure())
            break;
    }
    EXPECT_GT(runs, 0);
    std::cout << type.toStdString() << ": " << runs << " stop requests within a call" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(SourceTypes, StopRequestInACall,
                         ::testing::Values("DC VOLTAGE DIPS/SHORT INTERRUPTIONS", "POWER MAGNETICS CONTINUOUS"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return TypeTestName(info.param); });

// The power-magnetics engine's errors that end the run: no current through
// the coil (error 1, in the regression or once the voltage is set), and a correction beyond the voltage deviation band
// (error 5). The error switches the source off and shows its box; nothing
// of the run follows but the stop lines: the corrected voltage, the range
// and the limit of the step are not sent. The run ends ABORTED with the
// error's text, told once.
TEST_F(RecordedEndGate, ThePowerMagneticsErrorsThatEndTheRunEndItsTraffic)
{
    ChooseSmallTest(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    if (HasFatalFailure())
        return;
    Run(Press::Go);
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << benchtest::RunEndReason().toStdString();
    const QList<Sent> stopLines = StopLinesOnASoundBench();
    const struct {
        const char* error;
        std::function<void(sim::SimCoil&)> fault;
        std::function<void(sim::SimCoil&)> mend;
    } cases[] = {
        {"No Current Reading", [](sim::SimCoil& c) { c.SetOpen(true); }, [](sim::SimCoil& c) { c.SetOpen(false); }},
        // The regression reads 1 A and 2 A, the voltage set then none, twice:
        // the step ends there, and the run at its next check.
        {"No Current Reading", [](sim::SimCoil& c) { c.ScriptReadings({1.0, 2.0, 0.0, 0.0}); }, [](sim::SimCoil&) {}},
        // The regression reads 1 A and 2 A, the first set 10 A, the
        // regulation then 5 A, which asks for twice the voltage. The step
        // holds its current for a second: the regulation reads.
        {"Coil Voltage Variation error",
         [](sim::SimCoil& c) {
             TestTiming->SetStepDuration(1);
             c.ScriptReadings({1.0, 2.0, 10.0, 5.0});
         },
         [](sim::SimCoil&) { TestTiming->SetStepDuration(0); }},
    };
    for (const auto& c : cases) {
        for (const Press press : {Press::Go, Press::SingleStep}) {
            const std::string where = std::string(c.error) + ", " + NameOf(press);
            c.fault(*coil);
            qsizetype boxAt = -1;
            const bool protectionFound = acSource.ProtectionOn();
            const QList<Sent> sent = Run(press, QStringLiteral("Power Magnetics Error"), &boxAt);
            c.mend(*coil);
            EXPECT_EQ(acSource.ProtectionOn(), protectionFound) << where;
            EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED") << where;
            EXPECT_EQ(benchtest::RunEndReason().toStdString(), c.error) << where;
            EXPECT_EQ(AbortedBoxes(), 0) << where;
            ASSERT_GT(boxAt, 0) << where << "\n" << TrafficText(sent);
            // The error's own line, before its box: the source's output off
            // (the driver then asks for the output's state).
            qsizetype off = boxAt - 1;
            while (off > 0 && (IsErrorQuery(sent.at(off).line) || IsQuery(sent.at(off).line)))
                --off;
            EXPECT_EQ(sent.at(off).line.trimmed().toStdString(), ":OUTP 0") << where;
            ExpectOnlyStopLinesFrom(sent, boxAt, stopLines, where);
            EXPECT_FALSE(acSource.OutputOn()) << where;
        }
    }
}

} // namespace
