#include "OnTheBenchAtItsWaits.h"

#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/mainwindow/WindowViews.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/base/Globals.h"
#include "tests/support/RunPhases.h"

#include <QAction>
#include <QDBusMessage>
#include <QFile>
#include <functional>
#include <memory>
#include <ostream>

namespace {

using Lines = QList<QByteArray>;

enum class Start { Go, TestRun };

void PrintTo(Start start, std::ostream* out)
{
    *out << (start == Start::Go ? "GO" : "TestRun");
}
enum class Before { Nothing, Pass, Fail };

const char* NameOf(Before before)
{
    switch (before) {
    case Before::Nothing:
        return "nothing before";
    case Before::Pass:
        return "after a PASS run";
    case Before::Fail:
        return "after a FAIL run";
    }
    return "";
}

// A dips test through the AC switch on the simulated bench, started by the
// operator's GO or by a client's TestRun, after nothing, a run that passed
// or a run that failed. Each cause that makes the test unrunnable must end
// the run ABORTED with its reason: in the message, the status, the report
// and the client's TestRun; nothing of the refused run reaches an
// instrument. The run's waits that serve the window end at once and the
// instruments run their events in no time: a run takes no longer than its
// traffic, and the test acts in a run at the waits it looks at.
class RunRefusals : public remotetest::OnTheBenchAtItsWaits, public ::testing::WithParamInterface<Start> {
protected:
    bool ByClient() const { return GetParam() == Start::TestRun; }

    void LoadTheDipsTest()
    {
        QString name = HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS"));
        TestChanged = false;
        ASSERT_TRUE(LoadFile(name));
        // One step for each run before the refused one.
        CurrentTest->Item(QStringLiteral("VOLTAGE"))->Item(1)->SetMode(0);
    }

    // What a start leaves: the TestRun's error (empty for none) and the
    // report's newest entry: its status, and its description and comments
    // (the report view folds the comments into the description).
    struct Outcome {
        QString error;
        QString reportStatus;
        QString reportText;
    };
    Outcome StartRun(const std::function<void()>& duringRun = {}, bool abortBox = false)
    {
        auto& responder = ui::TestResponder::Instance();
        // The client's answer carries the reason: no box for its run.
        if (abortBox && !ByClient())
            responder.QueueMsgBoxResult(ui::vbOK); // "The test was aborted: ..."
        clock.look = duringRun;
        Outcome outcome;
        const QString report = HomeFile(QStringLiteral("REFUSAL.RPF"));
        QFile::remove(report);
        if (ByClient()) {
            remotetest::Client client(QStringLiteral("client"));
            EXPECT_EQ(client.Set(QStringLiteral("ReportSaveAfterTest"), true).type(), QDBusMessage::ReplyMessage);
            EXPECT_EQ(client.Set(QStringLiteral("ReportName"), QStringLiteral("REFUSAL.RPF")).type(),
                      QDBusMessage::ReplyMessage);
            const QDBusMessage reply = client.Call(QStringLiteral("TestRun"), {}, QStringLiteral("Vantor.Remotecontrol"), 120000);
            if (reply.type() == QDBusMessage::ErrorMessage)
                outcome.error = reply.errorMessage();
            EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString(), CurrentTest->Status());
            const QString section = QStringLiteral("Test1 Test Information");
            outcome.reportStatus = platform::profile::ReadValue(report, section, QStringLiteral("Status"));
            outcome.reportText = platform::profile::ReadValue(report, section, QStringLiteral("Description")) +
                                 platform::profile::ReadValue(report, section, QStringLiteral("Comments"));
        } else {
            CurrentReport->Flush();
            responder.QueueMsgBoxResult(ui::vbYes); // the report, please
            cmdGOButton_Click();
            if (CurrentReport->Count() > 0) {
                const auto entry = CurrentReport->TestSeq().Item(CurrentReport->Count());
                outcome.reportStatus = entry->Status();
                outcome.reportText = entry->Description() + entry->COMMENTS();
            }
            ReportChanged = false;
            Pulse1->ShowTestEditorView();
        }
        clock.look = nullptr;
        EXPECT_EQ(responder.Pending(), 0);
        return outcome;
    }

    void RunBefore(Before before)
    {
        if (before == Before::Nothing)
            return;
        const int startsBefore = acSwitch.Starts();
        bool failed = false;
        auto failOnce = [&] {
            if (before == Before::Fail && !failed && CurrentRunPhase() == RunPhase::UnderWay && acSwitch.Starts() > startsBefore) {
                failed = true;
                Pulse1->FailTest();
            }
        };
        const Outcome outcome = StartRun(failOnce);
        EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        ASSERT_EQ(CurrentTest->Status().toStdString(), before == Before::Fail ? "FAIL" : "PASS");
        ASSERT_EQ(CurrentRunPhase(), RunPhase::Ended);
        ASSERT_GT(acSwitch.Starts(), startsBefore);
    }

