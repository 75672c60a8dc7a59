#pragma once

#include "common/KeyedCollection.h"
#include "vantor/model/CGenParam.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/base/PrintHelpers.h"

#include <QString>
#include <memory>

namespace platform::profile {
class ProfileDocument;
}

// The report: copies of the tests run, in the order they were added or
// loaded, the header and footer parameters (keyed by the name they were
// added with, without regard to letter case), a title, a date, a time, a
// company name and the name of its file.
class CReportInfo {
public:
    using Tests = KeyedCollection<std::shared_ptr<CTestInfo>>;
    using Params = KeyedCollection<std::shared_ptr<CGenParam>>;

    Tests& TestSeq() { return testSeq_; }
    const Tests& TestSeq() const { return testSeq_; }
    Params& ReportHeaders() { return headers_; }
    const Params& ReportHeaders() const { return headers_; }
    Params& ReportFooters() { return footers_; }
    const Params& ReportFooters() const { return footers_; }

    qint32 Count() const { return testSeq_.Count(); }

    // Removes every header and footer parameter, then Flush.
    void FlushAll();
    // Appends a new empty test; the caller fills item Count.
    void AddTestToReport();
    // A name already held (any letter case) raises error 457; nothing is added.
    void AddHeaderParam(const QString& name);
    void AddFooterParam(const QString& name, qint16 width);

    // Prints the report on the system printer (empty name), or writes it as
    // text into the named file.
    void PrintInfo(const QString& fileName) const;

    // The report's keys, its tests and its parameters, into a document (the
    // caller saves it) or as a new file that replaces the old one whole. Loading replaces the whole content; an error in the file
    // propagates with the report part-read, so callers read into a fresh
    // report. A header or footer name held twice is kept once.
    void SaveIni(platform::profile::ProfileDocument& document) const;
    bool SaveIni(const QString& fileName, QString* error = nullptr) const;
    void LoadIni(const platform::profile::ProfileDocument& document);
    void LoadIni(const QString& fileName);

    // Accepted and kept nowhere.
    void SetEquipTested(const QString&) {}

    // Removes every test; empties date, time, company and title; the name
    // becomes "Untitled". Header and footer parameters keep their values.
    void Flush();

    // True from a test entering the report until the report is written to a
    // file (MarkSaved), loaded or emptied: its results are then in no file.
    bool HasUnsavedResults() const { return unsavedResults_; }
    void MarkSaved() { unsavedResults_ = false; }

    QString RepDate() const { return repDate_; }
    void SetRepDate(const QString& value) { repDate_ = value; }
    QString RepTime() const { return repTime_; }
    void SetRepTime(const QString& value) { repTime_ = value; }
    QString CompanyName() const { return companyName_; }
    void SetCompanyName(const QString& value) { companyName_ = value; }
    QString RepTitle() const { return repTitle_; }
    void SetRepTitle(const QString& value) { repTitle_ = value; }
    QString ReportName() const { return reportName_; }
    void SetReportName(const QString& value) { reportName_ = value; }

private:
    void PrintFullTestReport(PrinterObject* printerObject, qint16 nFileNum) const;

    Tests testSeq_;
    Params headers_;
    Params footers_;
    QString repDate_;
    QString repTime_;
    QString companyName_;
    QString repTitle_;
    QString reportName_;
    bool unsavedResults_ = false;
};

// Copies a finished test into a report item. The item gets its own copy of
// the coil, so a coil edited later leaves the report's record as it was.
void CopyTestIntoReport(CTestInfo& item, const CTestInfo& source);
