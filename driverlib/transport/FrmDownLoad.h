#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace trelix32 {

// The download-abort flag of the library: the firmware downloads clear it
// when they start and test it before each record.
extern bool bAbortDownload;

// The library's download window: the generator drivers show it (modeless)
// while they download firmware, write their step into Label1 and move the
// percent bar. It has no button of its own.
class FrmDownLoad : public QWidget {
    Q_OBJECT
public:
    explicit FrmDownLoad(QWidget* owner = nullptr);

    QLabel* Label1() const { return label1_; }
    QProgressBar* SSPPercentBar() const { return percentBar_; }
    QLabel* Image1() const { return image1_; }

    // The percent bar's fill, 0 to 100 (values outside are held at the ends).
    int FloodPercent() const;
    void SetFloodPercent(int percent);

    // Sets the abort flag and unloads the window. Nothing in the window is
    // bound to it.
    Q_INVOKABLE void cmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* label1_ = nullptr;
    QProgressBar* percentBar_ = nullptr;
    QLabel* image1_ = nullptr;
};

} // namespace trelix32
