/*
 * Lets the user compose a system by dragging units from two palettes into rack slots and a coupler
 * slot, then stores it as the user-defined configuration. What a label holds is kept on the label
 * itself, as the properties Tag, DragMode and Picture. The event filter starts each drag with the
 * name of the source label; on a drop it finds that label again, and Drop picks the handler that
 * moves the unit. OK copies the slot tags to SlotModels, writes the settings section from them and
 * then loads the system from the settings, so these steps must keep their order.
 */
#include "vantor/config/frmSystemConfiguration.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "platform/ui/CloseAsCancel.h"
#include "platform/ui/Dialogs.h"
#include "vantor/config/AutoConfigRask.h"
#include "vantor/config/MembersByName.h"
#include "vantor/config/SystemControls.h"
#include "vantor/config/SystemModels.h"
#include "vantor/config/frmAutoConfigure.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/Texts.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {

const QString kSection = QStringLiteral("USER_DEFINED_CONFIGURATION");
const QString kInstrumentConfiguration = QStringLiteral("INSTRUMENT_CONFIGURATION");
// Marks a free slot. The drop handlers compare with this exact text, so an emptied slot must get
// it back and not an empty string.
const QString kEmptyTag = QStringLiteral("10000");
// Five pairs of name and number that begin every system text. It ends without a comma, so the
// entry prefixes appended to it have to bring their own.
const QString kHead = QStringLiteral("NOD,000,POWE,001,HV,002,CDN,003,EUTP,004");
const char* const kUnitMime = "application/x-vantor-unit";

void SetTag(QLabel* image, const QString& tag) { image->setProperty("Tag", tag); }
void SetDragMode(QLabel* image, int mode) { image->setProperty("DragMode", mode); }

// Gives an image another's picture (number and drawing).
void CopyPicture(QLabel* target, const QLabel* source) { SetImagePicture(target, ImagePicture(source)); }

// A filled slot is as wide as the unit put into it.
void TakeWidth(QLabel* slot, const QLabel* source) { slot->resize(source->width(), slot->height()); }

// The pointer of a dragged network unit: a small board with its connector.
QPixmap NetworkDragIcon()
{
    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setPen(Qt::black);
    painter.setBrush(QColor(0x30, 0x80, 0x40));
    painter.drawRect(7, 1, 18, 25);
    painter.setBrush(QColor(0xD0, 0xA0, 0x30));
    painter.drawRect(11, 26, 10, 4);
    painter.drawLine(11, 8, 21, 8);
    painter.drawLine(11, 14, 21, 14);
    return icon;
}

// The outline of a dragged image of that size.
QPixmap DragOutline(QSize size)
{
    // At least 2 by 2 pixels, because a painter cannot work on an empty pixmap.
    QPixmap outline(size.expandedTo(QSize(2, 2)));
    outline.fill(Qt::transparent);
    QPainter painter(&outline);
    painter.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle, so it is
    // made one smaller to keep them inside the pixmap.
    painter.drawRect(outline.rect().adjusted(0, 0, -1, -1));
    return outline;
}

// Makes a label that can hold a unit, starting without picture, tag or dragging. A drag finds its
// source by object name, so the name must be unique in the window.
QLabel* UnitImage(QWidget* parent, const QString& name, QRect place)
{
    auto* image = new QLabel(parent);
    image->setObjectName(name);
    image->setGeometry(place);
    image->setScaledContents(true);
    image->setProperty("Picture", 0);
    SetTag(image, QString());
    SetDragMode(image, 0);
    return image;
}

QFrame* Panel(QWidget* parent, const char* name, QRect place)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setGeometry(place);
    return panel;
}

// A unit taken out of its slot: its palette image shows again (when it has
// one) and the slot is empty.
void ReturnToPalette(QLabel* palette, QLabel* slot)
{
    // The picture is copied back before the slot is cleared, since the slot holds the one copy of
    // it. The palette tag needs no restoring: taking a unit out of the palette hides the image and
    // clears its picture but leaves its Tag.
    if (palette) {
        CopyPicture(palette, slot);
        SetDragMode(palette, 1);
        palette->show();
    }
    SetTag(slot, kEmptyTag);
    SetImagePicture(slot, 0);
    SetDragMode(slot, 0);
}

