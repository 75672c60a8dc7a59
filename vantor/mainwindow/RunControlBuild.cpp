// The run panel's controls that the window's frame lacks, the run timers,
// the connections of the run buttons and the hooks through which the engines
// and the test model reach the run panel.
#include "vantor/mainwindow/RunControl.h"
#include "vantor/mainwindow/KeyInItsTurn.h"

#include "common/VbError.h"
#include "platform/clock/Clock.h"
#include "platform/ui/ButtonEvents.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FloodBar.h"
#include "platform/ui/Panel3D.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WindowTimer.h"
#include "vantor/model/CheckTestState.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RunControlParts.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/MainWindowHooks.h"
#include "vantor/preview/PicPulseGraph.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

template <typename Control>
Control* Lookup(Pulse1Form* form, const char* name)
{
    return form->findChild<Control*>(QString::fromLatin1(name));
}

QPushButton* RunButton(Pulse1Form* form, const char* name, const char* caption, int left)
{
    if (auto* existing = Lookup<QPushButton>(form, name))
        return existing;
    auto* button = new QPushButton(QString::fromLatin1(caption), form->pnlToolBar);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(TwipsRect(left, 30, 1020, 315));
    return button;
}

ui::WindowTimer* RunTimer(Pulse1Form* form, const char* name, int interval, bool enabled)
{
    if (auto* existing = Lookup<ui::WindowTimer>(form, name))
        return existing;
    auto* timer = new ui::WindowTimer(form, interval, enabled);
    timer->setObjectName(QString::fromLatin1(name));
    return timer;
}

// A handler reached from a window event must not let an error escape into
// the event loop: the operator is told, the window goes on.
template <typename Handler>
void Served(Handler&& handler)
{
    try {
        handler();
    } catch (const VbError& error) {
        ui::MsgBox(error.Description().isEmpty() ? VbErrorText(error.Number()) : error.Description(),
                   ui::vbOKOnly + ui::vbCritical, QStringLiteral("Test Editor"));
    }
}

// The hover hint of a run button stays in the hint panel until the button
// loses the focus or something else writes the panel.
void ConnectHint(QWidget* button, int textNumber)
{
    ui::ButtonEvents* events = ui::ButtonEvents::On(button);
    QObject::connect(events, &ui::ButtonEvents::MouseMove, events,
                     [textNumber](int, int, float, float) { UpdateStatusMessage(LoadResString(textNumber)); });
    QObject::connect(events, &ui::ButtonEvents::LostFocus, events, [] { UpdateStatusMessage(QString()); });
}

void BuildRunButtons(Pulse1Form* form)
{
    // GO, step by step and Stop side by side; the two buttons the operator
    // is not offered come last.
    QPushButton* stop = RunButton(form, "cmdStopButton", "S&top", 6540);
    QPushButton* pause = RunButton(form, "cmdPauseButton", "&Pause", 7620);
    if (form->cmdStepPulse)
        form->cmdStepPulse->setGeometry(TwipsRect(5460, 30, 1020, 315));
    if (form->cmdSinglePulse)
        form->cmdSinglePulse->setGeometry(TwipsRect(8700, 30, 1020, 315));
    stop->setEnabled(false);
    for (QPushButton* button : {form->cmdGOButton, form->cmdSinglePulse, form->cmdStepPulse, stop, pause})
        if (button)
            button->setIconSize(QSize(16, 16));
    // Pause and single step are not offered to the operator; their presses
    // still work when made by program.
    pause->hide();
    if (form->cmdSinglePulse)
        form->cmdSinglePulse->hide();

    // Idle pictures; the hidden buttons get theirs only while shown.
    runpanel::SetPicture(form->cmdGOButton, runpanel::kGoIdle);
    runpanel::SetPicture(stop, runpanel::kStopIdle);
    runpanel::SetPicture(form->cmdStepPulse, runpanel::kStepIdle);

    if (form->cmdGOButton)
        QObject::connect(form->cmdGOButton, &QPushButton::clicked, form, [] {
            KeyInItsTurn(QStringLiteral("GO"), KeyStarts::Run, [] { Served(cmdGOButton_Click); });
        });
    if (form->cmdSinglePulse)
        QObject::connect(form->cmdSinglePulse, &QPushButton::clicked, form, [] {
            KeyInItsTurn(QStringLiteral("Single step"), KeyStarts::Run, [] { Served(cmdSinglePulse_Click); });
        });
    if (form->cmdStepPulse)
        QObject::connect(form->cmdStepPulse, &QPushButton::clicked, form, [] {
            KeyInItsTurn(QStringLiteral("Step by step"), KeyStarts::Run, [] { Served(cmdStepPulse_Click); });
        });
    ui::ButtonEvents* stopEvents = ui::ButtonEvents::On(stop);
    QObject::connect(stopEvents, &ui::ButtonEvents::MouseDown, form,
                     [](int button, int shift, float x, float y) { cmdStopButton_MouseDown(button, shift, x, y); });
    QObject::connect(stopEvents, &ui::ButtonEvents::KeyDown, form,
                     [](int& keyCode, int shift) { cmdStopButton_KeyDown(keyCode, shift); });
    QObject::connect(ui::ButtonEvents::On(pause), &ui::ButtonEvents::MouseDown, form,
                     [](int button, int shift, float x, float y) { cmdPauseButton_MouseDown(button, shift, x, y); });

    ConnectHint(form->cmdGOButton, 331);
    ConnectHint(pause, 332);
    ConnectHint(form->cmdSinglePulse, 333);
    ConnectHint(form->cmdStepPulse, 334);
    ConnectHint(stop, 335);
}

