#include "RunTestSupport.h"

#include "vantor/automation/Remotecontrol.h"
#include "vantor/links/CCommunications.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/RunRefusal.h"
#include "vantor/reports/ReportView.h"

#include <QLabel>
#include <QMetaObject>
#include <memory>

using namespace runtest;

namespace {

// What the client, the window and the report say of a run.
struct Seen {
    QString status;  // TestStatus
    QString state;   // TestState
    QString verdict; // the window's lblEUTIndicator
};

class RunOutcomes;

// One way a run ends: what happens during its second step (or during the
// single step), and what every reader of the record must say of it.
struct Ending {
    const char* name;
    bool continuous;
    std::function<void(RunOutcomes&)> end;
    const char* status;
    const char* reason; // the report entry's comment holds it; "" for none
    bool aborted;       // the start call answers error 5 with the reason
};

class RunOutcomes : public RunFixture {
protected:
    void SetUp() override
    {
        RunFixture::SetUp();
        CurrentTest->AddGenParam(QStringLiteral("TINTERVAL"), QStringLiteral("s"));
        CurrentTest->GenParamItem(QStringLiteral("TINTERVAL"))->SetValue(QStringLiteral("1 s"));
        client_ = std::make_unique<Remotecontrol>();
        // The report entry as the client's save after the run would write
        // it (the report is emptied once a client's run has been shown).
        client_->SetReportSaveAfterTest(true);
        savedSave_ = ReportHooks().SaveTestFile;
        ReportHooks().SaveTestFile = [this] {
            entry.reset();
            if (CurrentReport->Count() > 0) {
                entry = std::make_shared<CTestInfo>();
                entry->CopyInfo(*CurrentReport->TestSeq().Item(CurrentReport->Count()));
            }
            // As a written report, it holds no unsaved results.
            CurrentReport->MarkSaved();
        };
    }
    void TearDown() override
    {
        ReportHooks().SaveTestFile = savedSave_;
        ClosingForTheSystem = false;
        FailUnexpectedBoxes();
        client_.reset();
        RemoteControlActive = false;
        RunFixture::TearDown();
    }

    static void FailUnexpectedBoxes()
    {
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
            ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                          << "\" / \"" << record.prompt.toStdString() << "\"";
        });
    }

public:
    Seen Now() const
    {
        auto* verdict = window_->findChild<QLabel*>(QStringLiteral("lblEUTIndicator"));
        return {client_->TestStatus(), client_->TestState(), verdict ? verdict->text() : QStringLiteral("?")};
    }

    // The operator's stop, its questions watched while they wait and
    // answered as Escape does ("Has the EUT failed?": No).
    void OperatorStopWatched()
    {
        ui::TestResponder::Instance().SetUnexpectedHandler(
            [this](const ui::DialogRecord&) { duringQuestions.push_back(Now()); });
        StopPress(RunStopOrigin::Operator);
        FailUnexpectedBoxes();
    }

    std::vector<Seen> duringQuestions;
    std::unique_ptr<Remotecontrol> client_;
    // The report entry of the last run.
    std::shared_ptr<CTestInfo> entry;

protected:
    std::function<void()> savedSave_;

    // The start made by the client; its answer ("" when it succeeded).
    QString Start(bool single)
    {
        try {
            if (single)
                client_->TestSingle();
            else
                client_->TestRun();
        } catch (const VbError& error) {
            return QStringLiteral("Error %1: %2").arg(error.Number()).arg(error.Description());
        }
        return QString();
    }
};

// What the report entry says beside its status: the report view folds
// the run's comment into the description when it shows the entry.
QString Notes(const CTestInfo& entry)
{
    return entry.Description() + QLatin1Char('\n') + entry.COMMENTS();
}

// The source's stop request, as its driver raises it.
void SourceStopRequest(const QString& comment)
{
    CCommunications links;
    QMetaObject::invokeMethod(&links, "mACSource_StopTheTest", Qt::DirectConnection, Q_ARG(QString, comment));
}

const Ending kEndings[] = {
    {"PASS", false, nullptr, "PASS", "", false},
    {"EUT failed", false, [](RunOutcomes&) { Pulse1->FailTest(); }, "FAIL", "", false},
    {"operator's stop", false, [](RunOutcomes& t) { t.OperatorStopWatched(); }, "ABORTED",
     "Stopped after step 1 of 3 by the operator.", true},
    {"operator's stop, EUT failed", false,
     [](RunOutcomes&) {
         ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
         ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbYes);
         StopPress(RunStopOrigin::Operator);
     },
     "FAIL", "", false},
    {"client's stop", false, [](RunOutcomes&) { StopPress(RunStopOrigin::Client); }, "ABORTED",
     "Stopped after step 1 of 3 by the automation client.", true},
    {"window's close", false, [](RunOutcomes&) { StopRunForClose(); }, "ABORTED",
     "Stopped after step 1 of 3 by the close of the program.", true},
    {"Quit", false,
     [](RunOutcomes&) {
         RecordCloseOrigin(RunStopOrigin::Quit);
         StopRunForClose();
     },
     "ABORTED", "Stopped after step 1 of 3 by the automation client's Quit.", true},
    {"signal", false,
     [](RunOutcomes&) {
         ClosingForTheSystem = true;
         StopRunForClose();
     },
     "ABORTED", "Stopped after step 1 of 3 by the system's signal to end the program.", true},
    {"instrument's refusal", false,
     [](RunOutcomes&) {
         // No box: the client's answer carries the reason.
         throw VbError(5, QStringLiteral("The AC source refused the command \"VOLT 230\": -222,\"Data out of range\""));
     },
     "ABORTED", "The AC source refused the command \"VOLT 230\": -222,\"Data out of range\"", true},
    {"link lost", false,
     [](RunOutcomes&) {
         throw VbError(5, QStringLiteral("The AC switch link was closed during the test: the AC switch did not "
                                         "receive the rest of it."));
     },
     "ABORTED", "The AC switch link was closed during the test: the AC switch did not receive the rest of it.", true},
    {"source's stop request", false, [](RunOutcomes&) { SourceStopRequest(QStringLiteral("Current limit exceeded")); },
     "ABORTED", "Current limit exceeded", true},
    {"continuous test stopped", true, [](RunOutcomes&) { StopPress(RunStopOrigin::Client); }, "PASS",
     "Continuous test stopped after 1 step", false},
};