// Hints of the network palette, by model. Texts with line breaks are held
// here; the single-line ones come from the text table.
QString NetworkHint(const QString& tag)
{
    const QString cr = QStringLiteral("\r");
    const QString threeImpulses = QStringLiteral("Pulses : 2/10 us, up to 2500 V, 1000 A\n"
                                                 "             10/160 us, up to 1500 V, 200 A\n"
                                                 "             10/560 us, up to 800 V, 200 A");
    if (tag == QLatin1String("RASK"))
        return LoadResString(98) + cr + LoadResString(99);
    if (tag == QLatin1String("BELM"))
        return LoadResString(100) + cr + LoadResString(101);
    if (tag == QLatin1String("CIRD"))
        return LoadResString(102) + cr + LoadResString(103);
    if (tag == QLatin1String("DOBU"))
        return LoadResString(104) + cr + threeImpulses;
    if (tag == QLatin1String("FENK"))
        return LoadResString(106) + cr + threeImpulses;
    if (tag == QLatin1String("GILO"))
        return LoadResString(108) + cr +
               QStringLiteral("Pulses : 1.2/50 - 8/20 us, up to 4.4kV,2.2kA\n"
                              "              with built-in coupling network 16A");
    if (tag == QLatin1String("JORV"))
        return QStringLiteral("Standard : IEC 384-14\nPulses : capacitor test with 1.2/50us, up to 8kV\n"
                              "              with built-in coupling network 16A") +
               cr;
    if (tag == QLatin1String("HUPA"))
        return cr;
    return QStringLiteral(" ") + cr;
}

} // namespace

// The image must not be null. A label on which the property was not set gives an empty text here,
// and 0 from UnitDragMode.
QString UnitTag(const QLabel* image) { return image->property("Tag").toString(); }
int UnitDragMode(const QLabel* image) { return image->property("DragMode").toInt(); }

frmSystemConfiguration::frmSystemConfiguration(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmSystemConfiguration"));
    setWindowTitle(QStringLiteral("System Configuration"));
    // Closing destroys the window, so code that runs after Unload should not rely on its controls.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(600, 405);
    BuildControls();
    // Form_Load
    LoadConfigurationPictures();
    // Takes one cursor off the override stack; with none set it does nothing.
    QApplication::restoreOverrideCursor();
}

