// The test editor and the main window as the operator meets them on the
// simulated bench: the preview of a large window, the power-magnetics gauge,
// the Coils page, the EUT position and a change in System Configuration.
#include "ProgramOnTheBench.h"

#include "tests/support/LookPath.h"
#include "tests/support/WindowCheck.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/base/OptionRules.h"
#include "vantor/mainwindow/WindowViews.h"
#include "vantor/reports/Report.h"
#include "vantor/shell/frmSystemSetup.h"
#include "tests/support/RunPhases.h"
#include <QTimer>
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest/QTest>

namespace {

class EditorOnScreen : public benchtest::ProgramOnTheBench {
protected:
    // The run's time moves by its waits alone: runs end at once, and a test
    // looks at the window in the waits of a run (`Look`), where the operator
    // would see it.
    EditorOnScreen()
        : useEventWaits(clock)
    {
        SkipReplyDelays(clock);
    }
    // Runs `look` in each wait of the run that serves the window's events,
    // until it answers true; the run's steps wait for it.
    void Look(const std::function<bool()>& look)
    {
        clock.look = [this, look] {
            if (look())
                clock.look = nullptr;
        };
    }
    void TearDown() override
    {
        clock.look = nullptr;
        ProgramOnTheBench::TearDown();
    }
    static void Picture(const QString& name)
    {
        QApplication::processEvents();
        Pulse1->grab().save(testsupport::LookPath(name));
    }
    template <typename T = QWidget>
    static T* Find(const char* name)
    {
        return Pulse1->findChild<T*>(QString::fromLatin1(name));
    }
    static void ShowPage(const QString& caption)
    {
        QTabWidget* pages = Pulse1->Tab1;
        for (int page = 0; page < pages->count(); ++page)
            if (pages->tabText(page) == caption)
                pages->setCurrentIndex(page);
        QApplication::processEvents();
    }
    // The editor page that holds the control, made current.
    static void ShowPageOf(QWidget* control)
    {
        QTabWidget* pages = Pulse1->Tab1;
        for (int page = 0; page < pages->count(); ++page)
            if (pages->widget(page)->isAncestorOf(control))
                pages->setCurrentIndex(page);
        QApplication::processEvents();
    }
    // One pass of the current test at its shortest: one cycle, no delay and
    // no warm-up, steps of a second.
    static void ShortestRun()
    {
        TestTiming->SetTestDuration(1);
        TestTiming->SetStepDelay(0);
        const auto shortest = [](const char* box, const char* modeList, const char* unit, const char* value) {
            auto* list = Find<QComboBox>(modeList);
            auto* field = Find<QLineEdit>(box);
            if (!list || !field || !field->isVisible())
                return;
            list->setCurrentIndex(list->findText(QString::fromLatin1(unit)));
            field->clear();
            QTest::keyClicks(field, QString::fromLatin1(value));
        };
        shortest("txtDuration", "cmbTestDurationMode", "Count", "1");
        shortest("txtStepDuration", "cmbStepDurationMode", "s", "1");
        shortest("txtStepDelay", "DelayMode", "s", "0");
        shortest("txtInitialWarmup", "cmbInitialWarmup", "s", "0");
        if (CurrentTest->IsMultiParam(QStringLiteral("Number of Events")))
            CurrentTest->Item(QStringLiteral("Number of Events"))->Item(1)->SetInitialValue(QStringLiteral("1"));
    }
    // Runs the test with GO; `look` runs once while the test runs, after a
    // picture of the window. No report is wanted.
    void RunOnce(const std::function<void()>& look, const QString& picture)
    {
        bool looked = false;
        Look([&] {
            if (CurrentRunPhase() != RunPhase::UnderWay)
                return false;
            looked = true;
            Picture(picture);
            look();
            return true;
        });
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo); // no report of the test
        cmdGOButton_Click();
        clock.look = nullptr;
        QApplication::processEvents();
        EXPECT_TRUE(looked);
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
    }
    // The general parameter's field, found by the parameter it stands for.
    static QWidget* GeneralField(const QString& parameter)
    {
        for (QWidget* field : Pulse1->findChildren<QWidget*>())
            if (field->property("Tag").toString() == parameter && field->isVisibleTo(Pulse1) &&
                (qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field)))
                return field;
        return nullptr;
    }

    testsupport::SkipEventWaitsClock clock;
    testsupport::ScopedClock useEventWaits;
};

