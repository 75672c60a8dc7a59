#pragma once

#include "vantor/base/Globals.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"

namespace benchtest {

// A small test of the type: one step, every value fixed at a short
// one, every list at its first state, no delay between steps.
inline void MakeSmallTest()
{
    const struct {
        const char* id;
        const char* value;
    } shortValues[] = {{"TINTERVAL", "0.5"}, {"Number of Events", "1"}, {"T1", "0.01"},
                       {"T2", "0.1"},        {"T3", "0.01"}};
    for (int i = 1; i <= CurrentTest->Count(); ++i) {
        const auto parameter = CurrentTest->Item(i);
        if (parameter->VariationType() == QLatin1String("NUMERIC")) {
            const auto entry = parameter->Item(1);
            entry->SetMode(0);
            QString value = entry->InitialValueText();
            for (const auto& small : shortValues)
                if (parameter->VariationID() == QLatin1String(small.id))
                    value = QString::fromLatin1(small.value);
            if (parameter->VariationID() == QLatin1String("TEVENT"))
                value = entry->Units().contains(QLatin1String("period")) ? QStringLiteral("5") : QStringLiteral("0.1");
            entry->SetInitialValue(value);
            entry->SetCurrValue(value);
        } else {
            while (parameter->Count() > 1)
                parameter->VarCollection.Remove(parameter->Count());
            parameter->SetCurrentStateIndex(1);
        }
    }
    TestTiming->SetStepDelay(0);
    TestTiming->SetTestDurationMode(3);
    TestTiming->SetTestDuration(1);
}

// The small test as the sweeps run it on the bench: no warm-up before the
// first step (it sends nothing and would be waited out in real time), and a
// power-magnetics step that holds its coil's current for no time at all.
inline void MakeShortestTest(const QString& type)
{
    MakeSmallTest();
    TestTiming->SetInitialWarmup(0);
    if (type.startsWith(QLatin1String("POWER MAGNETICS"))) {
        TestTiming->SetStepDurationMode(0);
        TestTiming->SetStepDuration(0);
    }
}

// Why the last run GO started was aborted, as the run recorded it (the
// comment of its report entry); empty when it was not.
inline QString RunEndReason()
{
    QString reason = AbortedRunReason();
    return reason.remove(QStringLiteral("The test was aborted: "));
}

} // namespace benchtest
