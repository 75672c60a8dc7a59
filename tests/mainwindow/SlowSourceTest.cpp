#include "OnTheBenchAtItsWaits.h"

#include "tests/support/UnexpectedBoxes.h"
#include "vantor/model/CTestInfo.h"

#include <QDBusMessage>
#include <ostream>

namespace {

// How late the AC source answers every query, and whether the transport
// gets the answer: on its first read or on its resend of the query. The
// source's first identity query waits 100 ms and is sent three times in
// all, each time 100 ms, on the program's clock: the sends go out at 0, 100
// and 200 ms, and an answer 400 ms late comes after the last read has ended.
struct Latency {
    int ms;
    bool answered;
};

void PrintTo(const Latency& c, std::ostream* out)
{
    *out << "the source answering after " << c.ms << " ms ("
         << (c.answered ? "the transport gets the answer" : "no answer within the resends") << ")";
}

const Latency kLatencies[] = {{0, true}, {60, true}, {150, true}, {400, false}};

// A source that answers every query late, from the program's start-up on:
// a whole run of the start-up type by a client's TestRun. A slow source is
// not a failed one; only a query still unanswered after the transport's
// resends refuses the run, and the client's answer names it (no box waits
// for an operator who is not there).
//
// Which read of the transport's a late answer falls in is the program's
// time alone: the clock moves only in the program's waits, so the work
// between two sends of a query, however long a busy machine makes it,
// does not push the last read past an answer that comes after it.
class SlowSource : public remotetest::OnTheBenchAtItsWaits, public ::testing::WithParamInterface<Latency> {
protected:
    SlowSource()
    {
        clock.MoveOnlyInWaits();
        acSource.SetReplyDelay(GetParam().ms);
    }

    // What the start-up tells the operator of a source that does not answer
    // is not the subject here.
    void SetUp() override
    {
        const testsupport::ScopedUnexpectedBoxesAnswered startUp;
        OnTheBenchAtItsWaits::SetUp();
    }
};

TEST_P(SlowSource, ARunOfTheStartUpTypeByTestRunPassesWhenTheTransportGotTheAnswers)
{
    remotetest::Client client(QStringLiteral("client"));
    ui::TestResponder::Instance().Clear();
    const QDBusMessage reply = client.Call(QStringLiteral("TestRun"), {}, QStringLiteral("Vantor.Remotecontrol"), 120000);
    ASSERT_TRUE(CurrentTest);
    if (GetParam().answered) {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString(), "PASS");
    } else {
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        // The query is named; where the driver gave the link up after the
        // silence, the closed link is named with it.
        const QStringList refusals{
            "Error 5: The test was aborted: The test cannot run: The AC source did not answer \"*IDN?\" at start-up. "
            "Choose the test type again once the instrument takes it.",
            "Error 5: The test was aborted: The test cannot run: the AC source link is closed. The AC source did not "
            "answer \"*IDN?\" at start-up."};
        EXPECT_TRUE(refusals.contains(reply.errorMessage())) << reply.errorMessage().toStdString();
        EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString(), "ABORTED");
    }
    for (const ui::DialogRecord& box : Shown())
        ADD_FAILURE() << "a box opened during the client's call: " << box.prompt.toStdString();
}

INSTANTIATE_TEST_SUITE_P(AnswersLate, SlowSource, ::testing::ValuesIn(kLatencies),
                         [](const ::testing::TestParamInfo<Latency>& info) {
                             return "After" + std::to_string(info.param.ms) + "ms";
                         });

} // namespace
