#include "vantor/reports/ReportView.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShownName.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/model/CCoil.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/reports/CReportInfo.h"
#include "vantor/reports/MWord.h"
#include "vantor/reports/Report.h"
#include "vantor/reports/ReportFile.h"
#include "vantor/reports/ResultsLog.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"
#include "vantor/base/OptionRules.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

ReportRowCountsRecord ReportRowCounts;
std::function<std::optional<ReportAutomationRequest>()> ReportAutomationObject;
QString ReportAutomationSaveFailed;

ReportWindowHooks& ReportHooks()
{
    static ReportWindowHooks hooks;
    return hooks;
}

namespace {

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

Report& View() { return Report::View(); }

QFont MainWindowFont() { return Pulse1 ? Pulse1->font() : View().font(); }

double TopTwips(const QWidget* control) { return Report::TopOf(control); }

void SetTopTwips(QWidget* control, double twips) { Report::SetTop(control, twips); }

void SetHeightTwips(QWidget* control, double twips)
{
    control->resize(control->width(), Report::Pixels(twips));
}

void SetWidthTwips(QWidget* control, double twips) { control->resize(Report::Pixels(twips), control->height()); }

void SetLeftTwips(QWidget* control, double twips) { control->move(Report::Pixels(twips), control->y()); }

double HeightTwips(const QWidget* control) { return Report::Twips(control->height()); }
double WidthTwips(const QWidget* control) { return Report::Twips(control->width()); }

// The header and footer rows (below): how far they reach, and making those
// near the part of the page in view.
QSizeF ReportRowsExtentTwips();
void MakeReportRowsInView();

void SetScrollMax(QScrollBar* bar, int max)
{
    // A page shorter than the area gives a maximum below the minimum: the
    // bar then has nothing to scroll.
    bar->setMaximum(qMax(bar->minimum(), max));
}

// How far right and down (twips) the page's shown controls reach: the page
// is never narrower or shorter than its last control, so the footer can be
// scrolled to whatever the font's line height.
QSizeF ContentExtentTwips(const Report& v)
{
    QSize extent(0, 0);
    for (const QWidget* control : v.Page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control->isVisibleTo(v.Page))
            extent = extent.expandedTo(QSize(control->geometry().right() + 1, control->geometry().bottom() + 1));
    return QSizeF(Report::Twips(extent.width()), Report::Twips(extent.height())).expandedTo(ReportRowsExtentTwips());
}

// The lines of the page: the design's count, more when the controls reach
// further down.
int PageLines(const Report& v, int designLines, double lineTwips)
{
    if (!(lineTwips > 0.0))
        return designLines;
    const int needed = static_cast<int>(std::ceil((ContentExtentTwips(v).height() + 90.0) / lineTwips));
    return std::max(designLines, needed);
}

// Runs a loader step with errors ignored.
template <typename F>
void Step(F&& f)
{
    SkipOnError(std::forward<F>(f));
}

template <typename Array>
void LoadRowElement(Array& array, qint16 row, double firstTop, double step)
{
    Step([&] { array.Load(row); });
    Step([&] { array(row)->show(); });
    Step([&] {
        const double top = row == 1 ? firstTop : TopTwips(array(row - 1)) + step;
        SetTopTwips(array(row), top);
    });
}

template <typename Array>
void UnloadRowElement(Array& array, qint16 row)
{
    Step([&] { array.Unload(row); });
}

std::shared_ptr<CTestInfo> ShownTest()
{
    const qint32 p = View().vsbTestScroll->value() + 1;
    if (!CurrentReport || p < 1 || p > CurrentReport->Count())
        return nullptr;
    return CurrentReport->TestSeq().Item(p);
}

void ColourFailValue(QLabel* label)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, label->text() == QLatin1String("N/A") ? kBlue : kRed);
    label->setPalette(p);
}