// Every way a run ends, reached through TestRun (at its second step): the
// client's TestStatus and TestState, the window's verdict, the report entry
// and TestRun's answer all say the same, and so do they while the
// operator's stop questions wait.
TEST_F(RunOutcomes, EveryReaderOfTheRecordAgreesOnHowTheRunEnded)
{
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        if (ending.continuous)
            TestTiming->SetTestDurationMode(4);
        else
            NotContinuous();
        duringQuestions.clear();
        engine_->duringStep = [this, &ending](int step) {
            if (step == 2 && ending.end)
                ending.end(*this);
        };
        entry.reset();
        const QString answer = Start(false);
        ClosingForTheSystem = false;

        const QString reason = QString::fromLatin1(ending.reason);
        EXPECT_EQ(answer, ending.aborted ? QStringLiteral("Error 5: The test was aborted: ") + reason : QString());
        const Seen after = Now();
        EXPECT_EQ(after.status, QLatin1String(ending.status));
        EXPECT_EQ(after.state, QStringLiteral("3"));
        EXPECT_EQ(after.verdict, QLatin1String(ending.status));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Status(), QLatin1String(ending.status));
        if (reason.isEmpty()) {
            EXPECT_FALSE(Notes(*entry).contains(QStringLiteral("Stopped")));
        } else {
            EXPECT_TRUE(Notes(*entry).contains(reason)) << Notes(*entry).toStdString();
        }
        // While the questions wait the run is stopped and recorded so.
        for (const Seen& seen : duringQuestions) {
            EXPECT_EQ(seen.status, QLatin1String(ending.status));
            EXPECT_EQ(seen.state, QStringLiteral("0"));
            EXPECT_EQ(seen.verdict, QLatin1String(ending.status));
        }
        if (std::string(ending.name) == "operator's stop") {
            EXPECT_EQ(duringQuestions.size(), 2u);
        }
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
    }
}

// A single step that ends each way is answered as a run is: TestSingle
// gives the reason the record holds.
TEST_F(RunOutcomes, TestSingleAnswersFromTheSameRecord)
{
    const struct {
        const char* name;
        std::function<void()> end;
        const char* status;
        const char* answer;
    } endings[] = {
        {"PASS", nullptr, "PASS", ""},
        {"source's stop request", [] { SourceStopRequest(QStringLiteral("Current limit exceeded")); }, "ABORTED",
         "Error 5: The test was aborted: Current limit exceeded"},
        {"client's stop", [] { StopPress(RunStopOrigin::Client); }, "ABORTED",
         "Error 5: The test was aborted: Stopped after step 0 of 1 by the automation client."},
        {"instrument's refusal",
         [] {
             // No box: the client's answer carries the reason.
             throw VbError(5, QStringLiteral("The AC switch refused the command \":INIT\""));
         },
         "ABORTED", "Error 5: The test was aborted: The AC switch refused the command \":INIT\""},
    };
    NotContinuous();
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.name);
        engine_->duringSingleStep = ending.end;
        entry.reset();
        EXPECT_EQ(Start(true), QLatin1String(ending.answer));
        EXPECT_EQ(Now().status, QLatin1String(ending.status));
        EXPECT_EQ(Now().verdict, QLatin1String(ending.status));
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Status(), QLatin1String(ending.status));
    }
}

// A refusal of the test before its first command ends it ABORTED with the
// refusal, for every reader.
TEST_F(RunOutcomes, ARefusedTestIsRecordedWithItsRefusal)
{
    NotContinuous();
    const QString refusal = QStringLiteral("The test cannot run: its TEVENT time \"0\" comes out as 0 seconds.");
    engine_->beforeRun = [&refusal] { throw RunRefusal(refusal); };
    EXPECT_EQ(Start(false), QStringLiteral("Error 5: The test was aborted: ") + refusal);
    EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
    EXPECT_EQ(Now().status, QStringLiteral("ABORTED"));
    EXPECT_EQ(Now().verdict, QStringLiteral("ABORTED"));
    EXPECT_EQ(CurrentRunOutcome().end, RunEnding::Refused);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Status(), QStringLiteral("ABORTED"));
    EXPECT_TRUE(Notes(*entry).contains(refusal)) << Notes(*entry).toStdString();
    EXPECT_TRUE(engine_->calls.filter(QStringLiteral("StopTest")).isEmpty());
}

} // namespace
