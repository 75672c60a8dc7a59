#pragma once

#include <QString>

// The options and interface settings of the settings file.

// Copies the 26 option and interface keys of the settings file, each with
// its default, into SetupParameters (which must exist). A parameter already
// held keeps its value.
void LoadOptionsSettings();

// [GENERAL] COMPANY_NAME, read anew at each call; empty when absent.
QString GetCompanyName();

// For the view "Report" (exactly), gives the report view's TestName and
// ReportComment the font of [OPTIONS] FONT, when one is set.
void ApplyReportFont(const QString& viewName);
