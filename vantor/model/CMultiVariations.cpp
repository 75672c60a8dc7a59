/*
 * Holds one varied parameter and steps it through a run. A STATE parameter moves an index along
 * its entries, while a NUMERIC one changes the run value of its single entry. ResetRunValue goes
 * to the start position, PULSE hands the present value to the active engine, and IncrementRunValue
 * moves on by one. A changed flag, kept here for states and in the entry for ramps, lets PULSE
 * skip values already sent. Indexes loaded from a file are taken as they stand until
 * ClampStateIndexes is called.
 */
#include "vantor/model/CMultiVariations.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "vantor/model/CEngine.h"
#include "vantor/model/TestFileValues.h"
#include "vantor/base/Globals.h"

#include <algorithm>

namespace {

// A numeric 0 is not an empty key; Item passes it on to the collection.
bool IsEmptyKey(const QVariant& key)
{
    return !key.isValid() || key.isNull() || (key.typeId() == QMetaType::QString && key.toString().isEmpty());
}

CEngine& Engine()
{
    if (!ActiveEngine)
        throw VbError(91);
    return *ActiveEngine;
}

} // namespace

void CMultiVariations::CopyInfo(const CMultiVariations& source)
{
    // Empties this object first, so the source must be a different one. The run index stays at 0
    // afterwards, and ResetRunValue has to set it before PULSE can look up a state.
    Flush();
    variationID_ = source.VariationID();
    variationType_ = source.VariationType();
    currentStateIndex_ = source.CurrentStateIndex();
    for (const auto& entry : source.VarCollection) {
        auto copy = std::make_shared<CVariation>();
        copy->CopyInfo(*entry);
        VarCollection.Add(copy, entry->Name());
    }
}

std::shared_ptr<CVariation> CMultiVariations::Add(const QString& sNewVariationType, int nNewMode,
                                                  const QString& nNewMinValue, const QString& nNewMaxValue,
                                                  const QString& sNewInitialValue, const QString& sNewFinalValue,
                                                  const QString& sNewStep, const QString& sNewMinStep,
                                                  const QString& sNewCurrValue, const QString& sNewUnits,
                                                  bool bIsFloatingPoint)
{
    if (VarCollection.Contains(sNewVariationType))
        return nullptr;
    auto entry = std::make_shared<CVariation>();
    entry->SetName(sNewVariationType);
    const int length = static_cast<int>(sNewVariationType.size()) + 3;
    // Keeps the largest name length plus 3: a name of 9 characters gives 12, and a later one of 5
    // (8) leaves that alone. Flush does not reset it.
    if (length > numtext::Val(maxLengthString_))
        maxLengthString_ = numtext::SignedText(length);
    // Each setter is wrapped by itself, so one that fails does not stop those after it.
    SkipOnError([&] { entry->SetMode(nNewMode); });
    SkipOnError([&] { entry->SetMinValue(nNewMinValue); });
    SkipOnError([&] { entry->SetMaxValue(nNewMaxValue); });
    SkipOnError([&] { entry->SetInitialValue(sNewInitialValue); });
    SkipOnError([&] { entry->SetFinalValue(sNewFinalValue); });
    SkipOnError([&] { entry->SetStepValue(sNewStep); });
    SkipOnError([&] { entry->SetMinStepValue(sNewMinStep); });
    SkipOnError([&] { entry->SetCurrValue(sNewCurrValue); });
    SkipOnError([&] { entry->SetUnits(sNewUnits); });
    SkipOnError([&] { entry->SetFloat(bIsFloatingPoint); });
    // The name is the key, so it must be set before this point. An entry the collection refuses is
    // dropped.
    if (!SkipOnError([&] { VarCollection.Add(entry, entry->Name()); }))
        return nullptr;
    return entry;
}

std::shared_ptr<CVariation> CMultiVariations::Item(const QVariant& key) const
{
    if (IsEmptyKey(key))
        return nullptr;
    return VarCollection.Item(key);
}

qint32 CMultiVariations::lNumberofEvents(int) const
{
    // Counts from the start index to the last state, both included: 5 states starting at 3 give 5
    // - 3 + 1 = 3. The run index plays no part.
    if (variationType_ == QLatin1String("STATE"))
        return Count() - currentStateIndex_ + 1;
    // A fixed value is one step, whatever count a file stored beside it.
    const std::shared_ptr<CVariation> entry = VarCollection.Item(1);
    return entry->Mode() == 0 ? 1 : numtext::ToLong(numtext::Val(entry->NumSteps()));
}

qint32 CMultiVariations::lTotalNumberofEvents(int) const
{
    // Unlike lNumberofEvents, this ignores the start index, so 5 states give 5 wherever the run
    // begins.
    if (variationType_ == QLatin1String("STATE"))
        return Count();
    const std::shared_ptr<CVariation> entry = VarCollection.Item(1);
    return entry->Mode() == 0 ? 1 : numtext::ToLong(numtext::Val(entry->TotalNumSteps()));
}

void CMultiVariations::SetCurrentStateIndex(int value)
{
    if (variationType_ != QLatin1String("STATE")) {
        currentStateIndex_ = 1;
    } else {
        // The upper limit comes first so that the lower one wins: with no entries, 4 becomes 0 and
        // then 1. With 4 entries, 9 becomes 4.
        value = std::min(value, Count());
        value = std::max(value, 1);
        currentStateIndex_ = static_cast<qint16>(value);
    }
    runStateIndex_ = currentStateIndex_;
    runValueChanged_ = true;
}

void CMultiVariations::Flush()
{
    VarCollection.Clear();
    variationID_.clear();
    variationType_.clear();
    currentStateIndex_ = 0;
    runStateIndex_ = 0;
    // Makes the next PULSE send a value even if the one before the flush had been sent.
    runValueChanged_ = true;
}

