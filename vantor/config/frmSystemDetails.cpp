/*
 * Builds the System Details dialog, which shows instrument identity, software version, pulse
 * history, the items of the current system and its coupler, and prints the same data. The
 * constructor makes the controls, loads their captions, then fills them from the instrument link,
 * the system items and CDNCoupler. CommunicationsOpen decides whether the instrument is queried;
 * without it the history grid gives way to a notice. Printing reads mostly from the labels and
 * grids already on screen, so the paper follows what the constructor put there. ShowSystemDetails
 * is the entry point and opens the window only when the system has items.
 */
#include "vantor/config/frmSystemDetails.h"
#include "platform/ui/DesignFonts.h"
#include "platform/ui/NoOneToAnswer.h"

#include "platform/ui/Twips.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/printer/Printer.h"
#include "platform/ui/Dialogs.h"
#include "vantor/config/CCDNCoupler.h"
#include "vantor/config/MembersByName.h"
#include "vantor/config/SystemControls.h"
#include "vantor/config/SystemModels.h"
#include "vantor/config/SystemPicture.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/base/PrintHelpers.h"
#include "vantor/base/PrintWindowBitmap.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"

#include <QCheckBox>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

using platform::printer::Printer;

namespace {

// The constructor stores the window here. Because this is a QPointer, it turns null by itself when
// the window is destroyed, so OpenSystemDetails never hands out a dangling pointer.
QPointer<frmSystemDetails>& Instance()
{
    static QPointer<frmSystemDetails> window;
    return window;
}

// Tab position shared by the headings and most text lines, which keeps the left edge of the report
// even.
constexpr int kTabOfLines = 7;
const QColor kGrey(0xC0, 0xC0, 0xC0);


QFont SansSerif(double points, bool bold)
{
    return ui::DesignFont(QStringLiteral("MS Sans Serif"), points, bold);
}

QLabel* Label(QWidget* parent, const char* name, QRect place, const QString& text = QString())
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // QLabel guesses the format by default and would render text that looks like markup. Plain
    // text shows instrument replies and configuration texts exactly as they came.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

// QLabel draws its text in the WindowText colour, so changing that one palette entry is enough.
// The font becomes bold as well.
void WhiteText(QLabel* label, double points)
{
    label->setFont(SansSerif(points, true));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
}

void Fill(QWidget* widget, const QColor& colour)
{
    // A child widget does not paint its own background unless auto-fill is on; without this the
    // Window colour set below would not show.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

// A 3-D panel with its caption along the top.
QFrame* CaptionPanel(QWidget* parent, const char* name, QRect place)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setGeometry(place);
    // The caption is a child label spanning the panel's width. It is created without a name and
    // then named after the panel plus "_Caption", which is the key SetPanelCaption and
    // BuildControls use to find it.
    auto* caption = Label(panel, "", QRect(0, 2, place.width(), 16));
    caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("_Caption"));
    caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption->setFont(SansSerif(8.25, true));
    return panel;
}

// Takes only panels made by CaptionPanel that still have their object name: the result of the
// lookup is used without a null check.
void SetPanelCaption(QFrame* panel, const QString& text)
{
    panel->findChild<QLabel*>(panel->objectName() + QStringLiteral("_Caption"))->setText(text);
}

QLabel* ValuePanel(QWidget* parent, const char* name, QRect place)
{
    QLabel* label = Label(parent, name, place);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setIndent(3);
    return label;
}

// The grids are for display only, so editing and selection are off. Qt's own headers are hidden
// because row 0 of each grid holds the headings as ordinary cells.
QTableWidget* Grid(QWidget* parent, const char* name, QRect place)
{
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setGeometry(place);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->verticalHeader()->setDefaultSectionSize(18);
    return grid;
}

// Lays a grid out afresh: columns, rows, the current cell at (0, 0) and the
// grid lines on (the display switch every grid sets).
void LayOut(QTableWidget* grid, int columns, int rows)
{
    grid->clearContents();
    grid->setColumnCount(columns);
    grid->setRowCount(rows);
    grid->setCurrentCell(0, 0);
    grid->setShowGrid(true);
}

