/*
 * Sets up a fresh report in steps that each run under SkipOnError, so a text that fails to load
 * costs only its own parameter. The new report must come first, since the parameters are added to
 * CurrentReport; the Word export later reads them by position.
 */
#include "vantor/reports/InitReportInfo.h"

#include "common/VbError.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/ResultsLog.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"

void InitReportInfo()
{
    SkipOnError([] { CurrentReport = std::make_shared<CReportInfo>(); });
    SkipOnError([] { CurrentReport->Flush(); });
    SkipOnError([] { KillTemporaryResultsLog(); });
    for (int number : {260, 261, 262, 265})
        SkipOnError([&] { CurrentReport->AddHeaderParam(LoadResString(number)); });
    const struct {
        int number;
        qint16 width;
    } footers[] = {{266, 800}, {267, 800}, {268, 800}, {269, 3800}, {270, 3800}};
    for (const auto& f : footers)
        SkipOnError([&] { CurrentReport->AddFooterParam(LoadResString(f.number), f.width); });
}
