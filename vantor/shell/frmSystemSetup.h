#pragma once

#include <QDialog>
#include <QList>
#include <QMap>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// The options dialog "System Configuration": shows the options from the
// setup parameters; OK writes each one into the settings file and its
// parameter, tells the AC switch driver about TX/RX logging and configures
// the system again; Cancel changes nothing. Modal, closed only by its
// buttons.
class frmSystemSetup : public QDialog {
    Q_OBJECT

public:
    explicit frmSystemSetup(QWidget* parent = nullptr);

    // Sets the controls from the setup parameters. A language number with
    // no option (error 340) ends it there.
    void ShowSystemSetup();

    QTabWidget* tabSystemConfig = nullptr;
    QLabel* lblCompany = nullptr;
    QLineEdit* txtCompanyName = nullptr;
    QFrame* fraACSource = nullptr;
    QFrame* fraACSwitch = nullptr;
    QMap<int, QLabel*> lblComms;        // 0 AC source, 1 AC switch
    QMap<int, QRadioButton*> optLive;    // 0 AC source, 1 AC switch
    QMap<int, QRadioButton*> optNonLive; // 0 AC source, 1 AC switch
    QCheckBox* chkTXRXLog = nullptr;
    QLabel* Label8 = nullptr;
    QFrame* Frame1 = nullptr;
    QRadioButton* optLastLive = nullptr;
    QRadioButton* optUserDefined = nullptr;
    QCheckBox* chkPressKeyToStop = nullptr;
    QCheckBox* chkReportPrompt = nullptr;
    QCheckBox* chkGenerateReport = nullptr;
    QLabel* Label7 = nullptr;
    QMap<int, QRadioButton*> optInstrumentLanguage; // 1..4
    QMap<int, QLabel*> ImgFlags;                     // 0..3
    QMap<int, QLabel*> Language;                     // 0..3
    QLabel* lblSoftwareLanguage = nullptr;
    QMap<int, QRadioButton*> optSoftwareLanguage; // 1..4
    QCheckBox* chkSwitchPosition = nullptr;
    QPushButton* Command1 = nullptr; // OK
    QPushButton* Command2 = nullptr; // Cancel

private slots:
    void Command1_Click();
    void Command2_Click();

private:
    void BuildGeneralTab();
    void BuildCommunicationsTab();
    void BuildTestOperationTab();
    void BuildLanguageTab();
    void BuildPowerMagneticsTab();
    void LoadSystemSetupResource();
    // Writes the options; returns what puts each written value back, in
    // the file and in the setup parameters.
    QList<std::function<void()>> WriteOptions();
    void reject() override; // Escape does not close it
};
