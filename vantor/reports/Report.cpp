/*
 * Builds the report page as nested widgets placed in twips and steers wheel and key input to its
 * scroll bars. The constructor first makes the page and the test block, then connects the handlers
 * and installs the event filters, since these work on the finished controls. The filter watches
 * the view's widgets for wheel turns and new children, and the parent for size changes. lastMade
 * links the layout functions, which take no view as argument, to the current one through View().
 */
#include "vantor/reports/Report.h"
#include "platform/ui/DesignFonts.h"

#include "common/NumberText.h"
#include "vantor/reports/ReportView.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QKeyEvent>
#include <QPalette>
#include <QPointer>
#include <QWheelEvent>

#include <cstdlib>

namespace {

// A QPointer turns null when its view is deleted, so View() then makes a new one instead of
// returning a dead object.
QPointer<Report> lastMade;

const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);

QFont PageFont(double points = 8.25, bool bold = true, const QString& family = QStringLiteral("MS Sans Serif"))
{
    return ui::DesignFont(family, points, bold);
}

// Labels draw their text with WindowText and edit boxes with Text; setting both lets one helper
// serve either kind. The other colours of the palette are kept.
void SetTextColour(QWidget* control, const QColor& colour)
{
    QPalette p = control->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::Text, colour);
    control->setPalette(p);
}

// L selects the label class, for example ChangeLabel, and the parent owns the result. Plain text
// is set before the caption, so characters such as "<" appear as typed. The default colour is
// invalid and leaves the inherited one in place.
template <typename L = QLabel>
L* MakeLabel(QWidget* parent, const QString& name, int left, int top, int width, int height,
             const QString& caption = QString(), const QColor& colour = QColor())
{
    auto* label = new L(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(PageFont());
    label->setText(caption);
    if (colour.isValid())
        SetTextColour(label, colour);
    Report::Place(label, left, top, width, height);
    return label;
}

TextBox* MakeTextBox(QWidget* parent, const QString& name, int left, int top, int width, int height,
                     int maxLength, const QFont& font)
{
    auto* box = new TextBox(parent);
    box->setObjectName(name);
    box->SetMaxLength(maxLength);
    box->setFont(font);
    SetTextColour(box, Qt::black);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, Qt::white);
    box->setPalette(p);
    Report::Place(box, left, top, width, height);
    return box;
}

// Carries over the content only: font, colours and position are not copied here. The word wrap
// matters for the description rows, whose template sets it.
void CopyLabel(const QLabel& from, QLabel& to)
{
    to.setTextFormat(Qt::PlainText);
    to.setText(from.text());
    to.setAlignment(from.alignment());
    to.setWordWrap(from.wordWrap());
}

void CopyTextBox(const TextBox& from, TextBox& to)
{
    // The limit goes first, so that the text is set under the template's own maximum length.
    to.SetMaxLength(from.MaxLength());
    to.setAlignment(from.alignment());
    to.setText(from.text());
}

template <typename L>
ControlArray<L> LabelArray(L* templ)
{
    // The template, element 0, is hidden, so a placeholder such as "###" does not show on the page
    // by itself.
    templ->hide();
    return ControlArray<L>(templ, [](const L& from, L& to) { CopyLabel(from, to); });
}

ControlArray<TextBox> TextBoxArray(TextBox* templ)
{
    templ->hide();
    return ControlArray<TextBox>(templ, [](const TextBox& from, TextBox& to) { CopyTextBox(from, to); });
}

} // namespace

Report::Report(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("Report"));
    Place(this, -15, -15, 9780, 7005);
    setFont(PageFont());
    BuildPage();
    BuildTestBlock();
    // Needs the controls, whose pointers are null until both build calls have run. Connecting
    // after them also keeps the placeholder texts set there from reaching the handlers.
    ConnectReportHandlers(*this);
    // A click anywhere on the view takes the focus into it: on a scroll bar
    // the bar, elsewhere the view itself. The keys then act on the report,
    // never on a control of the window behind it that had the focus.
    setFocusPolicy(Qt::ClickFocus);
    for (QScrollBar* bar : {HorScroll, VertScroll, vsbTestScroll})
        bar->setFocusPolicy(Qt::ClickFocus);
    hide();
    lastMade = this;
    // Runs once everything is built and so covers the whole tree; later widgets are picked up
    // through ChildAdded in eventFilter.
    WatchWheel(this);
    // A view without a parent gets no notice of size changes.
    if (parent)
        parent->installEventFilter(this);
}

