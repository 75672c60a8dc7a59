// The main window's views: the design places of their controls, the layout
// rules that follow the window's and the splitter's sizes, and the menu set
// of the test-editor view. Places and sizes are in twips (15 to a pixel).
#include "vantor/mainwindow/WindowViews.h"

#include "common/VbError.h"
#include "platform/ui/Panel3D.h"
#include "vantor/editor/TabAssignChild.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/sequencebar/SequenceBar.h"
#include "vantor/preview/DrawPulseGraph.h"
#include "vantor/preview/PicPulseGraph.h"
#include "vantor/reports/Pulse1ReportView.h"
#include "vantor/base/Globals.h"

#include <QAction>
#include <algorithm>
#include <QDial>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace {

constexpr int kTwipsPerPixel = 15;

// Exact in this direction, as 10 pixels give 150 twips. The way back has to settle on whole
// pixels, so a size read after setting it can differ slightly from the twips asked for.
int Twips(int pixels)
{
    return pixels * kTwipsPerPixel;
}

// The classic properties of a control, read and set in twips.
int LeftOf(const QWidget* w) { return Twips(w->x()); }
int TopOf(const QWidget* w) { return Twips(w->y()); }
int WidthOf(const QWidget* w) { return Twips(w->width()); }
int HeightOf(const QWidget* w) { return Twips(w->height()); }
// The inside width of a container (without its border).
int ScaleWidthOf(const QWidget* w) { return Twips(w->contentsRect().width()); }
// Each of these setters changes one value and passes the other back in pixels, so the untouched
// one is not rounded again.
void SetLeft(QWidget* w, int twips) { w->move(TwipsToPixels(twips), w->y()); }
void SetTop(QWidget* w, int twips) { w->move(w->x(), TwipsToPixels(twips)); }
// A derived width can fall below zero in a narrow window, for example 3000 - 3600 - 100; it is
// then held at 0. SetHeight does the same.
void SetWidth(QWidget* w, int twips) { w->resize(qMax(0, TwipsToPixels(twips)), w->height()); }
void SetHeight(QWidget* w, int twips) { w->resize(w->width(), qMax(0, TwipsToPixels(twips))); }

// Looks the control up by name on each call. A missing window or control throws, which ends the
// lambda it is called in, so the statements after it in that block do not run. Steps that depend
// on each other therefore share a block.
QWidget* Control(const QString& name)
{
    QWidget* control = Pulse1 ? Pulse1->findChild<QWidget*>(name) : nullptr;
    if (!control)
        throw VbError(91);
    return control;
}

// The view fills picHoldAll.
void FillHoldAll(QWidget* view)
{
    // Left and width come from inside the container's border, while top and height use its full
    // outer height. Pulse1 must be set; the callers test it first.
    const QRect inside = Pulse1->picHoldAll->contentsRect();
    view->setGeometry(inside.left(), 0, inside.width(), Pulse1->picHoldAll->height());
}

// Searches all descendants of the form, not just direct children. A control that has the name but
// is not a T gives nullptr, whereas Find<QWidget> accepts a widget of whatever kind.
template <typename T>
T* Find(QWidget* form, const QString& name)
{
    return form->findChild<T*>(name);
}

// The control under that name, made as T in `parent` when the window lacks
// it; either way placed in `parent` at the design place. Returns it as T, or
// nullptr when another part of the window made it as another kind.
template <typename T>
T* Place(QWidget* form, QWidget* parent, const QString& name, const QRect& place)
{
    // Searched as QWidget and not as T, so that a control of another kind is found and no second
    // one is made under the same name.
    QWidget* control = Find<QWidget>(form, name);
    if (!control) {
        control = new T(parent);
        control->setObjectName(name);
    } else if (control->parentWidget() != parent) {
        // Changing the parent hides a widget in Qt, so its hidden state is noted before the move
        // and put back after it.
        const bool hidden = control->isHidden();
        control->setParent(parent);
        control->setVisible(!hidden);
    }
    // Set after the parent, because the place is relative to it.
    control->setGeometry(place);
    // Gives nullptr for a control of another kind, which has been moved and placed all the same.
    // Callers test the result before using it as T.
    return qobject_cast<T*>(control);
}

