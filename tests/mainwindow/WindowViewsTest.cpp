/*
 * Drives the program's main window from the outside and checks what it shows and which globals it
 * leaves behind: texts and pictures, the main information, test editor and report views, the
 * layout, the list bar, the close-down and the refresh on activation. A fixture loads a new hidden
 * window for a case; the case then acts through menu entries, list bar keys, close() or a direct
 * call of a handler, and reads widgets, CurrentTest, CurrentReport, TestChanged and the run state.
 * Message boxes take their answers from a queue in ui::TestResponder, so an answer has to be
 * queued before the action that asks. The globals outlive a case: the fixture resets the run and
 * close-down state, while cases that fill CurrentReport or CoilList drop them at their end.
 */
#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CEngine.h"
#include "vantor/editor/TestEditorControls.h"
#include "vantor/model/TemporaryResultsLog.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/mainwindow/WindowViews.h"
#include "vantor/mainwindow/WindowViewsListBar.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/InitReportInfo.h"
#include "vantor/reports/Report.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include "tests/support/LookPath.h"
#include "tests/support/RunPhases.h"

namespace {

// The window as the start-up loads it (hidden, load handler run), without
// a bench: no driver exists, so the close-down has no instrument to reach.
class WindowViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A window left over from an earlier case has to go first, so that TouchPulse1 loads a new
        // one and runs the load handler again. Deleting a null pointer does nothing, so the first
        // case needs no check.
        delete Pulse1.data();
        ui::TestResponder::Instance().Clear();
        // Command line, automation flag and run state decide how the window closes, so a case
        // starts as an ordinary operator's session with no run under way.
        CommandLine.clear();
        RemoteControlActive = false;
        MarkRunStopped();
        RunMode = 0;
        // The fixture keeps a plain pointer. It dangles once a case deletes the window, so such a
        // case must assign form again before using it.
        form = TouchPulse1();
    }
    void TearDown() override
    {
        // Clearing the changed flag and the run state has to come before the close below:
        // otherwise the window would ask its save question with no answer queued, or hold the
        // close back until a run has ended.
        TestChanged = false;
        MarkRunStopped();
        RunMode = 0;
        CommandLine.clear();
        RemoteControlActive = false;
        ActiveEngine.reset();
        // Pulse1 is null if the case deleted the window itself. A window that is still shown goes
        // through its normal close-down; a hidden one is just deleted.
        if (Pulse1 && Pulse1->isVisible())
            Pulse1->close();
        delete Pulse1.data();
        // An answer still in the queue means that an expected question never came, so the case
        // fails here even when its own checks passed. The queue is emptied afterwards to keep the
        // leftover out of the next case.
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        ui::TestResponder::Instance().Clear();
    }
    // Searches the window's whole object tree. The result is null when the name is unknown or the
    // object is not a T, so cases that walk a table of names assert on it before using it.
    template <typename T = QObject>
    T* Find(const char* name) const
    {
        return form->findChild<T*>(QString::fromLatin1(name));
    }
    // Looks among the objects below the File menu, which finds hidden entries as well as visible
    // ones.
    QAction* FileItem(const char* name) const { return form->mnuFile->findChild<QAction*>(QString::fromLatin1(name)); }
    // Boxes shown since the last Clear, oldest first; a case with several questions either clears
    // in between or counts on the earlier records.
    static const QList<ui::DialogRecord>& Shown() { return ui::TestResponder::Instance().Shown(); }
    // The Save command cannot write the window's test into a folder that
    // does not exist, and says so in one box.
    static void QueueSaveRefusal()
    {
        // This renames the window's current test as well. The OK answers the refusal box, so when
        // a save question comes first, its answer must be queued before this call.
        CurrentTest->SetTestName(QStringLiteral("/no/such/folder/refused.PLS"));
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    }
    // Twips are 1/1440 inch, which at 96 pixels to the inch makes 15 to a pixel: 100 pixels are
    // 1500 twips. A tolerance of 15 in the layout checks is therefore one pixel.
    static int Twips(int pixels) { return pixels * 15; }

    Pulse1Form* form = nullptr;
};

