// The sequence bar's and the run display's controls: made where the window
// lacks them, connected, and the hooks through which the engines, the
// editor and the preview reach them.
#include "vantor/sequencebar/SequenceBar.h"

#include "common/VbError.h"
#include "platform/ui/Twips.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/EditorTabs.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/RefreshNewFileInformation.h"
#include "vantor/sequencebar/SequenceBarFlood.h"
#include "vantor/sequencebar/SequenceBarKnob.h"
#include "vantor/sequencebar/SequenceBarLines.h"
#include "vantor/sequencebar/SequenceBarRaise.h"
#include "vantor/editor/SequenceFrame.h"
#include "vantor/editor/SequenceFramesDesign.h"
#include "vantor/preview/DrawPulseGraph.h"
#include "vantor/preview/PicPulseGraph.h"
#include "vantor/preview/PreviewHooks.h"
#include "vantor/preview/PreviewReads.h"
#include "vantor/base/Globals.h"
#include "vantor/forms/Pictures.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// A null result tells the builders below that the window lacks the control, and they then make it
// under the same name.
template <typename Control>
Control* Find(Pulse1Form* form, const char* name)
{
    return NamedControl<Control>(form, QString::fromLatin1(name));
}

// The parent owns the label. The text format is fixed to plain so that Qt does not guess at markup
// in the caption. The label is not shown here: it appears with its parent, as the controls are
// built before the window shows.
QLabel* PlainLabel(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

// Raises a handler on a click (press and release on the widget itself, not
// on a child), on mouse moves, or on the loss of the focus.
class EventHandlers : public QObject {
public:
    // The filter is a child of its target and goes with it, so callers make one with new and keep
    // no pointer.
    EventHandlers(QWidget* target, std::function<void()> click, std::function<void()> move = {},
                  std::function<void()> focusOut = {})
        : QObject(target), click_(std::move(click)), move_(std::move(move)), focusOut_(std::move(focusOut))
    {
        target->installEventFilter(this);
        // Without tracking Qt sends mouse moves only while a button is held down, and a mere hover
        // would not reach move_.
        if (move_)
            target->setMouseTracking(true);
    }

protected:
    // False is returned for every event, so the widget still handles it: a button watched here
    // keeps its own press, release and clicked signal.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // An empty click_ never sets pressed_, which is why the release can call click_
            // untested. A press a child let through to its parent arrives here too, and childAt
            // sorts it out.
            pressed_ = click_ && mouse->button() == Qt::LeftButton && !widget->childAt(mouse->position().toPoint());
            return false;
        }
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // A release outside the widget drops the click, as with a push button dragged off
            // before letting go.
            if (pressed_ && widget->rect().contains(mouse->position().toPoint())) {
                // Cleared before the call, so a handler that runs events does not leave the old
                // press pending. The handler must not delete the widget: this object would go with
                // it, and pressed_ is written once more below.
                pressed_ = false;
                click_();
            }
            pressed_ = false;
            return false;
        }
        case QEvent::MouseMove:
            if (move_)
                move_();
            return false;
        case QEvent::FocusOut:
            if (focusOut_)
                focusOut_();
            return false;
        default:
            return false;
        }
    }

private:
    std::function<void()> click_;
    std::function<void()> move_;
    std::function<void()> focusOut_;
    bool pressed_ = false;
};

