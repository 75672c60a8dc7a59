/*
 * Shows the current test's general parameters as rows inside the holder on the tab control. A
 * build hides the old rows, then takes each parameter in turn, fetches its label, unit and input
 * control, moves them into the holder and places them relative to the row above. Rows must
 * therefore be built in ascending order. The row count kept at the end tells the next build how
 * many rows to hide.
 */
#include "vantor/editor/GeneralParametersPage.h"

#include "common/VbError.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/editor/TabAssignChild.h"
#include "vantor/editor/GeneralPageDesign.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/TestEditorControls.h"
#include "vantor/model/CAValue.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/Globals.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

int LoadedGeneralRows = 0;

namespace {

// The distance between rows in pixels: 360 twips at 15 twips to the pixel gives 24.
constexpr int kRowPitch = 360 / 15;

enum class InputKind { Text, EditCombo, ListCombo, None };

// Matches by substring, ignoring case, so a type with extra parts such as TEXT_DISP still counts
// as Text. The first match wins, and an unknown or empty type gives None.
InputKind KindOf(const QString& inputType)
{
    const QString upper = inputType.toUpper();
    if (upper.contains(QLatin1String("TEXT")))
        return InputKind::Text;
    if (upper.contains(QLatin1String("EDIT_COMBO")))
        return InputKind::EditCombo;
    if (upper.contains(QLatin1String("LIST_COMBO")))
        return InputKind::ListCombo;
    return InputKind::None;
}

QWidget* Row(const char* name, int index)
{
    return LoadControlElement(Pulse1, QString::fromLatin1(name), index);
}

// Setting a new parent moves a widget to the origin and hides it, so the position is saved and
// restored here and the caller has to show the control afterwards. A control already in the holder
// is left untouched.
void IntoHolder(QWidget* control, QWidget* holder)
{
    if (control && holder && control->parentWidget() != holder) {
        const QPoint place = control->pos();
        control->setParent(holder);
        control->move(place);
    }
}

// Row i below row i - 1; row 1's labels keep their design places.
void PlaceRow(int i, QWidget* input)
{
    QWidget* label = ControlElement(Pulse1, QStringLiteral("lblGeneral"), i);
    QWidget* unit = ControlElement(Pulse1, QStringLiteral("lblGeneralUnit"), i);
    QWidget* labelAbove = ControlElement(Pulse1, QStringLiteral("lblGeneral"), i - 1);
    QWidget* unitAbove = ControlElement(Pulse1, QStringLiteral("lblGeneralUnit"), i - 1);
    // Only the vertical position follows the row above. With that label at y 7, this one goes to
    // 31 and its input to 28, because 50 / 15 is 3 in whole pixels.
    if (label && labelAbove)
        label->move(label->x(), labelAbove->y() + kRowPitch);
    if (label)
        input->move(input->x(), label->y() - 50 / 15);
    if (unit && unitAbove)
        unit->move(unit->x(), unitAbove->y() + kRowPitch);
    // The unit stands 3 pixels right of the input's edge, so the input needs its final width and
    // the same parent before this runs.
    if (unit)
        unit->move(input->x() + input->width() + 50 / 15, unit->y());
}

// Clearing first matters because combo boxes are reused between builds. The model's items count
// from 1, those of the combo box from 0.
void FillList(QComboBox* list, const CGenParam& parameter)
{
    list->clear();
    for (int j = 1; j <= parameter.Count(); ++j)
        list->addItem(parameter.Item(j)->Value());
}

} // namespace

void BuildGeneralParametersPage()
{
    AddGeneralPageDesign(Pulse1);
    QWidget* holder = Pulse1 ? NamedControl<QWidget>(Pulse1, QStringLiteral("picGeneralHolder")) : nullptr;
    if (!holder || !CurrentTest)
        return;
    // Row 1 is the design's own row: its unit label shows on a page that
    // has no parameter unless it is hidden here too.
    for (int i = 1; i <= std::max(LoadedGeneralRows, 1); ++i)
        for (const char* name : {"lblGeneral", "cmbEditGeneral", "txtGeneral", "cmbListGeneral", "lblGeneralUnit"})
            if (QWidget* control = ControlElement(Pulse1, QString::fromLatin1(name), i))
                control->hide();

    // Labels are numbered by row, inputs by kind. Parameters of kinds text, list, text use
    // txtGeneral 1, cmbListGeneral 1 and txtGeneral 2 in rows 1, 2 and 3, so an input's index does
    // not give its row; its Tag names the parameter instead.
    int texts = 1;
    int edits = 1;
    int lists = 1;
    const int count = CurrentTest->CountGeneralParameters();
    for (int i = 1; i <= count; ++i) {
        const std::shared_ptr<CGenParam> g = CurrentTest->GenParamItem(i);
        auto* label = qobject_cast<QLabel*>(Row("lblGeneral", i));
        auto* unit = qobject_cast<QLabel*>(Row("lblGeneralUnit", i));
        IntoHolder(label, holder);
        IntoHolder(unit, holder);
        if (unit)
            unit->show();
        const QString tag = g->Name().toUpper();
        // Each control's Tag names its parameter before its list or text is
        // set, so any event those raise finds this row's parameter.
        switch (KindOf(g->InputType())) {
        case InputKind::Text:
            if (auto* box = qobject_cast<QLineEdit*>(Row("txtGeneral", texts++))) {
                IntoHolder(box, holder);
                box->setProperty("Tag", tag);
                box->show();
                box->setText(g->Value());
                PlaceRow(i, box);
                // Set in both directions on each build, since a reused box may have been read-only
                // for another parameter.
                box->setReadOnly(g->InputType().toUpper().contains(QLatin1String("_DISP")));
            }
            break;
        case InputKind::EditCombo:
            if (auto* combo = qobject_cast<QComboBox*>(Row("cmbEditGeneral", edits++))) {
                IntoHolder(combo, holder);
                combo->setProperty("Tag", tag);
                FillList(combo, *g);
                PlaceRow(i, combo);
                combo->show();
                // The value is written after the list is filled, because adding the first item to
                // an empty combo box selects it and changes the edit text.
                if (g->Count() > 0)
                    combo->setEditText(g->Value());
            }
            break;
        case InputKind::ListCombo:
            if (auto* combo = qobject_cast<QComboBox*>(Row("cmbListGeneral", lists++))) {
                IntoHolder(combo, holder);
                combo->setProperty("Tag", tag);
                FillList(combo, *g);
                PlaceRow(i, combo);
                combo->show();
                if (g->Count() > 0) {
                    const int entry = combo->findText(g->Value());
                    // A value that is not in the list gives -1; the selection then stays on the
                    // first item instead of being cleared.
                    if (entry >= 0)
                        combo->setCurrentIndex(entry);
                }
            }
            break;
        case InputKind::None:
            break;
        }
        if (unit && KindOf(g->InputType()) != InputKind::None) {
            unit->setText(g->Units());
            // The label is resized to the new units text, as a reused label still has the size of
            // its former text.
            unit->adjustSize();
        }
        if (label) {
            label->setText(g->Name());
            label->show();
        }
    }
    // The holder is created hidden, so its rows become visible only with this call.
    holder->show();
    TabAssignChild(EditorTab1(), holder, 0, 300, 600);
    TabAssignChild(EditorTab1(), holder, 0, 300, 600);
    // Stored last, because the hiding loop above needs the previous build's count.
    LoadedGeneralRows = count;
}
