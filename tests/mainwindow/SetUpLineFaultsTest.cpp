#include "SmallTestOnTheBench.h"
#include "FaultedSweepBench.h"

#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/QtPrinters.h"
#include "vantor/base/Globals.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/LinkClicks.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/TestFile.h"

#include <QDir>

namespace {

using benchtest::RunEndReason;
using Fault = sim::SimInstrument::Fault;
using namespace sweeptest;

// The lines a test type's choice sends outside any run (the source's
// synchronisation, mode and limit, the mains measurement), by the list or by
// opening a test file of the type, each left unanswered by its instrument.
// What the query was to learn is not made up: the next run is refused,
// before anything of it is sent, with the query named, and the operator is
// told once; choosing the type again on a bench that answers runs.
class SetUpLineFaults : public FaultedSweepBench, public ::testing::WithParamInterface<const char*> {
protected:
    QString Type() const { return QString::fromLatin1(GetParam()); }
    QString Other() const
    {
        return Type() == QLatin1String("AC VOLTAGE DIPS") ? QStringLiteral("AC VOLTAGE VARIATIONS")
                                                          : QStringLiteral("AC VOLTAGE DIPS");
    }

    void Prepare() { benchtest::MakeShortestTest(Type()); }

    QList<Sent> Go()
    {
        transcript->Clear();
        cmdGOButton_Click();
        return TrafficOf(*transcript);
    }

};

TEST_P(SetUpLineFaults, AnUnansweredQueryOfTheTypesChoiceRefusesTheNextRun)
{
    // The type's small test, kept in a file for the choice by opening it;
    // it runs on a sound bench.
    SelectType(Other());
    HealBench();
    transcript->Clear();
    SelectType(Type());
    const QList<Sent> selection = TrafficOf(*transcript);
    ASSERT_FALSE(selection.isEmpty());
    Prepare();
    QString file = QDir(home_.path()).filePath(QStringLiteral("SMALL.PLS"));
    ASSERT_TRUE(SaveTestFile(file));
    Go();
    ASSERT_EQ(CurrentTest->Status().toStdString(), "PASS") << RunEndReason().toStdString();

    enum class Choice { List, Open };
    const auto choose = [&](Choice choice) {
        TestChanged = false;
        if (choice == Choice::List) {
            SelectType(Type());
            Prepare();
        } else {
            ASSERT_TRUE(LoadFile(file));
            ASSERT_EQ(CurrentTest->PulseType(), Type());
        }
    };
    int runs = 0;
    for (qsizetype k = 0; k < selection.size(); ++k) {
        const Sent& target = selection.at(k);
        if (!IsQuery(target.line) && !IsErrorQuery(target.line))
            continue;
        int line = 0;
        for (qsizetype i = 0; i <= k; ++i)
            line += selection.at(i).instrument == target.instrument ? 1 : 0;
        for (const Choice choice : {Choice::List, Choice::Open}) {
            const std::string where = Type().toStdString() + ": " + target.instrument.toStdString() +
                " left line " + std::to_string(line) + " \"" + target.line.toStdString() + "\" unanswered, " +
                (choice == Choice::List ? "type chosen in the list" : "test file opened");
            SelectType(Other());
            HealBench();
            Instrument(target.instrument).SetFaultAt(line, Fault::Ignore);
            choose(choice);
            if (HasFatalFailure())
                return;
            const QList<Sent> sent = Go();
            ++runs;
            const QString reason = RunEndReason();
            EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED") << where << ": " << reason.toStdString();
            // The query is named; or, where the driver gave the link up
            // after the silence (its resend unanswered in time on a busy
            // machine), the closed link is.
            const QString named = QStringLiteral("The %1 did not answer \"%2\" when the test type was chosen.")
                                      .arg(target.instrument, QString::fromLatin1(target.line.trimmed()));
            const QString closed = QStringLiteral("the %1 link is closed.").arg(target.instrument);
            EXPECT_TRUE(reason.contains(named) || reason.endsWith(closed)) << where << ": " << reason.toStdString();
            int told = 0;
            for (const ui::DialogRecord& box : ui::TestResponder::Instance().Shown())
                told += !reason.isEmpty() && box.prompt.contains(reason) ? 1 : 0;
            EXPECT_EQ(told, 1) << where;
            for (const Sent& one : sent)
                EXPECT_TRUE(IsQuery(one.line) || IsErrorQuery(one.line))
                    << where << ": \"" << one.line.toStdString() << "\" went to the " << one.instrument.toStdString();
            // Chosen again on a bench that answers, the test runs.
            SelectType(Other());
            HealBench();
            choose(choice);
            if (HasFatalFailure())
                return;
            Go();
            EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS") << where << ": " << RunEndReason().toStdString();
        }
    }
    EXPECT_GT(runs, 0) << Type().toStdString();
    HealBench();
}

INSTANTIATE_TEST_SUITE_P(ShippedTypes, SetUpLineFaults, ::testing::ValuesIn(kShippedTypes),
                         [](const ::testing::TestParamInfo<const char*>& info) { return TypeTestName(info.param); });

} // namespace