// Writes a shown text into the report. Only a text that differs from what
// the report holds changes it: the page's own filling shows what the report
// holds, and a report nobody edited is not called changed.
template <typename Get, typename Set>
void StoreShownText(const QString& shown, Get held, Set store)
{
    if (shown == held())
        return;
    store(shown);
    ReportChanged = true;
}

void ConnectHeaderText(TextBox* box, int i)
{
    QObject::connect(box, &TextBox::Change, box, [box, i] {
        if (!CurrentReport)
            return;
        const auto item = CurrentReport->ReportHeaders().Item(i);
        StoreShownText(box->text(), [&] { return item->Value(); }, [&](const QString& t) { item->SetValue(t); });
    });
}

void ConnectFooterText(TextBox* box, int i)
{
    QObject::connect(box, &TextBox::Change, box, [box, i] {
        if (!CurrentReport)
            return;
        const auto item = CurrentReport->ReportFooters().Item(i);
        StoreShownText(box->text(), [&] { return item->Value(); }, [&](const QString& t) { item->SetValue(t); });
    });
}

// The row of date, time and company. A value wider than its room (a time
// with its zone, "17:16:28 UTC", in a wide font) widens to its text; what
// follows moves right only as far as that needs, never left of its place on
// the page's design, and gives back the room it had to spare.
void FitDateTimeRow(Report& v)
{
    QLabel* const row[] = {v.DateLabel, v.ReportDate, v.TimeLabel, v.ReportTime, v.CompanyLabel, v.Company};
    const int gap = Report::Pixels(60);
    int end = 0;
    for (QLabel* label : row) {
        if (!label->property("designPlace").isValid())
            label->setProperty("designPlace", label->geometry());
        const QRect design = label->property("designPlace").toRect();
        const int left = std::max(design.left(), end == 0 ? design.left() : end + gap);
        const int width = std::max(design.right() + 1 - left, label->sizeHint().width());
        label->setGeometry(left, design.top(), width, design.height());
        end = left + width;
    }
}

void ConnectFailValue(ChangeLabel* label)
{
    QObject::connect(label, &ChangeLabel::Change, label, [label] { ColourFailValue(label); });
}

} // namespace

bool SettingSaysYes(const QString& name)
{
    return IsOptionSet(OptionValue(name));
}

double TextHeightT() { return Report::Twips(QFontMetrics(MainWindowFont()).height()); }

double TextWidthT() { return Report::Twips(QFontMetrics(MainWindowFont()).horizontalAdvance(QLatin1Char('T'))); }

