#include "vantor/forms/Pulse1.h"
#include "vantor/model/WorkTurn.h"

#include "platform/clock/Clock.h"
#include "platform/ui/Panel3D.h"

#include "platform/ui/VbColour.h"
#include "platform/ui/WindowTimer.h"
#include "vantor/config/SystemControls.h"
#include "vantor/editor/EditorValidation.h"
#include "vantor/editor/EditorVariations.h"
#include "vantor/links/LinkHooks.h"
#include "vantor/mainwindow/LinkClicks.h"
#include "vantor/mainwindow/RunControl.h"
#include "vantor/sequencebar/SequenceBar.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/mainwindow/TestFiles.h"
#include "vantor/mainwindow/WindowViews.h"
#include "vantor/model/CMultiVariations.h"
#include "vantor/model/CTestInfo.h"
#include "vantor/model/CVariation.h"
#include "vantor/reports/Report.h"
#include "vantor/base/Globals.h"
#include "vantor/forms/Pictures.h"
#include "vantor/base/Texts.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// Panels 3 and 4 show the date and the time in the locale's short formats;
// a panel is written only when its text changes.
void ShowDateAndTime(const Pulse1Form* form)
{
    const QLocale locale = QLocale::system();
    const QString texts[] = {locale.toString(QDate::currentDate(), QLocale::ShortFormat),
                             locale.toString(QTime::currentTime(), QLocale::ShortFormat)};
    for (int index : {3, 4}) {
        StatusBarPanel* panel = form->Panel(index);
        if (panel && panel->Text() != texts[index - 3])
            panel->SetText(texts[index - 3]);
    }
}

// The clock ticks on the whole seconds of the program's clock, where a
// run's elapsed time changes too: both panels change in the same event
// pass and show in one repaint, not in two at different moments of each
// second. Read once a second, the time shown is never more than a second
// behind, as with a clock ticking from whenever it started.
void TickOnTheWholeSecond(ui::WindowTimer& clock)
{
    const qint64 now = platform::CurrentClock().NowMilliseconds();
    clock.TickAt(now - now % 1000 + 1000);
}

constexpr int kRed = 0xFF;

// The EUT supply switch: a rocker whose lower half is red while the supply
// is off, whose upper half is green while it is on.
QPixmap RockerPicture(bool on)
{
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 1));
    painter.setBrush(QColor(200, 200, 200));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 19, 19), 3, 3);
    const QRectF upper(4.5, 3.5, 13, 7);
    const QRectF lower(4.5, 11.5, 13, 7);
    painter.setBrush(on ? QColor(0, 170, 0) : QColor(120, 120, 120));
    painter.drawRect(upper);
    painter.setBrush(on ? QColor(120, 120, 120) : QColor(210, 0, 0));
    painter.drawRect(lower);
    return picture;
}

QFrame* Panel3D(QWidget* parent, const QString& name, QFrame::Shadow shadow)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(shadow);
    return frame;
}

} // namespace

// A window deleted while it is shown loses its focus only in the base
// class's destructor, when this form's members are gone; the focus handlers
// of its buttons write the status panels. Hidden first, it hands the focus
// back while they still stand.
Pulse1Form::~Pulse1Form()
{
    hide();
}

Pulse1Form::Pulse1Form(QWidget* parent) : QMainWindow(parent)
{
    // A new main window: the program is up, no close-down has begun.
    WorkTurn::ProgramStarts();
    setObjectName(QStringLiteral("Pulse1"));
    setWindowTitle(ProductName);
    setWindowIcon(LoadResIcon(101));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Pulse1_Client"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    BuildMenus();
    BuildToolBar(central);
    BuildViews(central);
    BuildStatusBar();
    BuildSystemControls(this);
    BuildShellControls();

    // The window's behaviour, area by area.
    BuildRunControls(this);
    BuildSequenceBarControls(this);
    BuildLinkControls(this);
    BuildWindowControls(this);
    BuildFileControls(this);
    BuildEditorGeneralControls(this);
    BuildEditorVariationControls(this);

    // Design size of the window: 14040 by 8115 twips; the client area takes
    // what the menu and the frame leave.
    resize(TwipsToPixels(14040), TwipsToPixels(8115));
}

