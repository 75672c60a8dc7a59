#pragma once

#include <QMap>
#include <QWidget>

class QLabel;
class QListWidget;
class QTimer;

// "System Detection": a search animation and the lists of what the stored
// system holds (pulse networks, pulse types, couplers). Loaded hidden by
// the stored-configuration loader; never shown by the program.
class frmAutoConfigure : public QWidget {
    Q_OBJECT

public:
    explicit frmAutoConfigure(QWidget* parent = nullptr);
    ~frmAutoConfigure() override;

    QListWidget* lstPulseNetworks = nullptr;
    QListWidget* lstPulses = nullptr;
    QListWidget* lstCouplers = nullptr;
    QLabel* lblHead = nullptr;
    QMap<int, QLabel*> lblLabel1;
    QMap<int, QLabel*> imgSearch1;
    QLabel* Image3 = nullptr;
    QTimer* tmrSearch = nullptr;

    // One step of the search animation (the timer's tick).
    void tmrSearch_Timer();

private:
    void LoadAutoConfigureResource();
    int frame_ = 0;
};

// The window, loaded hidden when it is not loaded.
frmAutoConfigure* AutoConfigureWindow();
// Unloads it (its timer stops); nothing when it is not loaded.
void UnloadAutoConfigure();
bool AutoConfigureLoaded();