namespace {

// The header and footer rows: a label with the parameter's name and a box
// with its value, one under the other. A report may hold 32767 of each, so
// only the rows where the page is in view, and a view's height above and
// below it, have their widgets; the others are made when the page is
// scrolled to them and unmade once it has left them behind. Every row lies
// where it would lie if all were made.
enum class Rows { Header, Footer };

struct RowArrays {
    ControlArray<QLabel>& names;
    ControlArray<TextBox>& values;
    double step; // twips from one row to the next
};

RowArrays ArraysOf(Rows rows)
{
    Report& v = View();
    if (rows == Rows::Header)
        return {v.RepHeader, v.RepHeaderText, 400};
    return {v.RepFooter, v.RepFooterText, 420};
}

CReportInfo::Params& ParamsOf(Rows rows)
{
    return rows == Rows::Header ? CurrentReport->ReportHeaders() : CurrentReport->ReportFooters();
}

// The rows shown: those of the report when the page was filled (none of a
// report that has lost some since).
int RowCount(Rows rows)
{
    if (!CurrentReport)
        return 0;
    const int shown = rows == Rows::Header ? ReportRowCounts.HeaderRows : ReportRowCounts.FooterRows;
    return std::min(shown, ParamsOf(rows).Count());
}

// Where row i of an array lies: its template's place is the first row's.
double RowTop(const QWidget* templ, double step, int i)
{
    return TopTwips(templ) + step * (i - 1);
}

void MakeRow(Rows rows, int i)
{
    const RowArrays a = ArraysOf(rows);
    const auto item = ParamsOf(rows).Item(i);
    Step([&] { a.names.Load(i); });
    Step([&] { a.values.Load(i); });
    Step([&] { a.names(i)->show(); });
    Step([&] { a.values(i)->show(); });
    if (rows == Rows::Footer)
        Step([&] { SetWidthTwips(a.values(i), item->Width()); });
    Step([&] { a.names(i)->setText(item->Name()); });
    Step([&] { a.values(i)->setText(item->Value()); });
    // The first row too: its template may have moved off a whole pixel.
    Step([&] { SetTopTwips(a.names(i), RowTop(a.names(0), a.step, i)); });
    Step([&] { SetTopTwips(a.values(i), RowTop(a.values(0), a.step, i)); });
    // Connected once the stored value is shown: showing it is no edit.
    Step([&] {
        if (rows == Rows::Header)
            ConnectHeaderText(a.values(i), i);
        else
            ConnectFooterText(a.values(i), i);
    });
}

void UnmakeRows(Rows rows)
{
    const RowArrays a = ArraysOf(rows);
    for (int i : a.names.LoadedIndices())
        Step([&] { a.names.Unload(i); });
    for (int i : a.values.LoadedIndices())
        Step([&] { a.values.Unload(i); });
}

// Makes the rows near the part of the page in view and unmakes the others.
void MakeRowsInView(Rows rows)
{
    Report& v = View();
    const RowArrays a = ArraysOf(rows);
    const double shown = std::max<double>(Report::Twips(v.height()), 7005);
    const double top = Report::Twips(-v.Page->y()) - shown;
    const double bottom = top + 3 * shown;
    const double first = std::min(TopTwips(a.names(0)), TopTwips(a.values(0)));
    const double height = std::max(HeightTwips(a.names(0)), HeightTwips(a.values(0))) + 30;
    const int from = std::max(1, static_cast<int>(std::floor((top - height - first) / a.step)) + 1);
    const int to = std::min(RowCount(rows), static_cast<int>(std::floor((bottom - first) / a.step)) + 1);
    for (int i : a.names.LoadedIndices()) {
        if (i < from || i > to) {
            Step([&] { a.names.Unload(i); });
            Step([&] { a.values.Unload(i); });
        }
    }
    for (int i = from; i <= to; ++i) {
        if (!a.names.Exists(i))
            MakeRow(rows, i);
    }
}

// How far right and down (twips) the rows reach, made or not.
QSizeF RowsExtentTwips(Rows rows)
{
    const RowArrays a = ArraysOf(rows);
    const int count = RowCount(rows);
    if (count < 1)
        return QSizeF(0, 0);
    double right = std::max(a.names(0)->geometry().right() + 1, a.values(0)->geometry().right() + 1);
    if (rows == Rows::Footer) {
        for (int i = 1; i <= count; ++i)
            right = std::max<double>(right, a.values(0)->x() + Report::Pixels(ParamsOf(rows).Item(i)->Width()));
    }
    const double bottom = std::max(RowTop(a.names(0), a.step, count) + HeightTwips(a.names(0)),
                                   RowTop(a.values(0), a.step, count) + HeightTwips(a.values(0)));
    return QSizeF(Report::Twips(static_cast<int>(right)), bottom);
}

void ShowRows(Rows rows)
{
    UnmakeRows(rows);
    const qint16 count = static_cast<qint16>(ParamsOf(rows).Count());
    (rows == Rows::Header ? ReportRowCounts.HeaderRows : ReportRowCounts.FooterRows) = count;
    MakeRowsInView(rows);
}

// The design has room for five header rows above the test block. More push
// the block and everything under it down by the rows they add, so the last
// row keeps the fifth's gap to the block; with five or fewer all stays at the
// design's place. The shift follows the report's rows, made or not.
void PlaceBelowHeaderRows(Report& v)
{
    constexpr int kDesignRows = 5;
    const double shift = ArraysOf(Rows::Header).step * std::max(0, RowCount(Rows::Header) - kDesignRows);
    const double by = shift - v.Page->property("belowHeaderShift").toDouble();
    if (by == 0.0)
        return;
    QWidget* const below[] = {v.vsbTestScroll, v.Pulse1Frame, v.RepFooter(0), v.RepFooterText(0), v.SignedLabel,
                              v.Signed, v.lblLabel9, v.lblFullTestReport, v.grdFullReport, v.lblLabel8};
    for (QWidget* control : below)
        SetTopTwips(control, TopTwips(control) + by);
    for (int i : v.RepFooter.LoadedIndices())
        Step([&] { SetTopTwips(v.RepFooter(i), TopTwips(v.RepFooter(i)) + by); });
    for (int i : v.RepFooterText.LoadedIndices())
        Step([&] { SetTopTwips(v.RepFooterText(i), TopTwips(v.RepFooterText(i)) + by); });
    v.Page->setProperty("belowHeaderShift", shift);
}

QSizeF ReportRowsExtentTwips()
{
    return RowsExtentTwips(Rows::Header).expandedTo(RowsExtentTwips(Rows::Footer));
}

void MakeReportRowsInView()
{
    MakeRowsInView(Rows::Header);
    MakeRowsInView(Rows::Footer);
}

} // namespace