// The window has not been shown here, and isVisible() is false for all children of a hidden
// window. The checks use isHidden(), which tells whether the widget itself was hidden.
TEST_F(WindowViews, LoadingSetsTheNumberedTextsAndPictures)
{
    EXPECT_TRUE(EditorReady);
    EXPECT_FALSE(TestChanged);
    EXPECT_FALSE(form->pnlMainInfo->isHidden());
    EXPECT_TRUE(form->picPulse->isHidden());
    EXPECT_TRUE(form->Report->isHidden());

    EXPECT_EQ(form->mnuFile->title(), "&File");
    EXPECT_EQ(Find<QMenu>("mnuNew")->title(), "&New Pulse");
    const struct {
        const char* name;
        const char* text;
    } items[] = {{"mnuOpen", "&Open Setting..."},
                 {"mnuSave", "&Save Setting"},
                 {"mnuSaveAs", "Save Setting &as..."},
                 {"mnuPrint_0", "&Print"},
                 {"mnuPrint_1", "&View Report in Word"},
                 {"mnuExit", "&Exit"}};
    for (const auto& item : items) {
        // A missing entry ends the case with its name printed, instead of a null pointer being
        // used on the next line.
        ASSERT_NE(FileItem(item.name), nullptr) << item.name;
        EXPECT_EQ(FileItem(item.name)->text(), item.text) << item.name;
    }
    EXPECT_EQ(form->mnuControl->title(), "&Control");
    EXPECT_EQ(form->mnuReport->text(), "&Report...");
    // Both link entries read the same text until a link reports a state.
    EXPECT_EQ(form->mnuCCommopenclose[1]->text(), "&Open AC Switch Communications");
    EXPECT_EQ(form->mnuCCommopenclose[2]->text(), "&Open AC Switch Communications");

    const struct {
        const char* name;
        const char* text;
    } labels[] = {{"lblTotalSteps", "Total no. of Steps"}, {"TotalTime", "Approximate Test Time"},
                  {"TimeRemaining", "Time Elapsed"},       {"Label6", "Test Duration"},
                  {"Label8", "Step Duration"},             {"Label10", "Delay Between Steps"},
                  {"lblInitialUnit_1", "Volts"},           {"lblFinalUnit_1", "Volts"},
                  {"lblStep_1", "Volts"},                  {"lblInitialSurge", "Initial Surge"},
                  {"lblFinalSurge", "Final Surge"},        {"lblEUT", "Source Power"},
                  {"lblEUTStatus", "Off"},                 {"lblExecpulse", "Executing Step"},
                  {"lblEUTStat", "EUT Status"},            {"lblCurrent", "Current (Ipeak)"},
                  {"PanTitle", "Kyv Rask High Energy Pulse Generator"},
                  {"PanSetupModule", "KyvRask"},           {"PanSetupTitles_0", "System"},
                  {"PanSetupTitles_4", "System Type"},     {"PanSetupTitles_3", "Communications"}};
    for (const auto& label : labels) {
        ASSERT_NE(Find<QLabel>(label.name), nullptr) << label.name;
        EXPECT_EQ(Find<QLabel>(label.name)->text(), label.text) << label.name;
    }
    // These frames are read as plain widgets, which have no text of their own; the caption is kept
    // in a property.
    for (const auto& [frame, caption] : {std::pair{"VariationHolder", "Sequence"},
                                         std::pair{"fraRunTimeControl", "Run Time Control"},
                                         std::pair{"fraPulseInformation", "Test Information"}})
        EXPECT_EQ(Find<QWidget>(frame)->property("Caption").toString(), caption) << frame;

    const struct {
        const char* name;
        int picture;
    } pictures[] = {{"cmdGOButton", 1110}, {"cmdStopButton", 1112}, {"cmdSinglePulse", 8},
                    {"cmdStepPulse", 1114}, {"P1Comment", 1120},   {"picStatus", 6}};
    for (const auto& p : pictures) {
        EXPECT_EQ(Find(p.name)->property("Picture").toInt(), p.picture) << p.name;
    }
    // A picture number in the property does not show that an image was found for it, so one button
    // icon and one label pixmap are checked as well.
    EXPECT_FALSE(Find<QPushButton>("cmdGOButton")->icon().isNull());
    EXPECT_FALSE(Find<QLabel>("picStatus")->pixmap().isNull());
    EXPECT_EQ(form->Panel(5)->Picture(), 2229);
    EXPECT_EQ(form->Panel(6)->Picture(), 2229);

    // The Pause button is hidden in the design: no picture until a reload
    // while it is shown.
    auto* pause = Find<QPushButton>("cmdPauseButton");
    EXPECT_TRUE(pause->isHidden());
    // The value -1 is a marker that a reload would overwrite. It is still there after the first
    // reload, so the hidden button was skipped; the second one replaces it with 1116.
    pause->setProperty("Picture", -1);
    LoadResourceInformation();
    EXPECT_EQ(pause->property("Picture").toInt(), -1);
    // The window itself stays hidden. Showing the child clears the button's own hidden flag, and
    // the reload goes by that flag.
    pause->show();
    LoadResourceInformation();
    EXPECT_EQ(pause->property("Picture").toInt(), 1116);
}

// The load makes its first test as a new test without an editor: an empty
// test, the default times, and the editor handlers held until a type is built.
TEST_F(WindowViews, LoadingMakesAnEmptyTestWithTheDefaultTimes)
{
    // SetUp has already loaded a window, so it is dropped and the load runs a second time, now
    // against values that differ from the defaults: mode 0 must come back as 3 and step duration 7
    // as 1.
    delete Pulse1.data();
    TestTiming = std::make_shared<CTime>();
    TestTiming->SetTestDurationMode(0);
    TestTiming->SetStepDuration(7);
    // Kept for comparison: the load has to put a new test in place, not go on with the old one.
    const auto before = CurrentTest;
    // Cleared beforehand, so that the true found after the load was set by the load itself.
    TestEditorBuilding = false;
    form = TouchPulse1();
    ASSERT_TRUE(CurrentTest);
    EXPECT_NE(CurrentTest, before);
    EXPECT_EQ(CurrentTest->Count(), 0);
    EXPECT_EQ(TestTiming->TestDurationMode(), 3);
    EXPECT_EQ(TestTiming->TestDuration(), 1);
    EXPECT_EQ(TestTiming->StepDuration(), 1);
    EXPECT_TRUE(TestEditorBuilding);
    TestEditorBuilding = false;
}

