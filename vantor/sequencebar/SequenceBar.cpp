#include "vantor/sequencebar/SequenceBar.h"
#include "vantor/editor/SequenceFrame.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NoOneToAnswer.h"
#include "platform/ui/SpinButton.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/SequenceFrames.h"
#include "vantor/model/EngineHooks.h"
#include "vantor/editor/EditorHooks.h"
#include "vantor/editor/EditorValidation.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/sequencebar/SequenceBarFlood.h"
#include "vantor/sequencebar/SequenceBarKnob.h"
#include "vantor/sequencebar/SequenceBarSteps.h"
#include "vantor/editor/TimeFieldsVisible.h"
#include "vantor/editor/ValueLimits.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/PulseEdFunctions.h"
#include "vantor/sequencebar/Comment.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"
#include "vantor/model/RunOutcome.h"

#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>

#include <optional>

using numtext::Val;

namespace {

// The editor redisplays the sequence bar through its hooks.
const bool editorHooksSet = [] {
    EditorHooks().ShowRunValues = [](int index) { ShowRunValues(index); };
    EditorHooks().ShowCurrValues = [](int index) { ShowCurrValues(index); };
    EditorHooks().PulseScreenRefresh = [] { PulseScreenRefresh(); };
    EditorHooks().GetVariationID = [](int index) { return GetVariationID(index); };
    return true;
}();

// The current test; none raises error 91 as any use of a missing object does.
CTestInfo& Test()
{
    if (!CurrentTest)
        throw VbError(91);
    return *CurrentTest;
}

QWidget* SequenceElement(const char* name, int index)
{
    QWidget* element = ControlElement(Pulse1, QString::fromLatin1(name), index);
    if (!element)
        throw VbError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
    return element;
}

// A Format pattern's grouping and decimal characters as the regional
// settings give them.
QString RegionalFormat(double value, const QString& pattern)
{
    const QString formatted = numtext::Format(value, pattern);
    const QLocale locale;
    QString shown;
    for (const QChar c : formatted) {
        if (c == QLatin1Char(','))
            shown += locale.groupSeparator();
        else if (c == QLatin1Char('.'))
            shown += locale.decimalPoint();
        else
            shown += c;
    }
    return shown;
}

// A state name through "######0": a number shows rounded to a whole
// number, any other name as it is.
QString EditedStateName(const QString& name)
{
    if (!numtext::IsNumeric(name))
        return name;
    return RegionalFormat(Val(name), QStringLiteral("######0"));
}

// Steps 1 to 4 of the two display routines: caption and bar of frame i from
// the run values or from the current values.
void ShowParameterValues(int index, bool runValues)
{
    const auto parameter = Test().Item(index);
    if (!parameter)
        throw VbError(9);
    const QString id = parameter->VariationID();
    const QString type = parameter->VariationType();
    auto* frame = qobject_cast<QLabel*>(SequenceElement("SeqFrame", index));
    QWidget* bar = SequenceElement("seqPanel", index);
    double p = 0;
    // The value shown: in the caption after the identifier, and in the spin
    // button that steps it.
    std::optional<QString> shown;
    if (type == QLatin1String("NUMERIC")) {
        const auto first = parameter->Item(1);
        const double value = Val(runValues ? first->RunValue() : first->CurrValue());
        const QString pattern = first->Float() ? QStringLiteral("##,##0.0####") : QStringLiteral("##,##0");
        shown = RegionalFormat(value, pattern);
        if (frame)
            frame->setText(id + QStringLiteral(" = ") + *shown + QStringLiteral(" ") + first->Units());
        const double initial = first->InitialValue();
        const double final = Val(first->FinalValue());
        if (final != initial)
            p = 100 * (value - initial) / (final - initial);
    } else if (type == QLatin1String("STATE")) {
        const int k = runValues ? parameter->RunStateIndex() : parameter->CurrentStateIndex();
        const QString name = parameter->Item(k)->Name();
        shown = runValues ? name : EditedStateName(name);
        if (frame)
            frame->setText(id + QStringLiteral(" = ") + *shown);
        const int count = parameter->Count();
        if (count != 1)
            p = 100.0 * (k - 1) / (count - 1);
    }
    if (auto* spin = qobject_cast<ui::SpinButton*>(ControlElement(Pulse1, QStringLiteral("SeqSpin"), index)); spin && shown)
        spin->SetShownText(*shown);
    // The frame places the bar after its caption and the spin button at its
    // right edge, each wide enough for what it shows.
    if (auto* sequenceFrame = qobject_cast<SequenceFrame*>(frame))
        sequenceFrame->ArrangeParts();
    // The bar shows at most 100 %, whatever the value (a value outside its
    // ramp cannot overflow the conversion).
    SetFloodPercent(bar, int(qMin(qAbs(numtext::RoundHalfEven(p)), 100.0)));
    if (frame)
        frame->repaint();
}

void RedrawPreview(bool runValues)
{
    if (!EngineWindowHooks().DrawPulseGraph)
        return;
    qint16 fullRedraw = 0;
    EngineWindowHooks().DrawPulseGraph(true, runValues, 0, fullRedraw);
}

QString SelectedTestTypeText()
{
    return Pulse1 && Pulse1->cmbPulseList ? Pulse1->cmbPulseList->currentText() : QString();
}

// Moves a widget to a place given in twips within its container.
int Twips(int pixels)
{
    return pixels * 15;
}

int Pixels(int twips)
{
    return TwipsToPixels(twips);
}

} // namespace

