#include "ProgramOnTheBench.h"

#include "common/NumberText.h"
#include "platform/ui/Dialogs.h"
#include "sim/SimCoil.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/model/TestFile.h"
#include "platform/profile/Profile.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"
#include "tests/support/LookPath.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QtTest/QTest>
#include <mutex>

namespace {

// Both power-magnetics types of the shipped definitions, made in the editor
// and run with GO on the simulated bench as vantor-simbench serves it: the
// source drives the bench's field coil, whose current the engine measures
// and holds within its tolerance.
class PowerMagneticsOnTheBench : public benchtest::ProgramOnTheBench,
                                 public ::testing::WithParamInterface<const char*> {
protected:
    // Each current query the source received, with the reply it sent.
    struct Reading {
        QByteArray query;
        QByteArray reply;
    };
    QList<Reading> Readings() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return readings_;
    }
    void RecordCurrentReadings()
    {
        acSource.SetLineLog([this](bool sent, const QByteArray& line) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!sent)
                lastQuery_ = line;
            else if (lastQuery_.contains("MEAS:CURR"))
                readings_.append({lastQuery_, line.trimmed()});
        });
    }

    // A time row as the operator sets it: its unit first, then the value.
    static void SetTime(const char* box, const char* modeList, const QString& unit, const QString& value)
    {
        auto* list = Pulse1->findChild<QComboBox*>(QString::fromLatin1(modeList));
        auto* field = Pulse1->findChild<QLineEdit*>(QString::fromLatin1(box));
        ASSERT_TRUE(list && field) << box;
        const int entry = list->findText(unit);
        ASSERT_GE(entry, 0) << modeList << " " << unit.toStdString();
        list->setCurrentIndex(entry);
        ASSERT_TRUE(field->isEnabled()) << box;
        field->clear();
        QTest::keyClicks(field, value);
        ASSERT_EQ(field->text(), value) << box;
    }

    // The source's pump thread may still be reading what the close-down
    // sent once this fixture's members are gone: it stops calling the log
    // first (the log is swapped under the lock it is called under).
    void TearDown() override
    {
        acSource.SetLineLog({});
        ProgramOnTheBench::TearDown();
    }

private:
    mutable std::mutex mutex_;
    QByteArray lastQuery_;
    QList<Reading> readings_;
};

TEST_P(PowerMagneticsOnTheBench, RunsToPassWithTheCoilCurrentInTheTraffic)
{
    SelectType(QString::fromLatin1(GetParam()));
    if (HasFatalFailure())
        return;
    // One pass of one step of a second, at the field the editor offers for
    // the test's coil.
    SetTime("txtDuration", "cmbTestDurationMode", QStringLiteral("Count"), QStringLiteral("1"));
    SetTime("txtStepDuration", "cmbStepDurationMode", QStringLiteral("s"), QStringLiteral("1"));
    if (HasFatalFailure())
        return;
    const std::shared_ptr<CCoil> testCoil = CurrentTest->SpecialObject;
    ASSERT_TRUE(testCoil);
    const double field = CurrentTest->Item(QStringLiteral("FIELD"))->Item(1)->InitialValue();
    const double target = field / numtext::ToDouble(testCoil->CoilFactor());
    ASSERT_GT(target, 0);

    RecordCurrentReadings();
    // While the current is held the window shows what the engine does: the
    // target, the progress, the measured current (also beside "Current
    // (Ipeak)"); and a picture of it, for a look. The run's waits that serve
    // the window end at once, and the window is looked at in each of them:
    // the first that shows the measured current is a moment of the hold.
    QStringList shown;
    testsupport::SkipEventWaitsClock clock;
    testsupport::ClockInstead useClock(skipping, clock);
    SkipReplyDelays(clock);
    clock.look = [&clock, &shown] {
        auto* measured = Pulse1->findChild<QLabel*>(QStringLiteral("lblInfo_3"));
        if (!measured || !measured->isVisible() || measured->text().isEmpty())
            return;
        clock.look = nullptr;
        for (const char* name : {"lblInfo_0", "lblInfo_1", "lblInfo_2", "lblInfo_3", "pnlCurrent"}) {
            auto* label = Pulse1->findChild<QLabel*>(QString::fromLatin1(name));
            shown << (label && label->isVisible() ? label->text() : QStringLiteral("(not shown)"));
        }
        Pulse1->grab().save(testsupport::LookPath(QStringLiteral("Pulse1-holding-the-coil-current.png")));
    };
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK); // the coil's switch position is set
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo); // no report of the test
    cmdGOButton_Click();
    clock.look = nullptr;
    EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
    EXPECT_EQ(CurrentTest->Status().toStdString(), "PASS") << GetParam();
    for (const ui::DialogRecord& shown : ui::TestResponder::Instance().Shown())
        EXPECT_FALSE(shown.prompt.contains(QLatin1String("No Current"))) << shown.prompt.toStdString();

    // The coil carried the current the engine was after, and the source
    // said so on the line; the output is off at the end.
    const QList<Reading> readings = Readings();
    ASSERT_GE(readings.size(), 3) << GetParam();
    int withinTolerance = 0;
    for (const Reading& reading : readings) {
        const double amperes = reading.reply.toDouble();
        if (std::abs(amperes - target) <= target * 0.05)
            ++withinTolerance;
    }
    EXPECT_GE(withinTolerance, 1) << GetParam() << ": target " << target << " A, last reply "
                                  << readings.last().reply.toStdString();
    EXPECT_GT(coil->Readings(), 0);
    EXPECT_FALSE(acSource.OutputOn());

    ASSERT_EQ(shown.size(), 5) << "the measured current was never shown";
    EXPECT_EQ(shown.at(0), "Target Coil Current :  ");
    EXPECT_NEAR(shown.at(1).toDouble(), target, 1e-4);
    EXPECT_EQ(shown.at(2), "Executing test");
    EXPECT_TRUE(shown.at(3).startsWith("Measured Current during test  :    \r")) << shown.at(3).toStdString();
    EXPECT_TRUE(shown.at(4).endsWith(" A")) << shown.at(4).toStdString();
    EXPECT_NEAR(shown.at(4).chopped(2).toDouble(), target, target * 0.2) << shown.at(4).toStdString();
}

