#include "EditorValidationFixture.h"
#include "RunTestSupport.h"

#include "platform/automation/Automation.h"
#include "platform/profile/Profile.h"
#include "vantor/mainwindow/UserAccess.h"
#include "vantor/model/CTime.h"
#include "vantor/sequencebar/SequenceBar.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <optional>

namespace {

// The user-access manager switched on, its answers those of the stand-in
// server of tests/uamserver: each Grant makes a new server that answers the
// given rights (1 edit, 2 save, 4 run) and applies them, as the program does
// on its next check.
class UserAccessStandIn {
public:
    UserAccessStandIn()
        : savedPath_(qgetenv("VANTOR_SERVER_PATH"))
    {
        qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_UAM_SERVER_DIR) + ':' + savedPath_);
        platform::profile::WriteString(QStringLiteral("GENERAL"), QStringLiteral("UAM"), QStringLiteral("TRUE"),
                                       SettingsFileName);
    }
    ~UserAccessStandIn()
    {
        Grant("7");
        UserAccessServer.reset();
        platform::profile::WriteString(QStringLiteral("GENERAL"), QStringLiteral("UAM"), QStringLiteral("FALSE"),
                                       SettingsFileName);
        qunsetenv("VANTOR_TEST_UAM_RIGHTS");
        qputenv("VANTOR_SERVER_PATH", savedPath_);
    }
    UserAccessStandIn(const UserAccessStandIn&) = delete;
    UserAccessStandIn& operator=(const UserAccessStandIn&) = delete;

    static void Grant(const char* rights)
    {
        qputenv("VANTOR_TEST_UAM_RIGHTS", rights);
        UserAccessServer = automation::CreateObject(QStringLiteral("Dorvam32.uamserver"));
        ApplyUserRights();
    }

private:
    QByteArray savedPath_;
};

struct RightsCase {
    const char* rights;
    bool edit;
    bool run;
};

const RightsCase kRights[] = {
    {"7", true, true}, {"5", true, true}, {"4", false, true}, {"3", true, false}, {"2", false, false},
};

// ---- the pause loop

class RightsWhilePaused : public runtest::RunFixture {
protected:
    std::optional<UserAccessStandIn> manager;

    void SetUp() override
    {
        RunFixture::SetUp();
        manager.emplace();
        UserAccessStandIn::Grant("7");
    }
    void TearDown() override
    {
        manager.reset();
        RunFixture::TearDown();
    }
};

// A run paused by the pause button or waiting between the steps of a
// step-by-step run, the rights changed during its first step: the engine's
// pause and the pause loop, which opens GO again at every wake, give GO and
// the step button back only with the run right, and a click on GO without
// it does not resume the run.
TEST_F(RightsWhilePaused, OnlyTheRunRightOpensGoAndTheStepButton)
{
    for (const bool stepByStep : {false, true}) {
        for (const RightsCase& c : kRights) {
            const std::string where = std::string(stepByStep ? "step by step, rights " : "paused, rights ") + c.rights;
            UserAccessStandIn::Grant("7");
            engine_->steps = 2;
            engine_->stepsRun = 0;
            int wakes = 0;
            std::optional<bool> goEnabled;
            std::optional<bool> stepEnabled;
            RunPhase phaseAfterClick = RunPhase::None;
            // Served at each wake while the run waits; the look is taken
            // once the pause loop has been round a few times.
            std::function<void()> whilePaused = [&] {
                if (++wakes < 3) {
                    runtest::Later(whilePaused);
                    return;
                }
                goEnabled = Button("cmdGOButton")->isEnabled();
                stepEnabled = Button("cmdStepPulse")->isEnabled();
                QTest::mouseClick(Button("cmdGOButton"), Qt::LeftButton);
                phaseAfterClick = CurrentRunPhase();
                if (CurrentRunPhase() != RunPhase::Paused)
                    return;
                // The run goes on to its end with every right.
                UserAccessStandIn::Grant("7");
                if (stepByStep)
                    cmdStepPulse_Click();
                else
                    cmdPauseButton_Click();
            };
            engine_->duringStep = [&](int step) {
                if (step != 1)
                    return;
                UserAccessStandIn::Grant(c.rights);
                if (!stepByStep)
                    cmdPauseButton_MouseDown(2, 0, 0, 0);
                runtest::WhenPhase(RunPhase::Paused, whilePaused);
            };
            if (stepByStep)
                cmdStepPulse_Click();
            else
                cmdGOButton_Click();
            ASSERT_TRUE(goEnabled.has_value()) << where;
            EXPECT_EQ(*goEnabled, c.run) << where;
            // The engine opens the step button only in a step-by-step run.
            EXPECT_EQ(*stepEnabled, stepByStep && c.run) << where;
            // With the right, the click on GO resumes the run.
            EXPECT_EQ(phaseAfterClick, c.run ? RunPhase::UnderWay : RunPhase::Paused) << where;
            EXPECT_EQ(engine_->stepsRun, 2) << where;
            EXPECT_EQ(CurrentRunPhase(), RunPhase::Ended) << where;
            engine_->duringStep = nullptr;
        }
    }
}

// ---- a redisplay of the editor

class RightsThroughARedisplay : public editorvalidation::EditorFixture {
protected:
    std::optional<UserAccessStandIn> manager;

    void SetUp() override
    {
        EditorFixture::SetUp();
        manager.emplace();
        Build(QStringLiteral("AC VOLTAGE DIPS"));
    }
    void TearDown() override
    {
        manager.reset();
        EditorFixture::TearDown();
    }
};

// The test duration box after the whole test is shown again (the sequence
// bar's refresh): open only with the edit right and outside the continuous
// mode, and typing into a held box leaves the test as it was.
TEST_F(RightsThroughARedisplay, TheDurationBoxOpensOnlyWithTheEditRight)
{
    auto* box = Find<QLineEdit>(QStringLiteral("txtDuration"));
    auto* modes = Find<QComboBox>(QStringLiteral("cmbTestDurationMode"));
    ASSERT_TRUE(box && modes);
    for (const bool continuous : {false, true}) {
        for (const RightsCase& c : kRights) {
            const std::string where = std::string(continuous ? "continuous, rights " : "counted, rights ") + c.rights;
            UserAccessStandIn::Grant("7");
            modes->setCurrentIndex(3);
            box->setText(QStringLiteral("1"));
            modes->setCurrentIndex(continuous ? 4 : 3);
            ASSERT_EQ(TestTiming->TestDurationMode(), continuous ? 4 : 3) << where;
            UserAccessStandIn::Grant(c.rights);
            PulseScreenRefresh();
            const bool open = c.edit && !continuous;
            EXPECT_EQ(box->isEnabled(), open) << where;

            const qint32 before = TestTiming->TestDuration();
            TestChanged = false;
            QTest::keyClick(box, Qt::Key_End);
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, QStringLiteral("7"));
            if (open) {
                EXPECT_EQ(TestTiming->TestDuration(), 7) << where;
                EXPECT_TRUE(TestChanged) << where;
            } else {
                EXPECT_EQ(TestTiming->TestDuration(), before) << where;
                EXPECT_FALSE(TestChanged) << where;
            }
        }
    }
}

} // namespace