void ShowReportHeader()
{
    ShowRows(Rows::Header);
    PlaceBelowHeaderRows(View());
}

void ShowReportFooter()
{
    Report& v = View();
    ShowRows(Rows::Footer);
    Step([&] {
        // Under the last row, as if all were made (under the template when
        // there is none).
        const double top = TopTwips(v.RepFooter(0)) + 420.0 * std::max<int>(ReportRowCounts.FooterRows, 1);
        SetTopTwips(v.SignedLabel, top);
        SetTopTwips(v.Signed, top);
    });
}

void ShowReportPage()
{
    Report& v = View();
    if (!CurrentReport)
        throw VbError(91);
    ShowReportHeader();
    ShowReportFooter();
    v.Header->setText(CurrentReport->RepTitle());
    v.ReportDate->setText(CurrentReport->RepDate());
    v.ReportTime->setText(CurrentReport->RepTime());
    // The company the report holds: a run's report took it from the
    // settings, a report file keeps its own (none, when it was saved so).
    v.Company->SetCaption(CurrentReport->CompanyName());
    FitDateTimeRow(v);
    v.VertScroll->setValue(v.VertScroll->minimum());
    v.vsbTestScroll->setValue(v.vsbTestScroll->minimum());
    const qint32 count = CurrentReport->Count();
    v.vsbTestScroll->setVisible(count > 1);
    v.vsbTestScroll->setMaximum(qMax(0, count - 1));
    if (count == 0) {
        FullReportAvailable = false;
        v.Pulse1Frame->hide();
    } else {
        v.Pulse1Frame->show();
        ShowReportTest(1);
    }
    v.Page->show();
}

void SetReportLabels()
{
    Report& v = View();
    v.DateLabel->setText(LoadResString(76));
    v.TimeLabel->setText(LoadResString(77));
    v.CompanyLabel->setText(LoadResString(78));
    v.lblFilename->setText(LoadResString(79));
    v.lblTime->setText(LoadResString(80));
    v.lblPulseType->setText(LoadResString(81));
    v.lblParameter->setText(LoadResString(82));
    v.lblMode->setText(LoadResString(83));
    v.lblFrom->setText(LoadResString(84));
    v.lblTo->setText(LoadResString(85));
    v.lblReportStep(0)->setText(LoadResString(86));
    v.lblFailValue->setText(LoadResString(87));
    v.lblUnits->setText(LoadResString(88));
    v.lblStatus->setText(LoadResString(89));
    v.lblComment->setText(LoadResString(90));
    v.SignedLabel->setText(LoadResString(91));
    v.lblFullTestReport->setText(LoadResString(92));
}

