#pragma once

#include "platform/profile/Profile.h"

#include <QStringList>

class CReportInfo;
class GridControl;
class CTestInfo;
class CTime;

// What a reader that accepted a file must have made of it: the items the
// file's counts give, under the names the file gives them.
namespace robustness {

// Test block n of the file: its type, its parameters (names and states)
// and its general parameters.
void ExpectTestHoldsTheFile(const CTestInfo& test, const platform::profile::ProfileDocument& file, int n);
// The time section of test block 1.
void ExpectTimingHoldsTheFile(const CTime& timing, const platform::profile::ProfileDocument& file);
// Every test block the report's count names, with the name it records.
void ExpectReportHoldsTheFile(const CReportInfo& report, const platform::profile::ProfileDocument& file);

// What a grid shows: its size, then every cell row by row.
QStringList Cells(GridControl& grid);

} // namespace robustness
