#pragma once

#include "vantor/reports/ChangeLabel.h"
#include "vantor/reports/ControlArray.h"
#include "vantor/reports/GridControl.h"
#include "vantor/reports/TextBox.h"

#include <QFrame>
#include <QLabel>
#include <QScrollBar>

class QKeyEvent;
class QWheelEvent;

// The report view of the main window: a frame holding the page scroll bars
// and the page, on which lie the report's title, date, time and company,
// the header rows, the test block (Pulse1Frame) with its rows, the footer
// rows with the signature line, and the full test report grid. Every
// control carries its name; control-array elements are "Name_Index".
// Places are in twips, 15 to a pixel.
class Report : public QFrame {
    Q_OBJECT
public:
    explicit Report(QWidget* parent = nullptr);
    ~Report() override;

    QScrollBar* HorScroll = nullptr;
    QScrollBar* VertScroll = nullptr;
    QWidget* Page = nullptr;
    TextBox* Header = nullptr;
    QWidget* picReport = nullptr;
    QLabel* DateLabel = nullptr;
    QLabel* ReportDate = nullptr;
    QLabel* TimeLabel = nullptr;
    QLabel* ReportTime = nullptr;
    QLabel* CompanyLabel = nullptr;
    ChangeLabel* Company = nullptr;
    ControlArray<QLabel> RepHeader;
    ControlArray<TextBox> RepHeaderText;
    QScrollBar* vsbTestScroll = nullptr;
    QWidget* Pulse1Frame = nullptr;
    ControlArray<QLabel> RepFooter;
    ControlArray<TextBox> RepFooterText;
    QLabel* SignedLabel = nullptr;
    QLabel* Signed = nullptr;
    QLabel* lblLabel9 = nullptr;
    QLabel* lblFullTestReport = nullptr;
    GridControl* grdFullReport = nullptr;
    QLabel* lblLabel8 = nullptr;

    // The test block.
    QLabel* lblFilename = nullptr;
    QLabel* TestName = nullptr;
    QLabel* lblPulseType = nullptr;
    QLabel* TestType = nullptr;
    QLabel* lblTime = nullptr;
    QLabel* TimeElapsed = nullptr;
    QLabel* lblParameter = nullptr;
    QLabel* lblMode = nullptr;
    QLabel* lblFrom = nullptr;
    QLabel* lblTo = nullptr;
    ControlArray<QLabel> lblReportStep;
    QLabel* lblFailValue = nullptr;
    QLabel* lblUnits = nullptr;
    ControlArray<QLabel> Param;
    ControlArray<QLabel> Operation;
    ControlArray<QLabel> from;
    ControlArray<QLabel> RampTo;
    ControlArray<QLabel> StepSize;
    ControlArray<ChangeLabel> Final;
    ControlArray<QLabel> Units;
    ControlArray<QLabel> StateParam;
    ControlArray<QLabel> StateParamValue;
    ControlArray<ChangeLabel> StateFailValue;
    ControlArray<QLabel> lblSpecialIntro;
    ControlArray<QLabel> lblSpecialDescription;
    ControlArray<QLabel> GenParam;
    ControlArray<QLabel> GenParamValue;
    ControlArray<QLabel> GenParamUnits;
    QLabel* lblStatus = nullptr;
    TextBox* Status = nullptr;
    QLabel* lblComment = nullptr;
    MultiLineTextBox* ReportComment = nullptr;

    // Places a control, in twips relative to its parent.
    static void Place(QWidget* control, int left, int top, int width, int height);
    static int Twips(int pixels) { return pixels * 15; }
    static int Pixels(double twips);
    // A control's top in twips: as the program set it (rows placed by steps
    // of 320 or 365 twips keep their exact places whatever the pixel
    // rounding), else from its pixels.
    static double TopOf(const QWidget* control);
    static void SetTop(QWidget* control, double twips);

    // The report view of the main window (the last one made); when none was
    // made, a hidden one of its own is made on first use.
    static Report& View();

protected:
    // The area that holds the view changed size (the window or its
    // splitter moved): the view lays itself out again. A wheel turned over
    // any part of the view scrolls the page (see WatchWheel).
    bool eventFilter(QObject* watched, QEvent* event) override;
    // An arrow, page or Home/End key that reaches the view (its page or a
    // label had the focus, or a box passed the key on) scrolls the page.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Watches the wheel over the widget and all it holds, made now or later:
    // the page's rows are made and unmade as it scrolls. The wheel reaches
    // the widget under the mouse first, and a box or label there would keep
    // it from the page.
    void WatchWheel(QObject* object);
    bool ScrollPageByWheel(QWidget* under, QWheelEvent* wheel);
    void BuildPage();
    void BuildTestBlock();
};