void Report::WatchWheel(QObject* object)
{
    if (!object->isWidgetType())
        return;
    // Qt keeps one entry per filter object, so a widget reached twice still reports each event
    // once.
    object->installEventFilter(this);
    for (QObject* child : object->children())
        WatchWheel(child);
}

namespace {

// True when a box or grid with a scroll bar of its own, at or above the
// widget under the mouse, can still scroll the way the wheel turns: it
// scrolls first, the page once it is at its end.
bool AreaScrollsFurther(QWidget* under, const QWheelEvent& wheel, const QWidget* view)
{
    const QPoint delta = wheel.angleDelta();
    // The larger movement decides the axis, and a tie counts as vertical. A delta of (30, -120) is
    // a vertical turn of -120.
    const bool across = std::abs(delta.x()) > std::abs(delta.y());
    const int turn = across ? delta.x() : delta.y();
    // The mouse is usually over an area's viewport, a child of the area, hence the walk upwards.
    // It ends at the view, so areas outside the report do not count.
    for (QWidget* w = under; w && w != view; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (!area)
            continue;
        const QScrollBar* bar = across ? area->horizontalScrollBar() : area->verticalScrollBar();
        // A positive turn moves towards the minimum, a negative one towards the maximum. With a
        // range of 0 to 40 and the bar at 40, a turn of -120 finds no room, and the search goes on
        // to the next outer area.
        if (turn > 0 ? bar->value() > bar->minimum() : bar->value() < bar->maximum())
            return true;
    }
    return false;
}

} // namespace

// Returning false lets the widget under the mouse handle the wheel; true means the page's bar has
// had it and the widget never sees it.
bool Report::ScrollPageByWheel(QWidget* under, QWheelEvent* wheel)
{
    // The page's scroll bars and the test block's own bar take the wheel
    // as scroll bars do.
    if (qobject_cast<QScrollBar*>(under) || AreaScrollsFurther(under, *wheel, this))
        return false;
    const QPoint delta = wheel->angleDelta();
    QScrollBar* bar = std::abs(delta.x()) > std::abs(delta.y()) ? HorScroll : VertScroll;
    // A new event is needed because the local position has to be in the bar's coordinates;
    // everything else is taken over unchanged.
    QWheelEvent toBar(bar->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(), wheel->pixelDelta(),
                      delta, wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                      wheel->source(), wheel->pointingDevice());
    // The bar is watched by the same filter, so this event comes back into this function with the
    // bar as the widget under the mouse. The scroll bar test at the top lets it through; without
    // that test the call would repeat without end.
    QCoreApplication::sendEvent(bar, &toBar);
    // An unaccepted wheel event would travel on to the parent widgets, which are watched too, and
    // could scroll the page again.
    wheel->accept();
    return true;
}

bool Report::eventFilter(QObject* watched, QEvent* event)
{
    // The parent is sorted out first: of its events only Resize matters, and its wheel turns and
    // new children are left alone.
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize && lastMade == this)
            ResizeReportView();
    } else if (event->type() == QEvent::ChildAdded) {
        // The child may still be under construction here. WatchWheel relies only on its widget
        // flag and the children it has so far; those added later announce themselves through the
        // filter now installed on it.
        WatchWheel(static_cast<QChildEvent*>(event)->child());
    } else if (event->type() == QEvent::Wheel) {
        // The cast holds because WatchWheel installs the filter on widgets only.
        return ScrollPageByWheel(static_cast<QWidget*>(watched), static_cast<QWheelEvent*>(event));
    }
    return QFrame::eventFilter(watched, event);
}

