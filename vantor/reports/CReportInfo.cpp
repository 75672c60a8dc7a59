#include "vantor/reports/CReportInfo.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/model/TestFile.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CoilDatabase.h"
#include "vantor/model/TestFileValues.h"
#include "vantor/base/Globals.h"

#include <algorithm>

namespace {

const QString kReport = QStringLiteral("Report");
const QString kHeaders = QStringLiteral("RepHeaders");
const QString kFooters = QStringLiteral("RepFooters");

void EmptyParams(CReportInfo::Params& params)
{
    while (params.Count() > 0)
        params.Remove(1);
}

void SaveParams(platform::profile::ProfileDocument& document, const QString& section, const QString& countKey,
                const CReportInfo::Params& params)
{
    document.SetValue(kReport, countKey, testfile::PlainWhole(params.Count()));
    for (int k = 1; k <= params.Count(); ++k)
        params.Item(k)->SaveIni(document, section, k);
}

// A name that comes back twice (two parameters an automation client gave one
// name) is kept once, so the rest of the report still loads.
void LoadParams(const platform::profile::ProfileDocument& document, const QString& section,
                const QString& countKey, CReportInfo::Params& params)
{
    // Each parameter has keys of its own in its section.
    const int count = testfile::IniReader(document, kReport)
                          .Count(countKey, std::min(document.KeyCount(section), 32767));
    for (int k = 1; k <= count; ++k) {
        auto parameter = std::make_shared<CGenParam>();
        parameter->LoadIni(document, section, k, false);
        if (!params.Contains(parameter->Name()))
            params.Add(parameter, parameter->Name());
    }
}

// What a report file cut short lacks: its test count, a part of a test it
// counts (a section or key the test's block names, as in a test file, and
// the type, first values and units the report shows), or
// the name of a header or footer it counts. Empty when the file is whole.
// The readers take a missing key as empty, so without this a cut report
// would load as one with tests, parameters or footers missing, or a test
// with a parameter of no type and no values. A missing header or footer
// count stays what it was: no header or footer.
QString MissingPart(const platform::profile::ProfileDocument& document, const CReportInfo& report)
{
    if (!document.Contains(kReport, QStringLiteral("TestCount")) ||
        !numtext::IsNumeric(document.Value(kReport, QStringLiteral("TestCount"))))
        return MissingKeyText(kReport, QStringLiteral("TestCount"));
    for (int i = 1; i <= report.Count(); ++i) {
        const CTestInfo& test = *report.TestSeq().Item(i);
        // The report shows each test's type, and each state's first value
        // with its unit: a test without them would show another test.
        static const BlockKeys shown{{QStringLiteral("Pulse Type")}, {QStringLiteral("Initial"), QStringLiteral("Units")}};
        if (const QString cut = MissingPartOfTestBlock(document, test, i, shown); !cut.isEmpty())
            return cut;
        // A test of a coil's type was saved with the whole of its coil.
        const QString special = QStringLiteral("Test%1 Special Parameter Information").arg(i);
        if (!TypeHoldsCoil(test.PulseType()))
            continue;
        if (const QString key = CCoil::MissingKey(document, special); !key.isEmpty())
            return MissingKeyText(special, key);
    }
    const auto paramsEnd = [&](const QString& section, int count) {
        for (int k = 1; k <= count; ++k)
            if (const QString key = QStringLiteral("GenName#%1").arg(k); !document.Contains(section, key))
                return MissingKeyText(section, key);
        return QString();
    };
    // The counts as the file gives them: a name held twice is kept once.
    const auto countOf = [&document](const QString& section, const char* key) {
        return testfile::IniReader(document, kReport)
            .Count(QString::fromLatin1(key), std::min(document.KeyCount(section), 32767));
    };
    if (const QString cut = paramsEnd(kHeaders, countOf(kHeaders, "HeaderCount")); !cut.isEmpty())
        return cut;
    return paramsEnd(kFooters, countOf(kFooters, "FooterCount"));
}

} // namespace

