/*
 * Exports the current report as a Word document made from a template, then saves it under a new
 * name and opens it. CreateWordReport drives the work: it obtains the application, adds a
 * document, fills the template's bookmarks, appends the tables of each test, the general
 * conditions and the logged results, and hands the document to SaveAndOpen. The writers find the
 * document through the shared WordApplication, so it must be set before they run. New tables go
 * after the last one, so the order of calls is the order on the page. Most steps run under
 * SkipOnError, so a failed cell leaves a gap instead of ending the report.
 */
#include "vantor/reports/MWord.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "platform/ui/CloseAsCancel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShownName.h"
#include "platform/wordproc/WordDocument.h"
#include "vantor/model/MainWindowHooks.h"
#include "vantor/model/CCoil.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/Report.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/frmProgress.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <optional>

// Set anew by CreateWordReport and kept after the report is done. ActiveDocument reads it on each
// call, so the writers need no document passed to them.
std::shared_ptr<wordproc::Application> WordApplication;
// Called by Caption with each text it shows; bar is -1 where the progress bar is left as it
// stands. It may be empty.
std::function<void(const QString& caption, int bar)> WordReportProgressObserver;

namespace {

using wordproc::Cell;
using wordproc::Document;
using wordproc::Table;

const QString kNA = QStringLiteral("N/A");
const QString kDashes = QStringLiteral("---");

// Raises error 91 while there is no application, so a caller under SkipOnError merely skips its
// step.
Document& ActiveDocument()
{
    if (!WordApplication)
        throw VbError(91);
    return *WordApplication->ActiveDocument();
}

// A number as text with one leading blank (and "-" for a negative one).
QString BlankNumber(qint64 n) { return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n); }

// Each property is set in a step of its own, so one that fails does not keep the others from being
// set.
void Shade(wordproc::Shading shading, int texture, int foreground, int background)
{
    SkipOnError([&] { shading.SetTexture(texture); });
    SkipOnError([&] { shading.SetForegroundPatternColorIndex(foreground); });
    SkipOnError([&] { shading.SetBackgroundPatternColorIndex(background); });
}

void HeadingShade(wordproc::Shading shading) { Shade(std::move(shading), 100, 0, 8); }

// Adds a table after the last one; the position stays as it was when the
// document holds no table yet.
std::optional<Table> AddTable(qint32& position, int rows, int columns)
{
    // Callers pass the same variable for one table after another, so when no new position can be
    // had, the last one found is used again.
    SkipOnError([&] { position = NextWordInsertPosition(); });
    std::optional<Table> table;
    SkipOnError([&] {
        Document& d = ActiveDocument();
        table = d.TablesAdd(d.DocumentRange(position, position + 1), rows, columns);
    });
    // Empty when the table could not be added. Callers need not test for it: SetCell, OnTable and
    // RowsCount accept an empty table and then write nothing.
    return table;
}

void SetCell(const std::optional<Table>& table, int row, int column, const QString& text)
{
    // The error raised for an absent table stays inside this SkipOnError. The text, however, is
    // worked out by the caller before this point, so a text that can fail needs a SkipOnError
    // around the call as well.
    SkipOnError([&] {
        if (!table)
            throw VbError(91);
        table->CellAt(row, column).SetText(text);
    });
}

// The column of a numeric parameter's fail value.
constexpr int kFailValueColumn = 6;

// A cell whose text holds "N/A" shows "---".
void DashNotApplicable(const std::optional<Table>& table, int row, int column)
{
    // The cell is read back and replaced as a whole, so units go with it: "N/A V" becomes "---",
    // not "--- V".
    SkipOnError([&] {
        if (!table)
            throw VbError(91);
        Cell cell = table->CellAt(row, column);
        if (cell.Text().contains(kNA))
            cell.SetText(kDashes);
    });
}

