#include "RemoteBenchFixture.h"

#include "tests/support/UnexpectedBoxes.h"
#include "vantor/base/Globals.h"

#include <QDBusMessage>
#include <optional>

namespace {

// Started by another program ("/DDE") with an AC source that does not
// answer: the start-up's box about the source waits for the operator, and
// the program's automation server is on the bus already. A call made while
// the box waits is answered at once with an error that names the box;
// IsLoaded tells that the start-up has not ended.
class StartedByAClient : public remotetest::OnTheBench {
protected:
    void BeforeStart() override
    {
        savedCommandLine_ = CommandLine;
        CommandLine = QStringLiteral("vantor /DDE");
        acSource.SetSilent(true);
        // The first box of the start-up is where the client calls; every
        // box is answered as Escape would.
        ui::TestResponder::Instance().SetUnexpectedHandler([this](const ui::DialogRecord& box) {
            if (boxWaiting_)
                return;
            boxWaiting_ = box.title + QStringLiteral(": ") + box.prompt.trimmed();
            remotetest::Client client(QStringLiteral("early"));
            load_ = client.Call(QStringLiteral("TestLoadFile"), {QStringLiteral("ACDIPS_REMOTE.PLS")});
            loaded_ = client.Call(QStringLiteral("IsLoaded"));
        });
    }
    void TearDown() override
    {
        testsupport::FailOnUnexpectedBoxes();
        CommandLine = savedCommandLine_;
        OnTheBench::TearDown();
    }

    std::optional<QString> boxWaiting_;
    QDBusMessage load_;
    QDBusMessage loaded_;

private:
    QString savedCommandLine_;
};

TEST_F(StartedByAClient, ACallWhileAStartUpBoxWaitsIsAnsweredWithTheBoxItWaitsOn)
{
    ASSERT_TRUE(boxWaiting_) << "the start-up showed no box";
    EXPECT_TRUE(boxWaiting_->contains(QLatin1String("AC Source Communications Error"))) << boxWaiting_->toStdString();
    ASSERT_EQ(load_.type(), QDBusMessage::ErrorMessage) << "the call was not answered while the box waited";
    const QString answer = load_.errorMessage();
    EXPECT_TRUE(answer.startsWith(QLatin1String("Error 5: The program has not finished its start-up: it waits for "
                                                "the answer to the box \"")))
        << answer.toStdString();
    const QString firstLine = boxWaiting_->section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('\r'), 0, 0).trimmed();
    EXPECT_TRUE(answer.contains(firstLine)) << answer.toStdString() << "\nnames not: " << firstLine.toStdString();
    ASSERT_EQ(loaded_.type(), QDBusMessage::ReplyMessage) << loaded_.errorMessage().toStdString();
    EXPECT_FALSE(loaded_.arguments().value(0).toBool());
    // Once the start-up has ended, the calls are served.
    remotetest::Client client(QStringLiteral("later"));
    const QDBusMessage loaded = client.Call(QStringLiteral("IsLoaded"));
    ASSERT_EQ(loaded.type(), QDBusMessage::ReplyMessage) << loaded.errorMessage().toStdString();
    EXPECT_TRUE(loaded.arguments().value(0).toBool());
    const QDBusMessage state = client.GetMessage(QStringLiteral("TestState"));
    EXPECT_EQ(state.type(), QDBusMessage::ReplyMessage) << state.errorMessage().toStdString();
}

} // namespace
