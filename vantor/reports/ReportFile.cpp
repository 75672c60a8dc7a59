#include "vantor/reports/ReportFile.h"

#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShownName.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/Report.h"
#include "vantor/reports/ReportView.h"
#include "vantor/reports/ResultsLog.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kReport = QStringLiteral("Report");
const QString kLogged = QStringLiteral("Logged Results");
const QString kLogKey = QStringLiteral("FULL REPORT NAME");

void ShowNotValid(const QString& name, const QString& reason = QString())
{
    QString text = LoadResString(455) + ui::ShownName(name) + LoadResString(456) + ProductName + LoadResString(457);
    if (!reason.isEmpty())
        text += QStringLiteral("\r\n") + reason;
    ui::MsgBox(text, ui::vbExclamation, QStringLiteral("Pelmar Report"), ui::FullNames({name}));
}

} // namespace

QString ReportFilePath(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isRelative())
        return fileName;
    return QDir(platform::profile::SettingsDirectory()).filePath(fileName);
}

bool ReportHoldsUnsaved()
{
    return ReportChanged || (CurrentReport && CurrentReport->HasUnsavedResults());
}

bool WriteReportFile(const QString& fileName, QString* error)
{
    const QString path = ReportFilePath(fileName);
    // The file holds this report alone: it is built whole and replaces the
    // old one, so no section of an earlier report (another test type's
    // parameters, a coil, more tests) stays in it to be read back.
    platform::profile::ProfileDocument document;
    document.SetValue(kReport, QStringLiteral("Version"), VersionText);
    CurrentReport->SaveIni(document);
    if (FullReportAvailable) {
        document.SetValue(kLogged, kLogKey, ResultsLogStoredName(path));
        // The log first: when it cannot be written, the report file stays
        // as it was.
        if (!SaveFullReportLog(path, error))
            return false;
    }
    if (!document.Save(path, error))
        return false;
    // The file now holds what the report holds: nothing is left to ask about.
    CurrentReport->MarkSaved();
    ReportChanged = false;
    return true;
}

QString RepairReportExtension(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString name = info.fileName();
    const QString folder = fileName.left(fileName.size() - name.size());
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return fileName + QStringLiteral(".RPF");
    if (name.right(3).toUpper() == QLatin1String("RPF"))
        return fileName;
    ui::MsgBox(LoadResString(465) + QStringLiteral("\r\n") + QStringLiteral(" Correct file extension has been appended."),
               ui::vbExclamation | ui::vbOKOnly, ProductName);
    return folder + name.left(dot + 1) + QStringLiteral("rpf");
}

namespace {

QString* saveFailureTaker = nullptr;

// Writes the report under that name; a failure is shown with its reason
// (message 466), or handed to whoever takes it, and the old file stays.
// True when the file was written.
bool WriteReportShowingFailure(const QString& name)
{
    QString error;
    bool written = false;
    try {
        written = WriteReportFile(name, &error);
    } catch (const VbError& e) {
        error = e.Description().isEmpty() ? VbErrorText(e.Number()) : e.Description();
    }
    if (!written && saveFailureTaker) {
        *saveFailureTaker = error.isEmpty() ? LoadResString(466) : error;
        return false;
    }
    if (!written)
        ui::MsgBox(LoadResString(466) + QStringLiteral("\r\n") + QStringLiteral(" Try Again.") +
                       (error.isEmpty() ? QString()
                                        : QStringLiteral("\r\n\r\n") + ui::ShownName(name) + QStringLiteral("\r\n") + error),
                   ui::vbExclamation | ui::vbOKOnly, QStringLiteral("New Sequence"), ui::FullNames({name}));
    return written;
}

} // namespace

void SendReportSaveFailureTo(QString* reason)
{
    saveFailureTaker = reason;
}

void SaveReportAs()
{
    QString name;
    SkipOnError([&] {
        name = ShowFileDialog(QStringLiteral("Save Report"), QStringLiteral("Report Files"), QStringLiteral("rpf"), 2,
                              Pulse1, ReportFolder());
    });
    if (name.isEmpty())
        return;
    name = RepairReportExtension(name);
    if (!WriteReportShowingFailure(name))
        return;
    CurrentReport->SetReportName(name);
    SetMainCaption(name);
}