void LoadParamRows(qint16 row, const QString& action, double top)
{
    Report& v = View();
    if (action == QLatin1String("Load")) {
        LoadRowElement(v.Param, row, top, 320);
        LoadRowElement(v.Operation, row, top, 320);
        LoadRowElement(v.from, row, top, 320);
        LoadRowElement(v.RampTo, row, top, 320);
        LoadRowElement(v.StepSize, row, top, 320);
        LoadRowElement(v.Final, row, top, 320);
        Step([&] { ConnectFailValue(v.Final(row)); });
        LoadRowElement(v.Units, row, top, 320);
    } else if (action == QLatin1String("Unload")) {
        UnloadRowElement(v.Param, row);
        UnloadRowElement(v.Operation, row);
        UnloadRowElement(v.from, row);
        UnloadRowElement(v.RampTo, row);
        UnloadRowElement(v.StepSize, row);
        UnloadRowElement(v.Final, row);
        UnloadRowElement(v.Units, row);
    }
}

void LoadStateParamRows(qint16 row, const QString& action, double top)
{
    Report& v = View();
    if (action == QLatin1String("Load")) {
        LoadRowElement(v.StateParam, row, top + 380, 365);
        LoadRowElement(v.StateParamValue, row, top + 380, 365);
        LoadRowElement(v.StateFailValue, row, top + 380, 365);
        Step([&] { ConnectFailValue(v.StateFailValue(row)); });
    } else if (action == QLatin1String("Unload")) {
        UnloadRowElement(v.StateParam, row);
        UnloadRowElement(v.StateParamValue, row);
        UnloadRowElement(v.StateFailValue, row);
    }
}

void LoadGenParamRows(qint16 row, const QString& action, double top)
{
    Report& v = View();
    if (action == QLatin1String("Load")) {
        LoadRowElement(v.GenParam, row, top + 470, 320);
        LoadRowElement(v.GenParamValue, row, top + 470, 320);
        LoadRowElement(v.GenParamUnits, row, top + 470, 320);
    } else if (action == QLatin1String("Unload")) {
        UnloadRowElement(v.GenParam, row);
        UnloadRowElement(v.GenParamValue, row);
        UnloadRowElement(v.GenParamUnits, row);
    }
}

void LoadSpecialRows(qint16 row, const QString& action, double top)
{
    Report& v = View();
    if (action == QLatin1String("Load")) {
        LoadRowElement(v.lblSpecialIntro, row, top + 720, 320);
        LoadRowElement(v.lblSpecialDescription, row, top + 720, 320);
    } else if (action == QLatin1String("Unload")) {
        UnloadRowElement(v.lblSpecialIntro, row);
        UnloadRowElement(v.lblSpecialDescription, row);
    }
}

void ShowSpecialObject(qint32 p, double top)
{
    Report& v = View();
    const auto test = CurrentReport->TestSeq().Item(p);
    if (!test->SpecialObject)
        return;
    const CCoil& coil = *test->SpecialObject;
    const QString intro[4] = {QStringLiteral("Coil Name"), QStringLiteral("Description"),
                              QStringLiteral("Coil Factor"), QStringLiteral("Switch Setting")};
    const QString value[4] = {coil.CoilName(), coil.Description(), coil.CoilFactor(), coil.SwitchSetting()};
    for (qint16 i = 1; i <= 4; ++i) {
        LoadSpecialRows(i, QStringLiteral("Load"), top);
        v.lblSpecialIntro(i)->setText(intro[i - 1]);
        v.lblSpecialDescription(i)->setText(value[i - 1]);
    }
}