void ShowRunValues(int index)
{
    ShowParameterValues(index, true);
    RedrawPreview(true);
}

void ShowCurrValues(int index)
{
    ShowParameterValues(index, false);
    // The value boxes' edits come here: a key typed meanwhile waits until
    // the edit before it is through.
    ui::DoEventsExceptInput();
    DisplayTimeSurgeInfo();
    StepDurationVisible(true);
    TestDurationVisible(false);
    DelayVisible(true);
    if (SelectedTestTypeText().toUpper().contains(QLatin1String("POWER")))
        ShowTargetCoilCurrent(QStringLiteral("CURR"));
    RedrawPreview(false);
}

void PulseScreenRefresh()
{
    OrderActiveVariations();
    DisplayTimeSurgeInfo();
    RedrawPreview(false);
    // Only the last parameter's display draws the preview.
    for (int i = 1; i <= Test().Count(); ++i) {
        PreviewRedrawEnabled = i == Test().Count();
        ShowCurrValues(i);
    }
    if (QWidget* lines = Pulse1 ? NamedControl<QWidget>(Pulse1, QStringLiteral("Lines")) : nullptr)
        lines->repaint();
}

void OrderActiveVariations()
{
    // The window's activation and layout order the test when there is one;
    // without one there is nothing to order.
    if (!CurrentTest)
        return;
    CTestInfo& test = *CurrentTest;
    const int n = test.Count();
    // One flag for both loops, as the stepping order depends on it: a
    // parameter of another type leaves it as the last one set it.
    bool active = false;
    for (int a = n; a >= 1; --a) {
        if (const auto steps = SteppableParameter(*test.Item(a)))
            active = *steps;
        if (!active)
            continue;
        for (int b = 1; b <= test.Count(); ++b) {
            if (const auto steps = SteppableParameter(*test.Item(b)))
                active = *steps;
            if (!active && b < a)
                test.SwapIndexes(a, b);
        }
    }
    ArrangeSequenceFrames();
}

QString GetVariationID(int index)
{
    const auto parameter = Test().Item(index);
    if (!parameter)
        throw VbError(9);
    return parameter->VariationID();
}

void ResizeRunTimeControl()
{
    if (!Pulse1)
        return;
    QWidget* picPulse = Pulse1->picPulse;
    auto* frame = NamedControl<QFrame>(Pulse1, QStringLiteral("fraRunTimeControl"));
    QWidget* unit = NamedControl<QWidget>(Pulse1, QStringLiteral("Label4_1"));
    QWidget* timeGone = NamedControl<QWidget>(Pulse1, QStringLiteral("TimeGone"));
    QWidget* caption = NamedControl<QWidget>(Pulse1, QStringLiteral("TimeRemaining"));
    QWidget* controls = NamedControl<QWidget>(Pulse1, QStringLiteral("picControls"));
    if (!picPulse || !frame || !unit || !timeGone || !caption || !controls)
        throw VbError(91);
    frame->move(frame->x(), Pixels(Twips(picPulse->height()) - Twips(frame->height()) - 100));
    frame->resize(Pixels(Twips(picPulse->contentsRect().width()) - 100), frame->height());
    unit->move(Pixels(Twips(frame->width()) - Twips(unit->width()) - 600), unit->y());
    timeGone->move(Pixels(Twips(unit->x()) - Twips(timeGone->width()) - 100), timeGone->y());
    caption->move(timeGone->x(), caption->y());
    controls->move(Pixels(Twips(frame->width()) / 2 - Twips(controls->width()) / 2), controls->y());
}

void SeqFrame_DragDrop(int target, QWidget* source)
{
    SwapSequenceSteps(target, source);
    for (int i = 1; i <= Test().Count(); ++i)
        ShowCurrValues(i);
    CalcTime();
    TestChanged = true;
}

void VariationHolder_Click()
{
    OrderActiveVariations();
}

void CWAmps_PointerValueChanged(int, double value)
{
    auto* knob = Pulse1 ? NamedControl<CoilCurrentKnob>(Pulse1, QStringLiteral("CWAmps")) : nullptr;
    if (!knob)
        return;
    const bool outside = value < knob->PointerValue(2) || value > knob->PointerValue(3);
    knob->SetPointerColor(1, outside ? QColor(255, 0, 0) : QColor(0, 255, 0));
}

void P1Comment_Click()
{
    if (CurrentRunPhase() == RunPhase::UnderWay || !Pulse1 || !CurrentTest)
        return;
    Pulse1->setCursor(Qt::WaitCursor);
    Comment window(Pulse1);
    CentreForm(&window);
    if (CurrentRunPhase() == RunPhase::Paused) {
        window.PanDialogTitle->setText(QStringLiteral("Test Comment"));
        window.TxtComment->setPlainText(CurrentTest->COMMENTS());
    } else {
        window.PanDialogTitle->setText(QStringLiteral("Test Description"));
        window.TxtComment->setPlainText(CurrentTest->Description());
    }
    ui::ExecWindow(window);
    Pulse1->unsetCursor();
}

void P1Comment_MouseMove()
{
    UpdateStatusMessage(LoadResString(336));
}

void P1Comment_LostFocus()
{
    UpdateStatusMessage(QString());
}