TEST_F(WindowViews, EveryTextNumberOfTheWindowExists)
{
    // Asks for some text under these numbers, not for its wording; the number that fails is
    // printed.
    for (int number : {0, 7, 9, 14, 16, 17, 18, 20, 21, 22, 23, 24, 25, 26, 27, 40, 41, 42, 43, 44, 45, 46, 47, 48,
                       49, 63, 140, 349, 470, 471, 472, 474})
        EXPECT_FALSE(LoadResString(number).isEmpty()) << number;
}

TEST_F(WindowViews, AReloadPutsBackCaptionsThatOtherCodeReplaced)
{
    form->mnuCCommopenclose[1]->setText(QStringLiteral("&Close AC Source Communications"));
    Find<QLabel>("TotalTime")->setText(QStringLiteral("x"));
    // The reload overwrites the menu entry and the label whatever they show, so code that displays
    // a link's state in the entry has to set it again after a reload.
    LoadResourceInformation();
    EXPECT_EQ(form->mnuCCommopenclose[1]->text(), "&Open AC Switch Communications");
    EXPECT_EQ(Find<QLabel>("TotalTime")->text(), "Approximate Test Time");
}

TEST_F(WindowViews, TheEditorViewHasItsMenuSet)
{
    // The report view disables File/New through its entry.
    Find<QMenu>("mnuNew")->menuAction()->setEnabled(false);
    // Made visible beforehand, so that finding it invisible below proves the view switch hid it.
    form->mnuReport->setVisible(true);
    form->ShowTestEditorView();
    EXPECT_TRUE(Find<QMenu>("mnuNew")->menuAction()->isEnabled());
    EXPECT_TRUE(form->pnlMainInfo->isHidden());
    EXPECT_FALSE(form->picPulse->isHidden());
    EXPECT_TRUE(form->Report->isHidden());
    EXPECT_EQ(form->pnlEditor->text(), "Test Editor");
    EXPECT_TRUE(Find<QMenu>("mnuNew")->isEnabled());
    EXPECT_EQ(Find<QMenu>("mnuNew")->title(), "New Test");
    EXPECT_EQ(FileItem("mnuOpen")->text(), "Open Test...");
    EXPECT_EQ(FileItem("mnuSave")->text(), "Save Test");
    EXPECT_EQ(FileItem("mnuSaveAs")->text(), "Save Test As...");
    EXPECT_EQ(FileItem("mnuPrint_0")->text(), "Print Test Setup...");
    // An action's visibility is its own and does not depend on the window being shown, so
    // isVisible() can be used here although the window is hidden.
    for (const char* name : {"mnuNew", "mnuOpen", "mnuSave", "mnuSaveAs", "h9", "mnuPrint_0", "h2", "mnuExit"})
        EXPECT_TRUE(FileItem(name)->isVisible()) << name;
    EXPECT_TRUE(FileItem("h9")->isSeparator());
    EXPECT_FALSE(FileItem("mnuPrint_1")->isVisible());
    EXPECT_FALSE(form->mnuReport->isVisible());
    EXPECT_TRUE(form->mnuControl->menuAction()->isVisible());
    EXPECT_TRUE(form->mnuCCommopenclose[1]->isVisible());
    EXPECT_TRUE(form->mnuCCommopenclose[2]->isVisible());

    // The File menu keeps its design order.
    QStringList order;
    // actions() returns the entries in the order the menu shows them, invisible ones included, so
    // positions in this list stand for positions in the menu.
    for (QAction* item : form->mnuFile->actions())
        order << item->objectName();
    EXPECT_EQ(order.indexOf("mnuNew"), 0);
    EXPECT_LT(order.indexOf("mnuOpen"), order.indexOf("mnuSave"));
    EXPECT_LT(order.indexOf("mnuSaveAs"), order.indexOf("h9"));
    EXPECT_LT(order.indexOf("h9"), order.indexOf("mnuPrint_0"));
    EXPECT_LT(order.indexOf("mnuPrint_1"), order.indexOf("h2"));
    EXPECT_EQ(order.indexOf("mnuExit"), order.size() - 1);
}

