#include "ProgramOnTheBench.h"
#include "SmallTestOnTheBench.h"

#include "platform/ui/Dialogs.h"
#include "tests/support/FastClock.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/TemporaryResultsLog.h"
#include "vantor/base/Globals.h"

#include <QFile>
#include <sys/stat.h>

namespace {

// A power-magnetics run whose results log cannot be written (a FIFO holds
// its name): the run does not go on without its results. It ends ABORTED
// with the log named and the reason, the operator is told once, and what
// holds the name is left as it stands.
class PowerMagneticsResultsLog : public benchtest::ProgramOnTheBench {
protected:
    PowerMagneticsResultsLog()
        : useClock(clock)
    {
        SettleLinks(clock);
    }

    testsupport::SkipWaitsClock clock;
    testsupport::ScopedClock useClock;
};

bool IsFifo(const QString& path)
{
    struct stat entry {};
    return lstat(QFile::encodeName(path).constData(), &entry) == 0 && S_ISFIFO(entry.st_mode);
}

TEST_F(PowerMagneticsResultsLog, ALogTheRunCannotWriteIsToldOnceAndEndsTheRun)
{
    for (const char* type : {"POWER MAGNETICS CONTINUOUS", "POWER MAGNETICS BURST"}) {
        SCOPED_TRACE(type);
        SelectType(QString::fromLatin1(type));
        if (HasFatalFailure())
            return;
        benchtest::MakeSmallTest();
        TestTiming->SetInitialWarmup(0);
        TestTiming->SetStepDurationMode(0);
        TestTiming->SetStepDuration(1);
        const QString log = TemporaryResultsLogPath();
        QFile::remove(log);
        ASSERT_EQ(mkfifo(QFile::encodeName(log).constData(), 0600), 0);

        ui::TestResponder::Instance().Clear();
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord&) {});
        cmdGOButton_Click();
        ui::TestResponder::Instance().SetUnexpectedHandler([](const ui::DialogRecord& record) {
            ADD_FAILURE() << "Unexpected " << record.kind.toStdString() << ": \"" << record.title.toStdString()
                          << "\" / \"" << record.prompt.toStdString() << "\"";
        });

        EXPECT_EQ(CurrentTest->Status().toStdString(), "ABORTED");
        const QString named = QStringLiteral("The results log %1 cannot be written: ").arg(log);
        EXPECT_TRUE(benchtest::RunEndReason().startsWith(named)) << benchtest::RunEndReason().toStdString();
        int telling = 0;
        for (const ui::DialogRecord& box : ui::TestResponder::Instance().Shown())
            telling += box.prompt.contains(named) ? 1 : 0;
        EXPECT_EQ(telling, 1);
        EXPECT_TRUE(IsFifo(log));
        QFile::remove(log);
    }
}

} // namespace