void BuildRunDisplay(Pulse1Form* form)
{
    QWidget* information = form->fraPulseInformation ? form->fraPulseInformation : form->picPulse;
    if (!Lookup<QWidget>(form, "pnlPulsesExecuted")) {
        QLabel* steps = MakePanel3D(information, QStringLiteral("pnlPulsesExecuted"), QString(), QFrame::Sunken);
        steps->setGeometry(TwipsRect(1500, 240, 1200, 330));
    }
    if (!Lookup<QWidget>(form, "percentBar")) {
        auto* bar = new ui::FloodBar(information);
        bar->setObjectName(QStringLiteral("percentBar"));
        bar->setGeometry(TwipsRect(120, 720, 3760, 300));
    }
    if (!Lookup<QWidget>(form, "picStatus")) {
        auto* status = new QLabel(information);
        status->setObjectName(QStringLiteral("picStatus"));
        status->setAlignment(Qt::AlignCenter);
        status->setGeometry(TwipsRect(240, 1140, 480, 480));
        runpanel::SetPicture(status, runpanel::kStatusIdle);
    }
}

// The preview panel at its editing size, the graph in it, and the warning
// shown over the graph while a test is paused.
void BuildPreviewPanel(Pulse1Form* form)
{
    auto* holder = Lookup<QFrame>(form, "pnlPictureHolder");
    if (!holder) {
        holder = new QFrame(form->picPulse);
        holder->setObjectName(QStringLiteral("pnlPictureHolder"));
        holder->setFrameShape(QFrame::Panel);
        holder->setFrameShadow(QFrame::Sunken);
        holder->setGeometry(TwipsRect(60, 2205, 5130, 1890));
    }
    QWidget* graph = Lookup<QWidget>(form, "PicPulseGraph");
    if (!graph) {
        graph = new PicPulseGraph(holder);
        graph->setGeometry(TwipsRect(30, 30, 5055, 1830));
    }
    if (!Lookup<QLabel>(form, "lblWarning")) {
        auto* warning = new QLabel(QStringLiteral(" "), holder);
        warning->setObjectName(QStringLiteral("lblWarning"));
        warning->setTextFormat(Qt::PlainText);
        warning->setAlignment(Qt::AlignCenter);
        warning->setWordWrap(true);
        warning->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette palette = warning->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 255, 0));
        warning->setPalette(palette);
        warning->setGeometry(TwipsRect(30, 30, 5055, 1830));
    }
}

