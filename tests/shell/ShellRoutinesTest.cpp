/*
 * Checks the shell helper routines one by one: key filtering for numeric boxes, the main caption,
 * instrument modes, waiting, refresh, window placement and the file and printer dialogs. The
 * routines work on process-wide state, so the tests swap in hooks, a window, settings, a virtual
 * clock or queued dialog answers, call the routine, and then look at the box, clock or dialog
 * record. The key tests depend on order: the filter records the box's text before a key lands, and
 * the later maximum check falls back to that record.
 */
#include "vantor/base/ShellRoutines.h"

#include "common/VbError.h"
#include "platform/clock/Clock.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/config/ReconfigureSystem.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Counts beeps instead of sounding them.
class BeepCounter {
public:
    BeepCounter()
    {
        // The hook holds a pointer to this counter, so the counter must stay where it is while
        // beeps can come. There is one hook for the process: keep one counter alive at a time, as
        // a second would take over the beeps and its end would leave the first without any.
        BeepHook = [this] { ++beeps; };
    }
    ~BeepCounter() { BeepHook = nullptr; }
    int beeps = 0;
};

// Types one key into a numeric box the way the box's key handlers do:
// the filter on key press, the key reaching the box unless dropped, the
// maximum check on key release.
void TypeKey(QLineEdit& box, int key, bool decimals, float minimum, float maximum)
{
    // The filter sets a dropped key to 0 in this function's own copy. It has to run before the key
    // reaches the box, because the text it records here is what the maximum check puts back.
    NumericKeyFilter(key, decimals, minimum, maximum, &box);
    // Backspace (8) and Enter (13) pass the filter but are not characters to insert: the first
    // deletes, the second leaves the text alone.
    if (key == 8)
        box.backspace();
    else if (key != 0 && key != 13)
        box.insert(QString(QChar(key)));
    CheckMaxValue(decimals, minimum, maximum, &box);
}

} // namespace

TEST(NumericKeyFilter, KeepsOrDropsKeysWithABeepForEveryDroppedKey)
{
    struct Case {
        const char* text;
        bool decimals;
        int key;
        bool kept;
    };
    // Each row gives the text already in the box, whether decimals are allowed, the key, and
    // whether it is kept. A point is kept after "12" with decimals, but dropped after "12.5",
    // which has one, and dropped after "12" without decimals.
    const QList<Case> cases{
        {"12.5", true, '.', false}, {"12", true, '.', true},  {"12.5", true, '-', false},
        {"12.5", true, 8, true},    {"12.5", true, 13, true}, {"12.5", true, '7', true},
        {"12", false, '.', false},  {"12", false, '0', true}, {"12", false, '9', true},
        {"", false, '-', false},    {"", true, 'e', false},   {"", false, ' ', false},
        {"1", false, 8, true},      {"1", false, 13, true},   {"", true, '+', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(c.key));
        BeepCounter counter;
        QLineEdit box(QString::fromLatin1(c.text));
        // A wrong text is planted first, so the check below fails unless the filter records the
        // box's text on every call, for dropped keys and an empty box too.
        LastAcceptedText = QStringLiteral("stale");
        int key = c.key;
        NumericKeyFilter(key, c.decimals, 0.0f, 1000.0f, &box);
        EXPECT_EQ(key, c.kept ? c.key : 0);
        EXPECT_EQ(counter.beeps, c.kept ? 0 : 1);
        EXPECT_EQ(LastAcceptedText, QString::fromLatin1(c.text));
        EXPECT_EQ(box.text(), QString::fromLatin1(c.text)); // the filter itself never edits the box
    }
}

TEST(NumericKeyFilter, TypingPastTheMaximumIsUndoneWithABeep)
{
    BeepCounter counter;
    QLineEdit box(QStringLiteral("10"));
    // Inserting works at the cursor. Behind both digits the typed 0 makes 100; at the start it
    // would make 010.
    box.setCursorPosition(2);
    TypeKey(box, '0', false, 0.0f, 100.0f);
    EXPECT_EQ(box.text(), QStringLiteral("100")); // equal to the maximum stays
    EXPECT_EQ(counter.beeps, 0);
    // The box would now hold 1000, above 100. The digit itself passes the filter, so the one beep
    // comes from the maximum check, which returns the box to the 100 recorded just before the
    // insert.
    TypeKey(box, '0', false, 0.0f, 100.0f);
    EXPECT_EQ(box.text(), QStringLiteral("100"));
    EXPECT_EQ(counter.beeps, 1);
}

