/*
 * Creates the sequence area of the editor once and converts positions from its 1000-unit scale to
 * pixels. AddSequenceFramesDesign builds the holder, the drawing area and the hidden index-0
 * templates from which the real frames are later copied, and installs a default drop handler if
 * none is set. PlaceInLinesScale turns a frame's stored properties into geometry, for the template
 * as well as for its copies.
 */
#include "vantor/editor/SequenceFramesDesign.h"

#include "vantor/forms/ControlArray.h"
#include "platform/ui/SpinButton.h"
#include "platform/ui/Twips.h"
#include "vantor/editor/SequenceFrames.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"
#include "vantor/editor/SequenceFrame.h"

#include <QFrame>

namespace {

constexpr int kScale = 1000;

int ToPixels(double units, int extent)
{
    // The cast cuts towards zero, so half a unit is added away from zero to round to the nearest
    // pixel. At extent 116, 135 units are 15.66 and give 16, while -9 units are -1.04 and give -1.
    return int(units * extent / kScale + (units >= 0 ? 0.5 : -0.5));
}

} // namespace

void PlaceInLinesScale(QWidget* frame)
{
    QWidget* lines = frame ? frame->parentWidget() : nullptr;
    if (!lines)
        return;
    const int w = lines->width();
    const int h = lines->height();
    // Uses the parent's size at this moment, so a frame has to be placed again after its parent is
    // resized or a property changes.
    frame->setGeometry(ToPixels(frame->property("Left").toDouble(), w), ToPixels(frame->property("Top").toDouble(), h),
                       ToPixels(frame->property("Width").toDouble(), w),
                       ToPixels(frame->property("Height").toDouble(), h));
}

void AddSequenceFramesDesign(Pulse1Form* form)
{
    // The presence of Lines marks the area as built, which makes repeated calls harmless.
    if (!form || NamedControl<QWidget>(form, QStringLiteral("Lines")))
        return;
    auto* holder = new QFrame(form->picPulse);
    holder->setObjectName(QStringLiteral("VariationHolder"));
    holder->setFrameShape(QFrame::Panel);
    holder->setFrameShadow(QFrame::Sunken);
    holder->setGeometry(TwipsRect(60, 4740, 7020, 1800));
    auto* lines = new QFrame(holder);
    lines->setObjectName(QStringLiteral("Lines"));
    lines->setGeometry(TwipsRect(30, 30, 6960, 1740));

    auto* frame = new SequenceFrame(lines);
    frame->setObjectName(QStringLiteral("SeqFrame_0"));
    frame->setProperty("Left", 20);
    frame->setProperty("Top", 0);
    frame->setProperty("Width", 960);
    frame->setProperty("Height", 135);
    // The four properties must be set before this call, which reads them; the bar and spin button
    // below then take their sizes from the resulting frame.
    PlaceInLinesScale(frame);
    frame->hide();
    auto* bar = new QFrame(frame);
    bar->setObjectName(QStringLiteral("seqPanel_0"));
    bar->setFrameShape(QFrame::Panel);
    bar->setFrameShadow(QFrame::Sunken);
    bar->setGeometry(frame->width() / 3, 2, frame->width() / 2, qMax(frame->height() - 4, 4));
    auto* spin = new ui::SpinButton(frame);
    spin->setObjectName(QStringLiteral("SeqSpin_0"));
    spin->setToolTip(QStringLiteral("Increments the Current value "));
    spin->setGeometry(frame->width() - 20, 0, 18, frame->height());

    // The frames' drop: the two variations change places and the test is
    // changed. The main window's run control may replace the handler.
    if (!SequenceFrame::DropHandler())
        SequenceFrame::DropHandler() = [](int target, QWidget* source) {
            SwapSequenceSteps(target, source);
            TestChanged = true;
        };
}