void Pulse1Form::BuildMenus()
{
    mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));

    mnuControl = menuBar()->addMenu(QStringLiteral("&Control"));
    mnuControl->setObjectName(QStringLiteral("mnuControl"));
    mnuReport = mnuControl->addAction(QStringLiteral("&Report"));
    mnuReport->setObjectName(QStringLiteral("mnuReport"));
    mnuSep = mnuControl->addSeparator();
    mnuSep->setObjectName(QStringLiteral("mnuSep"));
    const QString captions[] = {QStringLiteral("&Open AC Source Communications"),
                                QStringLiteral("&Open AC Switch Communications")};
    for (int index = 1; index <= 2; ++index) {
        QAction* item = mnuControl->addAction(captions[index - 1]);
        item->setObjectName(QStringLiteral("mnuCCommopenclose_%1").arg(index));
        mnuCCommopenclose.insert(index, item);
    }
}

void Pulse1Form::BuildToolBar(QWidget* central)
{
    pnlToolBar = Panel3D(central, QStringLiteral("pnlToolBar"), QFrame::Raised);
    pnlToolBar->setFixedHeight(TwipsToPixels(375));
    central->layout()->addWidget(pnlToolBar);

    cmbPulseList = new QComboBox(pnlToolBar);
    cmbPulseList->setObjectName(QStringLiteral("cmbPulseList"));
    cmbPulseList->setGeometry(TwipsRect(180, 30, 4020, 315));

    // The EUT power indicator sits at the right end of the tool bar.
    picEUTPowerHolder = new QFrame(pnlToolBar);
    picEUTPowerHolder->setObjectName(QStringLiteral("picEUTPowerHolder"));
    picEUTPowerHolder->setGeometry(TwipsRect(14040 - 1560, 0, 1500, 375));
    for (int index = 0; index <= 1; ++index) {
        auto* picture = new QLabel(picEUTPowerHolder);
        picture->setObjectName(QStringLiteral("imgEutStatus_%1").arg(index));
        picture->setPixmap(RockerPicture(index == 1));
        picture->setGeometry(TwipsRect(60, 15, 330, 330));
        picture->setCursor(Qt::PointingHandCursor);
        imgEutStatus.insert(index, picture);
    }
    imgEutStatus[1]->hide();
    lblEUTStatus = new QLabel(LoadResString(349), picEUTPowerHolder);
    lblEUTStatus->setObjectName(QStringLiteral("lblEUTStatus"));
    lblEUTStatus->setTextFormat(Qt::PlainText);
    lblEUTStatus->setGeometry(TwipsRect(480, 60, 960, 255));
}

void Pulse1Form::BuildViews(QWidget* central)
{
    SSSplitter1 = new QSplitter(Qt::Horizontal, central);
    SSSplitter1->setObjectName(QStringLiteral("SSSplitter1"));
    central->layout()->addWidget(SSSplitter1);

    auto* left = new QWidget(SSSplitter1);
    left->setObjectName(QStringLiteral("SSSplitter1_Pane_1"));
    pnlTitle = Panel3D(left, QStringLiteral("pnlTitle"), QFrame::Raised);
    pnlTitle->setGeometry(TwipsRect(0, 0, 2550, 390));

    auto* right = new QWidget(SSSplitter1);
    right->setObjectName(QStringLiteral("SSSplitter1_Pane_2"));
    pnlEditor = MakePanel3D(right, QStringLiteral("pnlEditor"), QStringLiteral("Test Editor"), QFrame::Raised);
    pnlEditor->setGeometry(TwipsRect(0, 0, 11415, 360));
    picHoldAll = Panel3D(right, QStringLiteral("picHoldAll"), QFrame::Sunken);
    picHoldAll->setGeometry(TwipsRect(0, 435, 11415, 6885));
    SSSplitter1->setSizes({TwipsToPixels(2550), TwipsToPixels(11415)});

    // The main-information view, current while the window is loaded.
    pnlMainInfo = new QFrame(picHoldAll);
    pnlMainInfo->setObjectName(QStringLiteral("pnlMainInfo"));
    pnlMainInfo->setGeometry(TwipsRect(15, 15, 11385, 6855));
    auto* title = MakePanel3D(pnlMainInfo, QStringLiteral("PanSetupTitles_3"), QStringLiteral("Communications"),
                          QFrame::Raised);
    title->setGeometry(TwipsRect(600, 5000, 3000, 375));
    PanSetupTitles.insert(3, title);
    PanSetupComm = MakePanel3D(pnlMainInfo, QStringLiteral("PanSetupComm"), QString(), QFrame::Sunken);
    PanSetupComm->setGeometry(TwipsRect(3800, 5000, 3000, 375));

    // The test-editor view: here only the run display's EUT verdict.
    picPulse = new QFrame(picHoldAll);
    picPulse->setObjectName(QStringLiteral("picPulse"));
    picPulse->setGeometry(TwipsRect(15, 15, 11385, 6855));
    picPulse->hide();
    fraPulseInformation = Panel3D(picPulse, QStringLiteral("fraPulseInformation"), QFrame::Sunken);
    fraPulseInformation->setGeometry(TwipsRect(7200, 4800, 4000, 1900));
    lblEUTIndicator = new QLabel(fraPulseInformation);
    lblEUTIndicator->setObjectName(QStringLiteral("lblEUTIndicator"));
    lblEUTIndicator->setTextFormat(Qt::PlainText);
    lblEUTIndicator->setGeometry(TwipsRect(1500, 1200, 1200, 375));
    cmdEUTIndicator = new QPushButton(fraPulseInformation);
    cmdEUTIndicator->setObjectName(QStringLiteral("cmdEUTIndicator"));
    cmdEUTIndicator->setGeometry(TwipsRect(2800, 1080, 600, 600));

    Report = new ::Report(picHoldAll);
}

