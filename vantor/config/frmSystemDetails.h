#pragma once

#include <QDialog>
#include <QMap>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;

namespace platform::printer {
class Printer;
}

// "System Details": the instrument, the software version, the system type
// and link state, the pulse history, the test types with their versions,
// the coupler with its couplings and the system picture; printable. Reads
// only. The whole load sequence runs when the window is made.
class frmSystemDetails : public QDialog {
    Q_OBJECT

public:
    explicit frmSystemDetails(QWidget* parent = nullptr);
    ~frmSystemDetails() override;

    // Prints the summary on the system printer (cmdPrint). Without a
    // working printer the operator is told and the window stays.
    void cmdPrint_Click();
    // Prints the coupler section (the file number is handed on; -1: none).
    void PrintCouplerDetails(platform::printer::Printer* device, int fileNum);

    // The identity reply ("*IDN?") and the history reply (":DIAG:SUMMARY?")
    // as the load reads them; the program's query routine answers empty.
    void ShowIdentity(const QString& reply);
    void FillHistoryValues(const QString& reply);

    QFrame* pnlInstrumentDetails = nullptr;
    QFrame* pnlManufacturer = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lblInstrument = nullptr;
    QLabel* lblSerialNumber = nullptr;
    QLabel* lblFirmware = nullptr;
    QFrame* pnlSoftwareDetails = nullptr;
    QLabel* Picture1 = nullptr;
    QLabel* lblSoftware = nullptr;
    QLabel* lblVersion = nullptr;
    QFrame* pnlCommunications = nullptr;
    QLabel* lblType = nullptr;
    QLabel* lblSystemType = nullptr;
    QLabel* lblCommunications = nullptr;
    QLabel* lblCommState = nullptr;
    QLabel* picCommunications = nullptr;
    QLabel* lblSystemHistory = nullptr;
    QTableWidget* grdSysHistory = nullptr;
    QLabel* lblNoSysHistory = nullptr;
    QLabel* lblSystemDetails = nullptr;
    QTableWidget* grdSysdetails = nullptr;
    QFrame* Picture2 = nullptr;
    QLabel* lblCouplerDetails = nullptr;
    QLabel* pnlCouplerName = nullptr;
    QLabel* pnlCouplerVersion = nullptr;
    QLabel* pnlCouplertype = nullptr;
    QTableWidget* grdCouplerDetails = nullptr;
    QLabel* lblNoCoupler = nullptr;
    QFrame* Picture3 = nullptr;
    QLabel* imgCDNHolder = nullptr;
    QLabel* imgCoupler = nullptr;
    QMap<int, QLabel*> imgSlot;
    QLabel* imgBox1 = nullptr;
    QLabel* imgBox2 = nullptr;
    QLabel* imgBox3 = nullptr;
    QCheckBox* chkPrintBitmaps = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdClose = nullptr;

private:
    void BuildControls();
    void LoadSystemDetailsResource();
    void FillSystemHistory();
    void FillSystemDetailsGrid();
    void FillCouplerDetails();
    void PrintInstrumentDetails(platform::printer::Printer* device, int fileNum);
    void PrintSoftwareDetails(platform::printer::Printer* device, int fileNum);
    void PrintGeneralDetails(platform::printer::Printer* device, int fileNum);
    void PrintSystemHistory(platform::printer::Printer* device, int fileNum);
    void PrintSystemDetails(platform::printer::Printer* device, int fileNum);
    void PrintGridContents(platform::printer::Printer* device, QTableWidget* grid);
};

// The System Details window while it is loaded, else nullptr.
frmSystemDetails* OpenSystemDetails();

// The list-bar item "SYSTEMDETAILS": an empty system gives the sequence
// message 3 for "System Details"; otherwise the window opens centred and
// modal. Each step runs with errors skipped.
void ShowSystemDetails();

// Grid measures in twips.
int ColumnWidthTwips(const QTableWidget* grid, int column);
int WidthTwips(const QWidget* widget);
