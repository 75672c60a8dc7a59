/*
 * Keeps one draggable frame per variation of CurrentTest and matches its place and look to that
 * variation. LoadSequenceFrames creates or reuses the frames from template 0 and then has them
 * arranged; arranging computes each Top in the 1000-unit scale and restyles the frame. A drop
 * swaps two variations in the test and arranges again. Frames are found by name and index, and
 * index i stands for variation i throughout.
 */
#include "vantor/editor/SequenceFrames.h"
#include "platform/ui/DesignFonts.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/ui/VbColour.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/SequenceFrame.h"
#include "vantor/editor/SequenceFramesDesign.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"
#include "vantor/model/RunOutcome.h"

#include <QSpinBox>
#include <optional>

int LoadedSequenceFrames = 0;

namespace {

QWidget* Frame(int index)
{
    return ControlElement(Pulse1, QStringLiteral("SeqFrame"), index);
}

QWidget* Part(const char* name, int index)
{
    return ControlElement(Pulse1, QString::fromLatin1(name), index);
}

// A frame copies its template, including the template's place in the scale.
QWidget* LoadFrame(int index)
{
    QWidget* existed = Frame(index);
    if (existed)
        return existed;
    QWidget* tmpl = Frame(0);
    if (!tmpl)
        return nullptr;
    // Made directly as a SequenceFrame, since the later style and swap code casts to that class
    // and raises an error for other widgets.
    auto* frame = new SequenceFrame(tmpl->parentWidget());
    frame->setObjectName(QStringLiteral("SeqFrame_%1").arg(index));
    for (const char* name : {"Left", "Top", "Width", "Height", "DragMode"})
        frame->setProperty(name, tmpl->property(name));
    frame->setFont(tmpl->font());
    frame->setPalette(tmpl->palette());
    PlaceInLinesScale(frame);
    frame->hide();
    return frame;
}

// The steppable test: a ramp, or a state list of more than one state.
// Other types are neither steppable nor fixed (empty).
std::optional<bool> Steppable(int index)
{
    const auto variation = CurrentTest->Item(index);
    // A numeric variation is fixed only when the mode of its first item is 0.
    if (variation->VariationType() == QLatin1String("NUMERIC"))
        return variation->Item(1)->Mode() != 0;
    if (variation->VariationType() == QLatin1String("STATE"))
        return variation->Count() > 1;
    return std::nullopt;
}

void Unload(int index)
{
    // The bar and spin button go before the frame, because they are its children and would be
    // deleted with it.
    for (const char* name : {"seqPanel", "SeqSpin", "SeqFrame"})
        delete Part(name, index);
}

} // namespace

void LoadSequenceFrames()
{
    if (!Pulse1 || !CurrentTest)
        return;
    AddSequenceFramesDesign(Pulse1);
    const int n = CurrentTest->Count();
    // An equal count keeps the existing frames, which LoadFrame returns as they are. Going from 3
    // to 5 variations removes frames 1 to 3 and makes 1 to 5.
    if (n != LoadedSequenceFrames)
        for (int i = 1; i <= LoadedSequenceFrames; ++i)
            SkipOnError([&] { Unload(i); });
    for (int i = 1; i <= n; ++i) {
        SkipOnError([&] {
            QWidget* frame = LoadFrame(i);
            if (!frame)
                throw VbError(340);
            QWidget* bar = LoadControlElement(Pulse1, QStringLiteral("seqPanel"), i);
            QWidget* spin = LoadControlElement(Pulse1, QStringLiteral("SeqSpin"), i);
            for (QWidget* part : {bar, spin})
                if (part && part->parentWidget() != frame) {
                    // setParent moves a widget to (0,0) and hides it, so the position is saved and
                    // restored here; SetSequenceFrameStyle decides later whether the part is
                    // shown.
                    const QPoint place = part->pos();
                    part->setParent(frame);
                    part->move(place);
                }
            if (auto* sequenceFrame = qobject_cast<SequenceFrame*>(frame))
                sequenceFrame->ArrangeParts();
            frame->show();
        });
    }
    SkipOnError([] { ArrangeSequenceFrames(); });
    LoadedSequenceFrames = n;
}

