/*
 * Redraws the test preview by choosing one drawing from the test-type text: a stored picture,
 * damped bursts, a pulse series, a dipped sine or, when nothing else matches, pulse outlines.
 * DrawPulseGraph first reads the levels and polarity through CurrentLevels, from the edited or the
 * run values, then prepares the picture and passes the levels to the matching drawing. The type
 * tests are substring matches, so their order decides when a text fits more than one. Steps that
 * can fail run under SkipOnError, which leaves zeros or an empty polarity behind them.
 */
#include "vantor/preview/DrawPulseGraph.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/preview/BurstGraph.h"
#include "vantor/preview/DipsGraph.h"
#include "vantor/preview/PicPulseGraph.h"
#include "vantor/preview/PreviewReads.h"
#include "vantor/preview/VoltageGrid.h"
#include "vantor/base/Globals.h"
#include "vantor/forms/Pictures.h"

#include <QRadioButton>

using numtext::Val;
using namespace preview;

namespace {

// The levels and polarity that the drawings are made for.
struct Levels {
    // These defaults remain when a read fails. IsNegativePolarity counts the empty polarity as
    // positive.
    float current = 0;
    float top = 0;
    QString polarity;
};

QPixmap StoredPicture(int number)
{
    QPixmap picture = LoadResPicture(number);
    // A missing resource comes back as a null pixmap; raising an error here keeps it from being
    // set as the picture.
    if (picture.isNull())
        throw VbError(326, QStringLiteral("Resource with identifier '%1' not found").arg(number));
    return picture;
}

void ShowStoredPicture(PicPulseGraph& g, int number)
{
    // Cleared before loading, so a failed load leaves an empty picture rather than the previous
    // drawing.
    g.Cls();
    SkipOnError([&] { g.SetPicture(StoredPicture(number)); });
    g.Refresh();
}

float StateLevel(const CMultiVariations& parameter, int index)
{
    const auto state = parameter.Item(index);
    if (!state)
        throw VbError(91);
    // The state's name is itself the level: a state named "70" gives 70.
    return static_cast<float>(Val(state->Name()));
}

// The current and top levels from sequence panel 1, and in a run the
// polarity from panel 10.
Levels PanelLevels(const QString& T, bool useRunValues)
{
    Levels levels;
    QString type;
    // Without a type for panel 1 there is nothing to choose a branch by, so the zero levels are
    // returned.
    if (!SkipOnError([&] { type = PanelParameter(1).VariationType(); }))
        return levels;
    // The two modes treat an unexpected type differently: editing reads anything but NUMERIC as a
    // state, a run reads anything but STATE as a number. While editing, the polarity stays empty.
    if (!useRunValues) {
        if (type == QLatin1String("NUMERIC")) {
            SkipOnError([&] { levels.current = Val(FirstEntry(PanelParameter(1)).CurrValue()); });
            SkipOnError([&] { levels.top = Val(FirstEntry(PanelParameter(1)).MaxValue()); });
        } else {
            SkipOnError([&] {
                const CMultiVariations& MV = PanelParameter(1);
                levels.current = StateLevel(MV, MV.CurrentStateIndex());
            });
            // A state has no maximum to read, so the top is fixed at 100.
            levels.top = 100;
        }
        return levels;
    }
    if (type == QLatin1String("STATE")) {
        // The panel's own run index: the first parameter's index belongs to
        // another parameter once the steps are reordered.
        SkipOnError([&] {
            const CMultiVariations& MV = PanelParameter(1);
            levels.current = StateLevel(MV, MV.RunStateIndex());
        });
        levels.top = 100;
    } else {
        SkipOnError([&] { levels.current = Val(FirstEntry(PanelParameter(1)).RunValue()); });
        // In a run the top is the final value, while editing uses the maximum, so the same test
        // can show a different top level once it starts.
        SkipOnError([&] { levels.top = Val(FirstEntry(PanelParameter(1)).FinalValue()); });
    }
    // Panel 10 is not consulted for this family.
    if (T.contains(QLatin1String("MESK"))) {
        levels.polarity = QStringLiteral("POSITIVE");
    } else {
        SkipOnError([&] {
            const CMultiVariations& MV10 = PanelParameter(10);
            const auto state = MV10.Item(MV10.RunStateIndex());
            if (!state)
                throw VbError(91);
            levels.polarity = state->Name().toUpper().contains(QLatin1String("NEGATIVE"))
                                  ? QStringLiteral("NEGATIVE")
                                  : QStringLiteral("POSITIVE");
        });
    }
    return levels;
}

Levels CurrentLevels(const QString& T, bool useRunValues)
{
    if (!T.contains(QLatin1String("INTERRUPTION")))
        return PanelLevels(T, useRunValues);
    Levels levels;
    // Interruptions bypass panel 1: the current level is fixed at 1 and the top comes from the
    // UNOM parameter, or stays 0 if that can't be read.
    levels.current = 1;
    SkipOnError([&] {
        const auto unom = Test().GenParamItem(QStringLiteral("UNOM"));
        if (!unom)
            throw VbError(91);
        levels.top = numtext::ToSingle(unom->Value());
    });
    return levels;
}

// The "LUMO" family: the reference series (3D only) and the current series,
// which moves from the initial to the final series as the test runs.
void DrawPulseSeriesSteps(PicPulseGraph& g, const Levels& levels, bool threeD, qint32 position)
{
    g.SetDrawMode(ui::PictureBox::MergePen);
    if (threeD) {
        float I = 0;
        SkipOnError([&] { I = static_cast<float>(Val(OwnEntry(PanelTag(1)).InitialValueText())); });
        // The reference series stand at offsets -200 and 300; the current series moves across the
        // 500 between them.
        SkipOnError([&] { DrawPulseSeries(QStringLiteral("INITIAL"), I, I, levels.polarity, 5, false, -200); });
        SkipOnError([&] {
            DrawPulseSeries(QStringLiteral("FINAL"), levels.top, levels.top, levels.polarity, 6, false, 300);
        });
    }
    double P = 0;
    SkipOnError([&] {
        if (Timing().TestDurationMode() != 3)
            return;
        // Held as a double so that the products below are formed in floating point and don't
        // overflow an integer.
        const double events = Test().lTotalNumberofEvents();
        P = Timing().StepDurationMode() == 3
                ? events * Timing().StepDuration() * Timing().TestDuration()
                : events * Timing().TestDuration();
    });
    float S = 0;
    SkipOnError([&] {
        // Offset per step, spreading 500 over P - 1 intervals: P = 11 gives 50. A single step
        // would divide by zero, so it uses P itself and gives 500.
        if (Test().lTotalNumberofEvents() <= 0)
            S = 0;
        else
            S = static_cast<float>(P - 1 == 0 ? 500 / P : 500 / (P - 1));
    });
    float X = 0;
    SkipOnError([&] {
        // With P = 11 and S = 50, position 1 gives -150 and position 10 gives 300, the place of
        // the final series. Position 0 derives the progress from lNumberofEvents instead, and the
        // offset grows as that count falls.
        X = position == 0
                ? static_cast<float>(S * (P - Timing().TestDuration() * Test().lNumberofEvents()) - 200)
                : static_cast<float>(S * static_cast<double>(position) - 200);
    });
    g.SetDrawMode(ui::PictureBox::MergePen);
    SkipOnError([&] {
        if (threeD)
            DrawPulseSeries(QStringLiteral("CURRENT"), levels.current, levels.top, levels.polarity, 11, true, X);
        else
            DrawPulseSeries(QStringLiteral("CURRENT"), levels.current, levels.top, levels.polarity, 11, false,
                            -200);
    });
}

} // namespace