void BuildRunTimers(Pulse1Form* form)
{
    if (!form->tmrStatusBar)
        form->tmrStatusBar = RunTimer(form, "tmrStatusBar", 0, true);
    ui::WindowTimer* pause = RunTimer(form, "tmrPauseButton", 1000, false);
    RunTimer(form, "tmrStepButton", 0, true);
    RunTimer(form, "tmrStopButton", 100, false);
    RunTimer(form, "tmrInterlock", 100, false);
    RunTimer(form, "tmrErrorCheck", 4000, false);
    QObject::connect(form->tmrStatusBar, &ui::WindowTimer::Timer, form, [] { tmrStatusBar_Timer(); });
    // The status tick sleeps until its figures change; the focus it keeps on
    // Stop is put back within an interval once it moves elsewhere.
    QObject::connect(qApp, &QApplication::focusChanged, form->tmrStatusBar,
                     [timer = form->tmrStatusBar](QWidget*, QWidget* now) {
                         // Looks up nothing: the focus also moves while the window's
                         // controls are taken down.
                         if (!timer->Ticking() || (now && now->objectName() == QLatin1String("cmdStopButton")))
                             return;
                         const qint64 soon = platform::CurrentClock().NowMilliseconds() + timer->Interval();
                         if (timer->NextTick() > soon)
                             timer->TickAt(soon);
                     });
    QObject::connect(pause, &ui::WindowTimer::Timer, form, [] { tmrPauseButton_Timer(); });
}

void SetRunHooks()
{
    EngineHooks& hooks = EngineWindowHooks();
    hooks.StartTest = [] { StartTest(); };
    hooks.KillTemporaryFile = [] { KillTemporaryFile(); };
    hooks.ShowRunEnd = [] { ShowRunVerdict(); };
    hooks.ReviseRunEntry = [](const QString& before, const QString& now) { ReviseRunEntry(before, now); };
    if (!hooks.SetVisible)
        hooks.SetVisible = [](const QString& control, bool visible) {
            if (QWidget* widget = runpanel::Control(control))
                widget->setVisible(visible);
        };
    if (!hooks.IsVisible)
        hooks.IsVisible = [](const QString& control) { return runpanel::IsVisible(control); };
    if (!hooks.SetEnabled)
        hooks.SetEnabled = [](const QString& control, bool enabled) { runpanel::SetEnabled(control, enabled); };
    if (!hooks.SetCaption)
        hooks.SetCaption = [](const QString& control, const QString& caption) {
            runpanel::SetCaption(control, caption);
        };
    if (!hooks.SetPicture)
        hooks.SetPicture = [](const QString& control, int picture) { runpanel::SetPicture(control, picture); };
    if (!hooks.SetInterval)
        hooks.SetInterval = [](const QString& timer, int milliseconds) {
            if (ui::WindowTimer* windowTimer = runpanel::Timer(timer))
                windowTimer->SetInterval(milliseconds);
        };

    // The model and the engines go by the entry the list shows, which differs
    // from the test's own type after a file of an unlisted type was opened.
    ModelHooks().SelectedTestTypeText = [] {
        if (Pulse1 && Pulse1->cmbPulseList->currentIndex() >= 0)
            return Pulse1->cmbPulseList->currentText();
        return CurrentTest ? CurrentTest->PulseType() : QString();
    };
    ModelHooks().EnableStatusTimer = [](bool enabled) {
        runpanel::SetTimerEnabled(QStringLiteral("tmrStatusBar"), enabled);
    };
    ModelHooks().ShowTestTimes = [](const QString& testTime, const QString& timeGone) {
        runpanel::SetCaption(QStringLiteral("TestTime"), testTime);
        runpanel::SetCaption(QStringLiteral("TimeGone"), timeGone);
    };
    ModelHooks().ShowStatusText = [](const QString& text) {
        if (Pulse1)
            Pulse1->Panel(1)->SetText(text);
    };
    SetPauseTestHandler([] { PauseTest(); });
}

} // namespace

void BuildRunControls(Pulse1Form* form)
{
    if (!form)
        return;
    BuildRunButtons(form);
    BuildRunDisplay(form);
    BuildPreviewPanel(form);
    BuildRunTimers(form);
    SetRunHooks();
}
