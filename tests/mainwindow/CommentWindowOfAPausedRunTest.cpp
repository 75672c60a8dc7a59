#include "ClientsAtTheirWaits.h"
#include "OnShown.h"

#include "tests/support/FileBytes.h"
#include "tests/support/LoggedMessages.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/sequencebar/Comment.h"
#include "vantor/sequencebar/SequenceBar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusPendingCall>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <memory>
#include <optional>
#include <ostream>

namespace {

using remotetest::Client;

const QString kTyped = QStringLiteral("Coil warm after step 1");

// A client's run of the area's dips test, paused by another client; the
// operator opens the Test Comment window from the paused run and types.
class CommentWindowOfAPausedRun : public remotetest::ClientsAtTheirWaits {
protected:
    void TearDown() override
    {
        if (CurrentReport)
            CurrentReport->MarkSaved();
        ClientsAtTheirWaits::TearDown();
    }

    // Loads the test for `runner`, whose run's record is saved as RA.rpf.
    void PrepareRun(Client& runner)
    {
        Set(runner, "ReportSaveAfterTest", true);
        Set(runner, "ReportName", QStringLiteral("RA.rpf"));
        ASSERT_TRUE(runner.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    }

    // In the run's first wait `pauser` pauses the run, and the Comment
    // window is opened from the paused run.
    void PauseAndOpenTheWindow(Client& pauser)
    {
        InTheRun([this, &pauser] {
            pauseAnswer = AnswerOf(pauser.Call(QStringLiteral("TestPause")));
            QMetaObject::invokeMethod(qApp, [] { P1Comment_Click(); }, Qt::QueuedConnection);
        });
    }

    QByteArray Record() const { return testsupport::ReadBytes(HomeFile(QStringLiteral("RA.rpf"))); }

    QString pauseAnswer;
};

// The window, with the operator's text typed and the main window activated
// inside its loop, is taken down by another client's stop or Quit: the
// run's saved record and the log keep the text and say that it was not
// saved as the comment; the window waited for no one.
TEST_F(CommentWindowOfAPausedRun, AStopKeepsTheTypedTextInTheRecordAndTheLog)
{
    const QString note = QStringLiteral("The Test Comment window was taken down before its OK: the text typed in it was "
                                        "not saved as the comment: \"")
        + kTyped + QStringLiteral("\"");
    for (const char* end : {"TestStop", "Quit"}) {
        SCOPED_TRACE(end);
        QFile::remove(HomeFile(QStringLiteral("RA.rpf")));
        Client runner(QStringLiteral("runner"));
        Client other(QStringLiteral("other"));
        PrepareRun(runner);
        std::optional<QDBusPendingCall> endCall;
        QString title;
        int closedByTheTest = 0;
        const benchtest::OnShown onWindow([&](QObject* shown) {
            auto* window = qobject_cast<Comment*>(shown);
            if (!window)
                return false;
            QCoreApplication::postEvent(Pulse1.data(), new QEvent(QEvent::WindowActivate));
            QMetaObject::invokeMethod(
                window,
                [&, window, end] {
                    title = window->PanDialogTitle->text();
                    window->TxtComment->setPlainText(kTyped);
                    endCall.emplace(other.AsyncCall(QString::fromLatin1(end)));
                },
                Qt::QueuedConnection);
            benchtest::CloseIfStillOpen(window, closedByTheTest);
            return true;
        });
        PauseAndOpenTheWindow(other);
        const testsupport::LoggedMessages log;
        const QString answer = Run(runner);
        clock.look = nullptr;
        EXPECT_EQ(pauseAnswer, "success");
        ASSERT_EQ(title, "Test Comment");
        ASSERT_TRUE(endCall.has_value());
        EXPECT_TRUE(Until([&] { return endCall->isFinished(); }));
        EXPECT_FALSE(endCall->isError()) << endCall->error().message().toStdString();
        EXPECT_EQ(closedByTheTest, 0);
        EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: Stopped after step ")))
            << answer.toStdString();
        EXPECT_EQ(log.Messages().filter(note).size(), 1) << log.Messages().join(QLatin1Char('\n')).toStdString();
        const QByteArray record = Record();
        EXPECT_TRUE(record.contains(note.toUtf8())) << record.toStdString();
        EXPECT_TRUE(record.contains("Stopped after step ")) << record.toStdString();
        EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
        // The operator, whose window went and whose view changed, reads on
        // the status line who stopped the run.
        if (QString::fromLatin1(end) == QLatin1String("TestStop")) {
            ASSERT_TRUE(Pulse1);
            EXPECT_EQ(Pulse1->Panel(1)->Text(), QStringLiteral("The test was stopped by the automation client."));
        }
        if (CurrentReport)
            CurrentReport->MarkSaved();
    }
}

// With the window open and the operator's text typed, another client's
// call that would let the run go on (TestPause on a paused run, TestStepByStep
// on a step-by-step run waiting after a step) is refused at once with error
// 5: the run stays paused, TestState reads 4 and no line goes to an
// instrument. The operator's OK then saves the text as the comment, and the
// run goes on when the client asks again: the rest of the run reaches the
// instruments and its record has the comment.
TEST_F(CommentWindowOfAPausedRun, GoingOnIsRefusedWhileTheWindowHoldsTheRun)
{
    const struct {
        const char* start; // the runner's call
        const char* goOn;  // the other client's call that lets the run go on
    } cases[] = {
        {"TestRun", "TestPause"},
        {"TestStepByStep", "TestStepByStep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        QFile::remove(HomeFile(QStringLiteral("RA.rpf")));
        Client runner(QStringLiteral("runner"));
        Client other(QStringLiteral("other"));
        PrepareRun(runner);
        const QString goOn = QString::fromLatin1(c.goOn);
        const bool stepByStep = goOn == QLatin1String("TestStepByStep");
        QString refused;
        QString stateAtTheRefusal;
        qsizetype linesAtTheRefusal = -1;
        bool okPressed = false;
        std::optional<QString> goneOn;
        qsizetype linesWhenGoneOn = -1;
        QString stateWhenGoneOn;
        int closedByTheTest = 0;
        const auto linesSent = [this] { return acSwitch.Received().size() + acSource.Received().size(); };
        const benchtest::OnShown onWindow([&](QObject* shown) {
            auto* window = qobject_cast<Comment*>(shown);
            if (!window)
                return false;
            QMetaObject::invokeMethod(
                window,
                [&, window] {
                    window->TxtComment->setPlainText(kTyped);
                    linesAtTheRefusal = linesSent();
                    refused = AnswerOf(other.Call(goOn));
                    stateAtTheRefusal = other.Get(QStringLiteral("TestState")).toString();
                    window->CmdOk->click();
                    okPressed = true;
                },
                Qt::QueuedConnection);
            benchtest::CloseIfStillOpen(window, closedByTheTest);
            return true;
        });
        bool opened = false;
        if (stepByStep) {
            pauseAnswer = QStringLiteral("success");
            clock.look = [&] {
                if (opened || !StepByStepRunWaits())
                    return;
                opened = true;
                QMetaObject::invokeMethod(qApp, [] { P1Comment_Click(); }, Qt::QueuedConnection);
            };
        } else
            PauseAndOpenTheWindow(other);
        const std::function<void()> untilTheWindow = clock.look;
        // Back in the run's wait once the window has closed, the client asks
        // again, and a step-by-step run goes on after each step.
        clock.look = [&] {
            if (!okPressed) {
                untilTheWindow();
                return;
            }
            if (CurrentRunPhase() != RunPhase::Paused)
                return;
            if (goneOn) {
                if (stepByStep && StepByStepRunWaits())
                    other.Call(goOn);
                return;
            }
            linesWhenGoneOn = linesSent();
            stateWhenGoneOn = other.Get(QStringLiteral("TestState")).toString();
            goneOn = AnswerOf(other.Call(goOn));
        };
        const testsupport::LoggedMessages log;
        QDBusPendingCall run = runner.AsyncCall(QString::fromLatin1(c.start));
        ASSERT_TRUE(Until([&] { return run.isFinished(); }, 120000));
        clock.look = nullptr;
        EXPECT_FALSE(run.isError()) << run.error().message().toStdString();
        EXPECT_EQ(pauseAnswer, "success");
        ASSERT_TRUE(okPressed);
        EXPECT_EQ(closedByTheTest, 0);
        EXPECT_EQ(refused,
                  "Error 5: A window of the program holds the paused run: it can go on when the window has closed.");
        EXPECT_EQ(stateAtTheRefusal, "4");
        ASSERT_TRUE(goneOn.has_value()) << "the run went on without the second call";
        EXPECT_EQ(stateWhenGoneOn, "4");
        EXPECT_EQ(linesWhenGoneOn, linesAtTheRefusal);
        EXPECT_EQ(*goneOn, "success");
        EXPECT_GT(linesSent(), linesWhenGoneOn);
        const QByteArray record = Record();
        EXPECT_TRUE(record.contains(kTyped.toUtf8())) << record.toStdString();
        EXPECT_FALSE(record.contains("not saved as the comment")) << record.toStdString();
        EXPECT_TRUE(log.Messages().filter(QStringLiteral("not saved as the comment")).isEmpty());
        EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
        if (CurrentReport)
            CurrentReport->MarkSaved();
    }
}

// What reaches the main window while the window is open over the paused
// run, served in the window's own loop: the window manager activating the
// main window, or the run display's timer.
enum class Inside { Activation, StatusTimer };
// How the operator closes the window.
enum class Closes { Ok, Cancel };
// Who lets the run go on once the window has closed.
enum class GoesOn { GoButton, Client };

struct ClosedWindowCase {
    Inside inside;
    Closes closes;
    GoesOn goesOn;
};

void PrintTo(const ClosedWindowCase& c, std::ostream* os)
{
    *os << (c.inside == Inside::Activation ? "activation" : "status timer") << ", "
        << (c.closes == Closes::Ok ? "OK" : "Cancel") << ", " << (c.goesOn == GoesOn::GoButton ? "GO" : "a client");
}

class PausedRunAfterItsWindow : public CommentWindowOfAPausedRun,
                                public ::testing::WithParamInterface<ClosedWindowCase> {};

// The operator types into the Test Comment window of the paused run while
// the main window is activated (or the run display's timer ticks) inside
// the window's loop, and closes it: the window is gone, GO is enabled, and
// the run goes on when GO is pressed or a client's TestPause asks. The
// rest of the run reaches the instruments, the run's call is answered
// success, and its record holds the text that OK saved, none that Cancel
// dropped.
TEST_P(PausedRunAfterItsWindow, GoesOnOnceTheWindowHasClosed)
{
    const ClosedWindowCase c = GetParam();
    QFile::remove(HomeFile(QStringLiteral("RA.rpf")));
    Client runner(QStringLiteral("runner"));
    Client other(QStringLiteral("other"));
    PrepareRun(runner);
    const auto linesSent = [this] { return acSwitch.Received().size() + acSource.Received().size(); };
    QPointer<Comment> open;
    bool closed = false;
    int closedByTheTest = 0;
    const benchtest::OnShown onWindow([&](QObject* shown) {
        auto* window = qobject_cast<Comment*>(shown);
        if (!window)
            return false;
        open = window;
        if (c.inside == Inside::Activation)
            QCoreApplication::postEvent(Pulse1.data(), new QEvent(QEvent::WindowActivate));
        else
            QMetaObject::invokeMethod(window, [] { tmrStatusBar_Timer(); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(
            window,
            [&, window] {
                window->TxtComment->setPlainText(kTyped);
                (c.closes == Closes::Ok ? window->CmdOk : window->CmdCancel)->click();
                closed = true;
            },
            Qt::QueuedConnection);
        benchtest::CloseIfStillOpen(window, closedByTheTest);
        return true;
    });
    PauseAndOpenTheWindow(other);
    const std::function<void()> untilTheWindow = clock.look;
    bool windowGone = false;
    bool goEnabled = false;
    std::optional<QString> goOnAnswer;
    QString stateAfterGoingOn;
    qsizetype linesWhenGoingOn = -1;
    int looksStillPaused = 0;
    std::optional<QDBusPendingCall> giveUp;
    clock.look = [&] {
        if (!closed) {
            untilTheWindow();
            return;
        }
        if (CurrentRunPhase() != RunPhase::Paused)
            return;
        if (goOnAnswer) {
            // A run that stays paused would hold the test for ever: it is
            // stopped, and the test fails on what it read.
            if (++looksStillPaused == 20)
                giveUp.emplace(other.AsyncCall(QStringLiteral("TestStop")));
            return;
        }
        windowGone = open.isNull() && !QApplication::activeModalWidget();
        linesWhenGoingOn = linesSent();
        if (c.goesOn == GoesOn::GoButton) {
            goEnabled = Pulse1->cmdGOButton->isEnabled();
            Pulse1->cmdGOButton->click();
            goOnAnswer = QStringLiteral("pressed");
        } else {
            goOnAnswer = AnswerOf(other.Call(QStringLiteral("TestPause")));
        }
        stateAfterGoingOn = other.Get(QStringLiteral("TestState")).toString();
    };
    const QString answer = Run(runner);
    clock.look = nullptr;
    EXPECT_EQ(pauseAnswer, "success");
    ASSERT_TRUE(closed) << "the window never showed";
    EXPECT_EQ(closedByTheTest, 0);
    ASSERT_TRUE(goOnAnswer.has_value()) << "the run went on without being asked";
    EXPECT_TRUE(windowGone) << "the window still held the run after its " << (c.closes == Closes::Ok ? "OK" : "Cancel");
    if (c.goesOn == GoesOn::GoButton)
        EXPECT_TRUE(goEnabled);
    else
        EXPECT_EQ(*goOnAnswer, "success");
    EXPECT_EQ(stateAfterGoingOn, "1");
    EXPECT_FALSE(giveUp.has_value()) << "the run stayed paused and was stopped";
    EXPECT_EQ(answer, "success");
    EXPECT_GT(linesSent(), linesWhenGoingOn);
    const QByteArray record = Record();
    EXPECT_EQ(record.contains(kTyped.toUtf8()), c.closes == Closes::Ok) << record.toStdString();
    EXPECT_FALSE(record.contains("not saved as the comment")) << record.toStdString();
    EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachClose, PausedRunAfterItsWindow,
                         ::testing::Values(ClosedWindowCase{Inside::Activation, Closes::Ok, GoesOn::GoButton},
                                           ClosedWindowCase{Inside::Activation, Closes::Ok, GoesOn::Client},
                                           ClosedWindowCase{Inside::Activation, Closes::Cancel, GoesOn::GoButton},
                                           ClosedWindowCase{Inside::Activation, Closes::Cancel, GoesOn::Client},
                                           ClosedWindowCase{Inside::StatusTimer, Closes::Ok, GoesOn::GoButton},
                                           ClosedWindowCase{Inside::StatusTimer, Closes::Ok, GoesOn::Client},
                                           ClosedWindowCase{Inside::StatusTimer, Closes::Cancel, GoesOn::GoButton},
                                           ClosedWindowCase{Inside::StatusTimer, Closes::Cancel, GoesOn::Client}));

} // namespace