// The table takes ownership of the new item and deletes the one it replaces. The cell must already
// exist, so callers set or raise the row count before they write.
void SetCell(QTableWidget* grid, int row, int column, const QString& text)
{
    grid->setItem(row, column, new QTableWidgetItem(text));
}

QString Cell(const QTableWidget* grid, int row, int column)
{
    // A cell that was never written has no item at all; it reads as empty text, which lets
    // PrintGridContents walk over blank rows.
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// One pixel is 15 twips here and the division drops the remainder: 1560 twips give 104 pixels, and
// so do 1565.
void SetColumnWidthTwips(QTableWidget* grid, int column, int twips) { grid->setColumnWidth(column, twips / 15); }

// Only the exact upper-case text YES counts as present. The constructor reads this inside
// SkipOnError, while the printing path lets an error pass up to its caller.
bool CouplerPresent() { return SystemText(QStringLiteral("CouplerExists")) == QLatin1String("YES"); }

// The fields of a reply, walked with NextField up to the first empty one.
QStringList ReplyFields(QString reply)
{
    // The first gap ends the list, so "A,B,,D" gives just A and B. Callers must therefore check
    // the size before they index.
    QStringList fields;
    int position = 0;
    for (;;) {
        const QString field = NextField(reply, position, QStringLiteral(","));
        if (field.isEmpty())
            return fields;
        fields.append(field);
    }
}

// Narrows the file number to the 16 bits PrintField takes; the -1 used by cmdPrint_Click survives
// the cast unchanged.
void Line(Printer* device, int fileNum, const QString& text, int tab, bool bold, int size, bool underline = false)
{
    PrintField(device, static_cast<qint16>(fileNum), text, tab, true, bold, size, underline);
}

void Heading(Printer* device, int fileNum, const QString& text) { Line(device, fileNum, text, kTabOfLines, true, 12, true); }

} // namespace

// Reverses SetColumnWidthTwips, but only to whole pixels: a column set to 1565 twips reads back as
// 1560.
int ColumnWidthTwips(const QTableWidget* grid, int column) { return grid->columnWidth(column) * 15; }
int WidthTwips(const QWidget* widget) { return widget->width() * 15; }

// Returns null while no details window exists, so the caller has to test the result.
frmSystemDetails* OpenSystemDetails() { return Instance(); }

frmSystemDetails::frmSystemDetails(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSystemDetails"));
    // ShowSystemDetails creates the window on the stack. Deleting it on close would free memory
    // that the heap does not own.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // 9540 by 6885 twips come to 636 by 459 pixels.
    setFixedSize(9540 / 15, 6885 / 15);
    setFont(SansSerif(8, false));
    // Registered before the rest is built, so code called further down in this constructor can
    // already reach the window through OpenSystemDetails.
    Instance() = this;
    BuildControls();

    // The load sequence.
    LoadSystemDetailsResource();
    // The version number is the last word of the version text ("6.00").
    lblVersion->setText(VersionText.section(QLatin1Char(' '), -1));
    // If the system type cannot be read, the label stays empty and the window still opens.
    SkipOnError([&] { lblSystemType->setText(SystemText(QStringLiteral("SystemType"))); });
    if (CommunicationsOpen) {
        SetImagePicture(picCommunications, 2226);
        lblCommState->setText(QStringLiteral("Active"));
        // Has to follow LoadSystemDetailsResource, which writes the bare captions into the same
        // two labels; the other order would wipe out the serial number and firmware.
        ShowIdentity(QueryInstrument(QStringLiteral("*IDN?"), 0, true));
        lblNoSysHistory->hide();
        FillSystemHistory();
    } else {
        SetImagePicture(picCommunications, 2227);
        lblCommState->setText(QStringLiteral("InActive"));
        grdSysHistory->hide();
        lblNoSysHistory->show();
    }
    // Starts as false so that a failed read counts as no coupler, and the notice appears in place
    // of the coupler fields.
    bool present = false;
    SkipOnError([&] { present = CouplerPresent(); });
    for (QWidget* part : {static_cast<QWidget*>(grdCouplerDetails), static_cast<QWidget*>(pnlCouplerName),
                          static_cast<QWidget*>(pnlCouplerVersion), static_cast<QWidget*>(pnlCouplertype)})
        part->setVisible(present);
    lblNoCoupler->setVisible(!present);
    // An error part way through ends the filling but keeps the rows written so far, and the
    // constructor goes on with the picture.
    SkipOnError([&] { FillSystemDetailsGrid(); });
    // The six slots and three boxes are blanked before the system picture is drawn. Hiding them
    // afterwards would remove what the drawing had made visible.
    for (int i = 0; i <= 5; ++i) {
        imgSlot[i]->hide();
        SetImagePicture(imgSlot[i], 0);
    }
    imgBox1->hide();
    imgBox2->hide();
    imgBox3->hide();
    SkipOnError([] { DrawSystemPicture(QStringLiteral("SYSTEMDetails")); });
}

