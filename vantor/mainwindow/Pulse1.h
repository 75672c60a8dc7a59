#pragma once

#include "platform/ui/Twips.h"

#include <QMainWindow>
#include <QMap>
#include <QString>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class StatusBarPanel;

// The main window. The constructor builds the frame and the controls other
// parts of the program set, at their design places (twips / 15 = pixels),
// each under its design name (array elements as Name_Index). Further parts
// of the window are added by their own files; find a control by its name
// with findChild, or through the members below.
class Pulse1Form : public QMainWindow {
    Q_OBJECT

public:
    explicit Pulse1Form(QWidget* parent = nullptr);

    // Marks the current test failed: fail values from the run values, status
    // "FAIL", the EUT verdict in red, the run stopped, TestFailed set.
    void FailTest();

    // The status-bar panel with that key, or at that position (1..6).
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
    QLabel* lblEUTIndicator = nullptr;
    QPushButton* cmdEUTIndicator = nullptr;

    // Status bar: panels 1 hint, 2 version, 3 date, 4 time, 5 AC switch
    // (key ACSWITCHCOMMS), 6 AC source (key ACSOURCECOMMS).
    QStatusBar* sbStatusBar = nullptr;
    QMap<int, StatusBarPanel*> sbPanels;

private:
    void BuildMenus();
    void BuildToolBar(QWidget* central);
    void BuildViews(QWidget* central);
    void BuildStatusBar();
};

// The main window, created hidden when it does not exist yet.
Pulse1Form* LoadPulse1();