// Runs f on the table as one skippable step: an error ends f where it stands, and the caller goes
// on. Steps that should not depend on each other therefore get an OnTable each. The table comes in
// as const, so f gets a copy of the handle, through which it still changes the table in the
// document.
template <typename F>
void OnTable(const std::optional<Table>& table, F&& f)
{
    SkipOnError([&] {
        if (!table)
            throw VbError(91);
        Table handle = *table;
        f(handle);
    });
}

// Gives 0 for an absent table. Row numbers reckoned from that, such as rows - 1, are then out of
// range, but they are used only in writes that are skipped for the same reason.
int RowsCount(const std::optional<Table>& table)
{
    int n = 0;
    OnTable(table, [&](const Table& t) { n = t.RowsCount(); });
    return n;
}

// Parameters are counted from 1, as the loops up to Count() use them.
QString ParamName(const CReportInfo::Params& params, int k)
{
    return params.Item(k)->Name();
}

QString ParamValue(const CReportInfo::Params& params, int k) { return params.Item(k)->Value(); }

// A value and its units apart, as the printout prints them; a value without
// units stands alone.
QString WithUnits(const QString& value, const QString& units)
{
    return units.isEmpty() ? value : value + QLatin1Char(' ') + units;
}

// A fail value as the view and the printout show it: "N/A" (a passed
// test's) as it is, any other with its units.
QString FailValueText(const CVariation& v)
{
    return v.FailValue() == kNA ? kNA : WithUnits(v.FailValue(), v.Units());
}

// The template has bookmarks for four header rows; the report's further rows
// go under them, one row each in the layout of the fourth.
void WriteMoreHeaderRows()
{
    constexpr int kTemplateRows = 4;
    const auto& headers = CurrentReport->ReportHeaders();
    std::optional<Table> table;
    SkipOnError([&] { table = ActiveDocument().BookmarkTable(QStringLiteral("TESTPROCEDUREUSEDVALUE")); });
    // Starts at the first header the bookmarks do not cover: six headers add two rows, for k = 5
    // and 6, and four or fewer add none.
    for (int k = kTemplateRows + 1; k <= headers.Count(); ++k) {
        OnTable(table, [](Table& t) { t.RowsAdd(); });
        // Counted after RowsAdd, so it is the number of the row just added.
        const int row = RowsCount(table);
        // The outer SkipOnError is for ParamName, which is worked out before SetCell begins and so
        // outside the one in there.
        SkipOnError([&] { SetCell(table, row, 1, ParamName(headers, k) + QStringLiteral(" :")); });
        SkipOnError([&] { SetCell(table, row, 2, ParamValue(headers, k)); });
    }
}

// Shows a step of the work in the progress window; a negative bar changes the text alone. The
// window is painted at once with repaint, since the export runs on without a return to the event
// loop, where an ordinary update would wait.
void Caption(frmProgress* progress, const QString& caption, int bar)
{
    progress->lblWarmup->setText(caption);
    if (bar >= 0)
        SkipOnError([&] { progress->pgbWarmup->setValue(bar); });
    progress->repaint();
    if (WordReportProgressObserver)
        WordReportProgressObserver(caption, bar);
}

