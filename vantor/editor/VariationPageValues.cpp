/*
 * Fills a variation's page from the current test. ShowVariationPageValues fetches the variation
 * and chooses by its type: numeric values come from the variation itself, selectable states from
 * the definitions INI file by way of the selected test type. The page's controls must be loaded
 * first, since a missing control is passed over without an error, whereas a missing variation or
 * test type raises a VbError.
 */
#include "vantor/editor/VariationPageValues.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/config/MembersByName.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/model/SelectedPulseId.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {

void SetBoxText(int page, const char* name, const QString& text)
{
    if (auto* box = Element<QLineEdit>(Pulse1, QString::fromLatin1(name), page))
        box->setText(text);
}

void SetCaption(int page, const char* name, const QString& text)
{
    if (auto* label = Element<QLabel>(Pulse1, QString::fromLatin1(name), page))
        label->setText(text);
}

void ShowNumericValues(int page, const CMultiVariations& variation)
{
    // The values sit in the item stored under the variation's own identifier. Without it, error 91
    // leaves before a box has been changed.
    const auto values = variation.Item(variation.VariationID());
    if (!values)
        throw VbError(91);
    SetBoxText(page, "txtInitialValue", values->InitialValueText().trimmed());
    // The final value is shown as the number it reads: "010.50" as 10.5.
    SetBoxText(page, "txtFinalValue", numtext::SignedText(numtext::Val(values->FinalValue())).trimmed());
    SetBoxText(page, "txtStepValue", values->StepValue());
    const QString units = values->Units().trimmed();
    SetCaption(page, "lblInitialUnit", units);
    SetCaption(page, "lblFinalUnit", units);
    SetCaption(page, "lblStep", units);
}

// The two lists of a state page show every state the type offers, each
// whole, without scrolling: as tall as the offered states need, never lower
// than the design. The holder and the page grow with them.
void FitStateLists(int page, const QListWidget& offered)
{
    // sizeHintForRow gives -1 for an empty list, so the font's height and one row stand in. Eight
    // states of 13 pixels with a 1-pixel frame need 104 + 2 + 2 = 108 pixels.
    const int rows = qMax(offered.count(), 1) * qMax(offered.sizeHintForRow(0), offered.fontMetrics().height());
    const int needed = rows + 2 * offered.frameWidth() + 2;
    for (const char* name : {"lstStates", "lstSelectedStates"})
        if (auto* list = Element<QListWidget>(Pulse1, QString::fromLatin1(name), page)) {
            // The height is noted before the first resize. Taken later it would be the grown
            // height, and the lists could not shrink again for a type with fewer states.
            if (!list->property("DesignHeight").isValid())
                list->setProperty("DesignHeight", list->height());
            list->resize(list->width(), qMax(needed, list->property("DesignHeight").toInt()));
        }
}

void ShowStates(int page, const CMultiVariations& variation, const QString& definitionKey)
{
    const QVariant type = SelectedTestTypePosition();
    if (!type.isValid())
        throw VbError(9);
    const QString section = SystemItemText(type, QStringLiteral("InstrumentName"));
    const QString key = definitionKey.isEmpty() ? variation.INIIdentifier() : definitionKey;
    QString definition = ReadIniString(DefinitionsFileName, section, key);
    // 0 is the start position and, after a read, also the sign that the text is used up. The loop
    // below can therefore begin only after the two reads: "Coupler,STATE,L1,N" leaves L1 and N for
    // the list.
    int position = 0;
    const QString comma = QStringLiteral(",");
    NextField(definition, position, comma); // the entry's name
    NextField(definition, position, comma); // its type word
    auto* states = Element<QListWidget>(Pulse1, QStringLiteral("lstStates"), page);
    if (!states)
        return;
    states->clear();
    while (position != 0)
        states->addItem(NextField(definition, position, comma));
    FitStateLists(page, *states);
}

} // namespace

void ShowVariationPageValues(int page, int variation, const QString& definitionKey)
{
    const std::shared_ptr<CMultiVariations> item = CurrentTest->Item(variation);
    if (!item)
        throw VbError(9);
    // The comparison is case-sensitive, and a type other than these two leaves the page untouched.
    if (item->VariationType() == QLatin1String("NUMERIC"))
        ShowNumericValues(page, *item);
    else if (item->VariationType() == QLatin1String("STATE"))
        ShowStates(page, *item, definitionKey);
}
