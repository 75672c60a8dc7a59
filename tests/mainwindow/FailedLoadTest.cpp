#include "ClientOnTheSweepBench.h"
#include "InstrumentFreeze.h"

#include "vantor/forms/Pulse1.h"
#include "vantor/links/CCommunications.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"

#include <QComboBox>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QtTest/QTest>
#include <QFile>
#include <memory>
#include <ostream>

// A client's load of an AC dips test, whose type is chosen by asking the AC
// switch for the mains frequency, while the switch is lost: the load fails
// and says why, and the DC dips test loaded before stays with its type, its
// values and the source's set-up of its type.
namespace {

using namespace sweeptest;

const char* const kDcDips = "DC VOLTAGE DIPS/SHORT INTERRUPTIONS";

class FailedLoad : public ClientOnTheSweepBench {
protected:
    void SetUp() override
    {
        ClientOnTheSweepBench::SetUp();
        if (HasFatalFailure())
            return;
        WaitOutReadsOf([this](const QString& instrument) { return freeze_.Frozen(Instrument(instrument)); });
        for (const char* name : {"DIPS_REMOTE.PLS", "ACDIPS_REMOTE.PLS"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(VANTOR_TEST_FIXTURES "/fixtures/remote/") + QLatin1String(name),
                                    HomeFile(QString::fromLatin1(name))));
    }
    void TearDown() override
    {
        freeze_.Release();
        ClientOnTheSweepBench::TearDown();
    }

    // The lines the program sent the source since `from`, its error
    // queries aside.
    QList<QByteArray> SourceLinesSince(qsizetype from)
    {
        QList<QByteArray> lines;
        for (const QByteArray& line : testsupport::SentUpToNow(Communications->mACSource().get(), acSource, from))
            if (!IsErrorQuery(line))
                lines << line;
        return lines;
    }

    InstrumentFreeze freeze_{*this};
};

// A client's run of the AC dips test loses the switch at its first
// question and is aborted; the switch answers again. The DC dips test loaded
// next sets up the source alone: what the switch left unanswered in the run
// and in its stop is no silence of that choice, so the load succeeds and
// its run passes.
TEST_F(FailedLoad, ASilenceBeforeTheChoiceIsNotTheChoices)
{
    remotetest::Client client(QStringLiteral("runner"));
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    freeze_.AtFirstQuery(acSwitch);
    const QDBusMessage aborted = client.Call(QStringLiteral("TestRun"));
    freeze_.Release();
    ASSERT_EQ(aborted.type(), QDBusMessage::ErrorMessage);
    ASSERT_TRUE(aborted.errorMessage().startsWith(QLatin1String("Error 5: The test was aborted: ")))
        << aborted.errorMessage().toStdString();

    const QDBusMessage load = client.Call(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")});
    EXPECT_EQ(load.type(), QDBusMessage::ReplyMessage) << load.errorMessage().toStdString();
    EXPECT_EQ(CurrentTest->PulseType().toStdString(), kDcDips);
    const QDBusMessage run = client.Call(QStringLiteral("TestRun"));
    EXPECT_EQ(run.type(), QDBusMessage::ReplyMessage) << run.errorMessage().toStdString();
    EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString().toStdString(), "PASS");
}

TEST_F(FailedLoad, LeavesTheTestItsTypeAndTheSourcesSetUpAsTheyWere)
{
    remotetest::Client client(QStringLiteral("loader"));
    ASSERT_TRUE(client.Connected());
    // The DC test, loaded after the AC one: what choosing its type sets up.
    ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    const qsizetype choiceFrom = acSource.Received().size();
    ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}).toBool());
    const QList<QByteArray> dcSetUp = SourceLinesSince(choiceFrom);
    ASSERT_FALSE(dcSetUp.isEmpty());
    ASSERT_EQ(CurrentTest->PulseType().toStdString(), kDcDips);
    const std::shared_ptr<CTestInfo> test = CurrentTest;
    const std::shared_ptr<CTime> timing = TestTiming;

    freeze_.Now(acSwitch);
    const qsizetype loadFrom = acSource.Received().size();
    const QDBusMessage reply = client.Call(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")});
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << reply.arguments().value(0).toString().toStdString();
    // The instrument's own error, then what it meant for the load.
    EXPECT_TRUE(reply.errorMessage().startsWith(
        QLatin1String("Error 5: Communications Error: Error No 2 : AC Switch Communications Error\n")))
        << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.errorMessage().split(QLatin1Char('\n')).last(),
              QStringLiteral("The test file ") + HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS"))
                  + QStringLiteral(" was not loaded: The AC switch did not answer \":MEASURE:FREQUENCY?\" when "
                                   "the test type was chosen. The test loaded before is kept."));
    freeze_.Release();

    EXPECT_TRUE(CurrentTest == test) << "another test object";
    EXPECT_TRUE(TestTiming == timing) << "another timing object";
    EXPECT_EQ(CurrentTest->PulseType().toStdString(), kDcDips);
    EXPECT_EQ(Pulse1->cmbPulseList->currentText().toStdString(), kDcDips);
    EXPECT_EQ(client.Get(QStringLiteral("TestDescription")).toString().toStdString(), "Dips driven by automation\r\n");
    EXPECT_FALSE(TestChanged);
    // The source was set up for the AC type, then for the DC type again.
    const QList<QByteArray> lines = SourceLinesSince(loadFrom);
    ASSERT_GE(lines.size(), dcSetUp.size());
    EXPECT_EQ(lines.mid(lines.size() - dcSetUp.size()), dcSetUp) << lines.join(" | ").toStdString();
}