void CMultiVariations::PULSE()
{
    if (variationType_ == QLatin1String("STATE")) {
        if (runValueChanged_) {
            // A state is sent as the parameter's ID with the state's name, a ramp as its entry's
            // name with the run value. The flag is cleared after the call, so if the engine raises
            // an error the value still counts as unsent.
            Engine().InterpretVariationstoCommands(variationID_, VarCollection.Item(runStateIndex_)->Name());
            runValueChanged_ = false;
        }
        return;
    }
    const auto& entry = VarCollection.Item(1);
    if (entry->RunValueChanged()) {
        Engine().InterpretVariationstoCommands(entry->Name(), entry->RunValue());
        entry->SetRunValueChanged(false);
    }
}

void CMultiVariations::IncrementRunValue()
{
    if (variationType_ == QLatin1String("NUMERIC")) {
        const auto& entry = VarCollection.Item(1);
        const double r = numtext::Val(entry->RunValue());
        const double s = numtext::Val(entry->StepValue());
        // The step's sign follows the direction of the ramp: from 10 to 2 with step 2, a run value
        // of 10 becomes 8. Nothing stops at the final value, so the caller must limit the number
        // of steps.
        const double next = numtext::Val(entry->FinalValue()) >= entry->InitialValue() ? r + s : r - s;
        entry->SetRunValue(numtext::SignedText(next));
    } else if (variationType_ == QLatin1String("STATE")) {
        // Not held to Count either; past the last state, PULSE would ask the collection for a
        // position it lacks.
        ++runStateIndex_;
        runValueChanged_ = true;
    }
}

void CMultiVariations::ResetRunValue()
{
    if (variationType_ == QLatin1String("NUMERIC")) {
        const auto& entry = VarCollection.Item(1);
        // A ramp restarts from its current value, not its initial one. The conversion gives it the
        // same text form that IncrementRunValue writes.
        entry->SetRunValue(numtext::SignedText(numtext::Val(entry->CurrValue())));
    } else if (variationType_ == QLatin1String("STATE")) {
        runStateIndex_ = currentStateIndex_;
        runValueChanged_ = true;
    }
}

void CMultiVariations::SaveIni(platform::profile::ProfileDocument& document, const QString& blockPrefix,
                               int parameterNumber) const
{
    using namespace testfile;
    // LoadIni finds the ID here by parameter number and needs it to build the name of the
    // parameter's section.
    IniWriter(document, blockPrefix + QStringLiteral(" TEST PARAMETER DESCRIPTION"))
        .Put(QStringLiteral("Parameter ") + PlainWhole(parameterNumber), variationID_);
    // The ID is part of the section name, so parameters under one prefix need different IDs or
    // they would write to the same section.
    const QString section = blockPrefix + QLatin1Char(' ') + variationID_;
    IniWriter w(document, section);
    w.Put("Parameter Type ", variationType_);
    w.Put("STATE_CurrentStateIndex ", PlainWhole(currentStateIndex_));
    w.Put("STATE_RunStateIndex ", PlainWhole(runStateIndex_));
    const int count = Count();
    w.Put("STATE_Number Of States ", PlainWhole(count));
    for (int j = 1; j <= count; ++j)
        VarCollection.Item(j)->SaveIni(document, section, parameterNumber, j);
}

void CMultiVariations::LoadIni(const platform::profile::ProfileDocument& document, const QString& blockPrefix,
                               int parameterNumber)
{
    using namespace testfile;
    Flush();
    variationID_ = IniReader(document, blockPrefix + QStringLiteral(" TEST PARAMETER DESCRIPTION"))
                       .Text(QStringLiteral("Parameter ") + PlainWhole(parameterNumber));
    const QString section = blockPrefix + QLatin1Char(' ') + variationID_;
    IniReader r(document, section);
    variationType_ = r.Text("Parameter Type");
    // The entries are not loaded yet, so the indexes cannot be checked against Count here;
    // ClampStateIndexes does that once they are.
    currentStateIndex_ = r.Integer("STATE_CurrentStateIndex");
    runStateIndex_ = r.Integer("STATE_RunStateIndex");
    runValueChanged_ = true;
    // Each state has a section of its own; the model counts them in 16 bits.
    const int count = r.Count("STATE_Number Of States", std::min(document.SectionCount(), 32767));
    for (int j = 1; j <= count; ++j) {
        auto entry = std::make_shared<CVariation>();
        entry->LoadIni(document, section, parameterNumber, j);
        // A refused name keeps its error number, so callers can still test for it, and gains a
        // text naming the state and parameter. Entries added before it stay in the list.
        try {
            VarCollection.Add(entry, entry->Name());
        } catch (const VbError& e) {
            throw VbError(e.Number(), QStringLiteral("the state \"%1\" of parameter \"%2\" is held twice")
                                          .arg(entry->Name(), variationID_));
        }
    }
}

void CMultiVariations::ClampStateIndexes()
{
    // Only a list of states uses its indexes; a ramp keeps what it had.
    if (variationType_ != QLatin1String("STATE"))
        return;
    // At least 1, because std::clamp needs a low bound no greater than the high one. With 3
    // states, a stored 0 becomes 1 and a 7 becomes 3. The two indexes are limited separately, so a
    // run position that differs from the start is kept.
    const int high = std::max(Count(), 1);
    currentStateIndex_ = static_cast<qint16>(std::clamp<int>(currentStateIndex_, 1, high));
    runStateIndex_ = static_cast<qint16>(std::clamp<int>(runStateIndex_, 1, high));
}
