/*
 * Turns the selection in the main window's list into a position in the system and then, by calling
 * Item and IDNumber by name, into an id; a missing link on the way gives an invalid QVariant.
 */
#include "vantor/model/SelectedPulseId.h"

#include "platform/automation/Automation.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"

#include <QComboBox>

using automation::CallByName;
using automation::CallType;

QVariant SelectedTestTypePosition()
{
    if (!Pulse1)
        return QVariant();
    const QComboBox* list = Pulse1->cmbPulseList;
    return list->currentIndex() < 0 ? QVariant() : list->itemData(list->currentIndex());
}

QVariant SelectedPulseId()
{
    // The local shared_ptr keeps the system alive through the calls below.
    const std::shared_ptr<QObject> system = ConfiguredSystem;
    if (!Pulse1 || !system)
        return QVariant();
    const QVariant position = SelectedTestTypePosition();
    if (!position.isValid())
        return QVariant();
    QObject* item = CallByName(system.get(), QStringLiteral("Item"), CallType::Method, {position}).value<QObject*>();
    if (!item)
        return QVariant();
    return CallByName(item, QStringLiteral("IDNumber"), CallType::Get);
}