TEST_F(WindowViews, TheEditorViewFollowsTheWindowsSize)
{
    // The layout code leaves a hidden window alone, so the window has to be shown before its
    // geometry means anything.
    form->show();
    form->ShowTestEditorView();
    QWidget* view = form->picPulse;
    QWidget* holder = Find<QWidget>("VariationHolder");
    QWidget* runTime = Find<QWidget>("fraRunTimeControl");
    QWidget* lines = Find<QWidget>("Lines");
    QWidget* preview = Find<QWidget>("pnlPictureHolder");
    QWidget* graph = Find<QWidget>("PicPulseGraph");
    // The rules are stated in twips while widgets sit on whole pixels, hence the one pixel of
    // slack. With a view 500 pixels high and a run time frame of 100, the holder gets 7500 - 1500
    // - 100 = 5900 twips, about 393 pixels; the lines inside it get 5895 - 600 = 5295 twips, which
    // is 353 pixels.
    const auto check = [&] {
        EXPECT_EQ(view->width(), form->picHoldAll->contentsRect().width());
        EXPECT_EQ(view->height(), form->picHoldAll->height());
        EXPECT_NEAR(Twips(holder->height()), Twips(view->height()) - Twips(runTime->height()) - 100, 15);
        EXPECT_NEAR(Twips(lines->height()), Twips(holder->height()) - 600, 15);
        EXPECT_NEAR(Twips(Find<QWidget>("lblTotalSteps")->y()), Twips(lines->y() + lines->height()) + 50, 15);
        EXPECT_NEAR(Twips(preview->height()), Twips(runTime->y()) - Twips(preview->y()), 15);
        EXPECT_NEAR(Twips(graph->height()), Twips(preview->height()) - 100, 15);
        EXPECT_NEAR(Twips(preview->width()),
                    Twips(form->picHoldAll->contentsRect().width()) - Twips(holder->width()) - 100, 15);
        EXPECT_NEAR(Twips(Find<QWidget>("Tab1")->width()), Twips(preview->width()) - 100, 15);
        EXPECT_EQ(Find<QWidget>("fraPulseInformation")->width(), preview->width());
        // Half the preview with 50 twips added first: a preview 400 pixels wide gives (6000 + 50)
        // / 2 = 3025 twips, about 202 pixels.
        EXPECT_NEAR(Twips(Find<QWidget>("CWAmps")->width()), (Twips(preview->width()) + 50) / 2, 15);
    };
    check();
    const int before = preview->width();
    form->resize(form->width() + 150, form->height() + 90);
    check();
    // The holder keeps its width when the window grows, so the preview takes all of the 150 added
    // pixels.
    EXPECT_EQ(preview->width(), before + 150);
    // The tool bar's power indicator stays at the right end.
    EXPECT_EQ(form->picEUTPowerHolder->geometry().right(), form->pnlToolBar->width() - 1);

    // Moving the splitter lays the view out again.
    const QList<int> sizes = form->SSSplitter1->sizes();
    form->SSSplitter1->setSizes({sizes[0] + 60, sizes[1] - 60});
    // QSplitter sends splitterMoved when the handle is dragged, not from setSizes, so the signal
    // is sent by hand. The 60 pixels added to one pane are taken from the other, which leaves the
    // total as it was.
    emit form->SSSplitter1->splitterMoved(sizes[0] + 60, 1);
    check();
    // The picture is for looking at; whether it could be written is not checked here.
    form->grab().save(testsupport::LookPath(QStringLiteral("Pulse1-editor-resized.png")));
}

TEST_F(WindowViews, AHiddenWindowIsNotLaidOut)
{
    QWidget* preview = Find<QWidget>("pnlPictureHolder");
    const QRect before = preview->geometry();
    form->resize(form->width() + 300, form->height());
    // Qt holds back the resize event of a hidden widget until it is shown, so the resize above may
    // reach no handler. Both are called directly to show that they do nothing by themselves while
    // the window is hidden.
    Pulse1Resize();
    SplitterPaneResize();
    EXPECT_EQ(preview->geometry(), before);
}

TEST_F(WindowViews, TheMainInformationViewFollowsItsRules)
{
    form->show();
    ASSERT_FALSE(form->pnlMainInfo->isHidden());
    form->resize(form->width() + 90, form->height() + 60);
    QWidget* view = form->pnlMainInfo;
    QWidget* logo = Find<QWidget>("picHarlund");
    QWidget* first = Find<QWidget>("PanSetupTitles_0");
    // Positions are fractions of the view's size. In a view 540 pixels high, 8100 twips, the logo
    // sits at 810 twips (54 pixels), the first title at 8100 / 2.3, about 3522 (235 pixels), and
    // the system holder at 8100 / 3.5, about 2314 (154 pixels).
    EXPECT_NEAR(Twips(logo->y()), Twips(view->height()) / 10, 15);
    EXPECT_NEAR(Twips(logo->x()), Twips(view->width()) / 2, 15);
    EXPECT_EQ(Find<QWidget>("PanTitle")->y(), logo->y());
    EXPECT_EQ(first->x(), logo->x());
    EXPECT_NEAR(Twips(first->y()), Twips(view->height()) / 2.3, 15);
    EXPECT_NEAR(Twips(Find<QWidget>("PanSetupTitles_4")->y()), Twips(first->y()) + 1000, 15);
    // The rows are 1000 twips apart, which is 66.7 pixels and so cannot be met exactly. The second
    // step down is allowed two pixels of rounding instead of one.
    EXPECT_NEAR(Twips(Find<QWidget>("PanSetupTitles_3")->y()), Twips(first->y()) + 2000, 30);
    EXPECT_EQ(Find<QWidget>("PanSetupModule")->x(), first->x() + first->width());
    EXPECT_EQ(Find<QWidget>("PanSetupComm")->y(), Find<QWidget>("PanSetupTitles_3")->y());
    EXPECT_EQ(Find<QWidget>("PanSetupConfig")->x(), Find<QWidget>("PanSetupModule")->x());
    EXPECT_NEAR(Twips(Find<QWidget>("pnlSystemHolder")->y()), Twips(view->height()) / 3.5, 15);
    form->grab().save(testsupport::LookPath(QStringLiteral("Pulse1-main-information.png")));
}