// A 1 stays although the minimum is 50: a number is typed digit by digit, and 75 has to pass
// through 7 first.
TEST(NumericKeyFilter, TheMinimumIsNeverChecked)
{
    BeepCounter counter;
    QLineEdit box;
    TypeKey(box, '1', true, 50.0f, 100.0f);
    EXPECT_EQ(box.text(), QStringLiteral("1"));
    EXPECT_EQ(counter.beeps, 0);
}

TEST(NumericKeyFilter, TheDecimalMaximumComparesTheLeadingNumber)
{
    struct Case {
        const char* before;
        const char* after;
        float maximum;
        const char* shown;
        int beeps;
    };
    // The text after the key is set directly, so a row can hold text the filter would refuse, such
    // as "abc". In the last row 12 is above 11.9 and the box returns to "1".
    const QList<Case> cases{
        {"9.", "9.5", 9.5f, "9.5", 0},
        {"9.", "9.6", 9.5f, "9.", 1},
        {"", "abc", 1.0f, "abc", 0}, // no leading number: 0, not above the maximum
        {"1", "12", 11.9f, "1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        BeepCounter counter;
        QLineEdit box(QString::fromLatin1(c.before));
        int key = '5';
        NumericKeyFilter(key, true, 0.0f, c.maximum, &box); // remembers the text before
        box.setText(QString::fromLatin1(c.after));
        // From here the count covers the maximum check alone.
        counter.beeps = 0;
        CheckMaxValue(true, 0.0f, c.maximum, &box);
        EXPECT_EQ(box.text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(counter.beeps, c.beeps);
    }
}

TEST(NumericKeyFilter, ANullBoxIsIgnored)
{
    BeepCounter counter;
    // The key must come back unchanged: without a box the filter neither drops it nor beeps.
    int key = '5';
    NumericKeyFilter(key, true, 0.0f, 10.0f, nullptr);
    EXPECT_EQ(key, '5');
    CheckMaxValue(true, 0.0f, 10.0f, nullptr);
    EXPECT_EQ(counter.beeps, 0);
}

TEST(ShellRoutines, SetMainCaptionNamesTheTestOrUntitled)
{
    Pulse1Form window;
    // The global points at a window local to this test, so it must be null again before the window
    // goes out of scope.
    Pulse1 = &window;
    SetMainCaption(QString());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vantor  < Untitled > "));
    SetMainCaption(QStringLiteral("/tests/Dips.PLS"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Vantor  < /tests/Dips.PLS > "));
    Pulse1 = nullptr;
    SetMainCaption(QStringLiteral("no window")); // nothing to set, nothing fails
}

TEST(ShellRoutines, InstrumentModesAreLiveUnlessTheSettingHoldsNo)
{
    const auto saved = SetupParameters;
    struct Case {
        const char* value;
        bool live;
    };
    // The rows fit a search for "no" in either letter case: "NONE" and "non live" switch live mode
    // off, while "OFF" and an empty value leave it on.
    const QList<Case> cases{{"NON-LIVE", false}, {"NON_LIVE", false}, {"non live", false}, {"NONE", false},
                            {"LIVE", true},      {"", true},          {"Live", true},      {"OFF", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SetupParameters = std::make_shared<CSetupParameters>();
        SetupParameters->Add(QStringLiteral("AC_SWITCH_MODE"), QString::fromLatin1(c.value), QStringLiteral("OPTIONS"));
        // The source gets the opposite mode to the switch, so a routine that read the other one's
        // setting would fail in each row.
        SetupParameters->Add(QStringLiteral("AC_SOURCE_MODE"), c.live ? QStringLiteral("NON-LIVE") : QStringLiteral("LIVE"),
                             QStringLiteral("OPTIONS"));
        EXPECT_EQ(IsAcSwitchMode(), c.live);
        EXPECT_EQ(IsAcSourceMode(), !c.live);
    }
    // No such setting, or no settings at all: live.
    SetupParameters = std::make_shared<CSetupParameters>();
    EXPECT_TRUE(IsAcSwitchMode());
    EXPECT_TRUE(IsAcSourceMode());
    SetupParameters.reset();
    EXPECT_TRUE(IsAcSwitchMode());
    SetupParameters = saved;
}

TEST(ShellRoutines, WaitOfZeroHandlesPendingEventsOnceAndReturnsAtOnce)
{
    platform::ScopedVirtualClock virtualClock;
    const qint64 start = virtualClock.clock().NowMilliseconds();
    bool handled = false;
    // A zero timer fires only when events are processed, so the flag shows that even a wait of 0
    // makes a pass through them.
    QTimer::singleShot(0, [&] { handled = true; });
    WaitMilliseconds(0);
    EXPECT_TRUE(handled);
    EXPECT_EQ(virtualClock.clock().NowMilliseconds(), start);
    WaitMilliseconds(-5);
    EXPECT_EQ(virtualClock.clock().NowMilliseconds(), start);
}

// On the real clock too: a wait whose time is up before it sleeps still
// serves what waits, once.
TEST(ShellRoutines, RealWaitOfZeroHandlesPendingEventsOnce)
{
    QObject receiver;
    int handled = 0;
    // A queued call is held until the event loop runs. Counting, rather than setting a flag, also
    // shows that the second wait does not deliver it again.
    QMetaObject::invokeMethod(&receiver, [&] { ++handled; }, Qt::QueuedConnection);
    WaitMilliseconds(0);
    EXPECT_EQ(handled, 1);
    WaitMilliseconds(-5);
    EXPECT_EQ(handled, 1);
}

TEST(ShellRoutines, WaitLetsTheTimePassAndHandlesEventsMeanwhile)
{
    platform::ScopedVirtualClock virtualClock;
    auto& clock = virtualClock.clock();
    const qint64 start = clock.NowMilliseconds();
    // An event posted while the wait is under way (as a click would be) is
    // handled inside the wait.
    bool handled = false;
    qint64 handledAt = -1;
    // The match at exactly 100 ms needs the virtual clock to report that moment to its listeners;
    // a step that jumped over it would post no event and the test would fail.
    const int listener = clock.AddListener([&](qint64 now) {
        if (now - start == 100)
            QTimer::singleShot(0, [&] {
                handled = true;
                handledAt = clock.NowMilliseconds() - start;
            });
    });
    WaitMilliseconds(250);
    // The listener refers to locals of this test, so it is taken off the clock before they go.
    clock.RemoveListener(listener);
    EXPECT_EQ(clock.NowMilliseconds() - start, 250);
    EXPECT_TRUE(handled);
    EXPECT_GE(handledAt, 100);
    EXPECT_LT(handledAt, 250);
}

// On the real clock the wait sleeps in the event loop: an event posted from
// elsewhere and a window timer run inside it as they come, and the wait
// still lasts its time.
TEST(ShellRoutines, RealWaitServesEventsAsTheyComeAndLastsItsTime)
{
    platform::Clock& clock = platform::CurrentClock();
    QObject receiver;
    std::atomic<qint64> postedAt{-1};
    bool postedServed = false;
    bool timerServed = false;
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The queued call runs on the receiver's thread, which is the test's own, so the plain
        // flag is not shared between threads. The posting time is, and is therefore atomic.
        QMetaObject::invokeMethod(&receiver, [&] { postedServed = true; }, Qt::QueuedConnection);
        postedAt = clock.NowMilliseconds();
    });
    QTimer::singleShot(10, [&] { timerServed = true; });
    const qint64 start = clock.NowMilliseconds();
    WaitMilliseconds(60);
    const qint64 end = clock.NowMilliseconds();
    // Joining comes before the posting time is read and before the locals the thread refers to are
    // gone.
    poster.join();
    EXPECT_GE(end - start, 60);
    EXPECT_TRUE(timerServed);
    // An event posted well before the end was served inside the wait (a
    // poster thread that the machine held back past the end proves nothing).
    if (postedAt.load() < start + 50) {
        EXPECT_TRUE(postedServed);
    }
    // An event posted after the wait ended is served here, while the receiver and flag still
    // exist.
    QCoreApplication::processEvents();
}

TEST(ShellRoutines, TimerSecondsReadsTheProgramClockInSeconds)
{
    platform::ScopedVirtualClock virtualClock;
    // This is 5,000,000 seconds. Cut to 32 bits the count would be 705,032,704 ms, or about
    // 705,033 seconds.
    virtualClock.clock().SetNow(5'000'000'000LL); // beyond 2^32 ms: no wrap
    EXPECT_DOUBLE_EQ(TimerSeconds(), 5'000'000.0);
    virtualClock.clock().Advance(1500);
    EXPECT_DOUBLE_EQ(TimerSeconds(), 5'000'001.5);
}

TEST(ShellRoutines, RefreshMainWindowConfiguresTheSystemAfterPendingEvents)
{
    bool eventHandled = false;
    bool handledBeforeConfiguration = false;
    int configured = 0;
    QTimer::singleShot(0, [&] { eventHandled = true; });
    // The hook copies the flag at the moment of configuration; looking only after the call could
    // not tell whether the event came before or after it.
    ConfigureSystemHook = [&] {
        ++configured;
        handledBeforeConfiguration = eventHandled;
    };
    EXPECT_TRUE(RefreshMainWindow());
    ConfigureSystemHook = nullptr;
    EXPECT_EQ(configured, 1);
    EXPECT_TRUE(handledBeforeConfiguration);
}

TEST(ShellRoutines, RefreshMainWindowLetsAConfigurationErrorReachTheCaller)
{
    ConfigureSystemHook = [] { throw VbError(53); };
    EXPECT_THROW(RefreshMainWindow(), VbError);
    ConfigureSystemHook = nullptr;
}

TEST(ShellRoutines, CentreFormPlacesTheWindowInTheMiddleOrLeftOfIt)
{
    QWidget form;
    form.resize(300, 150);
    // The window is shown before it is measured, as its frame may not be counted in the geometry
    // until then.
    form.show();
    const QRect screen = form.screen()->geometry();
    const QSize size = form.frameGeometry().size();
    CentreForm(&form);
    EXPECT_EQ(form.frameGeometry().left() - screen.left(), (screen.width() - size.width()) / 2);
    EXPECT_EQ(form.frameGeometry().top() - screen.top(), (screen.height() - size.height()) / 2);
    CentreFormOffset(&form);
    // The offset form moves left by a further two thirds of the frame's width. On a screen 800
    // wide with a frame of 300, the centred left edge is 250 and this one 250 - 200 = 50.
    EXPECT_EQ(form.frameGeometry().left() - screen.left(),
              static_cast<int>((screen.width() - size.width()) / 2.0 - size.width() / 1.5));
    EXPECT_EQ(form.frameGeometry().top() - screen.top(), (screen.height() - size.height()) / 2);
    CentreForm(nullptr);
}

TEST(ShellRoutines, QueryInstrumentSendsNothingAndAnswersEmpty)
{
    ui::TestResponder::Instance().Clear();
    // Queries and plain commands alike give an empty answer, and no dialog reports a problem.
    for (const char* command : {":SYST:ERR?", "*IDN?", ":ARM", ":SYST:LANG 2"})
        EXPECT_EQ(QueryInstrument(QString::fromLatin1(command), 0, true), QString());
    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty());
    BeepAfterTest();
    SignalInvalidDrop();
}

// The responder is shared by the whole process, so it is cleared on both sides of a test to keep
// queued answers and recorded dialogs from reaching the next.
class SetupTestFileDialogTest : public ::testing::Test {
protected:
    void SetUp() override { ui::TestResponder::Instance().Clear(); }
    void TearDown() override { ui::TestResponder::Instance().Clear(); }
};

// The dialogs start in the settings directory, then in the folder of the
// last file chosen in either; a cancelled dialog leaves the folder.
TEST_F(SetupTestFileDialogTest, OpenAndSaveShowTheTestFilterAndReturnThePathAsChosen)
{
    // The remembered folder outlives a test; without this the first dialog could start in a folder
    // left by an earlier one.
    ForgetTestFileFolder();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Tests")));
    const QString tests = home.filePath(QStringLiteral("Tests"));
    auto& responder = ui::TestResponder::Instance();
    responder.QueueFileName(tests + QStringLiteral("/Dips.pls"));
    EXPECT_EQ(SetupTestFileDialog(QStringLiteral("Load Test"), 1, QStringLiteral("*.PLS")),
              tests + QStringLiteral("/Dips.pls"));
    // This file lies one level above Tests, so choosing it in the save dialog moves the folder
    // that the next open dialog starts in.
    responder.QueueFileName(home.filePath(QStringLiteral("New.PLS")));
    EXPECT_EQ(SetupTestFileDialog(QStringLiteral("Save Test"), 2, QStringLiteral("*.PLS")),
              home.filePath(QStringLiteral("New.PLS")));
    responder.QueueFileName(QString());
    EXPECT_THROW(SetupTestFileDialog(QStringLiteral("Load Test"), 1, QStringLiteral("*.PLS")), VbError);
    // The second cancel is needed to see the effect of the first: its dialog must still start in
    // the home folder.
    responder.QueueFileName(QString());
    EXPECT_THROW(SetupTestFileDialog(QStringLiteral("Load Test"), 1, QStringLiteral("*.PLS")), VbError);
    const auto& shown = responder.Shown();
    ASSERT_EQ(shown.size(), 4);
    EXPECT_EQ(shown[0].kind, QStringLiteral("OpenFile"));
    EXPECT_EQ(shown[0].title, QStringLiteral("Load Test"));
    EXPECT_EQ(shown[0].prompt, QStringLiteral("Test Files (*.PLS)|*.PLS"));
    EXPECT_EQ(shown[0].fileName, QDir(platform::profile::SettingsDirectory()).filePath(QStringLiteral("*.PLS")));
    EXPECT_EQ(shown[1].kind, QStringLiteral("SaveFile"));
    EXPECT_EQ(shown[1].fileName, tests + QStringLiteral("/*.PLS"));
    EXPECT_EQ(shown[2].fileName, home.filePath(QStringLiteral("*.PLS")));
    EXPECT_EQ(shown[3].fileName, home.filePath(QStringLiteral("*.PLS")));
    ForgetTestFileFolder();
}

TEST_F(SetupTestFileDialogTest, CancelRaisesTheCancelError)
{
    auto& responder = ui::TestResponder::Instance();
    struct Case {
        int action;
        bool printer;
    };
    for (const Case& c : {Case{1, false}, Case{2, false}, Case{5, true}}) {
        SCOPED_TRACE(c.action);
        // Actions 1 and 2 take a file name as their answer, an empty one meaning cancel; action 5
        // opens the printer setup, which is answered with yes or no.
        if (c.printer)
            responder.QueuePrinterSetup(false);
        else
            responder.QueueFileName(QString());
        try {
            SetupTestFileDialog(QStringLiteral("T"), c.action, QStringLiteral("*.bmp"));
            ADD_FAILURE() << "Cancel did not raise an error";
        } catch (const VbError& error) {
            EXPECT_EQ(error.Number(), 32755);
            EXPECT_EQ(error.Description(), QStringLiteral("Cancel was selected."));
        }
    }
    // Nothing left in the queue means each action really opened its dialog and used the answer
    // meant for it.
    EXPECT_EQ(responder.Pending(), 0);
}

TEST_F(SetupTestFileDialogTest, PrinterSetupAcceptedReturnsWithoutError)
{
    // Accepting the printer setup is the counterpart of the cancel case above: the call must
    // return normally, with one dialog recorded under the title passed in.
    ui::TestResponder::Instance().QueuePrinterSetup(true);
    EXPECT_NO_THROW(SetupTestFileDialog(QStringLiteral("Printer Setup"), 5, QString()));
    ASSERT_EQ(ui::TestResponder::Instance().Shown().size(), 1);
    EXPECT_EQ(ui::TestResponder::Instance().Shown()[0].kind, QStringLiteral("PrinterSetup"));
    EXPECT_EQ(ui::TestResponder::Instance().Shown()[0].title, QStringLiteral("Printer Setup"));
}