void Report::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // The bar handles these keys itself, so its own steps apply: Page Down moves by the page
        // step, which BuildPage sets to 12.
        QCoreApplication::sendEvent(VertScroll, event);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        QCoreApplication::sendEvent(HorScroll, event);
        break;
    default:
        // Returns without accepting, so a key the view has no use for can pass on to the parent.
        QFrame::keyPressEvent(event);
        return;
    }
    event->accept();
}

Report::~Report() = default;

int Report::Pixels(double twips) { return static_cast<int>(numtext::RoundHalfEven(twips / 15.0)); }

// Leaves the twips stored by SetTop untouched. A control moved with Place after SetTop would still
// report its old top through TopOf, so such rows should be moved with SetTop.
void Report::Place(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(Pixels(left), Pixels(top), Pixels(width), Pixels(height));
}

double Report::TopOf(const QWidget* control)
{
    const QVariant twips = control->property("twipsTop");
    return twips.isValid() ? twips.toDouble() : Twips(control->y());
}

// Stores the exact top beside the rounded pixel position. Rows from 1515 in steps of 320 lie at
// 1515, 1835 and 2155, which is pixel 144 for the third. Reading the second back from its pixel
// 122 would give 1830 and put the third at 2150, pixel 143.
void Report::SetTop(QWidget* control, double twips)
{
    control->setProperty("twipsTop", twips);
    control->move(control->x(), Pixels(twips));
}

Report& Report::View()
{
    // The constructor enters the new object in lastMade, so the result of new needs no variable. A
    // view made later takes its place.
    if (!lastMade)
        new Report();
    return *lastMade;
}

