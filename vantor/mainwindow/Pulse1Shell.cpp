// The main window's shell: the editor controls that the user rights act on,
// the run display's time panels and status timer, the load
// handler, the editor view and the close.
#include "vantor/mainwindow/CloseDownSystem.h"
#include "vantor/mainwindow/Pulse1.h"

#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/engines/CRunTime.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/MainWindowHooks.h"
#include "vantor/reports/Report.h"
#include "vantor/shell/Globals.h"
#include "vantor/shell/Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

namespace {

template <typename Control>
Control* Named(Control* control, const QString& name)
{
    control->setObjectName(name);
    return control;
}

QLabel* TimeLabel(QWidget* parent, const QString& caption, const QRect& place)
{
    auto* label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

QLabel* TimePanel(QWidget* parent, const QString& name, const QRect& place)
{
    auto* panel = Named(new QLabel(QStringLiteral("----:--:--"), parent), name);
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    panel->setGeometry(place);
    return panel;
}

} // namespace

void Pulse1Form::BuildShellControls()
{
    // File menu: Save and Save As after New.
    mnuSave = Named(mnuFile->addAction(QStringLiteral("&Save")), QStringLiteral("mnuSave"));
    mnuSaveAs = Named(mnuFile->addAction(QStringLiteral("Save &As...")), QStringLiteral("mnuSaveAs"));

    // Run buttons on the tool bar, right of the test-type list.
    const struct {
        QPushButton** button;
        const char* name;
        const char* caption;
        int left;
    } buttons[] = {{&cmdGOButton, "cmdGOButton", "&GO", 4380},
                   {&cmdSinglePulse, "cmdSinglePulse", "S&ingle", 5460},
                   {&cmdStepPulse, "cmdStepPulse", "&Step", 6540}};
    for (const auto& design : buttons) {
        *design.button = Named(new QPushButton(QString::fromLatin1(design.caption), pnlToolBar),
                               QString::fromLatin1(design.name));
        (*design.button)->setGeometry(TwipsRect(design.left, 30, 1020, 315));
    }

    // The test picture: the variation pages, the time settings and the run
    // display's time panels.
    Tab1 = Named(new QTabWidget(picPulse), QStringLiteral("Tab1"));
    Tab1->setGeometry(TwipsRect(120, 120, 6900, 4560));
    QWidget* firstPage = Named(new QWidget(Tab1), QStringLiteral("Page_0"));
    Tab1->addTab(firstPage, QStringLiteral("Test"));

    auto* timeFrame = Named(new QFrame(picPulse), QStringLiteral("fraTimeSettings"));
    timeFrame->setFrameShape(QFrame::Panel);
    timeFrame->setFrameShadow(QFrame::Sunken);
    timeFrame->setGeometry(TwipsRect(7200, 120, 4000, 2520));
    const struct {
        QLineEdit** box;
        QSpinBox** spin;
        QComboBox** mode;
        const char* caption;
        const char* boxName;
        const char* spinName;
        const char* modeName;
    } times[] = {
        {&txtDuration, &spnTestDuration, &cmbTestDurationMode, "Test Duration", "txtDuration", "spnTestDuration",
         "cmbTestDurationMode"},
        {&txtStepDuration, &spnStepDuration, &cmbStepDurationMode, "Step Duration", "txtStepDuration",
         "spnStepDuration", "cmbStepDurationMode"},
        {&txtStepDelay, &spnDelay, &DelayMode, "Delay Between Steps", "txtStepDelay", "spnDelay", "DelayMode"},
        {&txtInitialWarmup, nullptr, nullptr, "Initial Warmup", "txtInitialWarmup", nullptr, nullptr},
    };
    int top = 120;
    for (const auto& row : times) {
        TimeLabel(timeFrame, QString::fromLatin1(row.caption), TwipsRect(120, top, 3700, 240));
        *row.box = Named(new QLineEdit(timeFrame), QString::fromLatin1(row.boxName));
        (*row.box)->setGeometry(TwipsRect(120, top + 240, 1200, 285));
        if (row.spin) {
            *row.spin = Named(new QSpinBox(timeFrame), QString::fromLatin1(row.spinName));
            (*row.spin)->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
            (*row.spin)->setGeometry(TwipsRect(1335, top + 240, 255, 285));
            *row.mode = Named(new QComboBox(timeFrame), QString::fromLatin1(row.modeName));
            (*row.mode)->setGeometry(TwipsRect(1680, top + 240, 2160, 285));
        }
        top += 585;
    }

    TimeLabel(picPulse, QStringLiteral("Test Time"), TwipsRect(7200, 2760, 1900, 240));
    TestTime = TimePanel(picPulse, QStringLiteral("TestTime"), TwipsRect(7200, 3000, 1900, 330));
    TimeLabel(picPulse, QStringLiteral("Time Elapsed"), TwipsRect(9300, 2760, 1900, 240));
    TimeGone = TimePanel(picPulse, QStringLiteral("TimeGone"), TwipsRect(9300, 3000, 1900, 330));
    tmrStatusBar = Named(new QTimer(this), QStringLiteral("tmrStatusBar"));
    tmrStatusBar->setInterval(50);

    // The design elements 0 of the control arrays: templates the editor
    // builder copies, never shown themselves.
    SeqFrame.insert(0, Named(new QFrame(picPulse), QStringLiteral("SeqFrame_0")));
    SeqFrame[0]->setGeometry(TwipsRect(120, 4800, 6900, 1900));
    SeqSpin.insert(0, Named(new QSpinBox(SeqFrame[0]), QStringLiteral("SeqSpin_0")));
    txtInitialValue.insert(0, Named(new QLineEdit(firstPage), QStringLiteral("txtInitialValue_0")));
    txtFinalValue.insert(0, Named(new QLineEdit(firstPage), QStringLiteral("txtFinalValue_0")));
    txtStepValue.insert(0, Named(new QLineEdit(firstPage), QStringLiteral("txtStepValue_0")));
    for (QWidget* element : std::initializer_list<QWidget*>{SeqFrame[0], txtInitialValue[0], txtFinalValue[0],
                                                            txtStepValue[0]})
        element->hide();

    ModelHooks().EnableStatusTimer = [](bool enabled) {
        if (!Pulse1)
            return;
        if (enabled)
            Pulse1->tmrStatusBar->start();
        else
            Pulse1->tmrStatusBar->stop();
    };
    ModelHooks().ShowTestTimes = [](const QString& testTime, const QString& timeGone) {
        if (!Pulse1)
            return;
        Pulse1->TestTime->setText(testTime);
        Pulse1->TimeGone->setText(timeGone);
    };
}

void Pulse1Form::LoadHandler()
{
    // A fresh test and timing; the editor builder fills them once a test
    // type is selected.
    CurrentTest = std::make_shared<CTestInfo>();
    TestTiming = std::make_shared<CTime>();
    pnlMainInfo->show();
    picPulse->hide();
    Report->hide();
    TestChanged = false;
}

void Pulse1Form::ShowTestEditorView()
{
    pnlMainInfo->hide();
    Report->hide();
    picPulse->show();
    pnlEditor->setText(QStringLiteral("Test Editor"));
    if (QMenu* newMenu = findChild<QMenu*>(QStringLiteral("mnuNew")))
        newMenu->setEnabled(true);
    picHoldAll->update();
}

void Pulse1Form::UnloadTheControls()
{
    SkipOnError([this] { hide(); });
    // The run-time pages of the editor, loaded from 1 up.
    for (QWidget* page : Tab1->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^Page_[1-9][0-9]*$")))) {
        Tab1->removeTab(Tab1->indexOf(page));
        page->deleteLater();
    }
    picPulse->hide();
}

void Pulse1Form::closeEvent(QCloseEvent* event)
{
    try {
        CloseDownSystem();
    } catch (const VbError& error) {
        ShowRunTimeError(error);
    }
    event->accept();
}

Pulse1Form* TouchPulse1()
{
    if (Pulse1)
        return Pulse1;
    Pulse1Form* form = LoadPulse1();
    form->LoadHandler();
    return form;
}