// A file whose FIELD the bench's coil and source cannot reach is not run
// as another test: a client's load is refused with the value, the key and
// the limit, and the test loaded before stays; the operator's load tells
// him, lowers the value into reach and leaves the test changed.
TEST_P(PowerMagneticsOnTheBench, AFieldBeyondTheCoilsReachIsNamedNotLoweredInSilence)
{
    SelectType(QString::fromLatin1(GetParam()));
    if (HasFatalFailure())
        return;
    const auto field = CurrentTest->Item(QStringLiteral("FIELD"))->Item(1);
    // The editor fitted FIELD's maximum to the coil and the source.
    const double limit = numtext::Val(field->MaxValue());
    ASSERT_GT(limit, 1);
    const QString beyond = numtext::PlainText(limit + 10);
    // As a file made for a larger coil or source holds it.
    field->SetMaxValue(QStringLiteral("100000"));
    field->SetInitialValue(beyond);
    field->SetCurrValue(beyond);
    field->SetRunValue(beyond);
    const QString path = QDir(platform::profile::SettingsDirectory()).filePath(QStringLiteral("BEYOND.PLS"));
    ASSERT_TRUE(WriteTestFile(path, *CurrentTest, *TestTiming));
    const QString named = QStringLiteral("FIELD Initial=%1 A/m is above %2 A/m")
                              .arg(beyond, numtext::PlainText(limit));

    SelectType(QString::fromLatin1(GetParam()));
    const std::shared_ptr<CTestInfo> before = CurrentTest;
    ui::TestResponder::Instance().Clear();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    QString name = path;
    EXPECT_FALSE(LoadFile(name, LoadFor::Client));
    ASSERT_EQ(ui::TestResponder::Instance().Shown().size(), 1);
    QString prompt = ui::TestResponder::Instance().Shown().first().prompt;
    EXPECT_TRUE(prompt.contains(named)) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("BEYOND.PLS"))) << prompt.toStdString();
    EXPECT_EQ(CurrentTest, before);

    ui::TestResponder::Instance().Clear();
    ui::TestResponder::Instance().QueueFileName(path);
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    mnuOpen_Click();
    // The file dialog, then the one message.
    ASSERT_EQ(ui::TestResponder::Instance().Shown().size(), 2);
    prompt = ui::TestResponder::Instance().Shown().last().prompt;
    EXPECT_TRUE(prompt.contains(named)) << prompt.toStdString();
    EXPECT_EQ(CurrentTest->TestName(), path);
    EXPECT_LE(CurrentTest->Item(QStringLiteral("FIELD"))->Item(1)->InitialValue(), limit);
    EXPECT_TRUE(TestChanged);
    TestChanged = false;
}

INSTANTIATE_TEST_SUITE_P(ShippedTypes, PowerMagneticsOnTheBench,
                         ::testing::Values("POWER MAGNETICS CONTINUOUS", "POWER MAGNETICS BURST"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QString::fromLatin1(info.param).contains(QLatin1String("BURST")) ? "Burst"
                                                                                                  : "Continuous";
                         });

} // namespace
