/*
 * Keeps the selectable time modes in a keyed collection, each stored under its own name.
 */
#include "vantor/model/CTimeModes.h"

#include "common/VbError.h"

std::shared_ptr<CTimeMode> CTimeModes::Add(const QString& sNewMode, const QVariant& nModeID, const QVariant& nOrder,
                                           const QString& sMinValue, const QString& sMaxValue,
                                           const QString& sStepValue, const QString& sDefaultValue,
                                           const QString& sUnits)
{
    if (TimeModes.Contains(sNewMode))
        return nullptr;
    auto mode = std::make_shared<CTimeMode>();
    // Each setter is guarded separately, so a ModeID that is no number leaves that field at 0
    // while the remaining fields are still filled.
    SkipOnError([&] { mode->SetMode(sNewMode); });
    SkipOnError([&] { mode->SetModeID(nModeID); });
    SkipOnError([&] { mode->SetOrder(nOrder); });
    SkipOnError([&] { mode->SetMinValue(sMinValue); });
    SkipOnError([&] { mode->SetMaxValue(sMaxValue); });
    SkipOnError([&] { mode->SetStepValue(sStepValue); });
    SkipOnError([&] { mode->SetDefaultValue(sDefaultValue); });
    SkipOnError([&] { mode->SetUnits(sUnits); });
    // A failed insertion also gives nullptr, so a caller never holds a mode that the collection
    // lacks.
    if (!SkipOnError([&] { TimeModes.Add(mode, sNewMode); }))
        return nullptr;
    return mode;
}

void CTimeModes::Flush() { TimeModes.Clear(); }

std::shared_ptr<CTimeMode> CTimeModes::Item(const QVariant& Key) const
{
    // Invalid, null and empty-text keys are answered here, before the collection's lookup could
    // raise its error.
    if (!Key.isValid() || Key.isNull() || (Key.typeId() == QMetaType::QString && Key.toString().isEmpty()))
        return nullptr;
    return TimeModes.Item(Key);
}
