/*
 * Checks the sequencer window against a test control that logs the calls made to it and can be
 * told to raise events or fail. The first test runs without that control and must stay ahead of
 * the fixture's tests. The others start from a hidden window that SetUp loads, drive it through
 * its menu entries or through CallByName on the control, and then read the call log, the run flags
 * and the recorded message boxes. Flags, environment variables and the box responder are shared by
 * the whole process, so SetUp sets them and TearDown puts them back.
 */
#include "platform/automation/Automation.h"
#include "platform/ui/Dialogs.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/automation/frmSequencer.h"
#include "vantor/automation/frmSequencerControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"

#include <QAction>
#include <QFrame>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include "tests/support/LookPath.h"
#include "tests/support/RunPhases.h"

namespace {

using automation::CallByName;
using automation::CallType;

// The sequencer window with the test stand-in of the sequencer control (a
// folder of its own named in $VANTOR_SERVER_PATH), over the main window.
class SequencerWindow : public ::testing::Test {
protected:
    // The window is loaded last, because the control's folder, the home folder, the cleared
    // responder and the flags must be in place before it is created.
    void SetUp() override
    {
        savedPath_ = qgetenv("VANTOR_SERVER_PATH");
        // The test control's folder goes in front of the earlier value, which stays in the list
        // behind the colon.
        qputenv("VANTOR_SERVER_PATH", QByteArray(VANTOR_SEQUENCER_SERVER_DIR) + ':' + savedPath_);
        savedHome_ = qgetenv("VANTOR_HOME");
        qputenv("VANTOR_HOME", home_.path().toUtf8());
        ui::TestResponder::Instance().Clear();
        SequencerTestRunning = false;
        SequencerTestDone = false;
        MarkRunStopped();
        TouchPulse1();
        window_ = LoadSequencer();
    }
    void TearDown() override
    {
        // A test may already have closed the window; the QPointer is then null and the delete does
        // nothing.
        delete window_.data();
        delete Pulse1.data();
        CurrentTest.reset();
        TestTiming.reset();
        SequencerTestRunning = false;
        SequencerTestDone = false;
        TestChanged = false;
        // An answer still queued here means that a box the test expected never came up. The count
        // is taken before Clear so that it reflects what the test left behind.
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        ui::TestResponder::Instance().Clear();
        qputenv("VANTOR_HOME", savedHome_);
        qputenv("VANTOR_SERVER_PATH", savedPath_);
    }
    // Gives null when the window is gone or has no control, so tests that call the control assert
    // on this first.
    QObject* Control() const
    {
        return window_ && window_->TestSequencer1() ? window_->TestSequencer1()->Object() : nullptr;
    }
    QStringList Calls() const { return CallByName(Control(), QStringLiteral("Calls"), CallType::Get).toStringList(); }
    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }
    // Boxes of the main window's loads are answered without a failure.
    static void TolerateBoxes() { ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {}); }
    // The handler sits in the process-wide responder and outlives the test that set it. Each use
    // of TolerateBoxes is therefore followed by this call, or later tests would let stray boxes
    // pass unnoticed.
    static void FailOnUnexpectedBoxes()
    {
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
            ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.prompt.toStdString() << "\"";
        });
    }
    QAction* Item(const char* name) const { return window_->findChild<QAction*>(QString::fromLatin1(name)); }

    // Tracks the window weakly, since File/Exit destroys it during a test; it then reads as null
    // instead of dangling.
    QPointer<frmSequencer> window_;
    QTemporaryDir home_;

private:
    QByteArray savedPath_;
    QByteArray savedHome_;
};

