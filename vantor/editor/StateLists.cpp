/*
 * Moves state selections between the editor's list widgets and the STATE variations of
 * CurrentTest. Taking a list in wraps each entry in a small carrier object, replaces the whole
 * variation with one made from the carriers, and refills the list from the result, so the list
 * shows what the test really holds. Showing a loaded test goes the other way, from the variation
 * to the list. Each entry keeps its exact name beside the displayed text, and that name is what
 * goes back into the test.
 */
#include "vantor/editor/StateLists.h"

#include "common/NumberText.h"
#include "vantor/forms/ControlArray.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/editor/VariationPageDesign.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/base/Globals.h"

#include <QComboBox>
#include <QListWidget>
#include <vector>

namespace {

const QString kVariation = QStringLiteral("Variation");

std::shared_ptr<CMultiVariations> Carrier(const QString& name, const QString& units)
{
    // AddMultiVariationObject takes its states as CMultiVariations objects, so each name is
    // wrapped in one of its own.
    auto carrier = std::make_shared<CMultiVariations>();
    carrier->Add(name, 0, QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"),
                 QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), units, false);
    return carrier;
}

// An entry's state name: the exact name it keeps, else its text.
QString StateName(const QListWidgetItem* entry)
{
    // Entries that were not added by AddStateEntry may have no stored name, and then the visible
    // text is used.
    const QVariant kept = entry->data(Qt::UserRole);
    return kept.isValid() ? kept.toString() : entry->text();
}

QString Shown(const QString& name)
{
    // The format drops decimals: 12.4 shows as 12, so the shown text cannot stand in for the name.
    // Names that are not numbers are shown unchanged.
    return numtext::IsNumeric(name) ? numtext::Format(numtext::ToDouble(name), QStringLiteral("######0")) : name;
}

std::vector<std::shared_ptr<CMultiVariations>> Carriers(const QListWidget* list)
{
    std::vector<std::shared_ptr<CMultiVariations>> carriers;
    for (int k = 0; k < list->count(); ++k)
        carriers.push_back(Carrier(StateName(list->item(k)), QString()));
    return carriers;
}

std::shared_ptr<CMultiVariations> Rebuild(const QString& id, std::vector<std::shared_ptr<CMultiVariations>> carriers)
{
    // The old variation is removed first, so the new one can take the same id without the former
    // states remaining.
    CurrentTest->Remove(id);
    return CurrentTest->AddMultiVariationObject(id, QStringLiteral("STATE"), carriers, int(carriers.size()), 1);
}

QListWidget* VariationList(const char* name)
{
    // Makes sure the page exists before the list is looked up on it; the result is null without a
    // main window or such a list.
    AddVariationPageDesign(Pulse1);
    return Pulse1 ? NamedControl<QListWidget>(Pulse1, QString::fromLatin1(name)) : nullptr;
}

} // namespace

void AddStateEntry(QListWidget* list, const QString& name)
{
    auto* entry = new QListWidgetItem(Shown(name), list);
    entry->setData(Qt::UserRole, name);
}

void AddSelectedStates(int page)
{
    const QWidget* identifier = ControlElement(Pulse1, QStringLiteral("lblIdentifier"), page);
    auto* selected = Element<QListWidget>(Pulse1, QStringLiteral("lstSelectedStates"), page);
    if (!identifier || !selected || !CurrentTest)
        return;
    // The id of the variation this page edits is kept in the Tag of its identifier label.
    const QString id = identifier->property("Tag").toString();
    auto carriers = Carriers(selected);
    // Remembered now, because the default added below makes the vector non-empty. When the default
    // was used, the test holds that state but the list stays empty.
    const bool fromList = !carriers.empty();
    if (!fromList)
        carriers.push_back(page == 1 ? Carrier(QStringLiteral("0"), QStringLiteral("%"))
                                     : Carrier(QStringLiteral("Phase A"), QString()));
    const auto states = Rebuild(id, carriers);
    selected->clear();
    if (fromList && states)
        for (int k = 1; k <= states->Count(); ++k)
            AddStateEntry(selected, states->Item(k)->Name());
}

void VariationAddSelectedStates()
{
    QListWidget* selected = VariationList("lstSelectedVariations");
    if (!selected || !CurrentTest)
        return;
    auto carriers = Carriers(selected);
    // Unlike on the state pages, this default is also listed afterwards, so an empty selection
    // comes back showing 0.
    if (carriers.empty())
        carriers.push_back(Carrier(QStringLiteral("0"), QString()));
    const auto states = Rebuild(kVariation, carriers);
    selected->clear();
    if (states)
        for (int k = 1; k <= states->Count(); ++k)
            if (!states->Item(k)->Name().toUpper().contains(QLatin1String("NONE")))
                AddStateEntry(selected, states->Item(k)->Name());
}

void DisplayVoltageVariationsValues()
{
    // Only a voltage-variations type of the internal generator has the page.
    const QString type = Pulse1 ? Pulse1->cmbPulseList->currentText().toUpper() : QString();
    bool hasVariations = false;
    // Items count from 1, and any id containing VARIATION in any letter case is enough to set the
    // flag.
    if (CurrentTest)
        for (int i = 1; i <= CurrentTest->Count(); ++i)
            hasVariations |= CurrentTest->Item(i)->VariationID().toUpper().contains(QLatin1String("VARIATION"));
    if (!type.contains(QLatin1String("PQT INTERN")) || !hasVariations)
        return;
    QListWidget* selected = VariationList("lstSelectedVariations");
    // The test above accepts any id that contains the word, while this asks for the exact name, so
    // the result still has to be checked for null.
    const auto states = CurrentTest->Item(kVariation);
    if (!selected || !states)
        return;
    // Cleared only once the states are known to exist; an early return above leaves the list as it
    // was.
    selected->clear();
    for (int k = 1; k <= states->Count(); ++k)
        AddStateEntry(selected, states->Item(k)->Name());
}