TEST_F(WindowViews, TheListBarHoldsItsGroupsAndItems)
{
    auto* bar = Find<WindowListBar>("SSListBar1");
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->itemText(0), "Editor View");
    EXPECT_EQ(bar->itemText(1), "Configuration");
    EXPECT_EQ(bar->itemText(2), "General");
    // Captions are compared exactly, and the blank at the end of "Test Editor " is part of the
    // text.
    const struct {
        int group;
        const char* caption;
        const char* key;
        const char* picture;
    } items[] = {{0, "Test Editor ", "TESTEDITOR", "test2"},
                 {0, "Report Editor", "REPORTEDITOR", "report1"},
                 {0, "Sequencer", "SEQUENCEREDITOR", "sequence1"},
                 {1, "System Configuration", "SYSTEMSETUP", "config1"},
                 {1, "Communications Configuration", "COMMSSETUP", "comms"},
                 {1, "Coil Manager", "COILSMANAGER", "Coil"},
                 {1, "System Details", "SYSTEMDETAILS", "details"},
                 {2, "Support", "SUPPORT", "support"}};
    for (const auto& i : items) {
        QListWidgetItem* item = bar->Item(QString::fromLatin1(i.key));
        ASSERT_NE(item, nullptr) << i.key;
        // Item finds a key without being told the group, so the list that owns the item shows
        // whether it was put in the right one.
        EXPECT_EQ(item->listWidget(), bar->Group(i.group)) << i.key;
        EXPECT_EQ(item->text(), i.caption);
        EXPECT_EQ(WindowListBar::PictureName(item), i.picture);
        EXPECT_FALSE(item->icon().isNull()) << i.key;
    }
}

TEST_F(WindowViews, TestEditorItemEmptiesTheReportAndDeletesTheResultsLog)
{
    form->show();
    // The report gets one header parameter, two tests and a name, so that the checks can tell what
    // the entry empties from what it leaves.
    CurrentReport = std::make_shared<CReportInfo>();
    CurrentReport->AddHeaderParam(QStringLiteral("Operator"));
    CurrentReport->AddTestToReport();
    CurrentReport->AddTestToReport();
    CurrentReport->SetReportName(QStringLiteral("Bench.rpf"));
    // Its results are in its file: nothing is lost, nothing asked.
    CurrentReport->MarkSaved();
    CurrentTest->SetTestName(QStringLiteral("dips.PLS"));
    // Any file at this path will do, since the case looks only at whether it is gone afterwards.
    QFile log(TemporaryResultsLogPath());
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("1\r\n");
    log.close();

    auto* bar = Find<WindowListBar>("SSListBar1");
    QListWidgetItem* item = bar->Item(QStringLiteral("TESTEDITOR"));
    // Sends the signal of a real click, which also proves that the group is connected to the
    // handler; the second round below calls the handler directly.
    emit bar->Group(0)->itemClicked(item);
    EXPECT_FALSE(form->picPulse->isHidden());
    EXPECT_EQ(CurrentReport->Count(), 0);
    EXPECT_EQ(CurrentReport->ReportName(), "Untitled");
    // The tests and the name are gone, but the header parameter added above survives the emptying.
    EXPECT_EQ(CurrentReport->ReportHeaders().Count(), 1);
    EXPECT_FALSE(QFile::exists(TemporaryResultsLogPath()));
    EXPECT_EQ(form->windowTitle(), "Vantor  < dips.PLS > ");

    // Again without a log: no error.
    ListBarItemClick(QStringLiteral("TESTEDITOR"));
    EXPECT_TRUE(Shown().isEmpty());
    CurrentReport.reset();
}