// Without the control installed (first in this file: a control library
// once loaded stays loaded in the process).
TEST(SequencerWindowWithoutControl, SaysSoOnceWhenShownAndItsEntriesDoNothing)
{
    ui::TestResponder::Instance().Clear();
    // Loaded hidden for the report flag: nothing to say, the flag False.
    EXPECT_FALSE(SequencerReportFlag());
    QPointer<frmSequencer> window = LoadSequencer();
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());
    EXPECT_EQ(window->TestSequencer1(), nullptr);

    // The answer is queued before the window is shown, because the message arrives later as a
    // posted event and needs its answer ready by then.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    ShowSequencer();
    EXPECT_TRUE(QTest::qWaitFor([] { return !ui::TestResponder::Instance().Shown().isEmpty(); }, 2000));
    ASSERT_EQ(ui::TestResponder::Instance().Shown().size(), 1);
    EXPECT_TRUE(ui::TestResponder::Instance().Shown()[0].prompt.startsWith(
        "The sequencer control (Sequencer.TestSequencer) is not installed."));
    EXPECT_TRUE(ui::TestResponder::Instance().Shown()[0].prompt.contains("libSequencer.so"));
    EXPECT_FALSE(ui::TestResponder::Instance().Shown()[0].prompt.contains("ActiveX"));
    for (const char* name : {"mnuNew", "mnuOpen", "mnuAdd", "mnuSave", "mnuSaveAs"})
        window->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    EXPECT_FALSE(window->SequencerReportFlag());
    // File/Exit closes the window without the control too.
    window->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger();
    QApplication::processEvents();
    // Deferred deletions are sent explicitly, since processEvents called outside a running event
    // loop does not carry them out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    // Does nothing when the check above held; if the window survived, this removes it so that the
    // next showing still starts from a new one.
    delete window.data();
    ShowSequencer();
    // The message would come as a posted event: served here, not waited for.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    delete LoadSequencer();
    // The count is still one from the first showing, which proves that neither the menu entries
    // nor the second showing brought up another box.
    EXPECT_EQ(ui::TestResponder::Instance().Shown().size(), 1);
    ui::TestResponder::Instance().Clear();
}

TEST_F(SequencerWindow, HostsTheControlAtItsDesignPlaceWithItsMenu)
{
    ASSERT_NE(Control(), nullptr);
    auto* control = qobject_cast<QWidget*>(Control());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->objectName(), "TestSequencer1");
    EXPECT_EQ(window_->windowTitle(), "Sequencer");
    EXPECT_EQ(window_->geometry(), QRect(11, 37, 445, 355));
    EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window_->windowIcon().isNull());
    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(control->pos(), QPoint(3, 3));

    const struct {
        const char* name;
        const char* caption;
    } items[] = {{"mnuNew", "&New Sequence"},  {"mnuOpen", "&Open Sequence"},      {"mnuAdd", "&Add Sequence"},
                 {"mnuSave", "&Save Sequence"}, {"mnuSaveAs", "Save Sequence As"}, {"mnuExit", "&Exit"}};
    for (const auto& item : items) {
        ASSERT_NE(Item(item.name), nullptr) << item.name;
        EXPECT_EQ(Item(item.name)->text(), QString::fromLatin1(item.caption));
    }
    for (const char* separator : {"mnuSep1", "mnuSep2", "mnuSep3"})
        EXPECT_TRUE(Item(separator) && Item(separator)->isSeparator()) << separator;
    auto* test = window_->findChild<QMenu*>(QStringLiteral("mnuTest"));
    ASSERT_NE(test, nullptr);
    // The menu is hidden from the menu bar, yet its entries must still exist and be findable by
    // name.
    EXPECT_FALSE(test->menuAction()->isVisible());
    for (const char* name : {"mnuPlay", "mnuEdit", "mnuDelete"})
        EXPECT_NE(Item(name), nullptr) << name;

    // Shown, and each time its size changes, the control takes the window
    // less the margins and lays itself out.
    ShowSequencer();
    EXPECT_TRUE(window_->isVisible());
    window_->resize(600, 500);
    QApplication::processEvents();
    const QSize outer = window_->frameGeometry().size();
    // The size follows from the outer frame, not from the resize arguments, and the division drops
    // fractions. For an outer size of 600 by 500 the control gets 8900 / 15 = 593 by 6500 / 15 =
    // 433.
    EXPECT_EQ(control->size(), QSize((outer.width() * 15 - 100) / 15, (outer.height() * 15 - 1000) / 15));
    // The logged call carries the control's final size, so the layout has to be asked for after
    // the control is resized, not before.
    EXPECT_TRUE(Calls().contains(QStringLiteral("ArrangeSequencer() %1x%2").arg(control->width()).arg(control->height())))
        << Calls().join(';').toStdString();
    // A window smaller than the margins leaves the control without height.
    window_->resize(4, 4);
    QApplication::processEvents();
    // At an outer height of 4 the formula gives (60 - 1000) / 15, which is negative, and a
    // widget's height stops at zero.
    EXPECT_EQ(control->height(), 0);
    // The bound leaves room for a narrow frame: an outer width of 9 gives 35 / 15 = 2, while 10
    // would give 3.
    EXPECT_LE(control->width(), 2);
    window_->resize(445, 355);
    QApplication::processEvents();
    // The picture is saved for looking at; nothing here compares it.
    window_->grab().save(testsupport::LookPath(QStringLiteral("frmSequencer.png")));
}

