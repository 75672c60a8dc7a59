#pragma once

#include <QDialog>
#include <QMap>
#include <QPointer>
#include <QString>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

// "Communications Configuration": how the program reaches the AC source and
// the AC switch (serial port and line settings, or GPIB address), a trial of
// either link with the driver's communications test, and the saving of both
// settings sections of VANTOR.INI, followed by a reconfiguration of the
// system. Every control is named as designed (arrays as Name_Index).
class frmComm_Setup : public QDialog {
    Q_OBJECT

public:
    explicit frmComm_Setup(QWidget* parent = nullptr);
    ~frmComm_Setup() override;

    // The dialog as the main window's list bar opens it: busy pointer while
    // it loads, centred, modal; forgotten when it closes.
    static void ShowModal(QWidget* parent = nullptr);
    // The dialog that is loaded now (the latest), or null.
    static frmComm_Setup* Loaded();

    // A line of a running communications test, as the driver reports it.
    void ShowTestLine(const QString& title, int index, const QString& text, int colour);

    // Loads one device's settings from the setup parameters ("ACSOURCE" or
    // "ACSWITCH").
    void LoadCommSettings(const QString& device);
    // Writes one device's settings into VANTOR.INI and the setup parameters;
    // false (and nothing written) when its address is not 1 to 32.
    bool SaveCommSettings(const QString& device);

    void ShowSerialSettings(const QString& device);
    void ShowAddressSettings(const QString& device);
    void ClearTheTestArea();

    // Controls
    QTabWidget* tabInstruments = nullptr;
    QMap<int, QRadioButton*> optACSourceInterface; // 0 RS-232, 1 IEEE
    QMap<int, QRadioButton*> optACSwitchInterface;
    QMap<int, QRadioButton*> optACSourceComm1; // 1..8
    QMap<int, QRadioButton*> optACSwitchComm1;
    QLineEdit* txtACSourceIEEEAddress = nullptr;
    QLineEdit* txtACSwitchIEEEAddress = nullptr;
    QGroupBox* fraACSourceSerial = nullptr;
    QGroupBox* fraACSourceAddress = nullptr;
    QGroupBox* fraACSwitchSerial = nullptr;
    QGroupBox* fraACSwitchAddress = nullptr;
    QFrame* picRS232Extras = nullptr;
    QComboBox* cmbBaudrate = nullptr;
    QComboBox* cmbStopBits = nullptr;
    QComboBox* cmbDataBits = nullptr;
    QComboBox* cmbParity = nullptr;
    QPushButton* cmdACSourceTest = nullptr;
    QPushButton* cmdACSwitchTest = nullptr;
    QPushButton* cmdACSourceDefault = nullptr;
    QPushButton* cmdACSwitchDefault = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QLabel* lblTitle = nullptr;
    QMap<int, QLabel*> lblMessage; // 0..4

public slots:
    void done(int result) override;

private:
    struct DevicePage;
    DevicePage Page(const QString& device) const;
    QWidget* BuildPage(bool source);
    void ShowRS232Extras();
    void ShowInterfaceFrames(const QString& device, bool serial);
    void DefaultSettings(bool source);
    void TestCommunications(bool source);
    void OK();
    bool AddressIsValid(bool source) const;
    void RestoreTestedLinks();

    // Links as they were before the first communications test, so that a
    // close without OK can put them back.
    bool tested_ = false;
    bool sourceWasOpen_ = false;
    bool switchWasOpen_ = false;
    bool configuring_ = false;
};