// The operator's edits of the report view are asked about before the test
// editor's entry empties the report, with File, Open's question: Cancel
// keeps them in the view, Yes saves them first, No lets them go.
TEST_F(WindowViews, TheTestEditorItemAsksAboutReportEditsAsOpenDoes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("EDITED.rpf"));
    form->show();
    InitReportInfo();
    ReportChanged = false;
    auto& responder = ui::TestResponder::Instance();
    Report& view = Report::View();
    // One round: show the report, type at the header, check that the keys reached the report's
    // title, then switch back with the given answer queued. An ASSERT in here leaves the lambda,
    // not the case.
    const auto typeAndSwitch = [&](int answer, const QString& typed) {
        ListBarItemClick(QStringLiteral("REPORTEDITOR"));
        ASSERT_FALSE(form->Report->isHidden());
        view.Header->setFocus();
        QTest::keyClicks(view.Header, typed);
        ASSERT_TRUE(view.Header->text().endsWith(typed));
        ASSERT_EQ(CurrentReport->RepTitle(), view.Header->text());
        // Drops the records of the round before, so that Shown()[0] is this round's question.
        responder.Clear();
        responder.QueueMsgBoxResult(answer);
        // Only Yes goes on to a save, which needs a file name; for the other answers it would stay
        // in the queue unused.
        if (answer == ui::vbYes)
            responder.QueueFileName(file);
        ListBarItemClick(QStringLiteral("TESTEDITOR"));
        // The question has to be the first record; what a save may show after it is left open.
        ASSERT_GE(Shown().size(), 1);
        EXPECT_EQ(Shown()[0].prompt, "The current report has changed.\rDo you want to save the current changes?");
        EXPECT_EQ(Shown()[0].title, "Report Editor");
        EXPECT_EQ(Shown()[0].buttons, ui::vbYesNoCancel + ui::vbQuestion);
    };

    // The rounds build on each other. Cancel leaves "Bench 7" in the header, so the next typing
    // makes it "Bench 7 saved"; Yes and No then empty the report, and the title is blank again
    // after each.
    typeAndSwitch(ui::vbCancel, QStringLiteral("Bench 7"));
    EXPECT_FALSE(form->Report->isHidden());
    EXPECT_TRUE(form->picPulse->isHidden());
    EXPECT_TRUE(CurrentReport->RepTitle().endsWith(QLatin1String("Bench 7")));
    EXPECT_TRUE(view.Header->text().endsWith(QLatin1String("Bench 7")));

    typeAndSwitch(ui::vbYes, QStringLiteral(" saved"));
    EXPECT_FALSE(form->picPulse->isHidden());
    // Read back into a separate report, because the current one has been emptied by now and could
    // not show what reached the file.
    CReportInfo saved;
    saved.LoadIni(file);
    EXPECT_TRUE(saved.RepTitle().endsWith(QLatin1String("Bench 7 saved")));
    EXPECT_EQ(CurrentReport->RepTitle(), "");

    typeAndSwitch(ui::vbNo, QStringLiteral("Bench 8"));
    EXPECT_FALSE(form->picPulse->isHidden());
    EXPECT_EQ(CurrentReport->RepTitle(), "");
    EXPECT_FALSE(ReportChanged);

    // Nothing edited since: nothing asked.
    responder.Clear();
    ListBarItemClick(QStringLiteral("REPORTEDITOR"));
    ListBarItemClick(QStringLiteral("TESTEDITOR"));
    EXPECT_TRUE(Shown().isEmpty());
    CurrentReport.reset();
}

TEST_F(WindowViews, ReportEditorItemShowsTheReportUnderItsName)
{
    form->show();
    InitReportInfo();
    CurrentReport->Flush();
    ListBarItemClick(QStringLiteral("REPORTEDITOR"));
    EXPECT_FALSE(form->Report->isHidden());
    EXPECT_TRUE(form->picPulse->isHidden());
    EXPECT_EQ(form->windowTitle(), "Vantor  < Untitled > ");
    EXPECT_TRUE(Shown().isEmpty());
    CurrentReport.reset();
}

// The editor refreshed while the report shows (the window activated with a
// power type, its coil chosen anew) leaves the report's name in the title.
TEST_F(WindowViews, TheReportKeepsItsNameInTheTitleWhileTheEditorIsRefreshed)
{
    CoilList = std::make_shared<CCoils>();
    CoilList->Add("", "S1", "", "", "", "1", "first coil", QStringLiteral("Coil A"), "");
    form->cmbPulseList->addItem(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    form->cmbPulseList->setCurrentIndex(form->cmbPulseList->count() - 1);
    form->show();
    InitReportInfo();
    CurrentReport->SetReportName(QStringLiteral("/bench/REP1.rpf"));
    ListBarItemClick(QStringLiteral("REPORTEDITOR"));
    ASSERT_EQ(form->windowTitle(), "Vantor  < /bench/REP1.rpf > ");
    QComboBox* names = EditorCombo("cmbName");
    ASSERT_NE(names, nullptr);
    // The coil list has one coil and the box two names with the second chosen, so the activation
    // cannot keep the choice and takes the refresh path that must leave the title alone.
    names->clear();
    names->addItems({QStringLiteral("Coil A"), QStringLiteral("Coil B")});
    names->setCurrentIndex(1);
    ActivateHandler();
    EXPECT_EQ(form->windowTitle(), "Vantor  < /bench/REP1.rpf > ");
    CurrentReport.reset();
    CoilList.reset();
}

TEST_F(WindowViews, SystemConfigurationWithoutALanguageChangeReloadsNothing)
{
    form->show();
    InitReportInfo();
    const auto report = CurrentReport;
    // A marker text: a reload of the resources would replace it with the label's own text, so it
    // shows afterwards that none took place.
    Find<QLabel>("TotalTime")->setText(QStringLiteral("kept"));
    QString shownDialog;
    QTimer closer;
    closer.setInterval(10);
    // The entry opens a modal dialog and does not return until that closes. The timer therefore
    // has to be started before the click; it fires inside the dialog's event loop, notes the
    // dialog's name, cancels it and stops.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            shownDialog = dialog->objectName();
            // The options dialog closes by its Cancel button only.
            if (auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("Command2")))
                cancel->click();
            closer.stop();
        }
    });
    closer.start();
    ListBarItemClick(QStringLiteral("SYSTEMSETUP"));
    EXPECT_EQ(shownDialog, "frmSystemSetup");
    EXPECT_EQ(Find<QLabel>("TotalTime")->text(), "kept");
    EXPECT_EQ(CurrentReport, report);
    // No wait cursor may be left behind once the dialog has closed.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    CurrentReport.reset();
}

