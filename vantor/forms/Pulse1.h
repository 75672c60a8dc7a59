#pragma once

#include "platform/ui/Twips.h"

#include <QMainWindow>
#include <QMap>
#include <QString>
#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTimer;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class StatusBarPanel;
class Report;
namespace ui {
class WindowTimer;
}

// The main window. The constructor builds the frame and the controls other
// parts of the program set, at their design places (twips / 15 = pixels),
// each under its design name (array elements as Name_Index). Further parts
// of the window are added by their own files; find a control by its name
// with findChild, or through the members below.
class Pulse1Form : public QMainWindow {
    Q_OBJECT

public:
    explicit Pulse1Form(QWidget* parent = nullptr);
    ~Pulse1Form() override;

    // Marks the current test failed: fail values from the run values, status
    // "FAIL", the EUT verdict in red, the run stopped, TestFailed set.
    void FailTest();

    // --- The shell's part of the window (Pulse1Shell.cpp).
    // The load handler: a fresh test and timing, the main-information view
    // current, the test unchanged.
    void LoadHandler();
    // Makes the test-editor view current.
    void ShowTestEditorView();
    // Hides the window and unloads its run-time pages and the test picture;
    // errors are ignored.
    void UnloadTheControls();

    // The status-bar panel with that key, or at that position (1..6)
    // (vantor/base/Pulse1Access.cpp).
    StatusBarPanel* Panel(const QString& key) const;
    StatusBarPanel* Panel(int index) const;

    // Menus
    QMenu* mnuFile = nullptr;
    QMenu* mnuControl = nullptr;
    QAction* mnuReport = nullptr;
    QAction* mnuSep = nullptr;
    QMap<int, QAction*> mnuCCommopenclose; // 1 AC source, 2 AC switch

    // Tool bar
    QFrame* pnlToolBar = nullptr;
    QComboBox* cmbPulseList = nullptr;
    QFrame* picEUTPowerHolder = nullptr;
    QMap<int, QLabel*> imgEutStatus; // 0 supply off, 1 supply on
    QLabel* lblEUTStatus = nullptr;

    // Splitter and views
    QSplitter* SSSplitter1 = nullptr;
    QFrame* pnlTitle = nullptr;
    QLabel* pnlEditor = nullptr;
    QFrame* picHoldAll = nullptr;
    QFrame* pnlMainInfo = nullptr;
    QMap<int, QLabel*> PanSetupTitles;
    QLabel* PanSetupComm = nullptr;
    QFrame* picPulse = nullptr;
    QFrame* fraPulseInformation = nullptr;
    ::Report* Report = nullptr; // the report view (vantor/reports/Report.h)
    QLabel* lblEUTIndicator = nullptr;
    QPushButton* cmdEUTIndicator = nullptr;

    // The editor's controls that the user rights enable and disable. The
    // control arrays hold their design element 0; the editor builder loads
    // the elements from 1 up.
    QTabWidget* Tab1 = nullptr;
    QLineEdit* txtDuration = nullptr;
    QLineEdit* txtInitialWarmup = nullptr;
    QLineEdit* txtStepDuration = nullptr;
    QLineEdit* txtStepDelay = nullptr;
    QSpinBox* spnTestDuration = nullptr;
    QSpinBox* spnStepDuration = nullptr;
    QSpinBox* spnDelay = nullptr;
    QComboBox* cmbTestDurationMode = nullptr;
    QComboBox* cmbStepDurationMode = nullptr;
    QComboBox* DelayMode = nullptr;
    QMap<int, QFrame*> SeqFrame;
    QMap<int, QSpinBox*> SeqSpin;
    QMap<int, QLineEdit*> txtInitialValue;
    QMap<int, QLineEdit*> txtFinalValue;
    QMap<int, QLineEdit*> txtStepValue;
    QAction* mnuSave = nullptr;
    QAction* mnuSaveAs = nullptr;
    QPushButton* cmdGOButton = nullptr;
    QPushButton* cmdSinglePulse = nullptr;
    QPushButton* cmdStepPulse = nullptr;

    // The run display's time panels and the status timer (50 ms while a
    // test runs).
    QLabel* TestTime = nullptr;
    QLabel* TimeGone = nullptr;
    ui::WindowTimer* tmrStatusBar = nullptr;

    // Status bar: panels 1 hint, 2 version, 3 date, 4 time, 5 AC switch
    // (key ACSWITCHCOMMS), 6 AC source (key ACSOURCECOMMS).
    QStatusBar* sbStatusBar = nullptr;
    QMap<int, StatusBarPanel*> sbPanels;

protected:
    // Closing the window runs the close-down.
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildShellControls();
    void BuildMenus();
    void BuildToolBar(QWidget* central);
    void BuildViews(QWidget* central);
    void BuildStatusBar();
};

// How the main window is made: its behaviour, above every room that reads
// the form, sets the hook when the program starts.
struct Pulse1FormHooks {
    std::function<Pulse1Form*()> NewWindow;
};
Pulse1FormHooks& FormHooks();

// The main window, created hidden when it does not exist yet (none while
// the hook that makes it is not set).
Pulse1Form* LoadPulse1();
// The same, as the start-up and the user rights reach the window: a window
// created here also runs its load handler.
Pulse1Form* TouchPulse1();