void ShowReportTest(qint32 p)
{
    Report& v = View();
    double top = 1515;
    for (qint16 i = 1; i <= ReportRowCounts.ParamRows; ++i)
        LoadParamRows(i, QStringLiteral("Unload"), 0);
    for (qint16 i = 1; i <= ReportRowCounts.GenParamRows; ++i)
        LoadGenParamRows(i, QStringLiteral("Unload"), 0);
    for (qint16 i = 1; i <= ReportRowCounts.StateParamRows; ++i)
        LoadStateParamRows(i, QStringLiteral("Unload"), 0);
    for (qint16 i = 1; i <= 4; ++i)
        LoadSpecialRows(i, QStringLiteral("Unload"), 0);
    ReportRowCounts.ParamRows = 0;
    ReportRowCounts.StateParamRows = 0;
    ReportRowCounts.GenParamRows = 0;

    if (!CurrentReport || p < 1 || p > CurrentReport->Count()) {
        // Nothing to show: an empty block, and no test written to.
        v.TestName->clear();
        v.TestType->clear();
        v.TimeElapsed->clear();
        return;
    }
    const auto t = CurrentReport->TestSeq().Item(p);
    v.TestName->setText(t->TestName());
    v.TestType->setText(t->PulseType());
    v.Status->setText(t->Status());

    // The comments of a run are folded into the description the first time
    // the test is shown. The folded text is stored here directly, so the
    // comments are kept even when the box already shows that text (its
    // handler then does not run); a test with no comments left (or only the
    // line break a file read gives them) is shown as it is.
    if (!t->COMMENTS().isEmpty()) {
        t->SetDescription(TestNotes(*t));
        t->SetCOMMENTS(QString());
    }
    v.ReportComment->SetText(t->Description());
    v.TimeElapsed->setText(t->TimeElapsed());

    const int count = t->Count();
    for (int k = 1; k <= count; ++k) {
        const auto m = t->MultiCollection.Item(k);
        if (m->VariationType() != QLatin1String("NUMERIC") || m->Count() < 1)
            continue;
        const qint16 r = ++ReportRowCounts.ParamRows;
        LoadParamRows(r, QStringLiteral("Load"), top);
        const auto e = m->VarCollection.Item(1);
        v.Param(r)->setText(e->Name());
        v.Operation(r)->setText(e->Operation());
        v.from(r)->setText(numtext::PlainText(e->InitialValue()));
        v.RampTo(r)->setText(e->FinalValue());
        v.StepSize(r)->setText(e->StepValue());
        v.Final(r)->SetCaption(e->FailValue());
        v.Units(r)->setText(e->Units());
        top = TopTwips(v.Param(r));
    }
    for (int k = 1; k <= count; ++k) {
        const auto m = t->MultiCollection.Item(k);
        if (m->VariationType() == QLatin1String("NUMERIC"))
            continue;
        const qint16 r = ++ReportRowCounts.StateParamRows;
        LoadStateParamRows(r, QStringLiteral("Load"), top);
        v.StateParam(r)->setText(m->VariationID());
        QStringList names;
        for (int j = 1; j <= m->Count(); ++j)
            names << m->VarCollection.Item(j)->Name();
        v.StateParamValue(r)->setText(names.join(QStringLiteral(", ")));
        if (m->Count() >= 1)
            v.StateFailValue(r)->SetCaption(m->VarCollection.Item(1)->FailValue());
        top = TopTwips(v.StateParam(r));
    }
    ReportRowCounts.GenParamRows = static_cast<qint16>(t->GenCollection.Count());
    for (qint16 i = 1; i <= ReportRowCounts.GenParamRows; ++i) {
        LoadGenParamRows(i, QStringLiteral("Load"), top);
        const auto g = t->GenCollection.Item(i);
        v.GenParam(i)->setText(g->Name());
        v.GenParamValue(i)->setText(g->Value());
        v.GenParamUnits(i)->setText(g->Units());
        top = TopTwips(v.GenParam(i));
    }
    ShowSpecialObject(p, top);
}