TEST_F(WindowViews, YesInTheCloseQuestionSavesTheTestFromTheReportView)
{
    form->show();
    InitReportInfo();
    ListBarItemClick(QStringLiteral("REPORTEDITOR"));
    TestChanged = true;
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbYes);
    // Answers are taken in the order they were queued: Yes for the save question, then OK for the
    // box that reports the failed save.
    QueueSaveRefusal();
    EXPECT_FALSE(form->close());
    // The test editor is current for the Save command; nothing was written,
    // so the window stays.
    EXPECT_FALSE(form->picPulse->isHidden());
    EXPECT_TRUE(form->isVisible());
    CurrentReport.reset();
}

TEST_F(WindowViews, ClosingAnUnchangedTestAsksNothing)
{
    form->show();
    TestChanged = false;
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(Shown().isEmpty());
    // The close-down releases the current test, so an empty CurrentTest tells a real close from a
    // window that is merely hidden.
    EXPECT_FALSE(CurrentTest);
}

TEST_F(WindowViews, CancelInTheSaveQuestionKeepsEverything)
{
    form->show();
    TestChanged = true;
    const auto test = CurrentTest;
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbCancel);
    // File, Exit must lead to the same question as closing the window, and a Cancel has to stop it
    // as well.
    FileItem("mnuExit")->trigger();
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].prompt, "Test has changed. Do you wish to save the changes?");
    EXPECT_EQ(Shown()[0].title, "Save Dialog");
    EXPECT_EQ(Shown()[0].buttons, ui::vbYesNoCancel + ui::vbQuestion);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(CurrentTest, test);
    EXPECT_TRUE(TestChanged);
}

TEST_F(WindowViews, ASaveThatWroteNothingKeepsTheWindow)
{
    form->show();
    TestChanged = true;
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbYes);
    QueueSaveRefusal();
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(CurrentTest);
    // The changes still count as unsaved after the failed save; were the flag cleared, a later
    // close would drop them without asking.
    EXPECT_TRUE(TestChanged);
}

TEST_F(WindowViews, NoClosesDownWithoutSaving)
{
    form->show();
    TestChanged = true;
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(CurrentTest);
}

TEST_F(WindowViews, AnotherProgramsCloseAsksNothing)
{
    // Three ways to be closed by another program: the switch by itself, the switch in capitals
    // after another option, and the automation flag with an empty command line. The second shows
    // that neither letter case nor position matters.
    const struct {
        const char* commandLine;
        bool automation;
    } cases[] = {{"/dde", false}, {"-x /DDE", false}, {"", true}};
    for (const auto& c : cases) {
        // The end of the loop deletes the window, so the later rounds load a new one, while the
        // first uses the one from SetUp.
        if (!Pulse1)
            form = TouchPulse1();
        form->show();
        TestChanged = true;
        CommandLine = QString::fromLatin1(c.commandLine);
        RemoteControlActive = c.automation;
        EXPECT_TRUE(form->close()) << c.commandLine;
        EXPECT_TRUE(Shown().isEmpty()) << c.commandLine;
        EXPECT_FALSE(CurrentTest);
        delete Pulse1.data();
    }
}

// An engine whose run waits, as every engine's step loop does, until the
// run state leaves running; it records the stop.
class WaitingEngine : public CEngine {
public:
    // Counts the call and leaves the run state alone. When the state changes after a stop, the
    // window's close handling did it, not the engine.
    QVariant StopTest() override
    {
        ++stops;
        return {};
    }
    int stops = 0;
};

TEST_F(WindowViews, ClosingDuringARunStopsTheTestFirst)
{
    form->show();
    auto engine = std::make_shared<WaitingEngine>();
    ActiveEngine = engine;
    MarkRunUnderWay();
    RunMode = 1;

    // No: the run goes on.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo);
    EXPECT_FALSE(form->close());
    ASSERT_EQ(Shown().size(), 1);
    EXPECT_EQ(Shown()[0].prompt, "A test is running. Stop it and exit?");
    EXPECT_EQ(engine->stops, 0);
    EXPECT_EQ(CurrentRunPhase(), RunPhase::UnderWay);

    // Yes, asked inside the run: the engine is stopped and the window stays
    // until the run has returned and its end has been handled.
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbYes);
    bool objectsAliveAtReturn = false;
    // Posted, not called, so that the close arrives through the event loop while the run is
    // waiting, as an operator's click would.
    QTimer::singleShot(0, form, [this] { form->close(); });
    // Takes the place of the engine's step loop and ends once the close handling has moved the run
    // state on. Waiting for events does not hang, because the timer above is due.
    while (CurrentRunPhase() == RunPhase::UnderWay)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // One more pass handles whatever the stop has queued; the test, the engine and the window must
    // still be there after it, since a real run would still be using them on its way out.
    QCoreApplication::processEvents();
    objectsAliveAtReturn = CurrentTest && ActiveEngine && form->isVisible();
    EXPECT_TRUE(objectsAliveAtReturn);
    EXPECT_EQ(engine->stops, 1);
    // The end of the test as the run's press handles it.
    TestChanged = false;
    MarkRunFinished();
    RunMode = 3;
    // Nobody calls close() a second time: the window remembers the request and closes by itself
    // once the run is marked finished, releasing test and engine. That happens in the event loop,
    // hence the wait of up to two seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 2000));
    EXPECT_FALSE(CurrentTest);
    EXPECT_FALSE(ActiveEngine);
}