void WriteGeneralConditions()
{
    qint32 p = 0;
    const std::optional<Table> table = AddTable(p, 2, 1);
    const auto& footers = CurrentReport->ReportFooters();
    int rows = RowsCount(table);
    SetCell(table, rows - 1, 1, QStringLiteral("General Conditions"));
    OnTable(table, [&](Table& t) { HeadingShade(t.CellAt(rows - 1, 1).CellShading()); });
    OnTable(table, [&](Table& t) { t.CellAt(rows, 1).SetVerticalAlignment(1); });
    // Only the lower row is split, so the heading keeps the full width. The six cells take three
    // pairs of label and value: parameter k goes to cells 2k - 1 and 2k, so the second one fills
    // cells 3 and 4.
    OnTable(table, [&](Table& t) { t.CellAt(rows, 1).Split(1, 6); });
    for (int k = 1; k <= 3; ++k) {
        SkipOnError([&] { SetCell(table, rows, 2 * k - 1, ParamName(footers, k) + QStringLiteral(" :")); });
        SkipOnError([&] { SetCell(table, rows, 2 * k, ParamValue(footers, k)); });
    }
    OnTable(table, [](Table& t) { t.RowsAdd(); });
    rows = RowsCount(table);
    // The fourth parameter gets a row of its own, with cells 2 to 6 joined for a long value. The
    // merge counts on the added row having the six cells of the row above it.
    OnTable(table, [&](Table& t) { t.CellAt(rows, 2).Merge(t.CellAt(rows, 6)); });
    SkipOnError([&] { SetCell(table, rows, 1, ParamName(footers, 4) + QStringLiteral(" :")); });
    SkipOnError([&] { SetCell(table, rows, 2, ParamValue(footers, 4)); });
    OnTable(table, [](Table& t) { t.RowsAdd(); });
    rows = RowsCount(table);
    SetCell(table, rows, 1, QStringLiteral("Signature"));
}

QString TemplatePath()
{
    return QDir(platform::profile::DataDirectory()).filePath(QStringLiteral("templates/Vantor.dotx"));
}

// Beside the saved report when its folder takes new files, else in the
// settings directory; never the name of an existing file.
QString NewDocumentPath(int attempt)
{
    // These two hold for a report not yet saved, which is one with no name or with "untitled" in
    // it in any case. For a saved report the document takes the report's base name, even where its
    // folder cannot be written and the settings directory is used instead.
    QString folder = platform::profile::SettingsDirectory();
    QString base = ProductName + QStringLiteral(" Report");
    const QString name = CurrentReport ? CurrentReport->ReportName() : QString();
    if (!name.isEmpty() && !name.toUpper().contains(QLatin1String("UNTITLED"))) {
        const QFileInfo report(ReportFilePath(name));
        const QFileInfo dir(report.absolutePath());
        base = report.completeBaseName();
        if (dir.isDir() && dir.isWritable())
            folder = dir.absoluteFilePath();
    }
    // Attempt 1 tries the plain name, then "(2)", "(3)" and so on until a name is free. A later
    // attempt starts at its own number: attempt 3 begins with "(3)".
    for (int n = attempt;; ++n) {
        const QString file = n <= 1 ? base + QStringLiteral(".docx") : base + QStringLiteral(" (%1).docx").arg(n);
        const QString path = QDir(folder).filePath(file);
        if (!QFileInfo::exists(path))
            return path;
    }
}

// Where no program is set to open the document, the operator learns where it
// was written: the status bar's note is cut at the window's edge.
void ShowDocumentNotOpened(const QString& path)
{
    ui::MsgBox(QStringLiteral("The report document was written to\r%1\r\rNo program on this computer is set to open "
                              ".docx documents: open it with a word processor.")
                   .arg(ui::ShownName(QDir::toNativeSeparators(path))),
               ui::vbInformation, QStringLiteral("View Report in Word"), ui::FullNames({path}));
}

void SaveAndOpen(const Document& document)
{
    QString path;
    QString error;
    // A name found free can be taken before the document is written, so the save is tried with up
    // to five names. Only a file now standing at the path leads to another try; a failure of any
    // other kind ends the loop, and the message names the last path and its error.
    for (int attempt = 1; attempt <= 5; ++attempt) {
        path = NewDocumentPath(attempt);
        if (document.SaveAsNew(path, &error)) {
            if (ModelHooks().ShowStatusText)
                ModelHooks().ShowStatusText(QStringLiteral("Report exported to %1").arg(QDir::toNativeSeparators(path)));
            // The document is already saved here, so failing to open it is no failure of the
            // export: the operator is told where it lies.
            if (!wordproc::OpenWithDesktop(path))
                ShowDocumentNotOpened(path);
            return;
        }
        if (QFileInfo::exists(path))
            continue; // taken meanwhile: the next free name
        break;
    }
    ui::MsgBox(QStringLiteral("The report document could not be saved as\r%1\r%2").arg(ui::ShownName(path), error),
               ui::vbExclamation, QStringLiteral("Reporting Error"), ui::FullNames({path}));
}

} // namespace