void Report::BuildPage()
{
    HorScroll = new QScrollBar(Qt::Horizontal, this);
    HorScroll->setObjectName(QStringLiteral("HorScroll"));
    HorScroll->setPageStep(20);
    Place(HorScroll, 60, 6735, 9225, 225);
    VertScroll = new QScrollBar(Qt::Vertical, this);
    VertScroll->setObjectName(QStringLiteral("VertScroll"));
    VertScroll->setPageStep(12);
    Place(VertScroll, 9285, 60, 240, 6375);

    Page = new QWidget(this);
    Page->setObjectName(QStringLiteral("Page"));
    Page->setAutoFillBackground(true);
    // At 17025 twips, or 1135 pixels, the page is far taller than the frame's 467 and is clipped
    // by it.
    Place(Page, -15, -15, 9225, 17025);
    // The page was made after the bars and would lie over them, as later siblings are stacked on
    // top.
    VertScroll->raise();
    HorScroll->raise();

    Header = MakeTextBox(Page, QStringLiteral("Header"), 180, 45, 7425, 750, 50, PageFont(13.5));
    Header->setAlignment(Qt::AlignCenter);
    Header->setText(QStringLiteral("Header"));
    picReport = new QWidget(Page);
    picReport->setObjectName(QStringLiteral("picReport"));
    Place(picReport, 5415, 60, 2205, 1110);
    // The picture area covers the right end of Header, which reaches from 180 to 7605 while this
    // starts at 5415, so it stays hidden at first.
    picReport->hide();

    DateLabel = MakeLabel(Page, QStringLiteral("DateLabel"), 195, 1110, 750, 195);
    ReportDate = MakeLabel(Page, QStringLiteral("ReportDate"), 960, 1110, 1170, 195, QStringLiteral("01/01/1990"), kBlue);
    TimeLabel = MakeLabel(Page, QStringLiteral("TimeLabel"), 2130, 1110, 1110, 195);
    ReportTime = MakeLabel(Page, QStringLiteral("ReportTime"), 3300, 1110, 945, 195, QStringLiteral("88:88.00"), kBlue);
    CompanyLabel = MakeLabel(Page, QStringLiteral("CompanyLabel"), 4335, 1110, 1245, 210);
    Company = MakeLabel<ChangeLabel>(Page, QStringLiteral("Company"), 5580, 1110, 3435, 225, QString(), kBlue);
    Company->setFont(ui::DesignFont(QStringLiteral("MS Sans Serif"), 8.25));

    RepHeader = LabelArray(MakeLabel(Page, QStringLiteral("RepHeader_0"), 210, 1380, 2235, 195, QStringLiteral("Header")));
    RepHeaderText = TextBoxArray(MakeTextBox(Page, QStringLiteral("RepHeaderText_0"), 2490, 1350, 5235, 285, 50, PageFont()));

    vsbTestScroll = new QScrollBar(Qt::Vertical, Page);
    vsbTestScroll->setObjectName(QStringLiteral("vsbTestScroll"));
    // An empty range: the bar has nowhere to scroll until a range is set for it.
    vsbTestScroll->setRange(0, 0);
    Place(vsbTestScroll, 15, 3465, 225, 5505);

    Pulse1Frame = new QWidget(Page);
    Pulse1Frame->setObjectName(QStringLiteral("Pulse1Frame"));
    Place(Pulse1Frame, 240, 3465, 8130, 7875);

    RepFooter = LabelArray(MakeLabel(Page, QStringLiteral("RepFooter_0"), 660, 11550, 2130, 195, QStringLiteral("Footer")));
    RepFooterText = TextBoxArray(MakeTextBox(Page, QStringLiteral("RepFooterText_0"), 2805, 11520, 795, 285, 50, PageFont()));
    SignedLabel = MakeLabel(Page, QStringLiteral("SignedLabel"), 600, 13125, 2010, 195);
    Signed = MakeLabel(Page, QStringLiteral("Signed"), 2730, 13095, 3795, 255, QString(37, QLatin1Char('_')));
    Signed->setFont(ui::DesignFont(QStringLiteral("MS Sans Serif"), 8.25));
    lblLabel9 = MakeLabel(Page, QStringLiteral("lblLabel9"), 225, 13710, 7170, 225);
    lblFullTestReport = MakeLabel(Page, QStringLiteral("lblFullTestReport"), 195, 14130, 3045, 240);
    grdFullReport = new GridControl(Page);
    grdFullReport->setObjectName(QStringLiteral("grdFullReport"));
    Place(grdFullReport, 180, 14355, 7845, 2550);
    lblLabel8 = MakeLabel(Page, QStringLiteral("lblLabel8"), -90, 14895, 8400, 195);
}