QLabel* Caption(QWidget* form, QWidget* parent, const QString& name, const QString& text, const QRect& place)
{
    // Must be asked before Place, which makes the label. Only a new label gets the text, so "###"
    // never overwrites the caption of an existing one.
    const bool made = !Find<QWidget>(form, name);
    QLabel* label = Place<QLabel>(form, parent, name, place);
    if (made && label) {
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
    }
    return label;
}

// A missing panel is built by MakePanel3D first, since Place alone would make a bare QLabel. The
// shadow is used only then; an existing panel keeps its look.
QLabel* Panel(QWidget* form, QWidget* parent, const QString& name, QFrame::Shadow shadow, const QRect& place)
{
    if (!Find<QWidget>(form, name))
        MakePanel3D(parent, name, QString(), shadow);
    return Place<QLabel>(form, parent, name, place);
}

// Unlike Panel, this sets the shape and shadow on an existing frame as well.
QFrame* Frame(QWidget* form, QWidget* parent, const QString& name, QFrame::Shadow shadow, const QRect& place)
{
    QFrame* frame = Place<QFrame>(form, parent, name, place);
    if (frame) {
        frame->setFrameShape(QFrame::Panel);
        frame->setFrameShadow(shadow);
    }
    return frame;
}

// Clears the text of an existing button too, leaving room for the icon that SetPicture assigns
// from the numbered pictures.
QPushButton* PictureButton(QWidget* form, QWidget* parent, const QString& name, const QRect& place)
{
    QPushButton* button = Place<QPushButton>(form, parent, name, place);
    if (button) {
        button->setText(QString());
        button->setIconSize(QSize(24, 24));
    }
    return button;
}

// The holder's left edge, 14040 - 3960 = 10080, is only its starting place; Pulse1Resize moves it
// to the tool bar's right end.
void PlaceToolBar(Pulse1Form* form)
{
    // Source power: caption, switch picture and state at the tool bar's
    // right end.
    QFrame* holder = form->picEUTPowerHolder;
    // Room for the state and whether the source has confirmed it.
    holder->setGeometry(TwipsRect(14040 - 3960, 0, 3900, 375));
    Caption(form, holder, QStringLiteral("lblEUT"), QStringLiteral("Source Power"), TwipsRect(60, 60, 1200, 255));
    // The status pictures share one rectangle and so lie on top of each other.
    for (QLabel* picture : form->imgEutStatus)
        picture->setGeometry(TwipsRect(1290, 15, 330, 330));
    form->lblEUTStatus->setGeometry(TwipsRect(1710, 60, 2160, 255));
}