TEST_F(SequencerWindow, MenuEntriesAskTheControlWithAnEmptyName)
{
    ASSERT_NE(Control(), nullptr);
    // Save and Save As expect the same call, as neither passes a name. Add differs from Open by
    // the second argument, with the first left out.
    const struct {
        const char* item;
        const char* call;
    } cases[] = {{"mnuNew", "NewSequence()"},
                 {"mnuOpen", "OpenSequence()"},
                 {"mnuAdd", "OpenSequence(,true)"},
                 {"mnuSave", "SaveSequence()"},
                 {"mnuSaveAs", "SaveSequence()"}};
    for (const auto& c : cases) {
        Item(c.item)->trigger();
        // Compares the newest log entry. On an empty log the index is -1 and value() returns an
        // empty string, so the check fails without a crash.
        EXPECT_EQ(Calls().value(Calls().size() - 1), QString::fromLatin1(c.call)) << c.item;
    }
    ShowSequencer();
    Item("mnuExit")->trigger();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window_.isNull());
}

TEST_F(SequencerWindow, TheReportFlagIsTheControlsAndLoadsTheWindowHidden)
{
    // Removes the window that SetUp loaded, so that asking for the flag has to load one itself.
    delete window_.data();
    EXPECT_FALSE(SequencerReportFlag());
    window_ = LoadSequencer();
    EXPECT_FALSE(window_->isVisible());
    CallByName(Control(), QStringLiteral("Flag"), CallType::Let, {true});
    EXPECT_TRUE(SequencerReportFlag());
    EXPECT_FALSE(window_->isVisible());
}

// The control's events as the main window handles them. The file loads and
// the GO and Stop presses belong to the main window; here a load that does
// not succeed (no such file) still leaves the flags as a finished run.
TEST_F(SequencerWindow, EventsLoadRunAndStopWithTheFlagsAround)
{
    ASSERT_NE(Control(), nullptr);
    TestChanged = true;
    bool runningSeen = false;
    bool doneSeen = true;
    QObject::connect(window_->TestSequencer1(), &SequencerControl::RunTestFile, [&] {
        runningSeen = SequencerTestRunning;
        doneSeen = SequencerTestDone;
    });
    // Hidden first, so that its being visible afterwards shows that the event brought it up, even
    // though the load failed.
    Pulse1->hide();
    TolerateBoxes();
    CallByName(Control(), QStringLiteral("PlayFile"), CallType::Method, {QStringLiteral("/no/such/TEST.PLS")});
    FailOnUnexpectedBoxes();
    // Drops the boxes recorded during the failed load; the last check of this test needs an empty
    // record.
    ui::TestResponder::Instance().Clear();
    EXPECT_FALSE(SequencerTestRunning);
    EXPECT_TRUE(SequencerTestDone);
    EXPECT_FALSE(TestChanged);
    EXPECT_TRUE(Pulse1->isVisible());
    EXPECT_TRUE(Pulse1->picPulse->isVisible());

    TestChanged = true;
    Pulse1->hide();
    TolerateBoxes();
    CallByName(Control(), QStringLiteral("EditFile"), CallType::Method, {QStringLiteral("/no/such/EDIT.PLS")});
    FailOnUnexpectedBoxes();
    ui::TestResponder::Instance().Clear();
    EXPECT_TRUE(Pulse1->isVisible());
    EXPECT_TRUE(Pulse1->picPulse->isVisible());

    // A stop request while no test runs does nothing.
    CallByName(Control(), QStringLiteral("RequestStop"), CallType::Method);
    // Still the stopped mark that SetUp made: the request neither cleared it nor showed a box.
    EXPECT_TRUE(RunMarkedStopped());
    EXPECT_TRUE(Shown().isEmpty());
}

TEST_F(SequencerWindow, AnErrorOfTheControlIsShownAndResetsTheFlags)
{
    ASSERT_NE(Control(), nullptr);
    // The flags start opposite to what is expected below, so the checks can only pass if the error
    // handling changes them.
    SequencerTestRunning = true;
    SequencerTestDone = false;
    CallByName(Control(), QStringLiteral("FailCalls"), CallType::Let, {true});
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    Item("mnuSave")->trigger();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].prompt, "Sequencer error 440: Automation error");
    EXPECT_EQ(Shown()[0].title, "Sequencer");
    EXPECT_FALSE(SequencerTestRunning);
    EXPECT_TRUE(SequencerTestDone);
    // Reading the flag fails as well and shows a box of its own, which needs a second answer; the
    // caller gets False instead of an error.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    EXPECT_FALSE(window_->SequencerReportFlag());
    CallByName(Control(), QStringLiteral("FailCalls"), CallType::Let, {false});
}

} // namespace