// The Coils page shows each coil's description from its first word: when
// the type is chosen, and when another coil is chosen.
TEST_F(EditorOnScreen, TheCoilsPageShowsTheDescriptionFromItsStart)
{
    Pulse1->resize(14040 / 15, 8115 / 15);
    SelectType(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    ShowPage(QStringLiteral("Coils"));
    auto* description = Find<QLineEdit>("txtDescription");
    auto* coils = Find<QComboBox>("cmbName");
    ASSERT_TRUE(description && coils);
    ASSERT_TRUE(description->isVisible());
    for (int entry : {0, 1, 2}) {
        SCOPED_TRACE(entry);
        coils->setCurrentIndex(entry);
        QApplication::processEvents();
        ASSERT_EQ(description->text(), CurrentTest->SpecialObject->Description());
        // Longer than its field: only its start or its end can show.
        EXPECT_GT(description->fontMetrics().horizontalAdvance(description->text()), description->width());
        // The field keeps its cursor in view: at the start, it shows the start.
        EXPECT_EQ(description->cursorPosition(), 0);
        Picture(QStringLiteral("coils_%1.png").arg(entry + 1));
    }
}

// The EUT position is a text ("Table-top", "Floor-standing" or what the
// operator types) and takes every key; the tolerance beside it still takes
// only a number in its range.
TEST_F(EditorOnScreen, TheEutPositionTakesTextTheToleranceANumber)
{
    Pulse1->resize(14040 / 15, 8115 / 15);
    SelectType(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    const struct {
        const char* parameter;
        const char* typed;
        const char* kept;
    } cases[] = {{"EUT POSITION", "Floor-standing, 10 cm support", "Floor-standing, 10 cm support"},
                 {"TOLERANCE", "12x", "12"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        QWidget* field = GeneralField(QString::fromLatin1(c.parameter));
        ASSERT_NE(field, nullptr);
        ShowPageOf(field);
        auto* combo = qobject_cast<QComboBox*>(field);
        QLineEdit* typing = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(field);
        ASSERT_NE(typing, nullptr);
        typing->setFocus();
        typing->selectAll();
        QTest::keyClicks(typing, QString::fromLatin1(c.typed));
        QApplication::processEvents();
        EXPECT_EQ(typing->text(), QString::fromLatin1(c.kept));
        EXPECT_EQ(CurrentTest->GenParamItem(QString::fromLatin1(c.parameter))->Value(), QString::fromLatin1(c.kept));
        Picture(QStringLiteral("%1.png").arg(QString::fromLatin1(c.parameter).replace(' ', '_')));
    }
}

// In a window far larger than the design's, the preview fills the room
// between the editor's pages and the run-time control frame while the test
// is edited, through a run and after it.
TEST_F(EditorOnScreen, ThePreviewOfALargeWindowKeepsItsHeightThroughARun)
{
    Pulse1->resize(1900, 1000);
    QApplication::processEvents();
    ShortestRun();
    QWidget* holder = Find("pnlPictureHolder");
    QWidget* graph = Find("PicPulseGraph");
    QWidget* frame = Find("fraRunTimeControl");
    ASSERT_TRUE(holder && graph && frame);
    ASSERT_TRUE(graph->isVisible());
    const int editing = graph->height();
    EXPECT_GT(editing, 500);
    int running = -1;
    RunOnce([&] { running = graph->height(); }, QStringLiteral("running.png"));
    EXPECT_GE(running, editing);
    EXPECT_EQ(holder->geometry().bottom() + 1, frame->y());
    EXPECT_EQ(graph->height(), editing);
    // The power-magnetics gauge and its text, which share the panel, fit in
    // it too.
    for (const char* name : {"CWAmps", "picPowerMagneticsInfo"})
        EXPECT_TRUE(holder->contentsRect().contains(Find(name)->geometry())) << name;
    Picture(QStringLiteral("after_the_run.png"));
}

// OK in System Configuration with another language chosen keeps the report
// the operator works on: the results of a run that no file holds yet, an
// edit made in the view, and the view showing them. Nothing is asked.
TEST_F(EditorOnScreen, ALanguageChangeInSystemConfigurationKeepsTheReport)
{
    Pulse1->resize(14040 / 15, 8115 / 15);
    ShortestRun();
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbYes); // a report of the test
    cmdGOButton_Click();
    ASSERT_EQ(ui::TestResponder::Instance().Pending(), 0);
    Report& view = *Pulse1->Report;
    ASSERT_TRUE(view.isVisible());
    const auto report = CurrentReport;
    ASSERT_EQ(report->Count(), 1);
    ASSERT_TRUE(report->HasUnsavedResults());
    TextBox* box = view.RepHeaderText(1);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("Drive unit 7"));
    ASSERT_EQ(report->ReportHeaders().Item(1)->Value(), QStringLiteral("Drive unit 7"));
    ASSERT_TRUE(ReportChanged);
    const QString language = OptionValue(QStringLiteral("INSTRUMENT_LANGUAGE"));
    ui::TestResponder::Instance().Clear();
    // The test's own changes are not the subject: as if saved.
    TestChanged = false;

    // The operator opens System Configuration and presses OK with another
    // language chosen. The Language tab is closed to him, so the test
    // chooses it in the tab's option group; OK writes it as any other option.
    bool chose = false;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<frmSystemSetup*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        operatorHand.stop();
        for (QRadioButton* other : dialog->optInstrumentLanguage) {
            if (other && !other->isChecked()) {
                other->setChecked(true);
                chose = true;
                break;
            }
        }
        dialog->grab().save(testsupport::LookPath(QStringLiteral("system_configuration.png")));
        dialog->Command1->click();
    });
    operatorHand.start(20);
    ListBarItemClick(QStringLiteral("SYSTEMSETUP"));
    operatorHand.stop();
    QApplication::processEvents();
    ASSERT_TRUE(chose) << "System Configuration did not open, or offered no other language";
    EXPECT_NE(OptionValue(QStringLiteral("INSTRUMENT_LANGUAGE")), language);

    EXPECT_TRUE(ui::TestResponder::Instance().Shown().isEmpty())
        << ui::TestResponder::Instance().Shown().constFirst().prompt.toStdString();
    EXPECT_EQ(CurrentReport, report);
    EXPECT_EQ(CurrentReport->Count(), 1);
    EXPECT_TRUE(CurrentReport->HasUnsavedResults());
    EXPECT_TRUE(ReportChanged);
    EXPECT_EQ(CurrentReport->ReportHeaders().Item(1)->Value(), QStringLiteral("Drive unit 7"));
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.RepHeaderText(1)->text(), QStringLiteral("Drive unit 7"));
    EXPECT_FALSE(view.Pulse1Frame->isHidden());
    Picture(QStringLiteral("report_after_system_configuration.png"));
}