void frmSystemConfiguration::BuildControls()
{
    Panel3D1 = Panel(this, "Panel3D1", QRect(8, 8, 318, 340));
    // Three rack boxes with two slots each; the coupler holder at the left
    // of the bottom box.
    const int boxTops[3] = {228, 118, 8}; // bottom, middle, top
    for (int box = 0; box < 3; ++box) {
        QLabel* rack = UnitImage(Panel3D1, QStringLiteral("imgRack_%1").arg(box + 1), QRect(108, boxTops[box], 200, 106));
        SetImagePicture(rack, kRackBoxPicture);
    }
    // Slots 0 and 1 are in the bottom box, 2 and 3 in the middle, 4 and 5 at the top. Slot 3 is on
    // the left of the middle box, so it lies at x 130 and y 118 + 13 = 131.
    const int slotBox[6] = {0, 0, 1, 1, 2, 2};
    const bool slotLeft[6] = {true, false, false, true, false, true};
    for (int i = 0; i <= 5; ++i) {
        QLabel* slot = UnitImage(Panel3D1, QStringLiteral("imgSlot_%1").arg(i),
                                 QRect(slotLeft[i] ? 130 : 222, boxTops[slotBox[i]] + 13, 65, 80));
        slot->setFrameShape(QFrame::Box);
        SetTag(slot, kEmptyTag);
        slot->setAcceptDrops(true);
        slot->installEventFilter(this);
        imgSlot.insert(i, slot);
    }
    // Slot 0 holds the base unit. Its tag is not the empty one and its drag mode stays 0, so it
    // can neither be filled nor dragged away.
    SetTag(imgSlot[0], QStringLiteral("ZOND"));
    QLabel* holder = UnitImage(Panel3D1, QStringLiteral("imgCouplerHolder"), QRect(10, 240, 89, 78));
    SetImagePicture(holder, kCouplerHolderPicture);
    imgCouplerSlot = UnitImage(Panel3D1, QStringLiteral("imgCouplerSlot"), QRect(16, 262, 60, 50));
    imgCouplerSlot->setFrameShape(QFrame::Box);
    SetTag(imgCouplerSlot, kEmptyTag);
    imgCouplerSlot->setAcceptDrops(true);
    imgCouplerSlot->installEventFilter(this);

    pnlPulseNetworkHolder = Panel(this, "pnlPulseNetworkHolder", QRect(334, 8, 258, 190));
    pnlPulseNetworkHolder->setAcceptDrops(true);
    pnlPulseNetworkHolder->setMouseTracking(true);
    pnlPulseNetworkHolder->installEventFilter(this);
    // Images 1 to 10 stand in two rows of five: image 7 has place 6, so column 1 and row 1, at x
    // 58 and y 100. Image 0 gets place -1, left of the panel, and is hidden below.
    for (int i = 0; i <= 10; ++i) {
        const int place = i - 1;
        QLabel* image = UnitImage(pnlPulseNetworkHolder, QStringLiteral("imgPulseNetwork_%1").arg(i),
                                  QRect(8 + (place % 5) * 50, 10 + (place / 5) * 90, 45, 55 * 80 / 65));
        // With tracking on, mouse moves arrive without a pressed button, which the hints depend
        // on.
        image->setMouseTracking(true);
        // The palette images do not accept drops themselves, so a unit dropped over one of them
        // goes to the panel behind it.
        image->installEventFilter(this);
        imgPulseNetwork.insert(i, image);
    }
    imgPulseNetwork[0]->hide();
    pnlCouplers = Panel(this, "pnlCouplers", QRect(334, 206, 258, 76));
    pnlCouplers->setAcceptDrops(true);
    pnlCouplers->installEventFilter(this);
    for (int i = 0; i <= 1; ++i) {
        QLabel* image =
            UnitImage(pnlCouplers, QStringLiteral("imgCouplerNetwork_%1").arg(i), QRect(40 + i * 110, 13, 60, 50));
        image->setMouseTracking(true);
        image->installEventFilter(this);
        imgCouplerNetwork.insert(i, image);
    }
    pnlHint = new QLabel(this);
    pnlHint->setObjectName(QStringLiteral("pnlHint"));
    pnlHint->setTextFormat(Qt::PlainText);
    pnlHint->setFrameShape(QFrame::Panel);
    pnlHint->setFrameShadow(QFrame::Sunken);
    pnlHint->setGeometry(8, 354, 584, 44);
    pnlHint->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setGeometry(334, 300, 120, 30);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(472, 300, 120, 30);
    connect(cmdOk, &QPushButton::clicked, this, &frmSystemConfiguration::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSystemConfiguration::cmdCancel_Click);
    ui::CloseAsCancel(this, [this] { cmdCancel_Click(); });
}

// Fills the palettes from the model table. The paletteIndex of a network has to be 0 to 10 and
// that of a coupler 0 or 1, because operator[] on the maps would add a null label for any other
// key.
void frmSystemConfiguration::LoadConfigurationPictures()
{
    SetImagePicture(imgSlot[0], kBaseUnitPicture);
    for (const UnitModel& model : UnitModels()) {
        // A negative index means the model has no place in a palette.
        if (model.paletteIndex < 0)
            continue;
        QLabel* image = model.network ? imgPulseNetwork[model.paletteIndex] : imgCouplerNetwork[model.paletteIndex];
        // The picture number of a unit is its model code, so the same code serves for drawing and
        // for SlotModels.
        SetImagePicture(image, model.code);
        SetTag(image, model.tag);
        SetDragMode(image, 1);
        image->show();
    }
}

// ------------------------------------------------------------ storing it

void frmSystemConfiguration::WriteDefaultSystemConfiguration()
{
    // Built from SlotModels and not from the labels, so cmdOk_Click has to fill SlotModels first.
    const QString text = CreateSystemString();
    // The records of an earlier composition go first, so none of them is
    // read back as the record of a pair that has none now.
    for (const QString& key : platform::profile::KeyNames(kSection, SettingsFileName))
        if (key.startsWith(QLatin1String("Instruments"), Qt::CaseInsensitive))
            platform::profile::DeleteKey(kSection, key, SettingsFileName);
    platform::profile::WriteString(kSection, QStringLiteral("System"), text, SettingsFileName);
    WriteUserDefinedInstruments(text);
}

QString frmSystemConfiguration::CreateSystemString()
{
    // Raised before each use, so the first pulse entry gets 10. It runs on across the slots: with
    // 3 pulses in slot 1 and 2 in slot 2, the entries are numbered 010 to 012 and then 013 and
    // 014.
    qint16 counter = 9;
    QString text = kHead;
    for (int i = 1; i <= 5; ++i) {
        const UnitModel* model = ModelByCode(SlotModels[static_cast<size_t>(i)]);
        // A slot without a known model, or with a unit that is not a network, adds no entries and
        // uses up no numbers.
        if (!model || !model->network)
            continue;
        const qint16 count = numtext::ToInteger(
            numtext::Val(ReadIniString(DefinitionsFileName, kInstrumentConfiguration, model->pulseCountKey)));
        AppendPulseEntries(text, model->entryPrefix, count, counter);
    }
    return text;
}