void CReportInfo::FlushAll()
{
    EmptyParams(headers_);
    EmptyParams(footers_);
    Flush();
}

void CReportInfo::AddTestToReport()
{
    testSeq_.Add(std::make_shared<CTestInfo>());
    unsavedResults_ = true;
}

void CReportInfo::AddHeaderParam(const QString& name)
{
    auto parameter = std::make_shared<CGenParam>();
    parameter->SetName(name);
    headers_.Add(parameter, name);
}

void CReportInfo::AddFooterParam(const QString& name, qint16 width)
{
    auto parameter = std::make_shared<CGenParam>();
    parameter->SetName(name);
    parameter->SetWidth(width);
    footers_.Add(parameter, name);
}

void CReportInfo::Flush()
{
    const int count = testSeq_.Count();
    for (int i = 0; i < count; ++i)
        testSeq_.Remove(1);
    repDate_.clear();
    repTime_.clear();
    companyName_.clear();
    repTitle_.clear();
    reportName_ = QStringLiteral("Untitled");
    unsavedResults_ = false;
    // Nothing is left of the report that anybody edited.
    ReportChanged = false;
}

void CReportInfo::SaveIni(platform::profile::ProfileDocument& document) const
{
    testfile::IniWriter report(document, kReport);
    report.Put("Date", repDate_);
    report.Put("Time", repTime_);
    report.Put("CompanyName", companyName_);
    report.Put("Title", repTitle_);
    report.Put("TestCount", testfile::PlainWhole(Count()));
    for (int i = 1; i <= Count(); ++i)
        testSeq_.Item(i)->SaveIni(document, i);
    SaveParams(document, kHeaders, QStringLiteral("HeaderCount"), headers_);
    SaveParams(document, kFooters, QStringLiteral("FooterCount"), footers_);
}

bool CReportInfo::SaveIni(const QString& fileName, QString* error) const
{
    // A new file: nothing of what the old one held stays.
    platform::profile::ProfileDocument document;
    SaveIni(document);
    return document.Save(fileName, error);
}

void CReportInfo::LoadIni(const platform::profile::ProfileDocument& document)
{
    FlushAll();
    testfile::IniReader report(document, kReport);
    repDate_ = report.Text("Date");
    repTime_ = report.Text("Time");
    companyName_ = report.Text("CompanyName");
    repTitle_ = report.Text("Title");
    // Each test has sections of its own: a count beyond them is damage, and
    // would make a test for every number up to it.
    const qint32 tests = report.Count("TestCount", document.SectionCount());
    for (qint32 i = 1; i <= tests; ++i) {
        auto test = std::make_shared<CTestInfo>();
        // A report keeps the values as recorded: no mains-frequency update.
        test->LoadIni(document, i, false);
        // A coil section in the block of a test of another type is what an
        // earlier report left in the file, not this test's.
        if (!TypeHoldsCoil(test->PulseType()))
            test->SpecialObject.reset();
        // The test's name is its record's file name; the block reader leaves
        // it "Untitled".
        test->SetTestName(testfile::IniReader(document, QStringLiteral("Test%1 Test Information").arg(i))
                              .Text("Test File Name"));
        testSeq_.Add(test);
    }
    LoadParams(document, kHeaders, QStringLiteral("HeaderCount"), headers_);
    LoadParams(document, kFooters, QStringLiteral("FooterCount"), footers_);
    if (const QString missing = MissingPart(document, *this); !missing.isEmpty())
        throw VbError(5, QStringLiteral("The file is not complete: ") + missing + QLatin1Char('.'));
}

void CReportInfo::LoadIni(const QString& fileName)
{
    platform::profile::ProfileDocument document;
    document.Load(fileName);
    LoadIni(document);
}

void CopyTestIntoReport(CTestInfo& item, const CTestInfo& source)
{
    item.CopyInfo(source);
    if (source.SpecialObject)
        item.SpecialObject = std::make_shared<CCoil>(*source.SpecialObject);
}