void PlaceMainInformation(Pulse1Form* form)
{
    QFrame* view = form->pnlMainInfo;
    QLabel* title = Caption(form, view, QStringLiteral("PanTitle"), QStringLiteral("###"),
                            TwipsRect(200, 685, 5300, 900));
    if (title) {
        // The size is relative to the label's current font: 10 points become 15.
        QFont big = title->font();
        big.setPointSizeF(big.pointSizeF() * 1.5);
        big.setBold(true);
        title->setFont(big);
        title->setStyleSheet(QStringLiteral("color: #000080"));
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    QLabel* logo = Place<QLabel>(form, view, QStringLiteral("picHarlund"), TwipsRect(5700, 685, 3000, 1800));
    if (logo) {
        logo->setPixmap(QPixmap(QStringLiteral(":/vantor/pictures/mainlogo.png")));
        logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    // The index is the number in the control's name, not its position. From top to bottom the rows
    // are 0, 4 and 3, spaced 1000 twips apart.
    const struct {
        int index;
        const char* value;
        int top;
    } rows[] = {{0, "PanSetupModule", 2980}, {4, "PanSetupConfig", 3980}, {3, "PanSetupComm", 4980}};
    for (const auto& row : rows) {
        if (QLabel* rowTitle = Panel(form, view, QStringLiteral("PanSetupTitles_%1").arg(row.index), QFrame::Raised,
                                     TwipsRect(5700, row.top, 2000, 375)))
            form->PanSetupTitles.insert(row.index, rowTitle);
        // The value starts at 7700 = 5700 + 2000, flush with the right edge of its title.
        // ResizeMainView keeps the two touching.
        Panel(form, view, QString::fromLatin1(row.value), QFrame::Sunken, TwipsRect(7700, row.top, 3000, 375));
    }
    // This holder is not made here. It is moved if the window has it and keeps its size.
    if (QWidget* system = Find<QWidget>(form, QStringLiteral("pnlSystemHolder")))
        system->move(TwipsToPixels(465), TwipsToPixels(1958));
}

// The run display: what the running step, the EUT and the coil current are.
void PlaceRunDisplay(Pulse1Form* form, QWidget* view)
{
    QFrame* display =
        Frame(form, view, QStringLiteral("fraPulseInformation"), QFrame::Sunken, TwipsRect(3650, 30, 7715, 1000));
    Caption(form, display, QStringLiteral("lblExecpulse"), QStringLiteral("###"), TwipsRect(120, 330, 1400, 255));
    Panel(form, display, QStringLiteral("pnlPulsesExecuted"), QFrame::Sunken, TwipsRect(1560, 300, 1200, 315));
    if (auto* bar = Place<QProgressBar>(form, display, QStringLiteral("percentBar"), TwipsRect(120, 690, 2640, 210)))
        bar->setTextVisible(false);
    Caption(form, display, QStringLiteral("lblEUTStat"), QStringLiteral("###"), TwipsRect(3000, 330, 1200, 255));
    form->lblEUTIndicator->setGeometry(TwipsRect(4260, 330, 1000, 255));
    form->cmdEUTIndicator->setGeometry(TwipsRect(5400, 270, 540, 540));
    Caption(form, display, QStringLiteral("lblCurrent"), QStringLiteral("###"), TwipsRect(3000, 690, 1200, 255));
    // The coil current a power-magnetics step measures.
    const bool madeCurrent = !Find<QWidget>(form, QStringLiteral("pnlCurrent"));
    // Hidden only when it was made just now, so that placing the controls again does not hide a
    // panel that is already in use.
    if (QLabel* current = Panel(form, display, QStringLiteral("pnlCurrent"), QFrame::Sunken,
                                TwipsRect(4260, 660, 1100, 315));
        current && madeCurrent)
        current->hide();
    if (auto* status = Place<QLabel>(form, display, QStringLiteral("picStatus"), TwipsRect(6600, 240, 540, 540)))
        status->setAlignment(Qt::AlignCenter);
}

// The black panel of the power-magnetics texts: the target coil current's
// title and value on the first line, then the engine's progress, the
// measured current and the current-limit note, green and bold.
void FillPowerMagneticsInfo(QFrame* panel)
{
    // Without this Qt would not paint the panel's own background and the black would not show. The
    // labels below take the green text colour from the panel's palette.
    panel->setAutoFillBackground(true);
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, QColor(0, 255, 0));
    panel->setPalette(colours);
    auto* grid = new QGridLayout(panel);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (int index = 0; index <= 4; ++index) {
        auto* label = new QLabel(panel);
        label->setObjectName(QStringLiteral("lblInfo_%1").arg(index));
        label->setTextFormat(Qt::PlainText);
        // Only the full-width lines wrap; the title and its value stay on one line each.
        label->setWordWrap(index >= 2);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        // Labels 0 and 1 share row 0. Labels 2, 3 and 4 go to rows 1, 2 and 3 and span both
        // columns, as index 4 gives row 4 - 1 = 3.
        if (index <= 1)
            grid->addWidget(label, 0, index);
        else
            grid->addWidget(label, index - 1, 0, 1, 2);
    }
    // Spare width goes to the value's column, which keeps the title beside its value.
    grid->setColumnStretch(1, 1);
    panel->hide();
}

// The preview panel: the graph, or for power-magnetics types the coil-current
// knob with its text beside it.
void PlacePreview(Pulse1Form* form, QWidget* view)
{
    QFrame* holder =
        Frame(form, view, QStringLiteral("pnlPictureHolder"), QFrame::Sunken, TwipsRect(3650, 2205, 7715, 2880));
    if (!Find<PicPulseGraph>(form, QStringLiteral("PicPulseGraph")))
        new PicPulseGraph(holder);
    Place<PicPulseGraph>(form, holder, QStringLiteral("PicPulseGraph"), TwipsRect(25, 30, 7665, 2780));
    const bool madeKnob = !Find<QWidget>(form, QStringLiteral("CWAmps"));
    // The dial is made here because Place<QWidget> would make a plain QWidget. It starts hidden,
    // as does the text panel, so at first the graph has the holder to itself.
    if (madeKnob) {
        auto* knob = new QDial(holder);
        knob->setObjectName(QStringLiteral("CWAmps"));
        knob->setNotchesVisible(true);
        knob->hide();
    }
    Place<QWidget>(form, holder, QStringLiteral("CWAmps"), TwipsRect(30, 30, 3882, 2730));
    const bool madeText = !Find<QWidget>(form, QStringLiteral("picPowerMagneticsInfo"));
    QFrame* text =
        Place<QFrame>(form, holder, QStringLiteral("picPowerMagneticsInfo"), TwipsRect(3982, 240, 3682, 2530));
    // Filled only once: a second call would add the five labels again and try to give the panel
    // another layout.
    if (madeText && text)
        FillPowerMagneticsInfo(text);
}

// The sequence bar down the left of the editor view.
void PlaceSequenceBar(Pulse1Form* form, QWidget* view)
{
    QFrame* holder =
        Frame(form, view, QStringLiteral("VariationHolder"), QFrame::Sunken, TwipsRect(0, 0, 3600, 5085));
    Place<QWidget>(form, holder, QStringLiteral("Lines"), TwipsRect(60, 240, 3480, 4485));
    // Lines ends at 240 + 4485 = 4725, and the total follows 50 lower at 4775. ResizePulseView
    // keeps the same gap.
    Caption(form, holder, QStringLiteral("lblTotalSteps"), QStringLiteral("###"), TwipsRect(60, 4775, 1800, 255));
    Panel(form, holder, QStringLiteral("pnlNumSurges"), QFrame::Sunken, TwipsRect(1920, 4760, 1500, 270));
}

// The frame's unnamed time captions become the named ones of the table.
void NameTimeCaption(Pulse1Form* form, const QString& caption, const QString& name)
{
    // A control that already has the name wins, and the unnamed label is left as it is.
    if (Find<QWidget>(form, name))
        return;
    // Only labels directly in picPulse count, and the text must match exactly. The first match is
    // taken.
    for (QLabel* label : form->picPulse->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->objectName().isEmpty() && label->text() == caption) {
            label->setObjectName(name);
            return;
        }
}

// The run-time control frame across the bottom: the estimated time, the
// time fields with the run buttons, and the elapsed time.
void PlaceRunTimeControl(Pulse1Form* form, QWidget* view)
{
    QFrame* frame =
        Frame(form, view, QStringLiteral("fraRunTimeControl"), QFrame::Sunken, TwipsRect(50, 5085, 11315, 1700));
    // The naming comes before the Caption calls below. Those then find the labels by name, move
    // them into the frame and keep their text; otherwise they would make new ones reading "###".
    NameTimeCaption(form, QStringLiteral("Test Time"), QStringLiteral("TotalTime"));
    NameTimeCaption(form, QStringLiteral("Time Elapsed"), QStringLiteral("TimeRemaining"));
    Caption(form, frame, QStringLiteral("TotalTime"), QStringLiteral("###"), TwipsRect(120, 330, 2600, 255));
    Place<QLabel>(form, frame, QStringLiteral("TestTime"), TwipsRect(120, 630, 1500, 330));
    Caption(form, frame, QStringLiteral("TimeRemaining"), QStringLiteral("###"), TwipsRect(8615, 330, 1900, 255));
    Place<QLabel>(form, frame, QStringLiteral("TimeGone"), TwipsRect(8615, 630, 1400, 330));
    Caption(form, frame, QStringLiteral("Label4_1"), QStringLiteral("h:m:s"), TwipsRect(10115, 675, 600, 255));

    QFrame* controls = Frame(form, frame, QStringLiteral("picControls"), QFrame::Raised, TwipsRect(2792, 240, 5730, 1400));
    const struct {
        const char* label;
        const char* field;
        const char* spin;
        const char* list;
    } rows[] = {{"Label6", "txtDuration", "spnTestDuration", "cmbTestDurationMode"},
                {"Label8", "txtStepDuration", "spnStepDuration", "cmbStepDurationMode"},
                {"Label10", "txtStepDelay", "spnDelay", "DelayMode"},
                {"lblInitialWarmup", "txtInitialWarmup", "spnInitialWarmup", "cmbInitialWarmup"}};
    // Rows are 340 apart, with tops at 30, 370, 710 and 1050. The last field ends at 1050 + 315 =
    // 1365, within the 1400 of picControls.
    int top = 30;
    for (const auto& row : rows) {
        // Places only controls that exist. Without the test, Place<QWidget> would make an empty
        // widget under each missing name.
        const auto move = [&](const char* name, const QRect& place) {
            if (Find<QWidget>(form, QString::fromLatin1(name)))
                Place<QWidget>(form, controls, QString::fromLatin1(name), place);
        };
        // The label is 255 high beside a field of 315, so 30 lower centres it: (315 - 255) / 2 =
        // 30.
        move(row.label, TwipsRect(60, top + 30, 1900, 255));
        move(row.field, TwipsRect(1990, top, 540, 315));
        // Starts at 1990 + 540 = 2530, so the spin control touches its field.
        move(row.spin, TwipsRect(2530, top, 240, 315));
        move(row.list, TwipsRect(2800, top, 1000, 315));
        top += 340;
    }
    // Columns are 450 apart and buttons 420 wide, which leaves 30 between them. The top also
    // decides visibility: the loop below hides the buttons of the second row.
    const struct {
        const char* name;
        int left;
        int top;
    } buttons[] = {{"cmdGOButton", 3900, 120},  {"cmdStopButton", 4350, 120}, {"cmdStepPulse", 4800, 120},
                   {"P1Comment", 5250, 120},    {"cmdPauseButton", 3900, 720}, {"cmdSinglePulse", 4350, 720}};
    for (const auto& b : buttons) {
        QPushButton* button =
            PictureButton(form, controls, QString::fromLatin1(b.name), TwipsRect(b.left, b.top, 420, 420));
        // Pause and single step are hidden in the design.
        if (button && b.top > 120)
            button->hide();
    }
}

// The design's heights of the editor's pages and of the preview below them,
// and the gap between the two.
constexpr int kPagesDesignHeight = 2145;
constexpr int kPreviewDesignHeight = 2880;
// The three heights fit the design places: tab top 30 + 2145 + 30 gives the preview's top 2205,
// and 2205 + 2880 gives 5085, the top of fraRunTimeControl. Change them together with those
// rectangles.
constexpr int kPagesPreviewGap = 30;

// Gives the editor's pages the height their tallest page needs (see
// FitEditorPaneToItsPages) and puts the preview's top below them. While a
// run hides the pages the preview keeps the place the run gave it. Returns
// whether the pages' height or the preview's top changed.
bool FitEditorPane()
{
    // Stays false when the lambda leaves early, whether the pages are hidden or a control is
    // missing.
    bool changed = false;
    SkipOnError([&changed] {
        auto* tab = qobject_cast<QTabWidget*>(Control(QStringLiteral("Tab1")));
        if (!tab)
            throw VbError(13);
        if (tab->isHidden())
            return;
        QWidget* preview = Control(QStringLiteral("pnlPictureHolder"));
        // What pages and preview can share above the run-time frame. With that frame at 6000 and
        // the tab at 30, it is 6000 - 30 - 30 = 5940.
        const int room = TopOf(Control(QStringLiteral("fraRunTimeControl"))) - TopOf(tab) - kPagesPreviewGap;
        // The pages may take what the preview's design height leaves, here 5940 - 2880 = 3060. The
        // max keeps this limit from dropping below the lower one, which std::clamp requires.
        const int most = std::max(kPagesDesignHeight, room - kPreviewDesignHeight);
        // With a limit of 3060, pages that need 2700 get 2700, those that need 3600 get 3060, and
        // those that need 1500 get 2145.
        const int height = std::clamp(Twips(PagesWholeHeight(tab)), kPagesDesignHeight, most);
        const int heightBefore = tab->height();
        const int topBefore = preview->y();
        SetHeight(tab, height);
        // Reads the tab's height back after setting it, so the gap is measured from the size the
        // tab really took.
        SetTop(preview, TopOf(tab) + HeightOf(tab) + kPagesPreviewGap);
        // Compared in pixels, so a difference in twips too small to move anything does not count
        // as a change.
        changed = tab->height() != heightBefore || preview->y() != topBefore;
    });
    return changed;
}

} // namespace