qint32 NextWordInsertPosition()
{
    Document& d = ActiveDocument();
    const int n = d.TablesCount();
    // The new paragraph gives the next table a place behind the last one. Each call adds one, so
    // call this once for each table.
    d.ParagraphsAdd();
    // One past the end of the last table: an end of 120 gives 121. The character left between
    // keeps the two tables apart, as Word joins tables that touch. The count was taken before, so
    // n names the last table.
    return d.TablesItem(n).TableRange().End() + 1;
}

// Tells the operator why no report was made: kind 1 for Word not reached, kind 2 for the template.
// Any other kind shows nothing.
void ShowWordReportError(int kind)
{
    QStringList lines;
    if (kind == 1) {
        lines << QStringLiteral("Word Reporting Error") << QString() << QStringLiteral("Unable to find Word.")
              << QStringLiteral("Please install Word if you want to export your report.");
    } else if (kind == 2) {
        lines << QStringLiteral("  If cannot find the template please re-install the software.")
              << QStringLiteral("  If problem persists please contact your local support office. ");
    } else {
        return;
    }
    ui::MsgBox(lines.join(QLatin1Char('\r')) + QLatin1Char('\r'), ui::vbInformation | ui::vbOKOnly,
               QStringLiteral("Reporting Error"));
}

// Writes the tables of one test, counted from 1, in the order they are read: identity, varied
// parameters, general parameters, coil, comments. The middle three are left out when the test has
// nothing for them. An index without a test writes nothing at all.
void WriteWordTestTable(int index)
{
    std::shared_ptr<CTestInfo> t;
    SkipOnError([&] { t = CurrentReport->TestSeq().Item(index); });
    if (!t)
        return;
    // Shared by the AddTable calls below, each of which moves it behind the table before.
    qint32 p = 0;

    // Identity.
    std::optional<Table> table = AddTable(p, 2, 1);
    int rows = RowsCount(table);
    SetCell(table, rows - 1, 1, QStringLiteral("Test Number ") + BlankNumber(index));
    OnTable(table, [&](Table& x) { Shade(x.CellAt(rows - 1, 1).CellShading(), 0, 0, 1); });
    // The title row stays one cell and the row below becomes label and value. This comes before
    // the rows are added, which take over the two cells.
    OnTable(table, [&](Table& x) { x.CellAt(rows, 1).Split(1, 2); });
    OnTable(table, [&](Table& x) { x.CellAt(rows, 1).SetWidth(115, 2); });
    SetCell(table, rows, 1, QStringLiteral("Test Name"));
    SetCell(table, rows, 2, t->TestName());
    const std::pair<QString, QString> more[] = {{QStringLiteral("Test Type"), t->PulseType()},
                                                {QStringLiteral("Test Status"), t->Status()},
                                                {QStringLiteral("Time Elapsed"), t->TimeElapsed()}};
    for (const auto& [label, value] : more) {
        OnTable(table, [](Table& x) { x.RowsAdd(); });
        rows = RowsCount(table);
        SetCell(table, rows, 1, label);
        SetCell(table, rows, 2, value);
    }
    OnTable(table, [&](Table& x) { x.CellAt(rows, 1).SetVerticalAlignment(1); });
    OnTable(table, [&](Table& x) { x.CellAt(rows, 2).SetVerticalAlignment(1); });

    // Varied parameters: numeric rows, then state lists.
    const int varied = t->MultiCollection.Count();
    if (varied > 0) {
        // One row for the headings and one for each parameter, so parameter k stands in row k + 1.
        // Both passes below keep to that, and neither has to know what the other wrote.
        table = AddTable(p, varied + 1, 6);
        const QString headings[] = {QStringLiteral("Parameter"), QStringLiteral("Operation"), QStringLiteral("From"),
                                    QStringLiteral("To"),        QStringLiteral("Step Size"), QStringLiteral("Fail Value")};
        for (int c = 1; c <= 6; ++c)
            SetCell(table, 1, c, headings[c - 1]);
        for (int k = 1; k <= varied; ++k) {
            const auto m = t->MultiCollection.Item(k);
            if (m->VariationType() != QLatin1String("NUMERIC"))
                continue;
            std::shared_ptr<CVariation> v;
            SkipOnError([&] { v = m->Item(1); });
            if (!v)
                continue;
            // In mode 0 the parameter has only its initial value, so the end value and the step
            // size show dashes.
            const bool fixed = v->Mode() == 0;
            const QString cells[] = {v->Name(),
                                     v->Operation(),
                                     WithUnits(numtext::PlainText(v->InitialValue()), v->Units()),
                                     fixed ? kDashes : WithUnits(v->FinalValue(), v->Units()),
                                     fixed ? kDashes : WithUnits(v->StepValue(), v->Units()),
                                     FailValueText(*v)};
            for (int c = 1; c <= 6; ++c) {
                SetCell(table, k + 1, c, cells[c - 1]);
                // The fail value is passed over because "N/A" there is the result of a passed test
                // and has to stay readable as such.
                if (c != kFailValueColumn)
                    DashNotApplicable(table, k + 1, c);
            }
        }
        for (int k = 1; k <= varied; ++k) {
            const auto m = t->MultiCollection.Item(k);
            if (m->VariationType() == QLatin1String("NUMERIC") || m->VariationID() == QLatin1String("mCOUPLER"))
                continue;
            // Joins Operation to Step Size into one wide cell for the list of states. It must come
            // before the texts are set, as it renumbers the row: the old sixth cell is the third
            // from here on.
            OnTable(table, [&](Table& x) { x.CellAt(k + 1, 2).Merge(x.CellAt(k + 1, 5)); });
            SetCell(table, k + 1, 1, m->VariationID());
            QStringList names;
            // Each name is fetched in its own step, so one that fails is left out and the rest
            // still make the list.
            for (int j = 1; j <= m->Count(); ++j)
                SkipOnError([&] { names << m->VarCollection.Item(j)->Name(); });
            SetCell(table, k + 1, 2, names.join(QStringLiteral(", ")));
            SkipOnError([&] { SetCell(table, k + 1, 3, m->VarCollection.Item(1)->FailValue()); });
            // The fail value, in the third cell once the middle ones are
            // merged, stays as the view and the printout show it.
            for (int c = 1; c <= 2; ++c)
                DashNotApplicable(table, k + 1, c);
        }
        // The format goes on before the heading is shaded, since it brings a shading of its own
        // that would cover the heading's.
        OnTable(table, [](Table& x) { x.AutoFormat(37); });
        OnTable(table, [](Table& x) { HeadingShade(x.RowsItem(1).RowShading()); });
    }

    // General parameters.
    const int general = t->GenCollection.Count();
    if (general > 0) {
        table = AddTable(p, general + 1, 2);
        SetCell(table, 1, 1, QStringLiteral("Parameter"));
        SetCell(table, 1, 2, QStringLiteral("Value"));
        for (int k = 1; k <= general; ++k) {
            const auto g = t->GenCollection.Item(k);
            SetCell(table, k + 1, 1, g->Name());
            SetCell(table, k + 1, 2, WithUnits(g->Value(), g->Units()));
        }
        OnTable(table, [](Table& x) { x.AutoFormat(37); });
        OnTable(table, [](Table& x) { HeadingShade(x.RowsItem(1).RowShading()); });
    }

    // The coil.
    if (t->SpecialObject) {
        const CCoil& coil = *t->SpecialObject;
        // One heading row and four rows of details; the count has to grow with rowsOfCoil, or the
        // further rows have no cells to go to.
        table = AddTable(p, 5, 2);
        OnTable(table, [](Table& x) { x.CellAt(1, 1).Merge(x.CellAt(1, 2)); });
        SetCell(table, 1, 1, QStringLiteral("Coil Details"));
        const std::pair<QString, QString> rowsOfCoil[] = {{QStringLiteral("Coil Name"), coil.CoilName()},
                                                          {QStringLiteral("Description"), coil.Description()},
                                                          {QStringLiteral("Coil Factor"), coil.CoilFactor()},
                                                          {QStringLiteral("Switch Setting"), coil.SwitchSetting()}};
        int r = 2;
        for (const auto& [label, value] : rowsOfCoil) {
            SetCell(table, r, 1, label);
            SetCell(table, r, 2, value);
            ++r;
        }
        OnTable(table, [](Table& x) { x.AutoFormat(37); });
        OnTable(table, [](Table& x) { HeadingShade(x.RowsItem(1).RowShading()); });
    }

    // Comments.
    table = AddTable(p, 2, 1);
    rows = RowsCount(table);
    SetCell(table, rows - 1, 1, QStringLiteral("Comments"));
    OnTable(table, [&](Table& x) { HeadingShade(x.CellAt(rows - 1, 1).CellShading()); });
    SetCell(table, rows, 1, t->Description() + t->COMMENTS());
}