TEST_F(WindowViews, AutomationStopsARunningTestWithoutAsking)
{
    form->show();
    // Activated before the pause: activation while paused waits for the run.
    QCoreApplication::processEvents();
    auto engine = std::make_shared<WaitingEngine>();
    ActiveEngine = engine;
    MarkRunPaused();
    RemoteControlActive = true;
    // Automation is spared the question, but the close is still refused at first: a paused run
    // counts as running, so its engine is stopped and the window waits for the end marked below.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(Shown().isEmpty());
    EXPECT_EQ(engine->stops, 1);
    EXPECT_TRUE(RunMarkedStopped());
    MarkRunFinished();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !form->isVisible(); }, 2000));
}

TEST_F(WindowViews, ActivationRefreshesOnlyWhenNoTestRuns)
{
    // The "x" is a marker in the panel that a refresh overwrites with the version text. It must
    // survive the activation during a run, while EditorReady is set in either case.
    form->Panel(2)->SetText(QStringLiteral("x"));
    EditorReady = false;
    MarkRunUnderWay();
    ActivateHandler();
    EXPECT_TRUE(EditorReady);
    EXPECT_EQ(form->Panel(2)->Text(), "x");
    MarkRunStopped();
    ActivateHandler();
    EXPECT_EQ(form->Panel(2)->Text(), VersionText);
    EXPECT_EQ(Find<QWidget>("Lines")->property("ScaleWidth").toInt(), 1000);
    EXPECT_EQ(Find<QWidget>("Lines")->property("ScaleHeight").toInt(), 1000);
}

TEST_F(WindowViews, ActivationWithAPowerTypeKeepsTheCoilOrTakesTheFirst)
{
    CoilList = std::make_shared<CCoils>();
    CoilList->Add("", "S1", "", "", "", "1", "first coil", QStringLiteral("Coil A"), "");
    CoilList->Add("", "S2", "", "", "", "2", "second coil", QStringLiteral("Coil B"), "");
    form->cmbPulseList->addItem(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    form->cmbPulseList->setCurrentIndex(0);
    QComboBox* names = EditorCombo("cmbName");
    ASSERT_NE(names, nullptr);
    // The list holds two coils. Position 4 of five old names has no coil, so the first is taken;
    // positions 1 and 0 exist in the list and are kept.
    const struct {
        int entries;
        int selected;
        int expected;
    } cases[] = {{5, 4, 0}, {2, 1, 1}, {2, 0, 0}};
    for (const auto& c : cases) {
        names->clear();
        // None of these names matches a coil, so a choice can be kept by position only: "old 1" at
        // position 1 turns into "Coil B".
        for (int i = 0; i < c.entries; ++i)
            names->addItem(QStringLiteral("old %1").arg(i));
        names->setCurrentIndex(c.selected);
        ActivateHandler();
        EXPECT_EQ(names->count(), 2);
        EXPECT_EQ(names->currentIndex(), c.expected) << c.entries << " " << c.selected;
        EXPECT_EQ(names->currentText(), c.expected == 0 ? "Coil A" : "Coil B");
        // The entry shown is the test's coil, with its fields.
        const std::shared_ptr<CCoil> coil = CoilList->Item(c.expected + 1);
        // The box counts from 0 and the coil list from 1, so position 1 belongs to Item(2). The
        // test must refer to the very coil object in the list.
        EXPECT_EQ(CurrentTest->SpecialObject, coil) << c.entries << " " << c.selected;
        EXPECT_EQ(Find<QLineEdit>("txtCoilFactor")->text(), coil->CoilFactor());
        EXPECT_EQ(Find<QLineEdit>("txtDescription")->text(), coil->Description());
        EXPECT_EQ(Find<QLineEdit>("txtSwitchSetting")->text(), coil->SwitchSetting());
    }
    CoilList.reset();
}

TEST_F(WindowViews, TheWindowsActivationRunsTheHandler)
{
    form->Panel(2)->SetText(QStringLiteral("x"));
    EditorReady = false;
    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers straight to the window before it returns, so the event's path to the
    // handler is tested without the desktop having to activate anything.
    QCoreApplication::sendEvent(form, &activate);
    EXPECT_TRUE(EditorReady);
    EXPECT_EQ(form->Panel(2)->Text(), VersionText);
}

TEST_F(WindowViews, RendersAsADesktopWindowInBothViews)
{
    form->show();
    // The design size is in twips: 14040 / 15 by 8115 / 15 gives 936 by 541 pixels.
    EXPECT_EQ(form->size(), QSize(14040 / 15, 8115 / 15));
    EXPECT_TRUE(form->grab().save(testsupport::LookPath(QStringLiteral("Pulse1-views-main.png"))));
    form->ShowTestEditorView();
    EXPECT_TRUE(form->grab().save(testsupport::LookPath(QStringLiteral("Pulse1-views-editor.png"))));
}

} // namespace