// The design step comes first because the lines, the holder and the bars are looked up by name
// after it. Each part found missing is passed over.
void ConnectSequenceFrames(Pulse1Form* form)
{
    AddSequenceFramesDesign(form);
    if (QWidget* lines = Find<QWidget>(form, "Lines"))
        PaintNestingLinesOn(lines);
    if (QWidget* holder = Find<QWidget>(form, "VariationHolder"))
        new EventHandlers(holder, [] { RaiseHandler(VariationHolder_Click); });
    PlaceFloodBar(Find<QWidget>(form, "seqPanel_0"));
    // The pattern takes a whole name with a number, such as seqPanel_12, and leaves out seqPanel_
    // or seqPanel_1x.
    for (QWidget* bar : form->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^seqPanel_\\d+$"))))
        ShowFloodOn(bar);
    // Elements the watcher reports get the same treatment as those found above. ShowFloodOn marks
    // the bars it has set up, so meeting one twice does nothing.
    WatchControlElements(form, [](QWidget* element, const QString& name, int) {
        if (name == QLatin1String("seqPanel"))
            ShowFloodOn(element);
    });
    // One handler serves the frames of the whole program. It captures nothing of the form, so it
    // holds no pointer that could outlive the window.
    SequenceFrame::DropHandler() = [](int target, QWidget* source) {
        RaiseHandler([target, source] { SeqFrame_DragDrop(target, source); });
    };
}

// The run-time control frame: the panel picControls with the time rows,
// the comment button, and the elapsed time with its caption and unit.
void AddRunTimeControls(Pulse1Form* form)
{
    // The panel, the time labels and the comment button all need this frame as a parent, so
    // without it none of them is made or moved.
    auto* frame = Find<QFrame>(form, "fraRunTimeControl");
    if (!frame)
        return;
    auto* controls = Find<QFrame>(form, "picControls");
    if (!controls) {
        controls = new QFrame(frame);
        controls->setObjectName(QStringLiteral("picControls"));
        controls->setFrameShape(QFrame::Panel);
        controls->setFrameShadow(QFrame::Raised);
        controls->setGeometry(TwipsRect(30, 30, 4140, 2340));
        // The time rows belong in the panel, where they keep their places.
        for (QObject* child : frame->children()) {
            auto* row = qobject_cast<QWidget*>(child);
            // The new panel is itself a child of the frame by now and must not become its own
            // parent.
            if (!row || row == controls)
                continue;
            // Positions count from the parent's corner. With the panel at (2, 2), a row at (10,
            // 50) moves to (8, 48) and looks unmoved.
            const QPoint place = row->pos() - controls->pos();
            // Read before setParent, which hides a widget. isHidden gives the row's own setting,
            // whereas isVisible would be false for any row while the window is not yet shown.
            const bool hidden = row->isHidden();
            row->setParent(controls);
            row->move(place);
            row->setVisible(!hidden);
        }
    }
    // ResizeRunTimeControl finds TimeRemaining, TimeGone, Label4_1 and picControls by these names
    // and raises error 91 when one is absent, so a name changed here must change there.
    if (!Find<QWidget>(form, "TimeRemaining")) {
        // The shell's unnamed caption of the elapsed time becomes this one.
        QLabel* caption = nullptr;
        // The label must be unnamed and carry exactly this text. Should several match, the last
        // one is taken.
        for (QLabel* label : form->picPulse->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->objectName().isEmpty() && label->text() == QLatin1String("Time Elapsed"))
                caption = label;
        if (caption) {
            caption->setParent(frame);
            caption->setObjectName(QStringLiteral("TimeRemaining"));
            caption->setGeometry(TwipsRect(4500, 300, 1900, 240));
            // Needed because setParent hid the label.
            caption->show();
        } else {
            PlainLabel(frame, "TimeRemaining", QStringLiteral("Time Elapsed"), TwipsRect(4500, 300, 1900, 240));
        }
    }
    // Skipped when the label already sits in the frame, so a place given to it there is kept.
    if (QWidget* timeGone = form->TimeGone; timeGone && timeGone->parentWidget() != frame) {
        timeGone->setParent(frame);
        timeGone->setGeometry(TwipsRect(4500, 540, 1900, 330));
        timeGone->show();
    }
    if (!Find<QWidget>(form, "Label4_1"))
        PlainLabel(frame, "Label4_1", QStringLiteral("h:m:s"), TwipsRect(6500, 585, 600, 240));
    auto* comment = Find<QPushButton>(form, "P1Comment");
    if (!comment) {
        comment = new QPushButton(controls);
        comment->setObjectName(QStringLiteral("P1Comment"));
        comment->setGeometry(TwipsRect(3420, 1740, 600, 480));
        const QIcon picture = LoadResIcon(1120);
        // The dots keep the button from being blank when the picture cannot be loaded.
        if (picture.isNull())
            comment->setText(QStringLiteral("..."));
        else
            comment->setIcon(picture);
        // Holds the picture's number whether or not the picture loaded.
        comment->setProperty("Picture", 1120);
    }
    // Made for a button found as well as for a new one. A second pass would connect it again and
    // raise the handler twice for one click.
    QObject::connect(comment, &QPushButton::clicked, comment, [] { RaiseHandler(P1Comment_Click); });
    // The click is left empty because the clicked signal covers it, keyboard presses included.
    new EventHandlers(comment, {}, [] { P1Comment_MouseMove(); }, [] { P1Comment_LostFocus(); });
}

// The preview panel with the graph picture and the coil-current knob.
void AddPreviewControls(Pulse1Form* form)
{
    auto* holder = Find<QFrame>(form, "pnlPictureHolder");
    if (!holder) {
        holder = new QFrame(form->picPulse);
        holder->setObjectName(QStringLiteral("pnlPictureHolder"));
        holder->setFrameShape(QFrame::Panel);
        holder->setFrameShadow(QFrame::Sunken);
        holder->setGeometry(TwipsRect(7140, 3390, 4200, 1350));
    }
    if (!Find<PicPulseGraph>(form, "PicPulseGraph")) {
        auto* graph = new PicPulseGraph(holder);
        graph->setObjectName(QStringLiteral("PicPulseGraph"));
        // Fills the holder but for 30 twips on each side: 30 + 4140 + 30 is its width of 4200, and
        // 30 + 1290 + 30 its height of 1350.
        graph->setGeometry(TwipsRect(30, 30, 4140, 1290));
    }
    auto* knob = Find<CoilCurrentKnob>(form, "CWAmps");
    if (!knob) {
        knob = new CoilCurrentKnob(holder);
        knob->setObjectName(QStringLiteral("CWAmps"));
        knob->setGeometry(TwipsRect(30, 30, 2100, 1200));
        // The knob lies over the left part of the graph, so it starts hidden. Having been hidden
        // explicitly, it also stays so when the holder is shown.
        knob->hide();
    }
    // The handler answers by calling SetPointerColor, which emits nothing, so the signal does not
    // come round again.
    QObject::connect(knob, &CoilCurrentKnob::PointerValueChanged, knob,
                     [](int pointer, double value) { CWAmps_PointerValueChanged(pointer, value); });
}

// Until the editor has built its pages for a test the window has no panels
// to show: the preview then reads the test as it would without the window.
template <typename Read>
auto WithoutWindowHooks(Read read)
{
    // The hooks below call this from inside themselves. With both emptied, a read that consults
    // them finds none instead of coming back into the hook it started from.
    const PreviewWindowHooks saved = PreviewHooks();
    PreviewHooks().IdentifierTag = nullptr;
    PreviewHooks().VoltAngleListIndex = nullptr;
    struct Restore {
        PreviewWindowHooks saved;
        ~Restore() { PreviewHooks() = saved; }
    } restore{saved};
    // The result is made before restore puts the hooks back, and they are put back as well when
    // read throws.
    return read();
}

// Looked up afresh at each call, so no hook holds on to a knob that may be gone.
CoilCurrentKnob* Knob()
{
    return Pulse1 ? NamedControl<CoilCurrentKnob>(Pulse1, QStringLiteral("CWAmps")) : nullptr;
}

// A hook already set is left as it is. The lambdas capture nothing of the form and look for
// controls through Pulse1 when called.
void ProvideHooks(Pulse1Form* form)
{
    if (!EditorRedisplaySteps().PulseScreenRefresh)
        EditorRedisplaySteps().PulseScreenRefresh = [] { PulseScreenRefresh(); };
    EngineHooks& hooks = EngineWindowHooks();
    // Engines also run without the window, or before its frames exist.
    if (!hooks.ShowRunValues)
        hooks.ShowRunValues = [](int index) {
            // ShowRunValues raises an error for a missing frame, so the frame is tested first and
            // a run without it goes on.
            if (Pulse1 && ControlElement(Pulse1, QStringLiteral("SeqFrame"), index))
                ShowRunValues(index);
        };
    if (!hooks.DrawPulseGraph)
        hooks.DrawPulseGraph = [](bool redraw, bool forRun, qint32 step, qint16& changed) {
            // The hook carries the flag as a 16-bit number, 0 for false and -1 for true. Any other
            // number but 0 also reads as true, so 1 going in can come back as -1.
            bool fullRedraw = changed != 0;
            DrawPulseGraph(redraw, forRun, step, fullRedraw);
            changed = fullRedraw ? -1 : 0;
        };
    if (!hooks.SetKnobScale)
        hooks.SetKnobScale = [](const KnobScale& scale) {
            CoilCurrentKnob* knob = Knob();
            if (!knob)
                return;
            knob->SetValue(scale.value);
            knob->SetRange(scale.minimum, scale.maximum);
            knob->SetValuePair(1, scale.valuePair1);
            knob->SetValuePair(2, scale.valuePair2);
            knob->SetPointerValue(2, scale.pointer2);
            knob->SetPointerValue(3, scale.pointer3);
            // The setters ask for repaints too. Qt joins such requests, so the whole scale change
            // normally costs one paint.
            knob->update();
        };
    if (!hooks.SetKnobValue)
        hooks.SetKnobValue = [](double value) {
            if (CoilCurrentKnob* knob = Knob())
                knob->SetValue(value);
        };
    // The preview reads the editor's pages while this window lives, and
    // falls back to the test itself once it is gone.
    PreviewWindowHooks& preview = PreviewHooks();
    // When either hook is there already, neither is replaced, and the clean-up below is not
    // connected, so this window's end does not clear hooks it did not set.
    if (preview.IdentifierTag || preview.VoltAngleListIndex)
        return;
    // Emptying both also lets a later window pass the test above and set its own.
    QObject::connect(form, &QObject::destroyed, [] {
        PreviewHooks().IdentifierTag = nullptr;
        PreviewHooks().VoltAngleListIndex = nullptr;
    });
    preview.IdentifierTag = [](int n) {
        if (LoadedVariationPages == 0)
            return WithoutWindowHooks([n] { return preview::PanelTag(n); });
        QWidget* label = Pulse1 ? ControlElement(Pulse1, QStringLiteral("lblIdentifier"), n) : nullptr;
        if (!label)
            throw VbError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(n));
        // A label without the property gives an empty string.
        return label->property("Tag").toString();
    };
    preview.VoltAngleListIndex = [](int n) {
        if (LoadedVariationPages == 0)
            return WithoutWindowHooks([n] { return preview::RampSelectorIndex(n); });
        auto* list = Pulse1 ? Element<QComboBox>(Pulse1, QStringLiteral("cmbVoltAngle"), n) : nullptr;
        if (!list)
            throw VbError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(n));
        // This is -1 when nothing is selected in the list.
        return list->currentIndex();
    };
}

} // namespace

// The hooks come last, so the controls they look for have been made by the time they are set.
void BuildSequenceBarControls(Pulse1Form* form)
{
    if (!form)
        return;
    ConnectSequenceFrames(form);
    AddRunTimeControls(form);
    AddPreviewControls(form);
    ProvideHooks(form);
}
