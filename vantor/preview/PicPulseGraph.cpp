/*
 * Builds the picture widget with its options and captions, and finds the one picture that the
 * preview routines draw into. A click on an option or a resize calls DrawPulseGraph, which fetches
 * its target through PulseGraphPicture instead of receiving it from the widget. The widget
 * therefore keeps no drawing state beyond the options, which DrawPulseGraph reads back.
 */
#include "vantor/preview/PicPulseGraph.h"

#include "vantor/forms/Pulse1.h"
#include "vantor/preview/DrawPulseGraph.h"
#include "vantor/base/Globals.h"

#include <QLabel>
#include <QPointer>
#include <QRadioButton>

namespace {

QLabel* Caption(QWidget* parent, const char* name, const QColor& colour)
{
    auto* label = new QLabel(QStringLiteral("###"), parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignCenter);
    // Plain text, so that a caption holding markup characters is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(false);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QRadioButton* Option(QWidget* parent, const char* name, const QString& caption)
{
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(QLatin1String(name));
    // Hidden, yet its checked state still selects 2D or 3D. Neither option is checked at
    // construction, which draws as 2D.
    option->hide();
    return option;
}

QPointer<PicPulseGraph>& StandAlonePicture()
{
    // QPointer turns null when the widget is deleted, so the next request makes a new one instead
    // of using a dangling pointer.
    static QPointer<PicPulseGraph> picture;
    return picture;
}

} // namespace

PicPulseGraph::PicPulseGraph(QWidget* parent) : ui::PictureBox(parent)
{
    // PulseGraphPicture searches the main window for this exact name.
    setObjectName(QStringLiteral("PicPulseGraph"));
    SetSizeTwips(5055, 1830);
    SetBackColor(ui::QBColor(0));

    optOneD = Option(this, "optOneD", QStringLiteral("2D"));
    optThreeD = Option(this, "optThreeD", QStringLiteral("3D"));
    PlaceChild(optOneD, 60, 60, 615, 255);
    PlaceChild(optThreeD, 60, 330, 615, 255);

    imgSplitBitmap = new QLabel(this);
    imgSplitBitmap->setObjectName(QStringLiteral("imgSplitBitmap"));
    imgSplitBitmap->setPixmap(QPixmap(QStringLiteral(":/vantor/pictures/imgSplitBitmap.png")));
    imgSplitBitmap->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PlaceChild(imgSplitBitmap, 2430, -15, 225, 2775);

    lblInitialSurge = Caption(this, "lblInitialSurge", QColor(255, 255, 0));
    lblFinalSurge = Caption(this, "lblFinalSurge", QColor(0, 255, 0));
    PlaceChild(lblInitialSurge, 0, 0, 2430, 195);
    PlaceChild(lblFinalSurge, 3105, -15, 1890, 195);

    // Connected last: a redraw started during construction could find the stand-alone pointer
    // still null and build another picture.
    connect(optOneD, &QRadioButton::clicked, this, &PicPulseGraph::optOneD_Click);
    connect(optThreeD, &QRadioButton::clicked, this, &PicPulseGraph::optThreeD_Click);
    connect(this, &ui::PictureBox::Resized, this, &PicPulseGraph::PicPulseGraph_Resize);
}

void PicPulseGraph::ShowBurstCaptions(bool visible)
{
    imgSplitBitmap->setVisible(visible);
    lblInitialSurge->setVisible(visible);
    lblFinalSurge->setVisible(visible);
}

void PicPulseGraph::optOneD_Click()
{
    // Both option handlers make the same call because the drawing reads optThreeD itself.
    DrawPulseGraph(true, false, 0, false);
}

void PicPulseGraph::optThreeD_Click()
{
    DrawPulseGraph(true, false, 0, false);
}

void PicPulseGraph::PicPulseGraph_Resize()
{
    DrawPulseGraph(true, false, 0, false);
}

PicPulseGraph* PulseGraphPicture()
{
    // Looked up on every call, so drawing moves to the main window's picture as soon as that
    // window holds one.
    if (Pulse1) {
        if (auto* picture = Pulse1->findChild<PicPulseGraph*>(QStringLiteral("PicPulseGraph")))
            return picture;
    }
    QPointer<PicPulseGraph>& picture = StandAlonePicture();
    if (!picture)
        picture = new PicPulseGraph();
    return picture;
}