void PlaceWindowControls(Pulse1Form* form)
{
    PlaceToolBar(form);
    PlaceMainInformation(form);
    QWidget* view = form->picPulse;
    PlaceSequenceBar(form, view);
    PlaceRunDisplay(form, view);
    PlacePreview(form, view);
    PlaceRunTimeControl(form, view);
    // The tab lies over the same area as fraPulseInformation, so it is raised to cover the run
    // display while it is shown.
    if (QWidget* tab = Find<QWidget>(form, QStringLiteral("Tab1"))) {
        tab->setGeometry(TwipsRect(3700, 30, 7615, 2145));
        tab->raise();
    }
}

// Lays out the views between hiding and showing the status bar. The view functions return at once
// when their view is hidden, so all can be called without asking which one is open.
void Pulse1Resize()
{
    Pulse1Form* form = Pulse1.data();
    if (!form || !form->isVisible())
        return;
    SkipOnError([form] { form->sbStatusBar->hide(); });
    SkipOnError([] { ResizeMainView(); });
    SkipOnError([] { ResizePulseView(); });
    SkipOnError([] { ResizeReportView(); });
    SkipOnError([form] { form->sbStatusBar->show(); });
    SkipOnError([form] {
        // Aligns the holder right: a tool bar of 14040 and a holder of 3900 give a left of 10140.
        SetLeft(form->picEUTPowerHolder, WidthOf(form->pnlToolBar) - WidthOf(form->picEUTPowerHolder));
    });
}

