/*
 * Switches the main window from the test editor to the report view and adapts its File menu.
 * ShowReportView fills the view, shows it, settles the keyboard focus, lays the view out and then
 * sets up the menu. Menu items are found by object name and made only when absent, so the switch
 * can be repeated without doubling them.
 */
#include "vantor/reports/Pulse1ReportView.h"

#include "platform/ui/MenuEntries.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/reports/Report.h"
#include "vantor/reports/ReportView.h"
#include "vantor/base/Globals.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>

QAction* FileMenuItem(const QString& name, bool separator)
{
    Pulse1Form* window = LoadPulse1();
    // An item already there is returned as it is; the separator argument counts only when a new
    // one is made.
    if (auto* item = window->mnuFile->findChild<QAction*>(name))
        return item;
    QAction* item = separator ? window->mnuFile->addSeparator() : window->mnuFile->addAction(QString());
    // The lookup above searches the children of mnuFile by object name, so both the parent and the
    // name are needed for the next call to find this item.
    item->setParent(window->mnuFile);
    item->setObjectName(name);
    return item;
}

void SetupMenuReportView()
{
    Pulse1Form* window = LoadPulse1();
    struct Item {
        const char* name;
        const char* caption; // nullptr: a separator, or the caption kept
        bool separator;
    };
    const Item items[] = {
        {"mnuNew", "New Report", false},           {"mnuOpen", "Open Report...", false},
        {"mnuSave", "Save Report", false},         {"mnuSaveAs", "Save Report As...", false},
        {"h9", nullptr, true},                     {"mnuPrint_0", "Print Report...", false},
        {"mnuPrint_1", "&View Report in Word", false}, {"h2", nullptr, true},
        {"mnuExit", nullptr, false},
    };
    // Items not yet there are appended in table order, while existing ones keep their place in the
    // menu.
    for (const Item& i : items) {
        QAction* item = FileMenuItem(QString::fromLatin1(i.name), i.separator);
        if (i.caption)
            item->setText(QString::fromLatin1(i.caption));
        else if (!i.separator && item->text().isEmpty())
            item->setText(QStringLiteral("E&xit"));
        item->setVisible(true);
    }
    window->mnuControl->menuAction()->setVisible(true);
    window->mnuReport->setVisible(false);
    for (QAction* item : window->mnuCCommopenclose)
        item->setVisible(true);
}

void ShowReportView()
{
    Pulse1Form* window = LoadPulse1();
    window->pnlMainInfo->hide();
    BuildReportView();
    RefreshTestScrollBar();
    window->Report->show();
    // The keys go to the report now, not to the control of the editor (the
    // list of test types) that had the focus.
    QWidget* focus = window->focusWidget();
    // A control inside the report that already has the focus, such as a text box being edited,
    // keeps it.
    if (!focus || !window->Report->isAncestorOf(focus))
        window->Report->setFocus();
    window->picPulse->hide();
    window->pnlEditor->setText(QStringLiteral("Report Editor"));
    ui::SetMenuEnabled(window, QStringLiteral("mnuNew"), false);
    ResizeReportView();
    SetupMenuReportView();
    FinishShowReportView();
}
