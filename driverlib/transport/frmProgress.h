#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace trelix32 {

// The library's progress window (the main program has its own): the newer
// generator driver shows it while it downloads a waveform, the oscilloscope
// driver while it captures one. The drivers drive every control; Cancel
// only raises bCancel, which no transfer reads.
class frmProgress : public QWidget {
    Q_OBJECT
public:
    explicit frmProgress(QWidget* parent = nullptr);

    // The window's cancel flag; false on every load.
    bool bCancel = false;

    QPushButton* cmdCancel() const { return cmdCancel_; }
    QProgressBar* pgbWarmup() const { return pgbWarmup_; }
    QLabel* lblElapsedTime() const { return lblElapsedTime_; }
    QLabel* lblTotalTime() const { return lblTotalTime_; }
    QLabel* lblWarmup() const { return lblWarmup_; }

    // Centres the given window on the screen (errors ignored).
    Q_INVOKABLE void WNDCENTER(QWidget* window);

private:
    QPushButton* cmdCancel_ = nullptr;
    QProgressBar* pgbWarmup_ = nullptr;
    QLabel* lblElapsedTime_ = nullptr;
    QLabel* lblTotalTime_ = nullptr;
    QLabel* lblWarmup_ = nullptr;
};

} // namespace trelix32
