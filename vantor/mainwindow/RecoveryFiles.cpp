/*
 * Writes a changed test or an unsaved report to a new file in the settings folder. Both savers
 * clear one shared failure text, return early when there is nothing to keep, then pick an unused
 * path and hand a writer to a common helper that logs the outcome. The failure text speaks only of
 * the latest call, so read it before the next one.
 */
#include "vantor/mainwindow/RecoveryFiles.h"

#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "vantor/base/Globals.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CTime.h"
#include "vantor/model/TestFile.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/ReportFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <functional>

namespace {

// A name in the settings folder that no file has yet: the kind and the time
// of the close, so several closes keep several files.
QString FreeRecoveryPath(const QString& kind, const QString& extension)
{
    const QDir folder(platform::profile::SettingsDirectory());
    const QString stem = QStringLiteral("Recovered %1 %2")
                             .arg(kind, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")));
    QString path = folder.filePath(stem + extension);
    // A link whose target is gone does not count as existing, so links are asked for separately. A
    // second file within the same second gets " (2)" before its extension, a third " (3)".
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = folder.filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension));
    return path;
}

QString recoveryFailure;

// The writer can fail by returning false with its text or by throwing VbError; both end in the
// same failure text and an empty path. Other exceptions pass through.
QString Keep(const QString& what, const QString& path, const std::function<bool(QString*)>& write)
{
    QString error;
    bool written = false;
    try {
        written = write(&error);
    } catch (const VbError& e) {
        error = e.Description();
    }
    if (written) {
        qWarning("%s", qUtf8Printable(QStringLiteral("The %1 was kept in %2").arg(what, path)));
        return path;
    }
    recoveryFailure = QStringLiteral("The %1 could not be kept in %2: %3").arg(what, QDir::toNativeSeparators(path), error);
    qWarning("%s", qUtf8Printable(recoveryFailure));
    return QString();
}

// The program has ended (its close-down kept what it held): what runs on
// beneath it keeps nothing more.
bool ProgramHasEnded()
{
    return ApplicationHooks().ProgramEnded && ApplicationHooks().ProgramEnded();
}

} // namespace

QString KeepChangedTest()
{
    recoveryFailure.clear();
    // The writer dereferences both the test and its timing, so neither may be null.
    if (ProgramHasEnded() || !TestChanged || !CurrentTest || !TestTiming)
        return QString();
    const QString path = FreeRecoveryPath(QStringLiteral("test"), QStringLiteral(".PLS"));
    const QString kept =
        Keep(QStringLiteral("changed test \"%1\"").arg(CurrentTest->TestName()), path,
             [&path](QString* error) { return WriteTestFile(path, *CurrentTest, *TestTiming, error); });
    // A file holds the changes now.
    if (!kept.isEmpty())
        TestChanged = false;
    return kept;
}

QString KeepUnsavedReport()
{
    recoveryFailure.clear();
    if (ProgramHasEnded() || !CurrentReport || !ReportHoldsUnsaved())
        return QString();
    const QString path = FreeRecoveryPath(QStringLiteral("report"), QStringLiteral(".rpf"));
    const QString what = CurrentReport->HasUnsavedResults()
                             ? QStringLiteral("report with unsaved results")
                             : QStringLiteral("changed report \"%1\"").arg(CurrentReport->ReportName());
    // No flag is cleared here, unlike for the test: whether a later call writes again rests on
    // ReportHoldsUnsaved.
    return Keep(what, path,
                [&path](QString* error) { return WriteReportFile(path, error); });
}

QString RecoveryFailure()
{
    return recoveryFailure;
}