// The power-magnetics gauge and its text lie whole inside the preview's
// panel: when the type is first chosen, while the run holds the coil current
// (the gauge then shows it) and after the run.
TEST_F(EditorOnScreen, ThePowerMagneticsGaugeLiesWholeInItsPanelThroughARun)
{
    Pulse1->resize(14040 / 15, 8115 / 15);
    QApplication::processEvents();
    SelectType(QStringLiteral("POWER MAGNETICS CONTINUOUS"));
    if (HasFatalFailure())
        return;
    QApplication::processEvents();
    QWidget* holder = Find("pnlPictureHolder");
    ASSERT_NE(holder, nullptr);
    const auto expectWhole = [holder](const char* moment) {
        for (const char* name : {"CWAmps", "picPowerMagneticsInfo"}) {
            QWidget* part = Find(name);
            ASSERT_NE(part, nullptr) << name;
            EXPECT_TRUE(part->isVisible()) << moment << ": " << name;
            const QRect at = part->geometry();
            EXPECT_TRUE(holder->contentsRect().contains(at))
                << moment << ": " << name << " at " << at.x() << "," << at.y() << " " << at.width() << "x"
                << at.height() << " in a panel of " << holder->width() << "x" << holder->height();
            EXPECT_GE(at.height(), holder->contentsRect().height() / 2) << moment << ": " << name;
        }
    };
    expectWhole("first shown");
    Picture(QStringLiteral("gauge_first_shown.png"));

    // One pass of one step of a second.
    for (const auto& row : {std::pair{"txtDuration", "cmbTestDurationMode"}, std::pair{"txtStepDuration", "cmbStepDurationMode"}}) {
        auto* list = Find<QComboBox>(row.second);
        auto* field = Find<QLineEdit>(row.first);
        ASSERT_TRUE(list && field) << row.first;
        list->setCurrentIndex(list->findText(row.first == std::string("txtDuration") ? QStringLiteral("Count") : QStringLiteral("s")));
        field->clear();
        QTest::keyClicks(field, QStringLiteral("1"));
        ASSERT_EQ(field->text(), QStringLiteral("1"));
    }
    // The run holds the coil's current in a wait that serves the window's
    // events: the gauge is looked at there, once it shows the current.
    bool looked = false;
    QString held;
    Look([&] {
        auto* measured = Find<QLabel>("lblInfo_3");
        if (!measured || !measured->isVisible() || measured->text().isEmpty())
            return false;
        looked = true;
        held = Find<QLabel>("pnlCurrent")->text();
        expectWhole("holding the current");
        Picture(QStringLiteral("gauge_holding_the_current.png"));
        return true;
    });
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK); // the coil's switch position is set
    ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbNo); // no report of the test
    cmdGOButton_Click();
    clock.look = nullptr;
    QApplication::processEvents();
    EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
    EXPECT_EQ(CurrentTest->Status(), QStringLiteral("PASS"));
    ASSERT_TRUE(looked) << "the run never showed the current it held";
    EXPECT_TRUE(held.endsWith(QStringLiteral(" A"))) << held.toStdString();
    expectWhole("after the run");
    Picture(QStringLiteral("gauge_after_the_run.png"));
}

} // namespace