// Fits the views alone; the status bar and the source power holder are left as they are.
void SplitterPaneResize()
{
    if (!Pulse1 || !Pulse1->isVisible())
        return;
    SkipOnError([] { ResizeMainView(); });
    SkipOnError([] { ResizePulseView(); });
    SkipOnError([] { ResizeReportView(); });
}

// The order matters, since each step reads sizes set by earlier ones: view, run-time frame,
// sequence bar, pages, preview, and then the controls whose width follows the preview. The graph
// is drawn once the sizes are final.
void ResizePulseView()
{
    if (!Pulse1 || Pulse1->picPulse->isHidden())
        return;
    QWidget* picPulse = Pulse1->picPulse;
    QWidget* holdAll = Pulse1->picHoldAll;
    SkipOnError([picPulse] { FillHoldAll(picPulse); });
    // Comes before the steps below because they read the height and top of fraRunTimeControl.
    SkipOnError([] { ResizeRunTimeControl(); });
    SkipOnError([picPulse] {
        SetHeight(Control(QStringLiteral("VariationHolder")),
                  HeightOf(picPulse) - HeightOf(Control(QStringLiteral("fraRunTimeControl"))) - 100);
    });
    SkipOnError([] {
        SetHeight(Control(QStringLiteral("Lines")), HeightOf(Control(QStringLiteral("VariationHolder"))) - 600);
    });
    SkipOnError([] {
        QWidget* lines = Control(QStringLiteral("Lines"));
        const int top = TopOf(lines) + HeightOf(lines) + 50;
        SetTop(Control(QStringLiteral("lblTotalSteps")), top);
        SetTop(Control(QStringLiteral("pnlNumSurges")), top);
    });
    // Sets the preview's top, from which FitPreviewToItsRoom works out the height, so it must run
    // first. The result is not needed, as the graph is redrawn below in either case.
    FitEditorPane();
    FitPreviewToItsRoom();
    SkipOnError([holdAll] {
        QWidget* holder = Control(QStringLiteral("pnlPictureHolder"));
        // An inside width of 15000 and a sequence bar of 3600 leave 15000 - 3600 - 100 = 11300 for
        // the preview, before rounding to pixels.
        SetWidth(holder, ScaleWidthOf(holdAll) - WidthOf(Control(QStringLiteral("VariationHolder"))) - 100);
        SetWidth(Control(QStringLiteral("PicPulseGraph")), WidthOf(holder) - 50);
    });
    SkipOnError([] {
        const int width = WidthOf(Control(QStringLiteral("pnlPictureHolder")));
        QWidget* knob = Control(QStringLiteral("CWAmps"));
        QWidget* text = Control(QStringLiteral("picPowerMagneticsInfo"));
        // Splits the preview between knob and text. At a width of 11250 the knob gets 5650 and the
        // text 5450 starting at 5750, so it ends 50 short of the right edge.
        SetWidth(knob, (width + 50) / 2);
        SetWidth(text, (width - 50) / 2 - 150);
        SetLeft(text, WidthOf(knob) + 100);
    });
    SkipOnError([] {
        const int width = WidthOf(Control(QStringLiteral("pnlPictureHolder")));
        // The tab starts 50 to the right of the preview (3700 against 3650), so being 100 narrower
        // leaves 50 on both sides.
        SetWidth(Control(QStringLiteral("Tab1")), width - 100);
        SetWidth(Control(QStringLiteral("fraPulseInformation")), width);
    });
    SkipOnError([] { DrawPulseGraph(true, false, 0, false); });
    SkipOnError([] {
        // repaint() draws at once, where update() would wait for the event loop.
        Control(QStringLiteral("TimeRemaining"))->repaint();
        Control(QStringLiteral("percentBar"))->repaint();
        Pulse1->repaint();
    });
    SkipOnError([] {
        if (CurrentTest)
            OrderActiveVariations();
    });
}