// A client's load or printout of the AC dips test while the switch is lost
// fails, and leaves the switch's link as it found it: once the switch
// answers again, the AC dips test loads and runs, and the close-down sends
// the switch its safe lines.
enum class Then { Run, Quit };

struct FailedWorkCase {
    const char* call;
    Then then;
};

void PrintTo(const FailedWorkCase& c, std::ostream* out)
{
    *out << c.call << (c.then == Then::Run ? ", then TestLoadFile and TestRun" : ", then Quit");
}

class AfterAFailedLoad : public FailedLoad, public ::testing::WithParamInterface<FailedWorkCase> {};

TEST_P(AfterAFailedLoad, TheSwitchBackItsTestRunsAndTheCloseDownSendsItsSafeLines)
{
    const FailedWorkCase c = GetParam();
    remotetest::Client client(QStringLiteral("loader"));
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
    ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("DIPS_REMOTE.PLS")}).toBool());
    ASSERT_EQ(CurrentTest->PulseType().toStdString(), kDcDips);

    freeze_.Now(acSwitch);
    const QDBusMessage failed = client.Call(QString::fromLatin1(c.call), {QStringLiteral("ACDIPS_REMOTE.PLS")});
    ASSERT_EQ(failed.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(failed.errorMessage().endsWith(
        QStringLiteral(" was not loaded: The AC switch did not answer \":MEASURE:FREQUENCY?\" when the test type was "
                       "chosen. The test loaded before is kept.")))
        << failed.errorMessage().toStdString();
    freeze_.Release();
    ASSERT_EQ(CurrentTest->PulseType().toStdString(), kDcDips);
    ui::TestResponder::Instance().Clear();

    const qsizetype switchFrom = acSwitch.Received().size();
    if (c.then == Then::Run) {
        ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());
        ASSERT_EQ(CurrentTest->PulseType().toStdString(), "AC VOLTAGE DIPS");
        const int startsBefore = acSwitch.Starts();
        const QDBusMessage run = client.Call(QStringLiteral("TestRun"));
        EXPECT_EQ(run.type(), QDBusMessage::ReplyMessage) << run.errorMessage().toStdString();
        EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString().toStdString(), "PASS");
        EXPECT_GT(acSwitch.Starts(), startsBefore) << "the switch ran no event";
        return;
    }
    QDBusPendingCall quit = client.AsyncCall(QStringLiteral("Quit"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quit.isFinished(); }, 60000));
    EXPECT_TRUE(switchLink.WaitForInputTaken(5000));
    QList<QByteArray> safe;
    for (const QByteArray& line : acSwitch.Received().mid(switchFrom))
        if (!IsErrorQuery(line))
            safe << line;
    EXPECT_EQ(safe, (QList<QByteArray>{":PHASE:ENABLE ALLPH", ":OUTPUT:POWER ACSOURCE"}))
        << safe.join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(LoadAndPrintout, AfterAFailedLoad,
                         ::testing::Values(FailedWorkCase{"TestLoadFile", Then::Run},
                                           FailedWorkCase{"TestLoadFile", Then::Quit},
                                           FailedWorkCase{"TestPrintTestSetup", Then::Run},
                                           FailedWorkCase{"TestPrintTestSetup", Then::Quit}));

} // namespace
