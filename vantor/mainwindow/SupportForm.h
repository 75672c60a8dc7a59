#pragma once

#include <QDialog>
#include <QMap>

class QComboBox;
class QLabel;
class QPushButton;
class QTimer;

// The customer support dialog: a world map with the service offices, the
// list of offices and the contact details of the one chosen; a small globe
// turns in its corner while the dialog is open.
class SupportForm : public QDialog {
    Q_OBJECT

public:
    explicit SupportForm(QWidget* parent = nullptr);
    ~SupportForm() override;

    // The globe frame shown last (0..12); -1 before the first tick.
    int ShownGlobeFrame() const { return shownFrame_; }

    QMap<int, QLabel*> PanTitle;    // 0 title, 1 header strip, 2, 5, 6 its captions
    QMap<int, QLabel*> PicLocation; // 1..9 map markers
    QMap<int, QLabel*> Image1;      // 1..9 map regions
    QComboBox* Combo1 = nullptr;
    QMap<int, QLabel*> Support; // 0..7 contact details
    QPushButton* CmdOk = nullptr;
    QTimer* TimWorldTimer = nullptr;
    QLabel* ImgAniWorld = nullptr;
    QMap<int, QLabel*> Imgworld; // 0..13 globe frames, outside the visible area

public slots:
    void Combo1_Click();
    void Image1_MouseMove(int index);
    void TimWorldTimer_Timer();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void ShowSupportOffice();
    void Unload();

    int frameCounter_ = 0;
    int shownFrame_ = -1;
};