void FitEditorPaneToItsPages()
{
    // The tests run from left to right, so FitEditorPane is reached only with the view shown. If
    // it changed nothing, the preview and graph are left alone.
    if (!Pulse1 || Pulse1->picPulse->isHidden() || !FitEditorPane())
        return;
    FitPreviewToItsRoom();
    SkipOnError([] { DrawPulseGraph(true, false, 0, false); });
}

// Stretches the preview from its current top down to the run-time frame. At the design places this
// gives back the design sizes: 5085 - 2205 = 2880 for the holder and 2780 for the graph.
void FitPreviewToItsRoom()
{
    SkipOnError([] {
        QWidget* holder = Control(QStringLiteral("pnlPictureHolder"));
        SetHeight(holder, TopOf(Control(QStringLiteral("fraRunTimeControl"))) - TopOf(holder));
        SetHeight(Control(QStringLiteral("PicPulseGraph")), HeightOf(holder) - 100);
    });
    SkipOnError([] {
        QWidget* holder = Control(QStringLiteral("pnlPictureHolder"));
        QWidget* knob = Control(QStringLiteral("CWAmps"));
        QWidget* text = Control(QStringLiteral("picPowerMagneticsInfo"));
        // The offsets repeat the design: top 30 + 210 = 240, text height 2880 - 350 = 2530, knob
        // height 2880 - 150 = 2730.
        SetTop(text, TopOf(knob) + 210);
        SetHeight(text, HeightOf(holder) - 350);
        SetHeight(knob, HeightOf(holder) - 150);
    });
}

