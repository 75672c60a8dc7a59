// The File menu's print entries and the connection of the file commands to
// their menu entries.
#include "vantor/mainwindow/TestFiles.h"

#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "vantor/config/SystemControls.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/mainwindow/KeyInItsTurn.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/MWord.h"
#include "vantor/reports/PrintTestDocument.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <initializer_list>
#include <QGuiApplication>
#include <QMenu>

namespace {

QAction* FileEntry(Pulse1Form* form, const QString& name)
{
    return form->mnuFile->findChild<QAction*>(name);
}

// An entry of the File menu by name, made before `before` (at the end when
// there is none) when the menu lacks it.
QAction* FileEntry(Pulse1Form* form, const QString& name, const QString& caption, QAction* before,
                   bool separator = false)
{
    if (QAction* held = FileEntry(form, name))
        return held;
    auto* entry = new QAction(caption, form->mnuFile);
    entry->setObjectName(name);
    entry->setSeparator(separator);
    form->mnuFile->insertAction(before, entry);
    return entry;
}

// The first of these File-menu entries that exists.
QAction* FirstEntry(Pulse1Form* form, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (QAction* entry = FileEntry(form, QString::fromLatin1(name)))
            return entry;
    return nullptr;
}

bool TestEditorViewCurrent()
{
    return Pulse1 && Pulse1->picPulse->isVisibleTo(Pulse1->picHoldAll);
}

// A printout that could not be put out (a PDF file not written) is told
// once, with its reason; the copies after it are not tried.
void PrintTimes(qint16 kind, int copies)
{
    for (int copy = 1; copy <= copies; ++copy) {
        try {
            PrintTestDocument(kind);
        } catch (const VbError& error) {
            ui::MsgBox(QStringLiteral("The printout was not made.\r\n") +
                           (error.Description().isEmpty() ? VbErrorText(error.Number()) : error.Description()),
                       ui::vbExclamation | ui::vbOKOnly, ProductName);
            return;
        }
    }
}

} // namespace

void BuildFileControls(Pulse1Form* form)
{
    QAction* open = FileEntry(form, QStringLiteral("mnuOpen"), QStringLiteral("Open Test..."),
                              FirstEntry(form, {"mnuSave", "mnuSaveAs"}));
    const bool wordMade = !FileEntry(form, QStringLiteral("mnuPrint_1"));
    QAction* word = FileEntry(form, QStringLiteral("mnuPrint_1"), QStringLiteral("&View Report in Word"),
                              FirstEntry(form, {"h2", "mnuExit"}));
    // The word-processor entry belongs to the report view.
    if (wordMade)
        word->setVisible(false);
    QAction* print = FileEntry(form, QStringLiteral("mnuPrint_0"), QStringLiteral("Print Test Setup..."), word);
    FileEntry(form, QStringLiteral("h9"), QString(), print, true);

    QObject::connect(open, &QAction::triggered, form, [] { KeyInItsTurn(QStringLiteral("File Open"), KeyStarts::OtherWork, [] { mnuOpen_Click(); }); });
    QObject::connect(form->mnuSave, &QAction::triggered, form, [] { mnuSave_Click(); });
    QObject::connect(form->mnuSaveAs, &QAction::triggered, form, [] { mnuSaveAs_Click(); });
    QObject::connect(print, &QAction::triggered, form, [] { KeyInItsTurn(QStringLiteral("File Print"), KeyStarts::OtherWork, [] { mnuPrint_Click(0); }); });
    QObject::connect(word, &QAction::triggered, form, [] { mnuPrint_Click(1); });
    // The New entries are made and removed with the system's test types.
    if (QMenu* newMenu = NewMenu(form))
        QObject::connect(newMenu, &QMenu::triggered, form, [](QAction* entry) {
            const QString name = entry->objectName();
            if (!name.startsWith(QLatin1String("mnuNewPulse_")))
                return;
            const int index = name.mid(12).toInt();
            KeyInItsTurn(QStringLiteral("File New"), KeyStarts::OtherWork, [index] { mnuNewPulse_Click(index); });
        });
}

void mnuPrint_Click(int index)
{
    if (index == 1) {
        SkipOnError([] { CreateWordReport(); });
        return;
    }
    if (!RemoteControlObjectExists()) {
        // The set-up always goes to the printer; only a report may go to a
        // text file instead.
        ui::OfferPrintToTextFile(!TestEditorViewCurrent());
        try {
            SetupTestFileDialog(QStringLiteral("Printer Setup"), 5, QStringLiteral(" "));
        } catch (const VbError&) {
            return; // Cancel, or no printer dialog
        }
    }
    const ui::PrinterSetupChoice choice = ui::LastPrinterSetup();
    const int copies = choice.copies == 0 ? 1 : choice.copies;
    if (TestEditorViewCurrent()) {
        PrintTimes(0, copies);
        return;
    }
    if (!choice.printToFile) {
        PrintTimes(1, copies);
        return;
    }
    if (CommandLine.toUpper().contains(QLatin1String("/DDE")) || RemoteControlActive)
        return;
    QString name;
    SkipOnError([&] {
        name = ShowFileDialog(QStringLiteral("Print Report to File"), QStringLiteral("Report Text File"),
                              QStringLiteral("txt"), 2, Pulse1, ui::PrintoutFolder());
    });
    if (name.isEmpty() || !CurrentReport)
        return;
    // The dialog's default extension: a name typed without one gets it.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".txt");
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    SkipOnError([&] { CurrentReport->PrintInfo(name); });
    QGuiApplication::restoreOverrideCursor();
}
