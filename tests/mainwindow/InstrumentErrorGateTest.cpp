#include "SmallTestOnTheBench.h"
#include "BoxCheckedSweepBench.h"

#include "platform/ui/Dialogs.h"
#include "vantor/base/Globals.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/CTestInfo.h"

#include <iostream>

namespace {

using namespace sweeptest;
using Fault = sim::SimInstrument::Fault;

// An instrument's refusal ends the run as a stop does: once the program
// has the instrument's answer that it refused a line, nothing more of the
// run reaches an instrument but the stop lines (and the error queries
// between them). Each line of the type's traffic that has its own error
// query is refused once, in a run of its own. The run's boxes (the
// refusal's, the coil's switch position, the report question) are answered
// as Escape would.
class InstrumentErrorGate : public BoxCheckedSweepBench, public ::testing::WithParamInterface<const char*> {
protected:
    sim::SimInstrument& Instrument(const QString& name)
    {
        return name == QLatin1String("AC switch") ? static_cast<sim::SimInstrument&>(acSwitch) : acSource;
    }

    QList<Sent> Go()
    {
        acSource.SetModel(acSource.CurrentModel());
        ui::TestResponder::Instance().Clear();
        transcript->Clear();
        cmdGOButton_Click();
        return TrafficOf(*transcript);
    }
};

TEST_P(InstrumentErrorGate, AfterARefusalOnlyTheStopLinesGoOut)
{
    const QString type = QString::fromLatin1(GetParam());
    SelectType(type);
    if (HasFatalFailure())
        return;
    benchtest::MakeShortestTest(type);
    const QList<Sent> clean = Go();
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << benchtest::RunEndReason().toStdString();
    const QList<Sent> stopLines = StopLinesOnASoundBench();

    int runs = 0;
    for (qsizetype k = 0; k < clean.size(); ++k) {
        const Sent& target = clean.at(k);
        // A line the program learns was refused from its own error query.
        if (IsErrorQuery(target.line) || IsQuery(target.line))
            continue;
        qsizetype query = k + 1;
        while (query < clean.size() && clean.at(query).instrument != target.instrument)
            ++query;
        if (query >= clean.size() || !IsErrorQuery(clean.at(query).line))
            continue;
        int line = 0;
        for (qsizetype i = 0; i <= k; ++i)
            line += clean.at(i).instrument == target.instrument ? 1 : 0;
        const std::string where = type.toStdString() + ": the " + target.instrument.toStdString() + " refused line "
            + std::to_string(line) + " \"" + target.line.trimmed().toStdString() + "\"";
        Instrument(target.instrument).SetFaultAt(line, Fault::Refuse);
        const QList<Sent> sent = Go();
        Instrument(target.instrument).SetFaultAt(0, Fault::None);
        ++runs;
        EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED") << where;
        const QString quoted = QLatin1Char('"') + QString::fromLatin1(target.line.trimmed()) + QLatin1Char('"');
        EXPECT_TRUE(benchtest::RunEndReason().contains(quoted))
            << where << ": " << benchtest::RunEndReason().toStdString();
        // The refusal's own error query, as the instrument got it.
        qsizetype told = -1;
        for (qsizetype i = 0, seen = 0; i < sent.size(); ++i) {
            if (sent.at(i).instrument != target.instrument)
                continue;
            ++seen;
            if (seen > line && IsErrorQuery(sent.at(i).line)) {
                told = i;
                break;
            }
        }
        ASSERT_GE(told, 0) << where;
        QString traffic;
        for (const Sent& one : sent)
            traffic += one.instrument + QStringLiteral(": ") + QString::fromLatin1(one.line.trimmed()) + QLatin1Char('\n');
        // After the refusal the stop lines go out, in their order, and
        // nothing else (the error queries between them aside).
        QList<Sent> after;
        for (qsizetype i = told + 1; i < sent.size(); ++i)
            if (!IsErrorQuery(sent.at(i).line))
                after << sent.at(i);
        EXPECT_EQ(TrafficText(after), TrafficText(stopLines)) << where << ": after the refusal\n" << traffic.toStdString();
    }
    EXPECT_GT(runs, 0);
    std::cout << type.toStdString() << ": " << runs << " refused lines" << std::endl;
}

std::string TypeName(const ::testing::TestParamInfo<const char*>& info) { return TypeTestName(info.param); }

INSTANTIATE_TEST_SUITE_P(ShippedTypes, InstrumentErrorGate, ::testing::ValuesIn(kShippedTypes), TypeName);

} // namespace
