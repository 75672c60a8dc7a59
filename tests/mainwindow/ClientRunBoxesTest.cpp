#include "ClientOnTheSweepBench.h"

#include "platform/ui/Dialogs.h"
#include "vantor/base/Globals.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace {

using namespace sweeptest;

class ClientRunBoxes : public ClientOnTheSweepBench {};

// A box of a run a client started: the power-magnetics engine's error that
// ends the run (no current through the coil). No box shows; TestRun answers
// the run's end and the box's text, and the program serves the next call.
TEST_F(ClientRunBoxes, APowerMagneticsErrorIsTheAnswerOfTestRun)
{
    ChooseSmallTest(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    if (HasFatalFailure())
        return;
    // The small test is the client's to run, not a change to keep.
    TestChanged = false;
    ui::TestResponder::Instance().Clear();
    coil->SetOpen(true);
    remotetest::Client client(QStringLiteral("client"));
    const QDBusMessage reply = client.Call(QStringLiteral("TestRun"));
    coil->SetOpen(false);
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty())
        << ui::TestResponder::Instance().Shown().value(0).title.toStdString() << ": "
        << ui::TestResponder::Instance().Shown().value(0).prompt.toStdString();
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << "TestRun answered success";
    const QString answer = reply.errorMessage();
    EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The test was aborted: No Current Reading\n"))) << answer.toStdString();
    EXPECT_TRUE(answer.contains(QLatin1String("\nPower Magnetics Error: No Current Reading\n\nNo Current reading "
                                              "available from the source")))
        << answer.toStdString();
    EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED");
    const QDBusMessage state = client.GetMessage(QStringLiteral("TestState"));
    ASSERT_EQ(state.type(), QDBusMessage::ReplyMessage) << state.errorMessage().toStdString();
    EXPECT_EQ(state.arguments().value(0).value<QDBusVariant>().variant().toString(), "3");
}

} // namespace