// The logo is placed first and the rest hangs on it: the title takes its top, PanSetupTitles_0 its
// left, and the other rows follow that one. Moving a step ahead of its source would use the place
// from before the resize.
void ResizeMainView()
{
    if (!Pulse1 || Pulse1->pnlMainInfo->isHidden())
        return;
    QWidget* view = Pulse1->pnlMainInfo;
    SkipOnError([view] { FillHoldAll(view); });
    SkipOnError([view] {
        QWidget* logo = Control(QStringLiteral("picHarlund"));
        SetTop(logo, HeightOf(view) / 10);
        SetLeft(logo, WidthOf(view) / 2);
    });
    SkipOnError([view] {
        QWidget* title = Control(QStringLiteral("PanTitle"));
        SetTop(title, TopOf(Control(QStringLiteral("picHarlund"))));
        SetLeft(title, LeftOf(view) + 200);
    });
    SkipOnError([] {
        QWidget* first = Control(QStringLiteral("PanSetupTitles_0"));
        SetLeft(first, LeftOf(Control(QStringLiteral("picHarlund"))));
        SetLeft(Control(QStringLiteral("PanSetupModule")), LeftOf(first) + WidthOf(first));
    });
    SkipOnError([view] {
        QWidget* first = Control(QStringLiteral("PanSetupTitles_0"));
        // A view 6900 high puts the rows at about 3000, 4000 and 5000. Title 3 is measured from
        // title 4, so title 4 must be set first.
        SetTop(first, int(HeightOf(view) / 2.3));
        SetTop(Control(QStringLiteral("PanSetupTitles_4")), TopOf(first) + 1000);
        SetTop(Control(QStringLiteral("PanSetupTitles_3")), TopOf(Control(QStringLiteral("PanSetupTitles_4"))) + 1000);
    });
    SkipOnError([] {
        SetTop(Control(QStringLiteral("PanSetupModule")), TopOf(Control(QStringLiteral("PanSetupTitles_0"))));
        SetTop(Control(QStringLiteral("PanSetupConfig")), TopOf(Control(QStringLiteral("PanSetupTitles_4"))));
        SetTop(Control(QStringLiteral("PanSetupComm")), TopOf(Control(QStringLiteral("PanSetupTitles_3"))));
    });
    SkipOnError([] {
        // Row 0 leads: its title and value give the left edges of both columns.
        const int left = LeftOf(Control(QStringLiteral("PanSetupTitles_0")));
        SetLeft(Control(QStringLiteral("PanSetupTitles_4")), left);
        SetLeft(Control(QStringLiteral("PanSetupTitles_3")), left);
        const int valueLeft = LeftOf(Control(QStringLiteral("PanSetupModule")));
        SetLeft(Control(QStringLiteral("PanSetupConfig")), valueLeft);
        SetLeft(Control(QStringLiteral("PanSetupComm")), valueLeft);
    });
    SkipOnError([view] { SetTop(Control(QStringLiteral("pnlSystemHolder")), int(HeightOf(view) / 3.5)); });
}