// Appends one name and number pair per pulse, the name being the prefix with k from 1. The counter
// is passed by reference so that the next slot continues the numbering. A count of zero or less
// adds nothing. The fixed 0 gives three digits for counters from 10 to 99.
void frmSystemConfiguration::AppendPulseEntries(QString& text, const QString& prefix, int count, qint16& counter)
{
    for (int k = 1; k <= count; ++k) {
        ++counter;
        text += prefix + QString::number(k) + QStringLiteral(",0") + QString::number(counter);
    }
}

// Walks the system text pair by pair and stores the definition record of each name under
// Instruments and the pair's position. The position is not the number in the text: after the five
// head pairs, the first pulse entry is pair 6, stored as Instruments6, while its number is 010.
void frmSystemConfiguration::WriteUserDefinedInstruments(const QString& systemText)
{
    QString text = systemText;
    int position = 0;
    const QString comma = QStringLiteral(",");
    for (int n = 1;; ++n) {
        const QString name = NextField(text, position, comma);
        // An empty name or an empty number ends the walk; this is the loop's way out.
        if (name.isEmpty())
            return;
        if (NextField(text, position, comma).isEmpty())
            return;
        QString key = name;
        // The fourth pair is the CDN of the head. With a coupler in the holder, the record of that
        // coupler is looked up instead; with an empty holder the plain name stays the key.
        if (n == 4) {
            const QString tag = UnitTag(imgCouplerSlot);
            if (tag == QLatin1String("CDNVAK"))
                key = QStringLiteral("CDN VAK");
            else if (tag == QLatin1String("CDNWEM"))
                key = QStringLiteral("CDN WEM");
        }
        const QString record = ReadIniString(DefinitionsFileName, kInstrumentConfiguration, key);
        // A pair without a record is passed over but still counted, so later records keep the
        // position of their pair.
        if (record.isEmpty())
            continue;
        platform::profile::WriteString(kSection, QStringLiteral("Instruments%1").arg(n), record, SettingsFileName);
        // A network with its own coupling leaves no separate coupler.
        if (record.toUpper().contains(QLatin1String("PNW_06_01")))
            platform::profile::WriteString(kSection, QStringLiteral("Instruments4"), QStringLiteral("INTE,INTERNAL L N"),
                                           SettingsFileName);
    }
}

// ------------------------------------------------------------ OK, Cancel

void frmSystemConfiguration::cmdOk_Click()
{
    // Each step below has its own SkipOnError, so an error caught in one ends that step alone and
    // the next still runs.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SkipOnError([&] {
        for (int i = 1; i <= 5; ++i) {
            const UnitModel* model = ModelByTag(UnitTag(imgSlot[i]));
            // Slots whose tag names no model are stored as kEmptySlot, which also overwrites what
            // an earlier composition left there.
            SlotModels[static_cast<size_t>(i)] = model ? model->code : kEmptySlot;
        }
    });
    SkipOnError([&] { WriteDefaultSystemConfiguration(); });
    SkipOnError([] {
        // Without the pulse window this raises error 91, object variable not set, instead of using
        // a null pointer. The list is refilled further down, after the load.
        if (!Pulse1)
            throw VbError(91);
        Pulse1->cmbPulseList->clear();
    });
    ui::DoEvents();
    SkipOnError([] { LoadSystemFromIni(1); });
    // Set after the load, so that this text stands whatever type the load may have entered.
    SkipOnError([] { LetMember(ConfiguredSystemObject(), QStringLiteral("SystemType"), QStringLiteral("Non Live: User Defined")); });
    if (CommunicationsOpen)
        ui::MsgBox(QStringLiteral("User Defined Operation \r\rUser defined systems shall only operate in non-live mode \r\n"),
                   ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Pelmar Operation"));
    SkipOnError([] { FillPulseListAndMenu(); });
    // Undoes the wait cursor set at the start; the two calls must stay paired, or the cursor
    // remains for the whole application.
    QApplication::restoreOverrideCursor();
    Unload();
    // Runs after the window has been closed and so works with global objects alone.
    SkipOnError([] {
        if (QLabel* panel = SetupConfigPanel(Pulse1))
            panel->setText(SystemText(QStringLiteral("SystemType")));
    });
}

