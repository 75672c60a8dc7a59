#include "ClientsAtTheirWaits.h"

#include "platform/serial/ServedWaits.h"
#include "tests/support/LoggedMessages.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/LinksLostInRun.h"
#include "vantor/links/OwedLines.h"
#include "vantor/reports/CReportInfo.h"

#include <QDBusPendingReply>
#include <QRegularExpression>
#include <QScopeGuard>
#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace {

using remotetest::Client;

// C's work, and what the switch loses in it.
struct ServedCase {
    const char* name;
    const char* member; // C's call
    const char* file;   // its argument, if any
    const char* lost;   // the query the switch loses in C's work; none: it is asked none
    const char* answer; // C's answer
};

const ServedCase kServedCases[] = {
    {"Run", "TestRun", nullptr, "*OPC?", "success"},
    {"Load", "TestLoadFile", "ACDIPS_REMOTE.PLS", nullptr, "true"},
};

void PrintTo(const ServedCase& c, std::ostream* out)
{
    *out << c.name;
}

// Client A's run is stopped by client B while the switch does not answer:
// the line that stops it is owed, and the program asks the switch again for
// it while no run goes on. Client C starts a run or loads a test while that
// question waits for its answer, and the switch answers again, the
// question itself lost. C's work starts once the question has returned: C
// gets its own answer, the lost question is the one communications error
// logged, the links are open once the owed line went out (at C's run
// start, else at the program's next question), and A's next run passes. A
// query the switch loses in C's run for less than a read timeout goes
// again, as in any run.
class StartsServedInAWait : public remotetest::ClientsAtTheirWaits, public ::testing::WithParamInterface<ServedCase> {
protected:
    void TearDown() override
    {
        acSwitch.SetLineLog({});
        acSwitch.SetSilent(false);
        if (CurrentReport)
            CurrentReport->MarkSaved();
        ClientsAtTheirWaits::TearDown();
    }
};

// How long after a question the program asks an instrument that owes lines
// again: its own figure, written down.
constexpr qint64 kOwedLinesAskedAgainMs = 2000;

// Where the switch is from the moment the question for its owed lines
// reaches it: the question is lost, the switch answers again, then loses
// the query the case names until the next line comes.
enum class Stage { BeforeTheQuestion, Back, Losing, NextLineCame };

struct Watch {
    std::atomic<bool> armed{false};
    std::atomic<Stage> stage{Stage::BeforeTheQuestion};
    QByteArray afterTheLoss; // written before the stage turns NextLineCame
};

TEST_P(StartsServedInAWait, WorkServedInTheQuestionForOwedLinesHasItsOwnResendsAndLeavesTheLinksOpen)
{
    const ServedCase& c = GetParam();
    sim::SimInstrument& theSwitch = acSwitch;
    Client a(QStringLiteral("a"));
    Client b(QStringLiteral("b"));
    Client client(QStringLiteral("c"));
    ASSERT_TRUE(a.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")}).toBool());

    // A's run, stopped by B while the switch does not answer.
    InTheRun([&] {
        theSwitch.SetSilent(true);
        b.Call(QStringLiteral("TestStop"));
    });
    const QString stopped = Run(a);
    clock.look = nullptr;
    ASSERT_TRUE(stopped.startsWith(QLatin1String("Error 5: The test was aborted: Stopped "))) << stopped.toStdString();

    // The next line the switch gets is the question for what it owes.
    const auto watch = std::make_shared<Watch>();
    const QByteArray lost(c.lost ? c.lost : "");
    std::optional<QDBusPendingCall> call;
    bool servedInAWait = false;
    const int receivedBefore = theSwitch.Received().size();
    sim::SimInstrument* const silent = &theSwitch;
    const QObject served; // what it posts is dropped once the case is over
    const auto unwatched = qScopeGuard([&] { theSwitch.SetLineLog({}); });
    theSwitch.SetLineLog([&, watch, silent, lost](bool sent, const QByteArray& line) {
        if (sent || !watch->armed)
            return;
        if (watch->stage == Stage::BeforeTheQuestion) {
            watch->stage = Stage::Back;
            QMetaObject::invokeMethod(
                const_cast<QObject*>(&served),
                [&, silent] {
                    servedInAWait = platform::serial::ExchangeWait::AnyWaiting();
                    silent->SetSilent(false);
                    call.emplace(client.AsyncCall(QString::fromLatin1(c.member),
                        c.file ? QVariantList{QString::fromLatin1(c.file)} : QVariantList{}));
                },
                Qt::QueuedConnection);
        } else if (watch->stage == Stage::Back && !lost.isEmpty() && line == lost) {
            watch->stage = Stage::Losing;
            silent->SetSilent(true);
        } else if (watch->stage == Stage::Losing) {
            watch->afterTheLoss = line;
            watch->stage = Stage::NextLineCame;
            silent->SetSilent(false);
        }
    });
    const testsupport::LoggedMessages log;
    watch->armed = true;
    ASSERT_TRUE(Until([&] { return call.has_value() && call->isFinished(); }, 30000))
        << "the question for the owed lines never came, or C was not answered";
    EXPECT_TRUE(servedInAWait) << "C's call was not served while the question waited";
    EXPECT_EQ(AnswerOf(QDBusPendingReply<>(*call).reply()), c.answer);
    if (c.lost) {
        EXPECT_EQ(watch->stage, Stage::NextLineCame) << "the switch never lost " << c.lost;
        EXPECT_EQ(watch->afterTheLoss, lost) << "the lost query was not sent again\n"
                                             << theSwitch.Received().mid(receivedBefore).join('|').toStdString();
    }
    // What is still owed goes out at the program's next question, on its
    // clock.
    clock.Skip(kOwedLinesAskedAgainMs);
    EXPECT_TRUE(Until([] { return !owedlines::AnyOwed(); })) << log.Messages().join('\n').toStdString();
    const std::shared_ptr<CCommunications> links = Communications;
    ASSERT_TRUE(links);
    EXPECT_TRUE(lostlinks::LinkOpen(links->mAcSwitch().get()));
    EXPECT_TRUE(lostlinks::LinkOpen(links->mACSource().get()));
    const QStringList lostQuestion = {
        QStringLiteral("Not shown (Communications Error): Error No 2 : AC Switch Communications Error")};
    EXPECT_EQ(log.Messages().filter(QStringLiteral("Communications Error")).mid(0, 1).replaceInStrings(
                  QRegularExpression(QStringLiteral("\\n.*"), QRegularExpression::DotMatchesEverythingOption),
                  QString()),
              lostQuestion)
        << log.Messages().join('\n').toStdString();
    EXPECT_EQ(log.Messages().filter(QStringLiteral("Communications Error")).size(), 1)
        << log.Messages().join('\n').toStdString();

    // A runs again on the same links, and is answered its own run's end.
    EXPECT_EQ(Run(a), "success");
    EXPECT_EQ(log.Messages().filter(QStringLiteral("Communications Error")).size(), 1)
        << log.Messages().join('\n').toStdString();
    EXPECT_TRUE(Shown().isEmpty()) << Shown().value(0).prompt.toStdString();
}

INSTANTIATE_TEST_SUITE_P(RunAndLoad, StartsServedInAWait, ::testing::ValuesIn(kServedCases),
    [](const ::testing::TestParamInfo<ServedCase>& info) { return std::string(info.param.name); });

} // namespace