void Pulse1Form::BuildStatusBar()
{
    sbStatusBar = new QStatusBar(this);
    sbStatusBar->setObjectName(QStringLiteral("sbStatusBar"));
    sbStatusBar->setSizeGripEnabled(false);
    sbStatusBar->setFixedHeight(TwipsToPixels(420));
    setStatusBar(sbStatusBar);

    struct Design {
        QString key;
        QString text;
        int widthTwips;
    };
    const Design panels[] = {
        {QString(), QString(), 0},
        {QString(), VersionText, 2100},
        {QString(), QString(), 1500},
        {QString(), QString(), 1100},
        {QStringLiteral("ACSWITCHCOMMS"), QStringLiteral("AC Switch"), 1900},
        {QStringLiteral("ACSOURCECOMMS"), QStringLiteral("AC Source"), 1900},
    };
    for (int index = 1; index <= 6; ++index) {
        const Design& design = panels[index - 1];
        auto* panel = new StatusBarPanel(index, design.key, design.text, TwipsToPixels(design.widthTwips),
                                         sbStatusBar);
        if (index == 1)
            sbStatusBar->addWidget(panel, 1);
        else
            sbStatusBar->addPermanentWidget(panel);
        sbPanels.insert(index, panel);
    }
    // No link is open while the window loads.
    for (int index : {5, 6}) {
        sbPanels[index]->SetPicture(2229);
        sbPanels[index]->SetBevel(2);
    }
    ShowDateAndTime(this);
    auto* clock = new ui::WindowTimer(sbStatusBar, 1000, true);
    clock->setObjectName(QStringLiteral("tmrDateAndTime"));
    TickOnTheWholeSecond(*clock);
    connect(clock, &ui::WindowTimer::Timer, this, [this, clock] {
        ShowDateAndTime(this);
        TickOnTheWholeSecond(*clock);
    });
}

void Pulse1Form::FailTest()
{
    if (CurrentTest) {
        for (int i = 1; i <= CurrentTest->Count(); ++i) {
            const auto parameter = CurrentTest->Item(i);
            if (parameter->VariationType() == QLatin1String("NUMERIC")) {
                const auto first = parameter->Item(1);
                first->SetFailValue(first->RunValue());
            } else if (parameter->VariationType() == QLatin1String("STATE")) {
                parameter->Item(1)->SetFailValue(parameter->Item(int(parameter->RunStateIndex()))->Name());
            }
        }
    }
    if (EndRun(RunEnding::EutFailed))
        PulseResultText = LoadResString(353);
    // This window's verdict, as recorded (the window may not be the main
    // one yet).
    lblEUTIndicator->setText(CurrentRunOutcome().status);
    ui::SetForeColor(lblEUTIndicator, kRed);
    lblEUTIndicator->repaint();
    cmdEUTIndicator->setIcon(LoadResIcon(1121));
    cmdEUTIndicator->setProperty("Picture", 1121);
    MarkRunStopped();
    TestFailed = true;
}

namespace {

// The rooms below make the window, and the links fail the test, through
// their hooks.
const bool hooksSet = [] {
    FormHooks().NewWindow = [] { return new Pulse1Form(); };
    LinkHooks().FailTest = [] {
        if (Pulse1)
            Pulse1->FailTest();
    };
    return true;
}();

} // namespace
