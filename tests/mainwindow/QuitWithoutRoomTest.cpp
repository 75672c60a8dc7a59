#include "ClientOnTheSweepBench.h"
#include "ReportStatuses.h"
#include "tests/support/FullDisk.h"

#include "vantor/links/CCommunications.h"
#include "vantor/reports/CReportInfo.h"
#include "tests/support/RunPhases.h"

#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QtTest/QTest>
#include <optional>
#include <ostream>

namespace {

using namespace sweeptest;

// When the client's Quit comes: while its run (which saves its report as
// ReportName) is under way, after a run whose report could not be saved,
// or with no run and nothing unsaved.
enum class When { DuringTheRun, AfterAnUnsavedRun, NothingUnsaved };

struct QuitCase {
    When when;
    bool room; // false: the settings folder and the report's folder take no more
    const char* name;
};

void PrintTo(const QuitCase& c, std::ostream* out)
{
    *out << c.name;
}

// The program on the simulated bench with a client on its bus whose runs
// save their report in a folder of its own. Where no file can be written
// (every write past 64 bytes fails, as on a full disk), the Quit that
// would lose the run's results says so, naming where they could not be
// kept, and the program stays open and serves the client on; where they
// can be, the Quit closes the program with them kept. The client is never
// told that the program closed while it stays open.
class QuitWithoutRoom : public ClientOnTheSweepBench, public ::testing::WithParamInterface<QuitCase> {
protected:
    QStringList Recovered() const
    {
        return QDir(home_.path()).entryList({QStringLiteral("Recovered *")}, QDir::Files);
    }
};

TEST_P(QuitWithoutRoom, TheClientHearsWhetherTheProgramClosedAndNothingIsLost)
{
    const QuitCase c = GetParam();
    ChooseSmallTest(QStringLiteral("AC VOLTAGE DIPS"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QDir(home_.path()).mkdir(QStringLiteral("reports")));
    const QString reportFile = HomeFile(QStringLiteral("reports/client.rpf"));
    remotetest::Client client(QStringLiteral("client"));
    ASSERT_EQ(client.Set(QStringLiteral("ReportSaveAfterTest"), true).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(client.Set(QStringLiteral("ReportName"), reportFile).type(), QDBusMessage::ReplyMessage);
    // The small test is the client's to run, not a change to keep.
    TestChanged = false;
    const testsupport::ClockInstead<SweepClock, LookingClock> onTheLookingClock(clock, looking);

    std::optional<testsupport::FullDisk> full;
    std::optional<QDBusPendingCall> quit;
    QString runAnswer = QStringLiteral("success");
    const auto answerOf = [](const QDBusPendingCall& call) {
        return call.isError() ? call.error().message() : QStringLiteral("success");
    };
    if (c.when == When::AfterAnUnsavedRun) {
        {
            const testsupport::FullDisk noRoomForTheReport;
            ASSERT_TRUE(noRoomForTheReport.InForce());
            const QDBusMessage reply = client.Call(QStringLiteral("TestRun"));
            runAnswer = reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QStringLiteral("success");
        }
        EXPECT_TRUE(runAnswer.startsWith(
            QStringLiteral("Error 5: The test ran, but its report could not be saved as %1").arg(reportFile)))
            << runAnswer.toStdString();
        ASSERT_TRUE(CurrentReport->HasUnsavedResults());
    }
    if (!c.room) {
        ASSERT_TRUE(full.emplace().InForce());
    }
    if (c.when == When::DuringTheRun) {
        // The Quit comes while the run waits, serving the window's events,
        // for the switch to end its event.
        looking.look = [&](bool events) {
            if (quit || !events || CurrentRunPhase() != RunPhase::UnderWay
                || !acSwitch.Received().contains(":INIT"))
                return;
            transcript->Clear();
            quit = client.AsyncCall(QStringLiteral("Quit"));
            EXPECT_TRUE(QTest::qWaitFor([] { return RemoteControlQuitCalled(); }, 10000)) << "Quit never came";
        };
        const QDBusMessage reply = client.Call(QStringLiteral("TestRun"));
        runAnswer = reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QStringLiteral("success");
        looking.look = nullptr;
        ASSERT_TRUE(quit) << "the run never waited for the switch";
        EXPECT_TRUE(runAnswer.startsWith(QLatin1String("Error 5: The test was aborted: "))) << runAnswer.toStdString();
    } else {
        quit = client.AsyncCall(QStringLiteral("Quit"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return quit->isFinished(); }, 20000)) << "Quit was never answered";
    const QString quitAnswer = answerOf(*quit);
    full.reset();

    const bool keptNowhere = !c.room && c.when != When::NothingUnsaved;
    const QString runStatus = c.when == When::DuringTheRun ? QStringLiteral("ABORTED") : QStringLiteral("PASS");
    if (c.when == When::DuringTheRun) {
        // After the Quit the switch gets its stop line, then the safe lines
        // of a close-down where the program closes, and nothing else; each
        // instrument takes its lines in order.
        QList<QByteArray> switchLines{":ABORT"};
        QList<QByteArray> sourceLines;
        if (!keptNowhere) {
            switchLines << ":PHASE:ENABLE ALLPH" << ":OUTPUT:POWER ACSOURCE";
            // Its return to the front panel, confirmed, then said again as
            // its link closes.
            sourceLines << ":SYST:LOC" << ":SYST:LOC";
        } else {
            testsupport::SentUpToNow(Communications->mAcSwitch().get(), acSwitch, 0);
            testsupport::SentUpToNow(Communications->mACSource().get(), acSource, 0);
        }
        EXPECT_TRUE(switchLink.WaitForInputTaken(5000));
        EXPECT_TRUE(sourceLink.WaitForInputTaken(5000));
        QList<Sent> sent;
        for (const Sent& one : TrafficOf(*transcript))
            if (!IsErrorQuery(one.line))
                sent << one;
        EXPECT_EQ(LinesOf(sent, QStringLiteral("AC switch")), switchLines) << TrafficText(sent);
        EXPECT_EQ(LinesOf(sent, QStringLiteral("AC source")), sourceLines) << TrafficText(sent);
    }
    if (keptNowhere) {
        // The client hears where the results could not be kept; the program
        // is open with them and serves the client on.
        EXPECT_TRUE(quitAnswer.startsWith(
            QStringLiteral("Error 5: The program was not closed: The report with unsaved results could not be kept in %1/Recovered report ")
                .arg(home_.path())))
            << quitAnswer.toStdString();
        // And where the client asked for its report.
        EXPECT_TRUE(quitAnswer.contains(QStringLiteral(". Nor could the report be saved as %1").arg(reportFile)))
            << quitAnswer.toStdString();
        EXPECT_TRUE(Pulse1 && Pulse1->isVisible());
        EXPECT_FALSE(RemoteControlQuitCalled());
        EXPECT_TRUE(client.Result(QStringLiteral("IsLoaded")).toBool());
        EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString(), runStatus);
        ASSERT_TRUE(CurrentReport);
        EXPECT_TRUE(CurrentReport->HasUnsavedResults());
        EXPECT_FALSE(QFile::exists(reportFile));
        EXPECT_TRUE(Recovered().isEmpty()) << Recovered().join(' ').toStdString();
        CurrentReport->MarkSaved();
        return;
    }
    EXPECT_EQ(quitAnswer.toStdString(), "success");
    EXPECT_TRUE(QTest::qWaitFor([] { return !Pulse1 || !Pulse1->isVisible(); }, 10000));
    // The run's record: in the client's report, or in the recovered report
    // when its report could not be saved.
    const QStringList recovered = Recovered();
    switch (c.when) {
    case When::DuringTheRun:
        EXPECT_EQ(benchtest::StatusesIn(reportFile), runStatus);
        EXPECT_TRUE(recovered.isEmpty()) << recovered.join(' ').toStdString();
        break;
    case When::AfterAnUnsavedRun:
        ASSERT_EQ(recovered.size(), 1) << recovered.join(' ').toStdString();
        EXPECT_EQ(benchtest::StatusesIn(HomeFile(recovered.first())), runStatus);
        break;
    case When::NothingUnsaved:
        EXPECT_TRUE(recovered.isEmpty()) << recovered.join(' ').toStdString();
        break;
    }
}

const QuitCase kQuitCases[] = {
    {When::DuringTheRun, true, "DuringTheRun"},
    {When::DuringTheRun, false, "DuringTheRunNoRoom"},
    {When::AfterAnUnsavedRun, true, "AfterAnUnsavedRun"},
    {When::AfterAnUnsavedRun, false, "AfterAnUnsavedRunNoRoom"},
    {When::NothingUnsaved, true, "NothingUnsaved"},
    {When::NothingUnsaved, false, "NothingUnsavedNoRoom"},
};

INSTANTIATE_TEST_SUITE_P(Quit, QuitWithoutRoom, ::testing::ValuesIn(kQuitCases),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

} // namespace