void frmSystemConfiguration::cmdCancel_Click() { Unload(); }

void frmSystemConfiguration::Unload()
{
    ui::CloseByProgram(this);
    // The detection window is hidden and cannot be closed by the user. Left loaded, it would keep
    // its animation timer running.
    UnloadAutoConfigure();
}

// ----------------------------------------------------------- drag and drop

void frmSystemConfiguration::imgSlot_DragDrop(int index, QLabel* source)
{
    QLabel* target = imgSlot.value(index);
    if (!target || !source || index == 0 || UnitTag(target) != kEmptyTag ||
        source->objectName().toUpper().contains(QLatin1String("COUPLER"))) {
        SignalInvalidDrop();
        return;
    }
    CopyPicture(target, source);
    TakeWidth(target, source);
    SetDragMode(target, 1);
    target->show();
    // A palette image is hidden but keeps its tag, ready for the unit's return. A source slot
    // stays visible and becomes empty, so that it can take the next unit.
    if (imgPulseNetwork.key(source, -1) >= 0) {
        SetTag(target, UnitTag(source));
        source->hide();
    } else if (imgSlot.key(source, -1) >= 0) {
        SetTag(target, UnitTag(source));
        SetDragMode(source, 0);
        SetTag(source, kEmptyTag);
    }
    // Comes last because CopyPicture reads the number from the source.
    SetImagePicture(source, 0);
}

// Accepts a unit by its tag, which must contain CDN, and not by its object name as the rack slots
// do. The holder takes one unit; the present one has to go back to the palette before another
// fits.
void frmSystemConfiguration::imgCouplerSlot_DragDrop(QLabel* source)
{
    if (!source || UnitTag(imgCouplerSlot) != kEmptyTag ||
        !UnitTag(source).toUpper().contains(QLatin1String("CDN"))) {
        SignalInvalidDrop();
        return;
    }
    CopyPicture(imgCouplerSlot, source);
    TakeWidth(imgCouplerSlot, source);
    SetTag(imgCouplerSlot, UnitTag(source));
    SetDragMode(imgCouplerSlot, 1);
    source->hide();
    SetImagePicture(source, 0);
}

void frmSystemConfiguration::pnlPulseNetworkHolder_DragDrop(QLabel* source)
{
    // A source that is no slot gives -1, so a palette image dropped back on its own panel changes
    // nothing; slot 0 is shut out by the same test.
    const int slot = imgSlot.key(source, -1);
    if (slot < 1 || UnitTag(source).toUpper().contains(QLatin1String("CDN")))
        return;
    const UnitModel* model = ModelByTag(UnitTag(source));
    // The way back is found through the model of the slot's tag, since the slot does not record
    // which palette image it came from. Without a network model the slot is just emptied.
    ReturnToPalette(model && model->network ? imgPulseNetwork[model->paletteIndex] : nullptr, source);
}

void frmSystemConfiguration::pnlCouplers_DragDrop(QLabel* source)
{
    if (source != imgCouplerSlot)
        return;
    // The two indexes below must agree with the paletteIndex of these models, by which
    // LoadConfigurationPictures placed them.
    const QString tag = UnitTag(source);
    QLabel* palette = nullptr;
    if (tag == QLatin1String("CDNVAK"))
        palette = imgCouplerNetwork[0];
    else if (tag == QLatin1String("CDNWEM"))
        palette = imgCouplerNetwork[1];
    ReturnToPalette(palette, source);
}

// Puts the unit into the first free slot, counting from 1, through the same handler as a drop.
// When all five are filled nothing happens, and no invalid drop is signalled.
void frmSystemConfiguration::imgPulseNetwork_DblClick(int index)
{
    for (int i = 1; i <= 5; ++i) {
        if (UnitTag(imgSlot[i]) == kEmptyTag) {
            imgSlot_DragDrop(i, imgPulseNetwork.value(index));
            return;
        }
    }
}

// Places the coupler at once if the holder is free. Otherwise it does nothing, and the mouse press
// goes on to start a drag.
void frmSystemConfiguration::imgCouplerNetwork_Click(int index)
{
    if (UnitTag(imgCouplerSlot) == kEmptyTag)
        imgCouplerSlot_DragDrop(imgCouplerNetwork.value(index));
}