void DrawPulseGraph(bool, bool UseRunValues, qint32 Position, bool& FullRedraw)
{
    PicPulseGraph& g = *PulseGraphPicture();
    QString T;
    SkipOnError([&] { T = TestType(); });
    // TestType returns upper case, so the texts passed here must be upper case too. If the type
    // can't be read, T is empty, nothing matches and the pulse outlines at the end are drawn.
    const auto has = [&T](const char* text) { return T.contains(QLatin1String(text)); };

    // Leaves before anything is touched, so the earlier drawing and FullRedraw stay as they were.
    if (has("POWER"))
        return;
    // The phase-to-phase type always shows its stored picture.
    if (has("AC VOLTAGE DIPS (PHASE TO PHASE)")) {
        g.Cls();
        // A picture standing alone is shown by its owner, not as a window
        // of its own.
        if (g.parentWidget())
            g.setVisible(true);
        SkipOnError([&] { g.SetPicture(StoredPicture(2231)); });
        g.Refresh();
        return;
    }
    if (!PreviewRedrawEnabled)
        return;

    FullRedraw = true;
    g.SetDrawStyle(ui::PictureBox::Solid);
    // A stored picture left by an earlier test type would otherwise remain behind the new drawing.
    if (g.HasPicture())
        g.SetPicture(QPixmap());

    const Levels levels = CurrentLevels(T, UseRunValues);
    const bool threeD = g.optThreeD->isChecked();

    // The types left out here get no voltage grid. For the voltage dips types the grid is cleared
    // again by ShowStoredPicture or by DrawLevelAxis.
    if (!has("CIRD") && !has("HUPA") && !has("MESK")) {
        if (threeD)
            SkipOnError([&] { DrawAmplitudeGrid3D(levels.polarity); });
        else
            SkipOnError([&] { DrawAmplitudeGrid2D(levels.polarity); });
    }

    if (has("CIRD") || has("HUPA")) {
        g.ShowBurstCaptions(true);
        // The axis comes first because it clears the picture and sets the layout; after the bursts
        // it would wipe them.
        SkipOnError([&] { DrawLevelAxis(QStringLiteral("POSITIVE")); });
        SkipOnError([&] { DrawDampedBurstGraph(levels.current, levels.top, levels.polarity); });
        return;
    }
    if (has("LUMO")) {
        g.ShowBurstCaptions(false);
        DrawPulseSeriesSteps(g, levels, threeD, Position);
        return;
    }
    if (has("MESK") || has("AC VOLTAGE") || has("VOLTAGE DIPS")) {
        g.ShowBurstCaptions(false);
        if (g.BackColor() != ui::QBColor(0))
            g.SetBackColor(ui::QBColor(0));
        g.Refresh();
        // These types, and the standard-step one below, are shown as fixed pictures, so their
        // levels are not drawn.
        if (has("TRANSITION") || has("VARIATION")) {
            ShowStoredPicture(g, 1222);
        } else if (has("VOLTAGE DIPS (STANDARD STEP)")) {
            ShowStoredPicture(g, 2230);
        } else {
            SkipOnError([&] { DrawLevelAxis(QStringLiteral("POSITIVE")); });
            SkipOnError([&] { DrawDipsWaveform(UseRunValues); });
        }
        return;
    }
    g.ShowBurstCaptions(true);
    SkipOnError([&] { DrawPulseOutlineGraph(levels.current, levels.top, levels.polarity); });
}

void DrawPulseGraph(bool Reserved, bool UseRunValues, qint32 Position, bool&& FullRedraw)
{
    // The named local binds to the bool& overload, and its new value is dropped on return. This
    // lets callers pass a literal false.
    bool fullRedraw = FullRedraw;
    DrawPulseGraph(Reserved, UseRunValues, Position, fullRedraw);
}