void Report::BuildTestBlock()
{
    // Positions in this block count from the corner of Pulse1Frame, not of the page. A left of 120
    // is thus 360 on the page, as the frame starts at 240.
    QWidget* f = Pulse1Frame;
    lblFilename = MakeLabel(f, QStringLiteral("lblFilename"), 120, 270, 1395, 285);
    TestName = MakeLabel(f, QStringLiteral("TestName"), 1590, 270, 6090, 225, QStringLiteral("Untitled"), kBlue);
    lblPulseType = MakeLabel(f, QStringLiteral("lblPulseType"), 120, 555, 1395, 240);
    lblPulseType->setWordWrap(true);
    TestType = MakeLabel(f, QStringLiteral("TestType"), 1590, 555, 2910, 210, QString(), kBlue);
    lblTime = MakeLabel(f, QStringLiteral("lblTime"), 4695, 555, 1590, 240);
    lblTime->setWordWrap(true);
    TimeElapsed = MakeLabel(f, QStringLiteral("TimeElapsed"), 6285, 555, 1890, 210, QStringLiteral("00:00:00"), kBlue);

    lblParameter = MakeLabel(f, QStringLiteral("lblParameter"), 45, 1185, 1335, 195);
    lblMode = MakeLabel(f, QStringLiteral("lblMode"), 1680, 1185, 1200, 195);
    lblFrom = MakeLabel(f, QStringLiteral("lblFrom"), 2970, 1185, 900, 195);
    lblTo = MakeLabel(f, QStringLiteral("lblTo"), 4080, 1185, 630, 195);
    QLabel* step = MakeLabel(f, QStringLiteral("lblReportStep_0"), 4830, 1185, 1035, 195);
    // Built without LabelArray, so element 0 is not hidden and serves as a column heading like its
    // neighbours.
    lblReportStep = ControlArray<QLabel>(step, [](const QLabel& a, QLabel& b) { CopyLabel(a, b); });
    lblFailValue = MakeLabel(f, QStringLiteral("lblFailValue"), 6030, 1185, 1095, 195);
    lblUnits = MakeLabel(f, QStringLiteral("lblUnits"), 7215, 1185, 930, 195);

    Param = LabelArray(MakeLabel(f, QStringLiteral("Param_0"), 45, 1515, 1635, 195));
    Operation = LabelArray(MakeLabel(f, QStringLiteral("Operation_0"), 1695, 1500, 1050, 195, QString(), kBlue));
    from = LabelArray(MakeLabel(f, QStringLiteral("from_0"), 2970, 1515, 1035, 195, QString(), kBlue));
    RampTo = LabelArray(MakeLabel(f, QStringLiteral("RampTo_0"), 4080, 1515, 705, 195, QString(), kBlue));
    StepSize = LabelArray(MakeLabel(f, QStringLiteral("StepSize_0"), 4830, 1515, 915, 195, QString(), kBlue));
    // Making the template as a ChangeLabel lets LabelArray deduce the element type that Final is
    // declared with.
    Final = LabelArray(MakeLabel<ChangeLabel>(f, QStringLiteral("Final_0"), 6030, 1515, 1020, 195, QStringLiteral("###"), kRed));
    Units = LabelArray(MakeLabel(f, QStringLiteral("Units_0"), 7185, 1515, 945, 255, QString(), kBlue));
    StateParam = LabelArray(MakeLabel(f, QStringLiteral("StateParam_0"), 30, 2115, 1650, 195));
    StateParamValue = LabelArray(MakeLabel(f, QStringLiteral("StateParamValue_0"), 1695, 2130, 4110, 405, QString(), kBlue));
    StateFailValue = LabelArray(MakeLabel<ChangeLabel>(f, QStringLiteral("StateFailValue_0"), 6030, 2115, 1275, 225, QStringLiteral("###"), kRed));
    lblSpecialIntro = LabelArray(MakeLabel(f, QStringLiteral("lblSpecialIntro_0"), 45, 2865, 1515, 225));
    QLabel* description = MakeLabel(f, QStringLiteral("lblSpecialDescription_0"), 1680, 2835, 5790, 255, QString(), kBlue);
    // Set before the array is made, since CopyLabel takes the wrapping for further elements from
    // this template.
    description->setWordWrap(true);
    lblSpecialDescription = LabelArray(description);
    GenParam = LabelArray(MakeLabel(f, QStringLiteral("GenParam_0"), 45, 3240, 2520, 195));
    GenParamValue = LabelArray(MakeLabel(f, QStringLiteral("GenParamValue_0"), 2700, 3240, 2625, 195, QString(), kBlue));
    GenParamUnits = LabelArray(MakeLabel(f, QStringLiteral("GenParamUnits_0"), 5430, 3240, 900, 225, QString(), kBlue));

    lblStatus = MakeLabel(f, QStringLiteral("lblStatus"), 75, 5385, 2160, 315);
    Status = MakeTextBox(f, QStringLiteral("Status"), 2370, 5355, 4215, 345, 50,
                         PageFont(18, true, QStringLiteral("Courier New")));
    Status->setText(QStringLiteral("Pass"));
    lblComment = MakeLabel(f, QStringLiteral("lblComment"), 90, 5670, 2340, 195);
    // A MultiLineTextBox is a different class from the one MakeTextBox creates, so its name,
    // limit, font and place are set by hand.
    ReportComment = new MultiLineTextBox(f);
    ReportComment->setObjectName(QStringLiteral("ReportComment"));
    ReportComment->SetMaxLength(1000);
    ReportComment->setFont(PageFont());
    Place(ReportComment, 60, 5865, 6975, 1875);
}
