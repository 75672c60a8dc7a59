#pragma once

#include "vantor/reports/OptionsSettings.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class Report;

// The report view's module: the page (header and footer rows, title, date,
// time, company, the test shown), the test block's rows, the full test
// report's layout and the view's editing handlers. Everything works on the
// report view of the main window (Report::View()).

// The numbers of row elements (1 up) that exist now.
struct ReportRowCountsRecord {
    qint16 ParamRows = 0;
    qint16 GenParamRows = 0;
    qint16 StateParamRows = 0;
    qint16 HeaderRows = 0;
    qint16 FooterRows = 0;
};
extern ReportRowCountsRecord ReportRowCounts;

// Fills the whole page from CurrentReport and shows its first test.
void ShowReportPage();
void ShowReportHeader();
void ShowReportFooter();
// Captions from the numbered texts, and the company from the settings.
void SetReportLabels();

// Shows test p (from 1) of CurrentReport in the test block; a number outside
// the report shows an empty block.
void ShowReportTest(qint32 p);
// Row loaders: "Load" makes and places row n, "Unload" destroys it.
void LoadParamRows(qint16 row, const QString& action, double top);
void LoadStateParamRows(qint16 row, const QString& action, double top);
void LoadGenParamRows(qint16 row, const QString& action, double top);
void LoadSpecialRows(qint16 row, const QString& action, double top);
void ShowSpecialObject(qint32 p, double top);

// Lays out the page for the full test report (show not 0) or without it.
void LayoutFullReport(qint16 show);
// Builds the view: font, captions, page, and the results of the last run
// when the settings ask for the full test report.
void BuildReportView();

// The main window's report-view members, on the view inside it.
void ResizeReportView();
void RefreshTestScrollBar();

// What the automation object asks of the report after a test; no value
// while no automation object exists. Set by the automation class.
struct ReportAutomationRequest {
    bool ReportSaveAfterTest = false;
    bool ReportPrintAfterTest = false;
    QString ReportName = QStringLiteral("temp.rpf");
};
extern std::function<std::optional<ReportAutomationRequest>()> ReportAutomationObject;
// The report file an automation save after a test was asked to write and
// did not write (refused, full disk, bad name), as a message shows it, with
// the reason; empty after a save that wrote it, and while none was asked.
extern QString ReportAutomationSaveFailed;

// What the report view needs of the main window above it: the test files'
// save command (mnuSave_Click). The main window sets it when the program
// starts; unset, nothing is saved.
struct ReportWindowHooks {
    std::function<void()> SaveTestFile;
};
ReportWindowHooks& ReportHooks();

// The report view's part of Pulse1.ShowReportView after the view became
// current (steps 9 and 10): the caption, and, for a report that holds a
// run's results, the automation object's save and word-processor report.
void FinishShowReportView();

// True when the setting's value, upper-cased, contains "YES".
bool SettingSaysYes(const QString& name);

// The height and width of "T" in the main window's font, in twips.
double TextHeightT();
double TextWidthT();

// Connects the view's change and scroll handlers (done by Report).
void ConnectReportHandlers(Report& report);
