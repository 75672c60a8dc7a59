/*
 * Creates modes, each filed under a unique name, and keeps the parameter's own name as text.
 */
#include "vantor/config/CAParameter.h"

#include "common/NumberText.h"
#include "common/VbError.h"

std::shared_ptr<CMode> CAParameter::AddMode(const QString& sMode, const QString& sDisplayName,
                                            const QVariant& nModeIndex)
{
    if (modes_.Contains(sMode))
        return nullptr;
    auto mode = std::make_shared<CMode>();
    SkipOnError([&] { mode->SetModeName(sMode); });
    SkipOnError([&] { mode->SetDisplayName(sDisplayName); });
    // A value that converts to no number leaves the index at its initial 0; the mode is still
    // added.
    SkipOnError([&] { mode->SetModeIndex(nModeIndex); });
    SkipOnError([&] { modes_.Add(mode, mode->ModeName()); });
    return mode;
}

void CAParameter::SetParameter(const QVariant& value) { parameter_ = numtext::ValueText(value); }
