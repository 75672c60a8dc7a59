#include "LoadedContents.h"
#include "Variants.h"

#include "tests/reports/ReportTestSupport.h"
#include "vantor/reports/ReportFile.h"

#include <iostream>

using namespace robustness;
using namespace reporttest;

namespace {

QByteArray SaveOf(const CReportInfo& report)
{
    platform::profile::ProfileDocument document;
    report.SaveIni(document);
    return document.ToBytes();
}

class ReportFileRobustness : public ReportTest {};

// A damaged report file is loaded as far as it is whole or refused with a
// box; the report loaded before stays whole when it is refused. An accepted
// one holds the tests its count gives; a count beyond what the file holds is
// refused.
TEST_F(ReportFileRobustness, DamagedReportFiles)
{
    MakeTwoTestReport();
    const auto loaded = CurrentReport;
    const QByteArray before = SaveOf(*loaded);
    const QByteArray good = ReadAll(Fixture(QStringLiteral("reports/golden/two_tests.rpf")));
    ASSERT_FALSE(good.isEmpty());
    const QString path = InHome(QStringLiteral("DAMAGED.rpf"));
    int variants = 0;
    for (const Variant& variant : VariantsOf(good, 2702) + CountVariantsOf(good)) {
        SCOPED_TRACE(variant.name.toStdString());
        ++variants;
        Put(variant, path);
        CurrentReport = loaded;
        ui::TestResponder::Instance().Clear();
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
        if (LoadReportFile(path)) {
            EXPECT_NE(CurrentReport, loaded);
            EXPECT_TRUE(Shown().isEmpty());
            platform::profile::ProfileDocument file;
            ASSERT_TRUE(file.Load(path));
            ExpectReportHoldsTheFile(*CurrentReport, file);
        } else {
            EXPECT_EQ(CurrentReport, loaded);
            EXPECT_EQ(Shown().size(), 1);
        }
        EXPECT_EQ(SaveOf(*loaded), before);
        EXPECT_TRUE(Unchanged(variant, path));
    }
    ui::TestResponder::Instance().Clear();
    std::cout << "report files: " << variants << " variants\n";
}

} // namespace
