#include "vantor/automation/frmSequencer.h"

#include "vantor/forms/Pulse1.h"
#include "vantor/editor/RefreshNewFileInformation.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/automation/frmSequencerControl.h"

#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Twips.h"
#include "vantor/base/Globals.h"
#include "vantor/forms/Pictures.h"
#include "vantor/base/ShellRoutines.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

namespace {

QPointer<frmSequencer> sequencerWindow;
bool missingControlReported = false;

const QString kTitle = QStringLiteral("Sequencer");

// Design place of the control in the window, and the window's margins
// around it (twips).
constexpr int kControlLeft = 45;
constexpr int kControlTop = 45;
constexpr int kControlWidth = 6570;
constexpr int kControlHeight = 5220;
constexpr int kWidthMargin = 100;
constexpr int kHeightMargin = 1000;

void ShowControlError(const VbError& error)
{
    const QString text = error.Description().isEmpty() ? VbErrorText(error.Number()) : error.Description();
    ui::MsgBox(QStringLiteral("Sequencer error %1: %2").arg(error.Number()).arg(text), ui::vbOKOnly | ui::vbExclamation,
               kTitle);
}

QAction* MenuItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

QAction* Separator(QMenu* menu, const char* name)
{
    QAction* item = menu->addSeparator();
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

} // namespace

frmSequencer::frmSequencer(QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSequencer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("frmSequencer_Client"));
    setCentralWidget(client);
    BuildMenu();
    setGeometry(TwipsRect(165, 555, 6675, 5325));
    // Load
    setWindowIcon(LoadResIcon(4));

    try {
        control_ = std::make_unique<SequencerControl>(client);
    } catch (const VbError&) {
        // Said when the operator opens the window, not when the end of a
        // test loads it hidden to read the report flag.
        return;
    }
    control_->Place(kControlLeft, kControlTop, kControlWidth, kControlHeight);
    connect(control_.get(), &SequencerControl::EditTestFile, this, &frmSequencer::TestSequencer1_EditTestFile);
    connect(control_.get(), &SequencerControl::RunTestFile, this, &frmSequencer::TestSequencer1_RunTestFile);
    connect(control_.get(), &SequencerControl::StopTestRequest, this, &frmSequencer::TestSequencer1_StopTestRequest);
}

frmSequencer::~frmSequencer() = default;

void frmSequencer::BuildMenu()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuNew = MenuItem(file, "mnuNew", QStringLiteral("&New Sequence"));
    mnuOpen = MenuItem(file, "mnuOpen", QStringLiteral("&Open Sequence"));
    Separator(file, "mnuSep1");
    mnuAdd = MenuItem(file, "mnuAdd", QStringLiteral("&Add Sequence"));
    Separator(file, "mnuSep2");
    mnuSave = MenuItem(file, "mnuSave", QStringLiteral("&Save Sequence"));
    mnuSaveAs = MenuItem(file, "mnuSaveAs", QStringLiteral("Save Sequence As"));
    Separator(file, "mnuSep3");
    mnuExit = MenuItem(file, "mnuExit", QStringLiteral("&Exit"));

    QMenu* test = menuBar()->addMenu(QStringLiteral("&Test"));
    test->setObjectName(QStringLiteral("mnuTest"));
    test->menuAction()->setObjectName(QStringLiteral("mnuTest"));
    test->menuAction()->setVisible(false);
    MenuItem(test, "mnuPlay", QStringLiteral("&Play"));
    MenuItem(test, "mnuEdit", QStringLiteral("&Edit"));
    MenuItem(test, "mnuDelete", QStringLiteral("&Delete"));

    connect(mnuNew, &QAction::triggered, this, &frmSequencer::mnuNew_Click);
    connect(mnuOpen, &QAction::triggered, this, &frmSequencer::mnuOpen_Click);
    connect(mnuAdd, &QAction::triggered, this, &frmSequencer::mnuAdd_Click);
    connect(mnuSave, &QAction::triggered, this, &frmSequencer::mnuSave_Click);
    connect(mnuSaveAs, &QAction::triggered, this, &frmSequencer::mnuSaveAs_Click);
    connect(mnuExit, &QAction::triggered, this, &frmSequencer::mnuExit_Click);
}

template <typename Step>
void frmSequencer::Guarded(Step&& step)
{
    try {
        step();
    } catch (const VbError& error) {
        SequencerTestRunning = false;
        SequencerTestDone = true;
        ShowControlError(error);
    }
}