// Copies the results grid into a table. Unlike the other writers it does not skip cell by cell:
// the first error leaves the function, and the SkipOnError around its call in CreateWordReport
// ends it there, with the rows written so far kept.
void WriteWordResultsLogged()
{
    // The grid keeps the rows of the last results it was given; only a
    // report that holds results of its own has a table of them.
    if (!FullReportAvailable)
        return;
    GridControl& grid = *Report::View().grdFullReport;
    const int r = grid.Rows();
    const int c = grid.Cols();
    // A grid of one row has at most its column titles, so there is nothing to list.
    if (r <= 1)
        return;
    const qint32 p = NextWordInsertPosition();
    Document& d = ActiveDocument();
    Table table = d.TablesAdd(d.DocumentRange(p, p + 1), r, c);
    table.CellAt(1, 1).Merge(table.CellAt(1, c));
    table.CellAt(1, 1).SetText(QStringLiteral("Results Logged"));
    HeadingShade(table.CellAt(1, 1).CellShading());
    // The second table row takes the grid's column titles, so it is shaded like the heading above
    // it.
    for (int k = 1; k <= c; ++k)
        HeadingShade(table.CellAt(2, k).CellShading());
    for (int j = 1; j <= r - 1; ++j) {
        // Text() reads the current cell, so row and column are set first. Grid rows count from 0
        // and table rows from 1 with the heading on top, so grid row 0 goes to table row 2. The
        // grid's current cell stays where the last read left it.
        grid.SetRow(j - 1);
        for (int k = 1; k <= c; ++k) {
            grid.SetCol(k - 1);
            table.CellAt(j + 1, k).SetText(grid.Text());
        }
    }
}

