#pragma once

#include <QMap>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

// "System Configuration": composes a pulse-generator system by drag and
// drop (a base unit, up to five pulse networks, one coupling network) and
// on OK stores it as the user-defined configuration in VANTOR.INI, loads it
// back and rebuilds the test-type list. Nothing in the program opens it.
class frmSystemConfiguration : public QWidget {
    Q_OBJECT

public:
    explicit frmSystemConfiguration(QWidget* parent = nullptr);

    // Stores the composition: the system text as System, then the records.
    void WriteDefaultSystemConfiguration();
    // The system text of SlotModels entries 1 to 5.
    QString CreateSystemString();
    // Appends the pairs of one network's `count` pulses, numbering them on
    // from `counter`.
    static void AppendPulseEntries(QString& text, const QString& prefix, int count, qint16& counter);
    // Copies each pair's record from the definitions into Instruments<n>.
    void WriteUserDefinedInstruments(const QString& systemText);
    void LoadConfigurationPictures();

    // Event handlers. A source is the dragged image.
    void cmdOk_Click();
    void cmdCancel_Click();
    void imgSlot_DragDrop(int index, QLabel* source);
    void imgCouplerSlot_DragDrop(QLabel* source);
    void pnlPulseNetworkHolder_DragDrop(QLabel* source);
    void pnlCouplers_DragDrop(QLabel* source);
    void imgPulseNetwork_DblClick(int index);
    void imgPulseNetwork_MouseMove(int index);
    void imgCouplerNetwork_Click(int index);
    void imgCouplerNetwork_MouseMove(int index);
    void pnlPulseNetworkHolder_MouseMove();
    // What the pointer carries while the image is dragged: the drag icon
    // for the network images and slots, the image's outline for couplers.
    QPixmap DragPicture(const QLabel* image) const;

    QFrame* Panel3D1 = nullptr;
    QMap<int, QLabel*> imgSlot;
    QLabel* imgCouplerSlot = nullptr;
    QFrame* pnlPulseNetworkHolder = nullptr;
    QMap<int, QLabel*> imgPulseNetwork;
    QFrame* pnlCouplers = nullptr;
    QMap<int, QLabel*> imgCouplerNetwork;
    QLabel* pnlHint = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void Unload();
    void Drop(QWidget* target, QLabel* source);
};

// The tag, drag mode (0 manual, 1 automatic) of a unit image.
QString UnitTag(const QLabel* image);
int UnitDragMode(const QLabel* image);
