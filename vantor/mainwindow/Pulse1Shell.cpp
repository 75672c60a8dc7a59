// The main window's shell: the editor controls that the user rights act on,
// the run display's time panels and status timer, the load
// handler, the editor view and the close.
#include "platform/ui/MenuEntries.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/SequenceFramesDesign.h"
#include "vantor/editor/TestEditorControls.h"
#include "vantor/editor/VariationPageDesign.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/WindowViews.h"

#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/editor/NewTestInfo.h"
#include "vantor/model/CRunTime.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/MainWindowHooks.h"
#include "vantor/model/WorkTurn.h"
#include "vantor/reports/Report.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "platform/ui/WindowTimer.h"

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

    // The test picture: the editor's tab control, time settings, sequence
    // frames and the design elements of the variation pages are the editor
    // builder's; the shell only keeps references to them.
    AddTestEditorControls(this);
    AddSequenceFramesDesign(this);
    AddVariationPageDesign(this);
    Tab1 = findChild<QTabWidget*>(QStringLiteral("Tab1"));
    txtDuration = findChild<QLineEdit*>(QStringLiteral("txtDuration"));
    txtStepDuration = findChild<QLineEdit*>(QStringLiteral("txtStepDuration"));
    txtStepDelay = findChild<QLineEdit*>(QStringLiteral("txtStepDelay"));
    txtInitialWarmup = findChild<QLineEdit*>(QStringLiteral("txtInitialWarmup"));
    spnTestDuration = findChild<QSpinBox*>(QStringLiteral("spnTestDuration"));
    spnStepDuration = findChild<QSpinBox*>(QStringLiteral("spnStepDuration"));
    spnDelay = findChild<QSpinBox*>(QStringLiteral("spnDelay"));
    cmbTestDurationMode = findChild<QComboBox*>(QStringLiteral("cmbTestDurationMode"));
    cmbStepDurationMode = findChild<QComboBox*>(QStringLiteral("cmbStepDurationMode"));
    DelayMode = findChild<QComboBox*>(QStringLiteral("DelayMode"));

    TimeLabel(picPulse, QStringLiteral("Test Time"), TwipsRect(7200, 2760, 1900, 240));
    TestTime = TimePanel(picPulse, QStringLiteral("TestTime"), TwipsRect(7200, 3000, 1900, 330));
    TimeLabel(picPulse, QStringLiteral("Time Elapsed"), TwipsRect(9300, 2760, 1900, 240));
    TimeGone = TimePanel(picPulse, QStringLiteral("TimeGone"), TwipsRect(9300, 3000, 1900, 330));
    // Enabled, with no interval yet: it ticks once a run sets one.
    tmrStatusBar = Named(new ui::WindowTimer(this, 0, true), QStringLiteral("tmrStatusBar"));

    // The design elements of the control arrays: templates the editor
    // builder copies, never shown themselves.
    if (auto* frame = findChild<QFrame*>(QStringLiteral("SeqFrame_0")))
        SeqFrame.insert(0, frame);
    if (auto* spin = findChild<QSpinBox*>(QStringLiteral("SeqSpin_0")))
        SeqSpin.insert(0, spin);
    if (auto* box = findChild<QLineEdit*>(QStringLiteral("txtInitialValue_1")))
        txtInitialValue.insert(1, box);
    if (auto* box = findChild<QLineEdit*>(QStringLiteral("txtFinalValue_1")))
        txtFinalValue.insert(1, box);
    if (auto* box = findChild<QLineEdit*>(QStringLiteral("txtStepValue_1")))
        txtStepValue.insert(1, box);
}

void Pulse1Form::LoadHandler()
{
    // A fresh test and timing with its defaults; the editor is built once a
    // test type is selected.
    NewTestInfo(0);
    LoadResourceInformation();
    EditorReady = true;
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
    ui::SetMenuEnabled(this, QStringLiteral("mnuNew"), true);
    ResizePulseView();
    SetupMenuTestEditor();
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
    // A cancelled close leaves the window, the links and the test as they
    // are.
    bool close = true;
    try {
        close = QueryUnloadPulse1();
    } catch (const VbError& error) {
        ShowRunTimeError(error);
    }
    if (!close) {
        event->ignore();
        return;
    }
    try {
        // Work a call or a key starts meanwhile is not started: the program
        // ends with the close-down.
        const WorkTurn closeDown(WorkTurn::Holder::CloseDown);
        if (ApplicationHooks().CloseDownSystem)
            ApplicationHooks().CloseDownSystem();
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
