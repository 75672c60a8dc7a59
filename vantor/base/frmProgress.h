#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of long waits (warm-up, delay between steps, report
// export). It only shows what its caller sets and records a click on
// Cancel; the caller's loop does the waiting. It belongs to the main window
// and never takes the focus.
class frmProgress : public QWidget {
    Q_OBJECT
public:
    explicit frmProgress(QWidget* parent = nullptr);

    // Puts the window back as it is when first made: empty caption, the
    // time labels' design texts, an empty bar and no Cancel. A window kept
    // for reuse is loaded again before each show.
    void Load();

    QLabel* lblWarmup = nullptr;
    QLabel* lblTotalTime = nullptr;
    QLabel* lblElapsedTime = nullptr;
    QProgressBar* pgbWarmup = nullptr;
    QPushButton* cmdCancel = nullptr;

    // False after loading, true after a click on Cancel.
    bool bCancel = false;

private:
    // A window made without an owner belongs to the main window, once there
    // is one.
    void BelongToMainWindow();
};