bool SaveReport()
{
    if (!CurrentReport)
        return false;
    const QString before = CurrentReport->ReportName();
    if (before.toUpper().contains(QLatin1String("UNTITLED"))) {
        SaveReportAs();
        return CurrentReport->ReportName() != before;
    }
    return WriteReportShowingFailure(before);
}

void OpenReport()
{
    const QString name = ShowFileDialog(QStringLiteral("Load Report"), QStringLiteral("Report Files"),
                                        QStringLiteral("rpf"), 1, Pulse1, ReportFolder());
    if (name.isEmpty())
        return;
    if (name.right(4).toUpper() == QLatin1String(".RPF")) {
        if (LoadReportFile(name)) {
            CurrentReport->SetReportName(name);
            SetMainCaption(name);
        }
        return;
    }
    ui::MsgBox(LoadResString(464), ui::vbExclamation | ui::vbOKOnly, QStringLiteral("Load Sequence"));
}

bool LoadReportFile(const QString& fileName)
{
    const QString path = ReportFilePath(fileName);
    platform::profile::ProfileDocument document;
    QString refusal;
    if (!document.Load(path, &refusal)) {
        if (!refusal.isEmpty()) {
            ShowNotValid(fileName, QStringLiteral("The file cannot be read: %1.").arg(refusal));
            return false;
        }
        ui::MsgBox(QStringLiteral(" File  ") + ui::ShownName(fileName) + QStringLiteral("  Not Found !! ") +
                       QStringLiteral("\r\n") + QStringLiteral("     Loading cannot continue "),
                   ui::vbInformation | ui::vbOKOnly, QStringLiteral(" No File Found "), ui::FullNames({fileName}));
        return false;
    }
    if (!document.Value(kReport, QStringLiteral("Version")).contains(ProductName)) {
        ShowNotValid(fileName);
        return false;
    }
    // Read into a fresh report; the loaded one stays unless this one is whole.
    auto report = std::make_shared<CReportInfo>();
    try {
        report->LoadIni(document);
    } catch (const VbError& e) {
        ShowNotValid(fileName, e.Description().isEmpty() ? VbErrorText(e.Number()) : e.Description());
        return false;
    }
    // The results come with the report only when its own log was read; a
    // damaged log refuses the report before anything is replaced, so a save
    // cannot drop the results the report names.
    QString logFault;
    const bool logLoaded = LoadFullReportLog(path, &logFault);
    if (!logFault.isEmpty()) {
        ShowNotValid(fileName, logFault);
        return false;
    }
    CurrentReport = report;
    Report& v = Report::View();
    v.vsbTestScroll->setMaximum(qMax(0, CurrentReport->Count() - 1));
    v.vsbTestScroll->setVisible(CurrentReport->Count() > 1);
    ShowReportPage();
    FullReportAvailable = logLoaded;
    LayoutFullReport(FullReportAvailable ? 1 : 0);
    // The page then takes its width from what it holds, as after a run: the
    // full report's layout alone leaves it a few characters wide.
    ResizeReportView();
    return true;
}

ui::RememberedFolder& ReportFolder()
{
    static ui::RememberedFolder folder([] { return platform::profile::SettingsDirectory(); });
    return folder;
}

QString ShowFileDialog(const QString& title, const QString& filterName, const QString& extension, int kind,
                       QWidget* form, ui::RememberedFolder& folder)
{
    QString name;
    const QString pattern = QStringLiteral("*.") + extension;
    const QString filter = filterName + QStringLiteral(" (") + pattern + QStringLiteral(")|") + pattern;
    const QString start = folder.StartName(pattern);
    SkipOnError([&] {
        name = kind == 2 ? ui::GetSaveFile(title, filter, start) : ui::GetOpenFile(title, filter, start);
    });
    folder.Remember(name);
    if (form)
        form->repaint();
    return name;
}