frmSystemDetails::~frmSystemDetails() = default;

void frmSystemDetails::BuildControls()
{
    const QColor dark(0x40, 0x48, 0x58);
    pnlInstrumentDetails = CaptionPanel(this, "pnlInstrumentDetails", TwipsRect(0, 0, 9540, 855));
    Fill(pnlInstrumentDetails, dark);
    // CaptionPanel has already given the caption its font; this call is needed for the white
    // colour, as the default text would be hard to read on the dark fill.
    WhiteText(pnlInstrumentDetails->findChild<QLabel*>(QStringLiteral("pnlInstrumentDetails_Caption")), 8.25);
    pnlManufacturer = new QFrame(pnlInstrumentDetails);
    pnlManufacturer->setObjectName(QStringLiteral("pnlManufacturer"));
    pnlManufacturer->setFrameShape(QFrame::Panel);
    pnlManufacturer->setFrameShadow(QFrame::Sunken);
    pnlManufacturer->setGeometry(TwipsRect(45, 330, 2370, 495));
    Fill(pnlManufacturer, Qt::black);
    Label1 = Label(pnlManufacturer, "Label1", TwipsRect(15, 45, 2310, 300), QStringLiteral("HARLUND"));
    WhiteText(Label1, 9.75);
    Label1->setAlignment(Qt::AlignCenter);
    Label2 = Label(pnlManufacturer, "Label2", TwipsRect(15, 345, 2310, 45));
    Fill(Label2, Qt::red);
    lblInstrument = Label(pnlInstrumentDetails, "lblInstrument", TwipsRect(2610, 435, 1185, 330), QStringLiteral("KYV Rask"));
    WhiteText(lblInstrument, 9.75);
    lblSerialNumber = Label(pnlInstrumentDetails, "lblSerialNumber", TwipsRect(3885, 300, 4620, 225));
    WhiteText(lblSerialNumber, 8.25);
    lblFirmware = Label(pnlInstrumentDetails, "lblFirmware", TwipsRect(3900, 555, 4635, 240));
    WhiteText(lblFirmware, 8.25);

    pnlSoftwareDetails = CaptionPanel(this, "pnlSoftwareDetails", TwipsRect(0, 855, 9540, 900));
    Fill(pnlSoftwareDetails, dark);
    WhiteText(pnlSoftwareDetails->findChild<QLabel*>(QStringLiteral("pnlSoftwareDetails_Caption")), 8.25);
    Picture1 = MakePictureImage(pnlSoftwareDetails, QStringLiteral("Picture1"), 810, 270, 540, 540, false, false);
    SetImagePicture(Picture1, 2258);
    Picture1->show();
    lblSoftware = Label(pnlSoftwareDetails, "lblSoftware", TwipsRect(2640, 375, 1125, 255), QStringLiteral("Pelmar "));
    WhiteText(lblSoftware, 9.75);
    Fill(lblSoftware, QColor(0x80, 0x80, 0x80));
    lblVersion = Label(pnlSoftwareDetails, "lblVersion", TwipsRect(3930, 390, 3885, 225));
    WhiteText(lblVersion, 8.25);

    pnlCommunications = CaptionPanel(this, "pnlCommunications", TwipsRect(0, 1755, 6840, 600));
    lblType = Label(pnlCommunications, "lblType", TwipsRect(45, 300, 1215, 285));
    lblSystemType = Label(pnlCommunications, "lblSystemType", TwipsRect(1350, 300, 2790, 255));
    lblCommunications = Label(pnlCommunications, "lblCommunications", TwipsRect(4245, 360, 1410, 210));
    lblCommState = Label(pnlCommunications, "lblCommState", TwipsRect(5700, 360, 1110, 210));
    picCommunications = MakePictureImage(pnlCommunications, QStringLiteral("picCommunications"), 5955, 45, 600, 225,
                                         false, false);
    picCommunications->show();

    lblSystemHistory = Label(this, "lblSystemHistory", TwipsRect(30, 2430, 2505, 240));
    grdSysHistory = Grid(this, "grdSysHistory", TwipsRect(0, 2685, 2550, 3705));
    lblNoSysHistory = Label(this, "lblNoSysHistory", TwipsRect(15, 2700, 2520, 3675));
    lblNoSysHistory->setAlignment(Qt::AlignCenter);
    lblNoSysHistory->setWordWrap(true);
    lblNoSysHistory->setFont(SansSerif(9.75, true));
    lblSystemDetails = Label(this, "lblSystemDetails", TwipsRect(2595, 2445, 4320, 225));
    grdSysdetails = Grid(this, "grdSysdetails", TwipsRect(2580, 2685, 4365, 2460));

    Picture2 = new QFrame(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setGeometry(TwipsRect(7020, 1725, 2400, 3405));
    Fill(Picture2, kGrey);
    // Left, top, width and height in twips, indexed by slot number. The numbering climbs from the
    // bottom in a winding path: 0 and 1 are bottom left and right, 2 and 3 middle right and left,
    // 4 and 5 top right and left.
    const int slotPlaces[6][4] = {{45, 2415, 840, 900}, {915, 2415, 840, 900}, {930, 1410, 840, 900},
                             {60, 1410, 840, 900}, {915, 375, 840, 930},  {60, 375, 840, 930}};
    // Box 1 is the bottom one and box 3 the top. They overlap: box 2 ends at 1065 + 1350 = 2415,
    // while box 1 starts at 2055.
    const int boxes[3][4] = {{0, 2055, 2400, 1350}, {0, 1065, 2400, 1350}, {0, 15, 2400, 1365}};
    // Holds the addresses of the three members so that the loop can assign each of them by index.
    QLabel** boxImages[3] = {&imgBox1, &imgBox2, &imgBox3};
    for (int i = 0; i < 3; ++i) {
        const int* b = boxes[i];
        *boxImages[i] = MakePictureImage(Picture2, QStringLiteral("imgBox%1").arg(i + 1), b[0], b[1], b[2], b[3],
                                         true, false);
        SetImagePicture(*boxImages[i], kRackBoxPicture);
    }
    // The slots are created after the boxes because Qt stacks later siblings on top; in the other
    // order the rack boxes would cover the units.
    for (int i = 0; i <= 5; ++i) {
        const int* s = slotPlaces[i];
        imgSlot.insert(i, MakePictureImage(Picture2, QStringLiteral("imgSlot_%1").arg(i), s[0], s[1], s[2], s[3],
                                           true, true));
    }

    lblCouplerDetails = Label(this, "lblCouplerDetails", TwipsRect(2580, 5175, 5325, 225));
    pnlCouplerName = ValuePanel(this, "pnlCouplerName", TwipsRect(2580, 5400, 1755, 255));
    pnlCouplerVersion = ValuePanel(this, "pnlCouplerVersion", TwipsRect(2580, 5685, 1755, 255));
    pnlCouplertype = ValuePanel(this, "pnlCouplertype", TwipsRect(2580, 5970, 1755, 255));
    grdCouplerDetails = Grid(this, "grdCouplerDetails", TwipsRect(4350, 5400, 3525, 960));
    lblNoCoupler = Label(this, "lblNoCoupler", TwipsRect(2580, 5400, 5340, 990));
    lblNoCoupler->setFont(SansSerif(9.75, true));

    Picture3 = new QFrame(this);
    Picture3->setObjectName(QStringLiteral("Picture3"));
    Picture3->setGeometry(TwipsRect(7950, 5250, 1440, 1185));
    // Created before imgCoupler for the same stacking reason: the coupler has to lie over its
    // holder.
    imgCDNHolder = MakePictureImage(Picture3, QStringLiteral("imgCDNHolder"), 0, 0, 1335, 1170, false, false);
    SetImagePicture(imgCDNHolder, kCouplerHolderPicture);
    imgCDNHolder->show();
    imgCoupler = MakePictureImage(Picture3, QStringLiteral("imgCoupler"), 75, 315, 915, 765, true, true);

    chkPrintBitmaps = new QCheckBox(this);
    chkPrintBitmaps->setObjectName(QStringLiteral("chkPrintBitmaps"));
    chkPrintBitmaps->setGeometry(TwipsRect(285, 6645 - 60, 2025, 255));
    cmdPrint = new QPushButton(this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setGeometry(TwipsRect(2565, 6480, 1725, 375));
    cmdClose = new QPushButton(this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(TwipsRect(5430, 6480, 1725, 375));
    connect(cmdPrint, &QPushButton::clicked, this, &frmSystemDetails::cmdPrint_Click);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Sets the fixed captions. The serial number and firmware labels receive only their bare captions
// here, and these remain if no usable identity reply arrives.
void frmSystemDetails::LoadSystemDetailsResource()
{
    setWindowTitle(LoadResString(15));
    SetPanelCaption(pnlInstrumentDetails, LoadResString(315));
    lblSystemDetails->setText(LoadResString(15));
    SetPanelCaption(pnlSoftwareDetails, LoadResString(317));
    SetPanelCaption(pnlCommunications, LoadResString(319));
    lblType->setText(LoadResString(18));
    lblNoSysHistory->setText(LoadResString(321));
    lblSystemHistory->setText(LoadResString(320));
    chkPrintBitmaps->setText(LoadResString(325));
    lblCouplerDetails->setText(LoadResString(323));
    lblNoCoupler->setText(LoadResString(322));
    cmdPrint->setText(LoadResString(25));
    cmdClose->setText(LoadResString(324));
    lblCommunications->setText(LoadResString(20));
    lblSerialNumber->setText(LoadResString(261));
    lblFirmware->setText(LoadResString(316));
}

// The standard *IDN? reply lists maker, model, serial number and firmware, so fields 2 and 3,
// counted from zero, are the ones wanted. Each is checked separately: a reply of three fields
// fills in the serial number and leaves the firmware caption bare.
void frmSystemDetails::ShowIdentity(const QString& reply)
{
    const QStringList fields = ReplyFields(reply);
    if (fields.size() >= 3)
        lblSerialNumber->setText(LoadResString(261) + QStringLiteral("    :   ") + fields[2]);
    if (fields.size() >= 4)
        lblFirmware->setText(LoadResString(316) + QStringLiteral(" :   ") + fields[3]);
}

void frmSystemDetails::FillSystemHistory()
{
    // Row 0 is the heading, rows 1 to 10 the kV ranges, row 11 the total, and row 12 has an empty
    // caption. The 13 rows must match the length of the list below.
    LayOut(grdSysHistory, 2, 13);
    SetColumnWidthTwips(grdSysHistory, 0, 1560);
    SetColumnWidthTwips(grdSysHistory, 1, 840);
    const QStringList ranges = {QStringLiteral("Pulse Range(kV)"), QStringLiteral("0-1 "), QStringLiteral("1-2"),
                                QStringLiteral("2-3"), QStringLiteral("3-4"), QStringLiteral("4-5"),
                                QStringLiteral("5-6"), QStringLiteral("6-7"), QStringLiteral("7-8"),
                                QStringLiteral("8-9"), QStringLiteral("9-10"), QStringLiteral("Total"), QString()};
    for (int row = 0; row < ranges.size(); ++row)
        SetCell(grdSysHistory, row, 0, ranges[row]);
    SetCell(grdSysHistory, 0, 1, QStringLiteral("Executed"));
    // Without a link the captions stand alone and the value column stays blank.
    if (CommunicationsOpen)
        FillHistoryValues(QueryInstrument(QStringLiteral(":DIAG:SUMMARY?"), 0, true));
}

// Values are placed by position: the first field goes to row 1, the eleventh to the Total row. The
// order of the reply must therefore match the captions in FillSystemHistory.
void frmSystemDetails::FillHistoryValues(const QString& reply)
{
    int row = 1;
    for (const QString& field : ReplyFields(reply)) {
        // Row 12 is the last one in the grid, so the thirteenth and later fields are dropped.
        if (row > 12)
            break;
        SetCell(grdSysHistory, row, 1, numtext::PlainText(numtext::Val(field)));
        ++row;
    }
}

void frmSystemDetails::FillSystemDetailsGrid()
{
    // Starts with the heading and one blank row. Each listed item fills the blank row and adds
    // another, so a blank row always ends the list: three listed items give five rows.
    LayOut(grdSysdetails, 2, 2);
    SetCell(grdSysdetails, 0, 0, QStringLiteral("Pulse Description"));
    SetCell(grdSysdetails, 0, 1, QStringLiteral("Version"));
    // Runs separately from i, since items that are not listed must not leave gaps in the grid.
    int row = 1;
    int widest[2] = {0, 0};
    const int count = SystemCount();
    // Every item from the first: a test type that stands first in the
    // system is listed like the others.
    for (int i = 1; i <= count; ++i) {
        grdSysdetails->setCurrentCell(row, 0);
        QObject* item = SystemItem(i);
        double id = 0;
        // An item whose IDNumber is missing or is not a number makes this false instead of ending
        // the loop.
        bool numeric = SkipOnError([&] { id = numtext::ToDouble(GetMember(item, QStringLiteral("IDNumber")).toString()); });
        if (numeric && id == 3 && CouplerPresent())
            FillCouplerDetails();
        // Items with a number below 10 get no row; those without a usable number do. So 3 is left
        // out, though it may have filled the coupler fields above, while 12 is listed.
        if (!numeric || id >= 10) {
            const QString description = GetMember(item, QStringLiteral("PulseDescription")).toString();
            const QString version = GetMember(item, QStringLiteral("Version")).toString();
            // Widths are estimated at 120 twips a character plus a margin of one or three
            // characters. A description of 9 characters gives 1200 twips, or 80 pixels; a version
            // of 4 gives 840, or 56 pixels.
            const int widths[2] = {static_cast<int>(120 * (description.size() + 1)),
                                   static_cast<int>(120 * (version.size() + 3))};
            for (int c = 0; c < 2; ++c) {
                // Columns only grow after the first listed item, which sets both widths because
                // the maxima start at zero.
                if (widths[c] > widest[c]) {
                    widest[c] = widths[c];
                    SetColumnWidthTwips(grdSysdetails, c, widths[c]);
                }
            }
            SetCell(grdSysdetails, row, 0, description);
            SetCell(grdSysdetails, row, 1, version);
            grdSysdetails->setRowCount(grdSysdetails->rowCount() + 1);
            ++row;
        }
    }
    // Narrows the grid when the columns do not fill it, leaving 120 twips to spare. With columns
    // of 1200 and 840 the new width is 2160 / 15 = 144 pixels, against 291 before.
    if (WidthTwips(grdSysdetails) > widest[0] + widest[1])
        grdSysdetails->resize((widest[0] + widest[1] + 120) / 15, grdSysdetails->height());
    // Moving the current cell does not scroll the classic grid: the list
    // opens at its heading.
    grdSysdetails->setCurrentCell(0, 0);
    grdSysdetails->scrollToTop();
}

void frmSystemDetails::FillCouplerDetails()
{
    LayOut(grdCouplerDetails, 1, 2);
    SetCell(grdCouplerDetails, 0, 0, QStringLiteral("Coupler Description"));
    // Checked before the first use of the pointer. The error also leaves FillSystemDetailsGrid, so
    // the items after the coupler are not listed.
    if (!CDNCoupler)
        throw VbError(91);
    pnlCouplerName->setText(QStringLiteral("Name : ") + CDNCoupler->CouplerName());
    pnlCouplerVersion->setText(QStringLiteral("Version : ") + CDNCoupler->Version());
    pnlCouplertype->setText(QStringLiteral("Type : ") + CDNCoupler->CouplerType());
    for (int k = 1; k <= CDNCoupler->Count(); ++k) {
        // Couplings count from 1 and so match the grid rows below the heading. LayOut already
        // supplied row 1, so adding a row each time keeps one blank row at the end.
        grdCouplerDetails->setRowCount(grdCouplerDetails->rowCount() + 1);
        grdCouplerDetails->setCurrentCell(k, 0);
        grdCouplerDetails->setColumnWidth(0, grdCouplerDetails->width());
        SetCell(grdCouplerDetails, k, 0, CDNCoupler->CouplingItem(k)->CouplingName());
    }
    grdCouplerDetails->setCurrentCell(0, 0);
    grdCouplerDetails->scrollToTop();
}

void frmSystemDetails::cmdPrint_Click()
{
    Printer& device = platform::printer::SystemPrinter();
    const int noFile = -1;
    try {
        const QString title = QStringLiteral("KYV Rask System Details ");
        // Centres the title on a line of 80 characters: its 24 characters, trailing space
        // included, give (80 - 24) / 2 = 28. An odd length ends in a half, which is rounded to the
        // even number.
        const int tab = static_cast<int>(numtext::RoundHalfEven((80.0 - title.size()) / 2.0));
        Line(&device, noFile, title, tab, true, 13, true);
        PrintNewLine(&device, noFile);
        const QLocale locale;
        Line(&device, noFile,
             QStringLiteral("Time : ") + locale.toString(QTime::currentTime(), QLocale::LongFormat) +
                 QStringLiteral("   Date : ") + locale.toString(QDate::currentDate(), QLocale::ShortFormat),
             kTabOfLines, false, 11);
        PrintNewLine(&device, noFile);
        PrintNewLine(&device, noFile);
        PrintInstrumentDetails(&device, noFile);
        PrintNewLine(&device, noFile);
        PrintSoftwareDetails(&device, noFile);
        PrintNewLine(&device, noFile);
        PrintGeneralDetails(&device, noFile);
        PrintNewLine(&device, noFile);
        PrintSystemHistory(&device, noFile);
        PrintNewLine(&device, noFile);
        PrintSystemDetails(&device, noFile);
        PrintNewLine(&device, noFile);
        PrintCouplerDetails(&device, noFile);
        PrintNewLine(&device, noFile);
        // Closes the job once all sections are in it, so the report is a single document.
        device.EndDoc();
    } catch (const VbError& error) {
        // The job ends whatever happened; the window stays open.
        SkipOnError([&] { device.EndDoc(); });
        // Uses the error's own description if it has one, otherwise the general text for its
        // number. An error from closing the job was skipped above, so the message reports the
        // first failure.
        ui::MsgBox(QStringLiteral("The System Details could not be printed.\r\r") +
                       (error.Description().isEmpty() ? VbErrorText(error.Number()) : error.Description()) +
                       QStringLiteral("\r\rCheck the printer and try again."),
                   ui::vbOKOnly + ui::vbExclamation, LoadResString(15));
    }
}

// Prints the labels as they stand on screen; if no identity was received, only the captions appear
// on paper.
void frmSystemDetails::PrintInstrumentDetails(Printer* device, int fileNum)
{
    Heading(device, fileNum, QStringLiteral("Instrument Details"));
    Line(device, fileNum, QStringLiteral("KYV Rask"), kTabOfLines, true, 11);
    Line(device, fileNum, lblSerialNumber->text(), kTabOfLines, false, 10);
    Line(device, fileNum, lblFirmware->text(), kTabOfLines, false, 10);
}

void frmSystemDetails::PrintSoftwareDetails(Printer* device, int fileNum)
{
    Heading(device, fileNum, QStringLiteral("Software Details"));
    Line(device, fileNum, QStringLiteral("Pelmar    ") + lblVersion->text(), kTabOfLines, true, 10);
}

// The link state is taken from CommunicationsOpen at the time of printing, not from the label on
// screen.
void frmSystemDetails::PrintGeneralDetails(Printer* device, int fileNum)
{
    Heading(device, fileNum, QStringLiteral("General Details"));
    Line(device, fileNum,
         lblType->text() + QStringLiteral("    ") + lblSystemType->text() + QStringLiteral("         ") +
             QStringLiteral("Communications : ") +
             (CommunicationsOpen ? QStringLiteral("Active") : QStringLiteral("Inactive")),
         kTabOfLines, true, 10);
}

void frmSystemDetails::PrintSystemHistory(Printer* device, int fileNum)
{
    Heading(device, fileNum, QStringLiteral("System History"));
    // The history grid is filled only when the link is open; otherwise a sentence takes its place.
    if (CommunicationsOpen)
        PrintGridContents(device, grdSysHistory);
    else
        Line(device, fileNum, QStringLiteral("System History details not available"), kTabOfLines, false, 10);
}

void frmSystemDetails::PrintSystemDetails(Printer* device, int fileNum)
{
    Heading(device, fileNum, QStringLiteral("System Details"));
    PrintGridContents(device, grdSysdetails);
    if (chkPrintBitmaps->isChecked()) {
        // The grey background is swapped for white while the picture is printed. repaint() draws
        // at once, whereas update() would only queue the change and the capture could still show
        // grey.
        Fill(Picture2, Qt::white);
        Picture2->repaint();
        // The size follows the page: dividing by 1.7 gives about 59 percent of its width and
        // height.
        PrintWindowBitmap(device, 2800, 2100, static_cast<int>(numtext::RoundHalfEven(device->ScaleWidth() / 1.7)),
                          static_cast<int>(numtext::RoundHalfEven(device->ScaleHeight() / 1.7)), Picture2);
        Fill(Picture2, kGrey);
    }
}

void frmSystemDetails::PrintCouplerDetails(Printer* device, int fileNum)
{
    Heading(device, fileNum, QStringLiteral("Coupler Details"));
    // The setting is read again here. A VbError from it reaches cmdPrint_Click, which closes the
    // job and shows the message.
    if (!CouplerPresent()) {
        Line(device, fileNum, QStringLiteral("No Coupler present in the System"), 11, false, 10);
        return;
    }
    for (QLabel* panel : {pnlCouplerName, pnlCouplerVersion, pnlCouplertype})
        Line(device, fileNum, panel->text(), kTabOfLines, true, 10);
    PrintGridContents(device, grdCouplerDetails);
    if (chkPrintBitmaps->isChecked())
        PrintWindowBitmap(device, 2900, 4000, static_cast<int>(numtext::RoundHalfEven(device->ScaleWidth() / 1.5)),
                          static_cast<int>(numtext::RoundHalfEven(device->ScaleHeight() / 1.5)), Picture3);
}

void frmSystemDetails::PrintGridContents(Printer* device, QTableWidget* grid)
{
    // The lines printed before a grid are bold and the headings underlined as well, so the font is
    // reset first.
    device->SetFontBold(false);
    device->SetFontSize(9.6);
    device->SetFontUnderline(false);
    QList<QStringList> table;
    // The table counts from 1: its first row and the first entry of each row are left empty, and
    // grid cell (r, c) goes to table[r + 1][c + 1]. The 13 by 2 history grid thus becomes 14 rows
    // of three texts.
    table.append(QStringList(grid->columnCount() + 1));
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList row(grid->columnCount() + 1);
        for (int c = 0; c < grid->columnCount(); ++c)
            row[c + 1] = Cell(grid, r, c);
        table.append(row);
    }
    // Unlike the table, this list counts from 0 and has exactly one width, in twips, for each grid
    // column.
    QList<int> widths;
    for (int c = 0; c < grid->columnCount(); ++c)
        widths.append(ColumnWidthTwips(grid, c));
    PrintTable(device, 0, widths, 700, table, QStringLiteral("1,1"), QString());
}

void ShowSystemDetails()
{
    // Stays 0 if the count cannot be read, so a failed read is handled like an empty system: the
    // sequence error is shown and no window opens.
    int count = 0;
    SkipOnError([&] { count = SystemCount(); });
    if (count == 0) {
        SkipOnError([] { ShowSequenceError(3, QStringLiteral("System Details")); });
        return;
    }
    // Lives on the stack for the length of this call, and its destruction at the end clears the
    // pointer behind OpenSystemDetails.
    frmSystemDetails window(Pulse1.data());
    // Guarded separately from the line below, so a failure to centre the window does not stop it
    // from opening.
    SkipOnError([&] { CentreForm(&window); });
    SkipOnError([&] { ui::ExecWindow(window); });
}