void SetupMenuTestEditor()
{
    Pulse1Form* form = Pulse1.data();
    if (!form)
        throw VbError(91);
    const char* shown[] = {"mnuNew", "mnuOpen", "mnuSave", "mnuSaveAs", "h9", "mnuPrint_0", "h2", "mnuExit"};
    // The second argument is true for names that begin with 'h', here h9 and h2. The first letter
    // alone decides, so a new entry in the list must keep to that.
    for (const char* name : shown)
        FileMenuItem(QString::fromLatin1(name), name[0] == 'h')->setVisible(true);
    // A menu's entry in the menu bar is its menuAction; the visibility of the QMenu itself is that
    // of its popup.
    form->mnuControl->menuAction()->setVisible(true);
    for (QAction* item : form->mnuCCommopenclose)
        item->setVisible(true);
    FileMenuItem(QStringLiteral("mnuPrint_1"))->setVisible(false);
    form->mnuReport->setVisible(false);

    // LoadTestEditorResource sets captions on these same items, so whichever of the two runs last
    // decides what is shown.
    if (auto* newMenu = form->findChild<QMenu*>(QStringLiteral("mnuNew")))
        newMenu->setTitle(QStringLiteral("New Test"));
    FileMenuItem(QStringLiteral("mnuOpen"))->setText(QStringLiteral("Open Test..."));
    FileMenuItem(QStringLiteral("mnuSave"))->setText(QStringLiteral("Save Test"));
    FileMenuItem(QStringLiteral("mnuSaveAs"))->setText(QStringLiteral("Save Test As..."));
    FileMenuItem(QStringLiteral("mnuPrint_0"))->setText(QStringLiteral("Print Test Setup..."));
}
