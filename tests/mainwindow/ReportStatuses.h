#pragma once

#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"

#include <QString>
#include <QStringList>

namespace benchtest {

// The statuses of the results a report file holds, as "status|status".
inline QString StatusesIn(const QString& path)
{
    CReportInfo report;
    report.LoadIni(path);
    QStringList statuses;
    for (int i = 1; i <= report.Count(); ++i)
        statuses << report.TestSeq().Item(i)->Status();
    return statuses.join(QLatin1Char('|'));
}

} // namespace benchtest