void LayoutFullReport(qint16 show)
{
    Report& v = View();
    v.lblFullTestReport->setVisible(show != 0);
    v.lblLabel9->setVisible(show != 0);
    v.grdFullReport->setVisible(show != 0);
    const qint16 ch = numtext::ToInteger(TextHeightT());
    const int lines = PageLines(v, show != 0 ? 80 : 59, ch);
    const double V = numtext::RoundHalfEven(HeightTwips(&v) / ch);
    SetHeightTwips(v.Page, static_cast<qint16>(lines * ch));
    SetScrollMax(v.VertScroll, static_cast<int>(lines - V));
    const qint16 cw = numtext::ToInteger(TextWidthT());
    const double c = numtext::RoundHalfEven(WidthTwips(&v) / cw);
    SetWidthTwips(v.Page, 70 * cw);
    SetScrollMax(v.HorScroll, static_cast<int>(70 - c));
}

void BuildReportView()
{
    Report& v = View();
    ApplyReportFont(QStringLiteral("Report"));
    SetReportLabels();
    v.Page->show();
    ShowReportPage();
    if (SettingSaysYes(QStringLiteral("GENERATE_FULL_TEST_REPORT"))) {
        QString fault;
        if (!LoadResultsGrid(TemporaryResultsLogPath(), &fault)) {
            // A log that is there and refused would leave the report without
            // the run's results and without a word.
            if (!fault.isEmpty())
                ui::MsgBox(QStringLiteral("The report shows no full test report: the results log %1 cannot be read: %2.")
                               .arg(TemporaryResultsLogPath(), fault),
                           ui::vbOKOnly | ui::vbExclamation, QStringLiteral("Report"));
            v.lblFullTestReport->hide();
            v.lblLabel9->hide();
            v.grdFullReport->hide();
            FullReportAvailable = false;
            LayoutFullReport(0);
        } else {
            FullReportAvailable = true;
            v.lblFullTestReport->show();
            v.lblLabel9->show();
            v.grdFullReport->show();
        }
    } else {
        FullReportAvailable = false;
        LayoutFullReport(0);
    }
    // A reopened report takes the window's size at once, not at the next
    // resize of the window.
    ResizeReportView();
}

void ResizeReportView()
{
    Report& v = View();
    if (v.isHidden())
        return;
    QWidget* holder = v.parentWidget();
    if (holder) {
        v.setGeometry(0, 0, holder->width(), holder->height());
    }
    const double reportHeight = HeightTwips(&v);
    const double reportWidth = WidthTwips(&v);
    const double h = numtext::RoundHalfEven(TextHeightT());
    const int lines = PageLines(v, v.grdFullReport->isHidden() ? 59 : 80, h);
    const double V = numtext::RoundHalfEven(reportHeight / h);
    SetHeightTwips(v.Page, lines * h);
    SetScrollMax(v.VertScroll, static_cast<int>(lines - V));
    const double vsWidth = WidthTwips(v.VertScroll);
    SetLeftTwips(v.VertScroll, reportWidth - vsWidth - 90);
    const double w = numtext::RoundHalfEven(TextWidthT());
    const float a = static_cast<float>(reportWidth - vsWidth - 100);
    const double pageWidth = std::max(9170.0, ContentExtentTwips(v).width() + 60.0);
    if (a < pageWidth + 100.0) {
        SetWidthTwips(v.Page, pageWidth);
        v.HorScroll->show();
        SetScrollMax(v.HorScroll, static_cast<int>(numtext::RoundHalfEven((WidthTwips(v.Page) - a) / w)));
        v.VertScroll->raise();
        SetLeftTwips(v.HorScroll, 0);
        SetWidthTwips(v.HorScroll, reportWidth - vsWidth - 170);
    } else {
        SetWidthTwips(v.Page, reportWidth - vsWidth - 170);
        v.HorScroll->hide();
    }
    SetTopTwips(v.HorScroll, reportHeight - HeightTwips(v.HorScroll) - 90);
    SetTopTwips(v.VertScroll, 0);
    SetHeightTwips(v.VertScroll, reportHeight - 100);
    MakeReportRowsInView();
}