void CreateWordReport()
{
    auto* progress = new frmProgress();
    // The window deletes itself when it closes. Each way out of this function must therefore close
    // it, and nothing may use progress after that.
    progress->setAttribute(Qt::WA_DeleteOnClose);
    const qint32 count = CurrentReport ? CurrentReport->Count() : 0;
    SkipOnError([&] { CentreForm(progress); });
    progress->lblWarmup->setText(QStringLiteral("Preparing the Report"));
    progress->lblElapsedTime->hide();
    progress->lblTotalTime->hide();
    progress->pgbWarmup->setVisible(true);
    progress->pgbWarmup->setMinimum(0);
    progress->pgbWarmup->setMaximum(count);
    progress->show();
    Caption(progress, QStringLiteral("Preparing the Report"), -1);

    // Only these two error numbers count as Word not being reached. The first such failure is
    // tried once more; the second closes the progress window, tells the operator and ends the
    // export.
    auto unreachable = [](const VbError& e) { return e.Number() == 429 || e.Number() == 462; };
    try {
        WordApplication = wordproc::Application::Create();
    } catch (const VbError& first) {
        if (unreachable(first)) {
            try {
                WordApplication = wordproc::Application::Create();
            } catch (const VbError& second) {
                if (unreachable(second)) {
                    ui::CloseByProgram(progress);
                    ShowWordReportError(1);
                    return;
                }
            }
        }
    }
    SkipOnError([] { WordApplication->SetVisible(true); });
    try {
        if (!WordApplication)
            throw VbError(91);
        WordApplication->DocumentsAdd(TemplatePath());
    } catch (const VbError& e) {
        // This error ends the export with the template message, as there is no document with
        // bookmarks to fill.
        if (e.Number() == 5151) {
            ui::CloseByProgram(progress);
            ShowWordReportError(2);
            return;
        }
    }
    SkipOnError([] { ActiveDocument().SetViewType(2); });

    const QString date = QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy"));
    const QString time = QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
    // The text comes as a function so that it is worked out inside SkipOnError: a report with two
    // header parameters leaves the bookmarks of the third and fourth unfilled and goes on.
    auto insert = [](const QString& bookmark, const std::function<QString()>& text) {
        SkipOnError([&] { ActiveDocument().BookmarkInsertAfter(bookmark, text()); });
    };
    const auto headerName = [](int k) { return ParamName(CurrentReport->ReportHeaders(), k) + QStringLiteral(" :"); };
    const auto headerValue = [](int k) { return ParamValue(CurrentReport->ReportHeaders(), k); };
    insert(QStringLiteral("TITLE"), [] { return QStringLiteral("Vantor Test Report"); });
    insert(QStringLiteral("DATE"), [&] { return date; });
    insert(QStringLiteral("TIME"), [&] { return time; });
    insert(QStringLiteral("COMPANYNAME"), [] { return CurrentReport->CompanyName(); });
    insert(QStringLiteral("EQUIPMENTTESTED"), [&] { return headerName(1); });
    insert(QStringLiteral("EQUIPMENTTESTEDVALUE"), [&] { return headerValue(1); });
    insert(QStringLiteral("SERIALNUMBER"), [&] { return headerName(2); });
    insert(QStringLiteral("SERIALNUMBERValue"), [&] { return headerValue(2); });
    insert(QStringLiteral("TESTEQUIPMENTUSED"), [&] { return headerName(3); });
    insert(QStringLiteral("TESTEQUIPMENTUSEDVALUE"), [&] { return headerValue(3); });
    insert(QStringLiteral("TESTPROCEDUREUSED"), [&] { return headerName(4); });
    insert(QStringLiteral("TESTPROCEDUREUSEDVALUE"), [&] { return headerValue(4); });
    WriteMoreHeaderRows();

    // The bar stands at i - 1 while test i is written and at i when it is done, so with three
    // tests it ends at 3, the maximum set above.
    for (qint32 i = 1; i <= count; ++i) {
        Caption(progress, QStringLiteral("Writing Report ") + BlankNumber(i) + QStringLiteral(" of ") + BlankNumber(count),
                i - 1);
        WriteWordTestTable(i);
        Caption(progress,
                QStringLiteral("Report ") + BlankNumber(i) + QStringLiteral(" of ") + BlankNumber(count) +
                    QStringLiteral(" is complete"),
                i);
    }
    WriteGeneralConditions();
    SkipOnError([] { WriteWordResultsLogged(); });
    Caption(progress, QStringLiteral("The Report is ready"), -1);
    SkipOnError([] { ActiveDocument().SetViewType(3); });
    // Closed before the document is saved, as SaveAndOpen may put up a message of its own.
    ui::CloseByProgram(progress);

    // Stays null when there is no active document, and then nothing is saved or opened.
    Document* document = nullptr;
    SkipOnError([&] { document = &ActiveDocument(); });
    if (document)
        SaveAndOpen(*document);
}
