#pragma once

#include "platform/ui/PictureBox.h"

class QLabel;
class QRadioButton;

// The graph picture of the test preview: black, "MS Sans Serif" 8.25, with
// the hidden 2D/3D options, the split picture and the two burst captions.
// The main window places it in its preview panel; until then it stands
// alone. A click on either option and a change of size redraw the preview
// from the edited values; a click on the picture does nothing.
class PicPulseGraph : public ui::PictureBox {
    Q_OBJECT

public:
    explicit PicPulseGraph(QWidget* parent = nullptr);

    QRadioButton* optOneD = nullptr;
    QRadioButton* optThreeD = nullptr;
    QLabel* imgSplitBitmap = nullptr;
    QLabel* lblInitialSurge = nullptr;
    QLabel* lblFinalSurge = nullptr;

    // The split picture and the two captions, shown together.
    void ShowBurstCaptions(bool visible);

private:
    void optOneD_Click();
    void optThreeD_Click();
    void PicPulseGraph_Resize();
};

// The graph picture the preview draws into: the main window's when it holds
// one, else a stand-alone picture made on first use.
PicPulseGraph* PulseGraphPicture();
