#pragma once

#include <QDialog>
#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The coils manager ("Coils Manager"): looks through the coils of CoilList,
// adds and removes coils, edits their fields within the bounds of
// [COIL_LIMITS] and writes the list back to COILS.INI. It edits the coil
// objects of CoilList in place; Ok saves and closes, Cancel reloads the list
// from the file and closes. It has no close button of its own; Escape and a
// close by the window manager are its Cancel. Opening it (construction) runs
// its load.
class frmCoilsManager : public QDialog {
    Q_OBJECT
public:
    explicit frmCoilsManager(QWidget* parent = nullptr);

    // Reads the eight bounds of [COIL_LIMITS] (the leading number of each
    // text, 0 when missing).
    void SetCoilLimits();

    QLabel* lblCoilSelect = nullptr;
    QComboBox* cmbCoilSelect = nullptr;
    QLabel* lblCoils = nullptr;
    QLabel* lblCoilsTotal = nullptr;
    QLabel* lblCoilName = nullptr;
    QLineEdit* txtCoilName = nullptr;
    QLabel* lblCoilDescription = nullptr;
    QPlainTextEdit* txtCoilDescription = nullptr;
    QLabel* lblCoilFactor = nullptr;
    QLineEdit* txtCoilFactor = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtSwitchSetting = nullptr;
    QLabel* lblMinField = nullptr;
    QLineEdit* txtMinFieldStrength = nullptr;
    QLabel* lblMaxContinuous = nullptr;
    QLineEdit* txtMaxContinuous = nullptr;
    QLabel* lblMaxBurst = nullptr;
    QLineEdit* txtMaxBurst = nullptr;
    std::array<QLabel*, 5> lblNote{};
    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblHelp = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdAddCoil = nullptr;
    QPushButton* cmdRemove = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A numeric field with its two bounds and help text.
    struct NumericField {
        QLineEdit* box = nullptr;
        float lower = 0;
        float upper = 0;
        QString helpStart;
        bool clearsHelp = false; // the coil factor empties the help line on losing focus
    };

    void BuildControls();
    void ConnectFields();
    void Load();
    void SelectCoil(int entry);
    void ShowCoil();
    void FillSelector(bool identifiers);
    void AddCoil();
    void RemoveCoil();
    void Ok();
    void Cancel();
    bool SaveCoilsToIni();
    NumericField* NumericFieldOf(QObject* watched);
    void Bound(NumericField& field);
    QString HelpText(QObject* watched) const;

    int currentCoil_ = 0;
    std::array<NumericField, 4> numeric_;
};