void frmSequencer::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    ResizeHandler();
}

void frmSequencer::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    ResizeHandler();
    if (!control_ && !missingControlReported) {
        missingControlReported = true;
        // Says what the operator can look for: the control's library, where
        // the program looks for it.
        QTimer::singleShot(0, this, [] {
            ui::MsgBox(QStringLiteral("The sequencer control (Sequencer.TestSequencer) is not installed.\r\r"
                                      "Its library libSequencer.so was found neither in the program's folder nor in "
                                      "a folder that VANTOR_SERVER_PATH names. The sequence commands do nothing."),
                       ui::vbOKOnly | ui::vbInformation, kTitle);
        });
    }
}

// The control takes the window's outer size less fixed margins, then lays
// itself out.
void frmSequencer::ResizeHandler()
{
    if (!control_)
        return;
    const QSize outer = frameGeometry().size();
    Guarded([&] {
        control_->Place(kControlLeft, kControlTop, outer.width() * 15 - kWidthMargin,
                        outer.height() * 15 - kHeightMargin);
        control_->ArrangeSequencer();
    });
}

void frmSequencer::mnuNew_Click()
{
    if (control_)
        Guarded([&] { control_->NewSequence(); });
}

void frmSequencer::mnuOpen_Click()
{
    if (control_)
        Guarded([&] { control_->OpenSequence(QString()); });
}

void frmSequencer::mnuAdd_Click()
{
    if (control_)
        Guarded([&] { control_->OpenSequence(QString(), true); });
}

void frmSequencer::mnuSave_Click()
{
    if (control_)
        Guarded([&] { control_->SaveSequence(QString()); });
}

void frmSequencer::mnuSaveAs_Click()
{
    mnuSave_Click();
}

void frmSequencer::mnuExit_Click()
{
    close();
}

bool frmSequencer::SequencerReportFlag()
{
    if (!control_)
        return false;
    bool flag = false;
    Guarded([&] { flag = control_->SequencerReportFlag(); });
    return flag;
}

void frmSequencer::TestSequencer1_EditTestFile(const QString& fileName)
{
    Guarded([&] {
        TestChanged = false;
        Pulse1Form* window = LoadPulse1();
        window->show();
        window->ShowTestEditorView();
        QString name = fileName;
        // A Cancel in an earlier save question must not refuse this load.
        SavePromptCancelled = false;
        LoadFile(name);
        RefreshNewFileInformation();
    });
}

void frmSequencer::TestSequencer1_RunTestFile(const QString& fileName)
{
    // A run under way is neither replaced nor joined, and a box would hold
    // its traffic: the refusal goes to the status bar and nothing of the
    // run, the sequence state included, changes.
    if (const QString refusal = RunStartRefusal(); !refusal.isEmpty()) {
        UpdateStatusMessage(refusal);
        return;
    }
    // The load shows its boxes and serves the window's events: a start
    // served meanwhile (a client's, a click) must find the run taken by this
    // one, from its guard to its GO. Whatever way the load ends, the hold
    // ends with it.
    RunClaim hold = HoldRunForStart();
    SequencerTestRunning = true;
    SequencerTestDone = false;
    Guarded([&] {
        TestChanged = false;
        Pulse1Form* window = LoadPulse1();
        CentreForm(window);
        window->show();
        window->ShowTestEditorView();
        QString name = fileName;
        SavePromptCancelled = false;
        if (LoadFile(name, LoadFor::Client)) {
            RefreshNewFileInformation();
            // GO takes the run over from here, before it serves any event.
            hold.reset();
            cmdGOButton_Click();
        }
    });
    hold.reset();
    SequencerTestRunning = false;
    SequencerTestDone = true;
}

void frmSequencer::TestSequencer1_StopTestRequest()
{
    Guarded([] { cmdStopButton_Click(); });
}

frmSequencer* LoadSequencer()
{
    if (!sequencerWindow)
        sequencerWindow = new frmSequencer;
    return sequencerWindow;
}

void ShowSequencer()
{
    frmSequencer* window = LoadSequencer();
    CentreFormOffset(window);
    window->show();
    window->raise();
}

namespace {

// The main window reaches the sequencer window through its hooks.
const bool applicationHooksSet = [] {
    ApplicationHooks().SequencerReportFlag = [] { return LoadSequencer()->SequencerReportFlag(); };
    ApplicationHooks().ShowSequencer = [] { ShowSequencer(); };
    return true;
}();

} // namespace