    static void ToggleLink(int item) { Pulse1->mnuCCommopenclose.value(item)->trigger(); }
};

TEST_P(RunRefusals, EveryRefusalEndsAbortedWithItsReasonWhateverRanBefore)
{
    const struct Cause {
        const char* name;
        std::function<void()> make;
        std::function<void()> undo;
        const char* reason;
        // The set-up went out before the source refused it: what follows
        // it is the stop, and no step starts.
        bool setUpSent;
    } causes[] = {
        {"a missing value", [] { CurrentTest->Remove(QVariant(QStringLiteral("ANGLE"))); }, {},
         "The test cannot run: the test has no \"ANGLE\".", false},
        {"an event time of 0",
         [] {
             const auto tevent = CurrentTest->Item(QStringLiteral("TEVENT"))->Item(1);
             tevent->SetMinValue(QStringLiteral("0"));
             tevent->SetInitialValue(QStringLiteral("0"));
             tevent->SetCurrValue(QStringLiteral("0"));
         },
         {}, "The test cannot run: its TEVENT time \"0\" comes out as 0 seconds.", false},
        {"a VOLTAGE of levels",
         [] {
             CurrentTest->Remove(QVariant(QStringLiteral("VOLTAGE")));
             CurrentTest->AddMultiParam(QStringLiteral("VOLTAGE"), QStringLiteral("STATE"), QStringLiteral("40%"), 0,
                                        QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                                        QString());
             CurrentTest->Item(QStringLiteral("VOLTAGE"))->SetCurrentStateIndex(1);
         },
         {}, "The test cannot run: its \"VOLTAGE\" is a list of states, not a value.", false},
        {"a closed AC switch link", [] { ToggleLink(2); }, [] { ToggleLink(2); },
         "The test cannot run: the AC switch link is closed.", false},
        {"a closed AC source link",
         [this] {
             // The source's last line as its link closes comes through first.
             const qsizetype from = acSource.Received().size();
             ToggleLink(1);
             ASSERT_TRUE(Until([&] { return acSource.Received().mid(from).contains(":SYST:LOC"); }, 5000));
         },
         [] { ToggleLink(1); },
         "The test cannot run: the AC source link is closed.", false},
        {"a set-up command the source refuses",
         [this] { acSource.InjectErrorOn(":MODE", -222, QStringLiteral("Data out of range")); }, {},
         "The AC source refused the command \":MODE AC\": -222,\"Data out of range\"", true},
    };
    for (const Cause& cause : causes) {
        for (Before before : {Before::Nothing, Before::Pass, Before::Fail}) {
            SCOPED_TRACE(std::string(cause.name) + ", " + NameOf(before));
            LoadTheDipsTest();
            RunBefore(before);
            if (HasFatalFailure())
                return;
            ui::TestResponder::Instance().Clear();
            cause.make();
            const qsizetype switchFrom = acSwitch.Received().size();
            const qsizetype sourceFrom = acSource.Received().size();
            const int startsBefore = acSwitch.Starts();

            const Outcome outcome = StartRun({}, true);

            const std::string reason = cause.reason;
            EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED");
            EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended);
            if (ByClient()) {
                EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
            } else {
                ASSERT_FALSE(Shown().isEmpty());
                EXPECT_EQ(Shown().first().prompt.toStdString(), "The test was aborted:\r" + reason);
            }
            EXPECT_EQ(outcome.reportStatus.toStdString(), "ABORTED");
            EXPECT_TRUE(outcome.reportText.endsWith(QString::fromStdString(reason))) << outcome.reportText.toStdString();
            if (ByClient()) {
                EXPECT_EQ(outcome.error.toStdString(), "Error 5: The test was aborted: " + reason);
            }
            EXPECT_EQ(acSwitch.Starts(), startsBefore);
            if (!cause.setUpSent) {
                EXPECT_EQ(acSwitch.Received().mid(switchFrom), Lines{});
                EXPECT_EQ(acSource.Received().mid(sourceFrom), Lines{});
            } else {
                // Nothing of a step follows the refused set-up.
                const Lines source = acSource.Received().mid(sourceFrom);
                EXPECT_TRUE(source.contains(":MODE AC"));
                EXPECT_FALSE(source.contains(":OUTP 1;*WAI"));
                EXPECT_FALSE(acSwitch.Received().mid(switchFrom).contains(":INIT"));
            }
            if (cause.undo)
                cause.undo();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, RunRefusals, ::testing::Values(Start::Go, Start::TestRun),
                         [](const ::testing::TestParamInfo<Start>& info) {
                             return info.param == Start::Go ? "Go" : "TestRun";
                         });

} // namespace
