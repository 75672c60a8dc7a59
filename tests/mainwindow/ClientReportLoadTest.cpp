#include "SweepTraffic.h"

#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "tests/support/FileBytes.h"
#include "vantor/automation/Remotecontrol.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/reports/CReportInfo.h"

#include <QDir>
#include <memory>

namespace {

using namespace sweeptest;

// A client's run of each shipped type, saved after the run under the report
// name the client gave, then loaded again by the same client: the load reads
// the file and leaves it as the save wrote it, byte for byte.
class ClientReportLoad : public SweepBench, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        client_.reset();
        RemoteControlActive = false;
        SweepBench::TearDown();
    }

    std::unique_ptr<Remotecontrol> client_;
};

TEST_P(ClientReportLoad, TheLoadLeavesTheSavedRunAsItWas)
{
    const QString type = QString::fromLatin1(GetParam());
    ChooseSmallTest(type);
    if (HasFatalFailure())
        return;
    const QString report = QDir(home_.path()).filePath(QStringLiteral("CLIENT.rpf"));
    client_ = std::make_unique<Remotecontrol>();
    client_->SetReportSaveAfterTest(true);
    client_->SetReportName(report);
    // A power-magnetics run asks the operator at the bench to set the
    // coil's switch.
    if (IsPowerMagnetics(type))
        ui::TestResponder::Instance().QueueMsgBoxResult(ui::vbOK);
    try {
        client_->TestRun();
    } catch (const VbError& error) {
        FAIL() << "TestRun: " << error.Description().toStdString();
    }
    ASSERT_EQ(client_->TestStatus().toStdString(), "PASS");
    const QByteArray saved = testsupport::ReadBytes(report);
    ASSERT_TRUE(saved.contains("TestCount=1")) << saved.toStdString();
    ASSERT_TRUE(saved.contains("Pulse Type=" + type.toLatin1())) << saved.toStdString();

    EXPECT_TRUE(client_->TestLoadReport(report).toBool());

    const QByteArray after = testsupport::ReadBytes(report);
    EXPECT_TRUE(after == saved) << "the load rewrote the file; it begins now:\n" << after.left(200).toStdString();
    // The report shown is the run the file holds.
    ASSERT_EQ(CurrentReport->Count(), 1);
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->PulseType().toStdString(), type.toStdString());
    EXPECT_EQ(CurrentReport->TestSeq().Item(1)->Status().toStdString(), "PASS");
}

std::string TypeName(const ::testing::TestParamInfo<const char*>& info) { return TypeTestName(info.param); }

INSTANTIATE_TEST_SUITE_P(ShippedTypes, ClientReportLoad, ::testing::ValuesIn(kShippedTypes), TypeName);

} // namespace