void RefreshTestScrollBar()
{
    Report& v = View();
    v.vsbTestScroll->setValue(v.vsbTestScroll->minimum());
    const qint32 count = CurrentReport ? CurrentReport->Count() : 0;
    v.vsbTestScroll->setMaximum(qMax(0, count - 1));
    v.vsbTestScroll->setVisible(count > 1);
}

void ConnectReportHandlers(Report& report)
{
    Report* v = &report;
    QObject::connect(v->VertScroll, &QScrollBar::valueChanged, v, [v](int value) {
        v->Page->move(v->Page->x(), Report::Pixels(-(TextHeightT() * value)));
        MakeReportRowsInView();
    });
    QObject::connect(v->HorScroll, &QScrollBar::valueChanged, v, [v](int value) {
        v->Page->move(Report::Pixels(-(TextWidthT() * value)), v->Page->y());
    });
    QObject::connect(v->vsbTestScroll, &QScrollBar::valueChanged, v, [](int value) { ShowReportTest(value + 1); });
    QObject::connect(v->Header, &TextBox::Change, v, [v] {
        if (const auto report = CurrentReport)
            StoreShownText(v->Header->text(), [&] { return report->RepTitle(); },
                           [&](const QString& t) { report->SetRepTitle(t); });
    });
    QObject::connect(v->ReportComment, &MultiLineTextBox::Change, v, [v] {
        if (const auto t = ShownTest())
            StoreShownText(v->ReportComment->Text(), [&] { return t->Description(); },
                           [&](const QString& text) { t->SetDescription(text); });
    });
    QObject::connect(v->Status, &TextBox::Change, v, [v] {
        if (const auto t = ShownTest())
            StoreShownText(v->Status->text(), [&] { return t->Status(); },
                           [&](const QString& text) { t->SetStatus(text); });
    });
    QObject::connect(v->Company, &ChangeLabel::Change, v, [v] {
        if (CurrentReport)
            CurrentReport->SetCompanyName(v->Company->Caption());
    });
}

void FinishShowReportView()
{
    SetMainCaption(CurrentReport->ReportName());
    if (!ReportAutomationObject)
        return;
    const std::optional<ReportAutomationRequest> client = ReportAutomationObject();
    // What the client asked is done for a run's results: a report shown for
    // a load (emptied before it, or just read from its file) is not written
    // over the file, nor exported, by its showing.
    if (!client || !CurrentReport->HasUnsavedResults())
        return;
    ReportAutomationSaveFailed.clear();
    if (client->ReportSaveAfterTest) {
        CurrentReport->SetReportName(client->ReportName);
        SetMainCaption(CurrentReport->ReportName());
        // As if chosen from the menu: the save right is checked there. No
        // one sits at the window for the client: a failure is told to it.
        QString failure;
        SendReportSaveFailureTo(&failure);
        SkipOnError([] {
            if (ReportHooks().SaveTestFile)
                ReportHooks().SaveTestFile();
        });
        SendReportSaveFailureTo(nullptr);
        // A written report holds no unsaved results any more.
        if (CurrentReport->HasUnsavedResults()) {
            ReportAutomationSaveFailed =
                ui::ShownName(client->ReportName) + (failure.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(failure));
            // No box told it: the operator's run has no call to answer.
            qWarning("%s", qUtf8Printable(QStringLiteral("The report could not be saved as %1").arg(ReportAutomationSaveFailed)));
        }
    }
    if (client->ReportPrintAfterTest)
        SkipOnError([] { CreateWordReport(); });
}