void ArrangeSequenceFrames()
{
    QWidget* tmpl = Frame(0);
    if (!tmpl || !CurrentTest)
        throw VbError(91);
    const int n = CurrentTest->Count();
    const double scaleHeight = 1000;
    const double h = tmpl->property("Height").toDouble();
    // With 5 frames of height 135, d is 1000 - 675 = 325, the gap 325 / 6 rounds to 54 and the
    // step is 189. From 8 such frames on, d is negative and the frames overlap.
    const double d = numtext::RoundHalfEven(scaleHeight - n * h);
    const double gap = numtext::RoundHalfEven(d / (n + 1));
    const double step = numtext::RoundHalfEven(h + gap);
    // Runs downwards because each Top is built on that of frame i + 1. For the 5 frames above, the
    // tops are 54, 243, 432, 621 and 810, the last being variation 1.
    for (int i = n; i >= 1; --i) {
        QWidget* frame = Frame(i);
        if (!frame)
            throw VbError(340);
        const double top = i == n ? gap : Frame(i + 1)->property("Top").toDouble() + step;
        frame->setProperty("Top", top);
        PlaceInLinesScale(frame);
        // A variation that is neither NUMERIC nor STATE yields no value, and its frame keeps the
        // style it has.
        if (const auto steppable = Steppable(i))
            SetSequenceFrameStyle(i, *steppable);
    }
}

void SetSequenceFrameStyle(int index, bool steppable)
{
    if (CurrentRunPhase() == RunPhase::UnderWay)
        return;
    auto* frame = qobject_cast<SequenceFrame*>(Frame(index));
    if (!frame)
        throw VbError(340);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, ui::VbColour(steppable ? 0x000000 : 0xC0C0C0));
    // A QLabel does not paint its Window colour by itself; without this the black or grey
    // background would not show.
    frame->setAutoFillBackground(true);
    frame->setPalette(palette);
    ui::SetForeColor(frame, steppable ? 0x00FF00 : 0xC00000);
    // A steppable frame's caption starts at the left, its bar follows it.
    frame->setAlignment(steppable ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::AlignCenter);
    frame->setIndent(steppable ? 4 : -1);
    frame->setFont(ui::DesignFont(QStringLiteral("MS Sans Serif"), steppable ? 8.25 : 8, frame->font().bold()));
    frame->SetDragMode(steppable ? 1 : 0);
    if (QWidget* bar = Part("seqPanel", index))
        bar->setVisible(steppable);
    if (QWidget* spin = Part("SeqSpin", index))
        spin->setVisible(steppable);
    if (steppable)
        frame->lower();
    // Comes last because the new font and indent change where the caption ends, and the bar's left
    // edge depends on that.
    frame->ArrangeParts();
}

void SwapSequenceSteps(int target, QWidget* source)
{
    auto* targetFrame = qobject_cast<SequenceFrame*>(Frame(target));
    auto* sourceFrame = qobject_cast<SequenceFrame*>(source);
    if (!targetFrame || !sourceFrame)
        throw VbError(91);
    if (targetFrame->DragMode() == 0)
        return;
    const int from = sourceFrame->Index();
    if (from == target)
        return;
    // Only a definite "fixed" blocks the swap; a variation of another type, for which Steppable is
    // empty, passes this test.
    if (Steppable(from) == std::optional<bool>(false) || Steppable(target) == std::optional<bool>(false))
        return;
    CurrentTest->SwapIndexes(target, from);
    // The variations change places, not the widgets: each frame keeps its index and is restyled
    // for the variation now standing there.
    ArrangeSequenceFrames();
}
