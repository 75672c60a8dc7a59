/*
 * Compares loaded objects with the file they came from, reading the file again through
 * ProfileDocument as the independent side. Counts are checked first and with ASSERT, because the
 * loops after them run to the loaded count and fetch items by it. A report check goes through its
 * tests and hands each to the test check with its block number. Cells instead flattens a grid into
 * a list, so that two states of it can be compared at once.
 */
#include "LoadedContents.h"

#include "common/NumberText.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/CVariation.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/GridControl.h"

#include <gtest/gtest.h>

namespace robustness {

namespace {

// A whole number as the file gives it.
double Number(const QString& text) { return numtext::RoundHalfEven(numtext::Val(text)); }

} // namespace

void ExpectTestHoldsTheFile(const CTestInfo& test, const platform::profile::ProfileDocument& file, int n)
{
    // The trailing space is part of the section name: n = 2 gives "Test2 Test Information".
    const QString block = QStringLiteral("Test%1 ").arg(n);
    const auto value = [&](const QString& section, const QString& key) { return file.Value(block + section, key); };
    const QString info = QStringLiteral("Test Information");
    EXPECT_EQ(test.PulseType().toStdString(), value(info, QStringLiteral("Pulse Type")).toStdString());
    // Number rounds halves to the even neighbour, so a count written as 2.5 is expected to load as
    // 2.
    ASSERT_EQ(test.Count(), Number(value(info, QStringLiteral("Variation Count"))));
    for (int k = 1; k <= test.Count(); ++k) {
        const auto parameter = test.Item(k);
        // The ID is also the name of the parameter's own section, so the lookups below depend on
        // it: its states lie in "Test1 <ID> STATE 1" and so on.
        const QString id = parameter->VariationID();
        EXPECT_EQ(id, value(QStringLiteral("TEST PARAMETER DESCRIPTION"), QStringLiteral("Parameter %1").arg(k)));
        ASSERT_EQ(parameter->Count(), Number(value(id, QStringLiteral("STATE_Number Of States")))) << id.toStdString();
        for (int j = 1; j <= parameter->Count(); ++j)
            EXPECT_EQ(parameter->VarCollection.Item(j)->Name(),
                      value(id + QStringLiteral(" STATE %1").arg(j), QStringLiteral("Name")));
    }
    const QString general = QStringLiteral("General Parameter Information");
    // General parameters have no sections of their own; their names are numbered keys in this one.
    ASSERT_EQ(test.CountGeneralParameters(), Number(value(general, QStringLiteral("GenParameter Count"))));
    for (int k = 1; k <= test.CountGeneralParameters(); ++k)
        EXPECT_EQ(test.GenCollection.Item(k)->Name(), value(general, QStringLiteral("GenName#%1").arg(k)));
}

void ExpectTimingHoldsTheFile(const CTime& timing, const platform::profile::ProfileDocument& file)
{
    const auto value = [&](const char* key) {
        // The section is fixed to block 1, and the file's values are rounded to whole numbers
        // before comparing.
        return Number(file.Value(QStringLiteral("Test1 Time Information"), QString::fromLatin1(key)));
    };
    EXPECT_EQ(timing.TestDuration(), value("TestDuration"));
    EXPECT_EQ(timing.TestDurationMode(), value("TestDurationMode"));
    EXPECT_EQ(timing.StepDuration(), value("StepDuration"));
    EXPECT_EQ(timing.StepDurationMode(), value("StepDurationMode"));
    EXPECT_EQ(timing.StepDelay(), value("StepDelay"));
    EXPECT_EQ(timing.StepDelayMode(), value("StepDelayMode"));
    EXPECT_EQ(timing.InitialWarmup(), value("InitialWarmup"));
    EXPECT_EQ(timing.InitialWarmupMode(), value("InitialWarmupMode"));
}

void ExpectReportHoldsTheFile(const CReportInfo& report, const platform::profile::ProfileDocument& file)
{
    ASSERT_EQ(report.Count(), Number(file.Value(QStringLiteral("Report"), QStringLiteral("TestCount"))));
    for (int i = 1; i <= report.Count(); ++i) {
        SCOPED_TRACE(i);
        const auto test = report.TestSeq().Item(i);
        // The report keeps no list of names; each is stored in its test's own block.
        EXPECT_EQ(test->TestName(),
                  file.Value(QStringLiteral("Test%1 Test Information").arg(i), QStringLiteral("Test File Name")));
        // An ASSERT that fails in there ends only that call, so the remaining tests are still
        // checked. The trace above tells which test it was.
        ExpectTestHoldsTheFile(*test, file, i);
    }
}

QStringList Cells(GridControl& grid)
{
    // The size comes first because the cells alone do not show the shape: A and B in one row or in
    // one column would give the same list. Two rows of one column give 2, 1, A, B.
    QStringList cells{QString::number(grid.Rows()), QString::number(grid.Cols())};
    for (int r = 0; r < grid.Rows(); ++r)
        for (int c = 0; c < grid.Cols(); ++c)
            cells << grid.TextAt(r, c);
    return cells;
}

} // namespace robustness