void frmSystemConfiguration::imgPulseNetwork_MouseMove(int index)
{
    pnlHint->setText(NetworkHint(UnitTag(imgPulseNetwork.value(index))));
}

void frmSystemConfiguration::imgCouplerNetwork_MouseMove(int index)
{
    const QString tag = UnitTag(imgCouplerNetwork.value(index)).toUpper();
    if (tag == QLatin1String("CDNVAK"))
        pnlHint->setText(QStringLiteral("Description\r1-Phase coupling network,240V,25A"));
    else if (tag == QLatin1String("CDNWEM"))
        pnlHint->setText(QStringLiteral("Description\r3-Phase coupling network,400V,25A"));
    else
        pnlHint->setText(QStringLiteral(" "));
}

// Reached when the pointer is over the bare panel between the images, so the hint of the last unit
// does not stay.
void frmSystemConfiguration::pnlPulseNetworkHolder_MouseMove() { pnlHint->setText(QString()); }

// The drag itself: an image in automatic drag mode starts a drag with its
// name; the drop is handed to the target's handler.
bool frmSystemConfiguration::eventFilter(QObject* watched, QEvent* event)
{
    // Null when a panel is watched. The key lookups below then give -1, as the maps hold no null
    // label.
    auto* image = qobject_cast<QLabel*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (image && UnitDragMode(image) == 1 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (int i = imgCouplerNetwork.key(image, -1); i >= 0)
                imgCouplerNetwork_Click(i);
            // Asked again because the click may just have moved the coupler into the holder and
            // hidden this image; a drag must not start from it then.
            if (UnitDragMode(image) == 1 && image->isVisible()) {
                auto* drag = new QDrag(image);
                auto* data = new QMimeData;
                // The drag carries the name and no pointer, so the drop has to look the label up
                // among this window's children.
                data->setData(QString::fromLatin1(kUnitMime), image->objectName().toUtf8());
                drag->setMimeData(data);
                drag->setPixmap(DragPicture(image));
                // Blocks until the button is released, so the drop handler has already run when
                // this returns. The result is not needed: the handlers do the moving themselves.
                drag->exec(Qt::MoveAction);
            }
            return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (int i = imgPulseNetwork.key(image, -1); i >= 0) {
            imgPulseNetwork_DblClick(i);
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (int i = imgPulseNetwork.key(image, -1); i >= 0)
            imgPulseNetwork_MouseMove(i);
        else if (int c = imgCouplerNetwork.key(image, -1); c >= 0)
            imgCouplerNetwork_MouseMove(c);
        else if (watched == pnlPulseNetworkHolder)
            pnlPulseNetworkHolder_MouseMove();
        break;
    case QEvent::DragEnter: {
        auto* enter = static_cast<QDragEnterEvent*>(event);
        // Qt delivers a drop to a widget that accepted the drag on entry, so other kinds of data
        // are not taken here.
        if (enter->mimeData()->hasFormat(QString::fromLatin1(kUnitMime))) {
            enter->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString name = QString::fromUtf8(drop->mimeData()->data(QString::fromLatin1(kUnitMime)));
        if (auto* source = findChild<QLabel*>(name)) {
            // The drop is accepted even if the handler refuses the unit; a refusal leaves both
            // labels as they were.
            Drop(qobject_cast<QWidget*>(watched), source);
            drop->acceptProposedAction();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QPixmap frmSystemConfiguration::DragPicture(const QLabel* image) const
{
    // The cast is there because the maps are keyed back by non-const pointer; the label is not
    // changed.
    auto* unit = const_cast<QLabel*>(image);
    if (imgPulseNetwork.key(unit, -1) >= 0 || imgSlot.key(unit, -1) >= 0)
        return NetworkDragIcon();
    return DragOutline(image->size());
}

// Chooses the handler by the widget dropped on. The cast to QLabel serves to compare addresses in
// the map, and a target that is none of these is ignored.
void frmSystemConfiguration::Drop(QWidget* target, QLabel* source)
{
    if (target == imgCouplerSlot)
        imgCouplerSlot_DragDrop(source);
    else if (target == pnlPulseNetworkHolder)
        pnlPulseNetworkHolder_DragDrop(source);
    else if (target == pnlCouplers)
        pnlCouplers_DragDrop(source);
    else if (int i = imgSlot.key(static_cast<QLabel*>(target), -1); i >= 0)
        imgSlot_DragDrop(i, source);
}
