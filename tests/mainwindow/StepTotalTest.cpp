#include "RemoteBenchFixture.h"

#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/QtPrinters.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/base/Globals.h"

#include <QDBusMessage>
#include <QFile>

namespace {

// A key of the dips test file and the value a case gives it.
struct Key {
    const char* section;
    const char* key;
    const char* value;
};

// The dips test through the AC switch, edited at its counts: what the
// editor's "Total no. of Steps" shows once it is opened, and whether a run
// of it is refused by the validation before anything reaches the bench.
class StepTotal : public remotetest::OnTheBench {
protected:
    QString Shown() const
    {
        auto* panel = Pulse1->findChild<QWidget*>(QStringLiteral("pnlNumSurges"));
        return panel ? panel->property("text").toString() : QStringLiteral("(no panel)");
    }

    QString FileWith(const QList<Key>& keys)
    {
        const QString name = HomeFile(QStringLiteral("COUNTS.PLS"));
        QFile::remove(name);
        EXPECT_TRUE(QFile::copy(HomeFile(QStringLiteral("ACDIPS_REMOTE.PLS")), name));
        QFile::setPermissions(name, QFile::ReadOwner | QFile::WriteOwner);
        for (const Key& k : keys)
            EXPECT_TRUE(platform::profile::WriteString(QString::fromLatin1(k.section), QString::fromLatin1(k.key),
                                                       QString::fromLatin1(k.value), name));
        return name;
    }
};

// The VOLTAGE ramp 40 to 50 in steps of 10: two steps a pass.
const QList<Key> kTwoStepRamp = {{"Test1 VOLTAGE STATE 1", "Final", "50"},
                                 {"Test1 VOLTAGE STATE 1", "Number of Steps", "2"},
                                 {"Test1 VOLTAGE STATE 1", "Total Number of Steps", "2"}};
// The VOLTAGE held at 40: one step a pass.
const QList<Key> kOneStep = {{"Test1 VOLTAGE STATE 1", "Operation Mode", "0"},
                             {"Test1 VOLTAGE STATE 1", "Operation Mode String", "Static"},
                             {"Test1 VOLTAGE STATE 1", "Number of Steps", "1"},
                             {"Test1 VOLTAGE STATE 1", "Total Number of Steps", "1"}};

QList<Key> Passes(const char* count)
{
    return {{"Test1 Time Information", "TestDuration", count}, {"Test1 Time Information", "TestDurationMode", "3"}};
}

TEST_F(StepTotal, TheTotalIsTheStepsOfEveryPassOrTheRunIsRefused)
{
    const QList<Key> staticCount = {{"Test1 Number of Events STATE 1", "Number of Steps", "2147483647"},
                                    {"Test1 Number of Events STATE 1", "Total Number of Steps", "2147483647"}};
    // Each case shows another total than the case before it: a total left
    // standing from the test before is seen.
    const struct {
        const char* name;
        QList<Key> keys;
        const char* shown;
        bool refused;
    } cases[] = {
        {"one pass of the two-step ramp", kTwoStepRamp + Passes("1"), "2", false},
        {"2^31-1 passes of one step", kOneStep + Passes("2147483647"), "2147483647", false},
        {"a fixed value's stored count of 2^31-1 is one step", kTwoStepRamp + Passes("1") + staticCount, "2", false},
        {"2^30 passes of two steps is one step too many", kTwoStepRamp + Passes("1073741824"), "> 2147483647",
         true},
        {"2^31-1 passes of two steps", kTwoStepRamp + Passes("2147483647"), "> 2147483647", true},
    };
    remotetest::Client client(QStringLiteral("client"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileWith(c.keys);
        ui::TestResponder::Instance().Clear();
        TestChanged = false;
        ASSERT_TRUE(client.Result(QStringLiteral("TestLoadFile"), {QStringLiteral("COUNTS.PLS")}).toBool());
        EXPECT_EQ(Shown(), QLatin1String(c.shown));
        if (!c.refused)
            continue;
        ui::TestResponder::Instance().Clear();
        const qsizetype switchFrom = acSwitch.Received().size();
        const qsizetype sourceFrom = acSource.Received().size();
        const QDBusMessage reply = client.Call(QStringLiteral("TestRun"));
        const QString refusal = QStringLiteral("The test was not started: its settings did not pass the validation.");
        // The validation's message is the answer's, not a box's.
        EXPECT_TRUE(reply.errorMessage().startsWith(QStringLiteral("Error 5: ") + refusal + QLatin1Char('\n')))
            << reply.errorMessage().toStdString();
        EXPECT_TRUE(reply.errorMessage().contains(QLatin1String("more than 2147483647 steps")))
            << reply.errorMessage().toStdString();
        EXPECT_EQ(client.Get(QStringLiteral("TestStatus")).toString(), refusal);
        EXPECT_TRUE(OnTheBench::Shown().isEmpty());
        EXPECT_EQ(acSwitch.Received().mid(switchFrom), QList<QByteArray>());
        EXPECT_EQ(acSource.Received().mid(sourceFrom), QList<QByteArray>());
    }
}

} // namespace
