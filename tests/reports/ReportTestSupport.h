/*
 * Gives the report tests a known starting state and the helpers that fill a report.
 * ReportTest::SetUp points VANTOR_HOME at a temporary directory and then makes a new
 * CurrentReport, which the helpers change in place. A derived fixture with its own SetUp or
 * TearDown has to call the ones here, or state would carry over between tests. AddFinishedTest
 * loads a test file and copies it into a new report entry; MakeTwoTestReport builds on it and adds
 * the company, header and footer values.
 */
#pragma once

#include "platform/printer/Printer.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/TestFile.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/InitReportInfo.h"
#include "vantor/reports/Report.h"
#include "vantor/reports/ReportView.h"
#include "vantor/base/Globals.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace reporttest {

inline QString Fixture(const QString& name) { return QStringLiteral(VANTOR_TEST_FIXTURES "/") + name; }

inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty and raises no failure here; the caller's
    // comparison has to show it.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // ASSERT_TRUE returns from this helper only: the test is marked as failed, but the caller
    // carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// A test as the main window adds it to the report at the end of a run.
inline void AddFinishedTest(const QString& testFile, const QString& name, const QString& status,
                            const QString& elapsed)
{
    CTestInfo test;
    CTime timing;
    QString error;
    // Stops before the report is touched, so a file that cannot be read adds no entry.
    ASSERT_TRUE(ReadTestFile(testFile, test, timing, &error)) << error.toStdString();
    CurrentReport->SetRepTitle(QStringLiteral("VANTOR Test Report : "));
    CurrentReport->SetRepDate(QStringLiteral("12-12-2026"));
    CurrentReport->SetRepTime(QStringLiteral("20:15:06"));
    CurrentReport->AddTestToReport();
    // Count() is the index of the entry just added, since Item() counts from 1. The reference
    // makes the changes below act on the report itself.
    CTestInfo& item = *CurrentReport->TestSeq().Item(CurrentReport->Count());
    CopyTestIntoReport(item, test);
    // Set after the copy, so that nothing copied from the file can replace the values the caller
    // asked for.
    item.SetTestName(name);
    item.SetStatus(status);
    item.SetTimeElapsed(elapsed);
    // The status is compared in upper case, so "Pass" matches. A "FAIL" test skips this loop and
    // keeps its fail values as copied.
    if (status.toUpper().contains(QLatin1String("PASS"))) {
        for (const auto& m : item.MultiCollection)
            m->VarCollection.Item(1)->SetFailValue(QStringLiteral("N/A"));
    }
}

// The report of the golden files: a dips test (numeric ramp, state list,
// general parameters) that passed and a power-magnetics test with a coil
// that failed.
inline void MakeTwoTestReport()
{
    AddFinishedTest(Fixture(QStringLiteral("model/fixtures/dips.PLS")), QStringLiteral("/bench/tests/DIPS.PLS"),
                    QStringLiteral("Pass"), QStringLiteral("0000:12:30"));
    AddFinishedTest(Fixture(QStringLiteral("model/fixtures/powermagnetics.PLS")), QStringLiteral("/bench/tests/PM.PLS"),
                    QStringLiteral("FAIL"), QStringLiteral("0000:00:05"));
    // Item(2) is the failed test only if the report was empty at the start, so call this on a
    // fresh report.
    CurrentReport->TestSeq().Item(2)->MultiCollection.Item(1)->VarCollection.Item(1)->SetFailValue(
        QStringLiteral("42"));
    CurrentReport->SetCompanyName(QStringLiteral("Bench Ltd"));
    // Items are addressed by position and rely on the default parameters: headers 1 and 2, then
    // footers 1 ("Ambient Temperature") and 4 ("Tested by").
    CurrentReport->ReportHeaders().Item(1)->SetValue(QStringLiteral("Drive unit"));
    CurrentReport->ReportHeaders().Item(2)->SetValue(QStringLiteral("SN 1234"));
    CurrentReport->ReportFooters().Item(1)->SetValue(QStringLiteral("21"));
    CurrentReport->ReportFooters().Item(4)->SetValue(QStringLiteral("A. Tester"));
}

inline void SetSetting(const QString& name, const QString& value)
{
    if (!SetupParameters)
        SetupParameters = std::make_shared<CSetupParameters>();
    // Item() is asked only for a name that is present; a new name is added under "OPTIONS"
    // instead.
    if (auto item = SetupParameters->SetupParameters().Contains(name) ? SetupParameters->Item(name) : nullptr)
        item->SetValue(value);
    else
        SetupParameters->Add(name, value, QStringLiteral("OPTIONS"));
}

// Each test gets a settings directory of its own and a fresh report.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousHome_ = qgetenv("VANTOR_HOME");
        // Must come before InitReportInfo, which deletes the temporary results log in the settings
        // directory; otherwise it would act on the directory set outside the test.
        qputenv("VANTOR_HOME", home_.path().toUtf8());
        ui::TestResponder::Instance().Clear();
        SetupParameters = std::make_shared<CSetupParameters>();
        FullReportAvailable = false;
        ReportChanged = false;
        InitReportInfo();
        Report& view = Report::View();
        // Undoes what an earlier test may have loaded into the view's grid or shown there.
        view.grdFullReport->SetRows(2);
        view.grdFullReport->SetCols(2);
        view.grdFullReport->Clear();
        view.grdFullReport->hide();
    }
    void TearDown() override
    {
        // Checked before Clear: an answer still queued means that a dialog the test expected never
        // appeared.
        EXPECT_EQ(ui::TestResponder::Instance().Pending(), 0);
        ui::TestResponder::Instance().Clear();
        qputenv("VANTOR_HOME", previousHome_);
        // Drops a printer that a derived fixture installed, so that the next test does not print
        // into it.
        platform::printer::SetSystemPrinter(nullptr);
    }
    QString Home() const { return home_.path(); }
    QString InHome(const QString& name) const { return QDir(home_.path()).filePath(name); }
    const QList<ui::DialogRecord>& Shown() const { return ui::TestResponder::Instance().Shown(); }

private:
    // The directory is deleted with the fixture object, after TearDown has put VANTOR_HOME back.
    QTemporaryDir home_;
    QByteArray previousHome_;
};

} // namespace reporttest
