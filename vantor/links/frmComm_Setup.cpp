/*
 * Builds the dialog in which the operator chooses interface, port, address and line settings for
 * the AC source and the AC switch, tries them out and saves them. The constructor builds a tab for
 * each device, fills the lists and only then loads the stored settings, since these select entries
 * already in the lists. A test uses the live driver, so the first one notes how both links stood.
 * Closing without OK puts the links back, while OK saves both devices' settings and has the system
 * configured again.
 */
#include "vantor/links/frmComm_Setup.h"
#include "platform/ui/DesignFonts.h"
#include "platform/ui/NoOneToAnswer.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/profile/Profile.h"
#include "platform/ui/CloseAsCancel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Twips.h"
#include "platform/ui/VbColour.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/LinkHooks.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/base/OptionRules.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using automation::CallByName;
using automation::CallType;

namespace {

// All four are in twips. The dialog opens at kFirstWidth, and a test widens it to kTestWidth,
// which uncovers the message labels that start at 5640.
constexpr int kFirstWidth = 5520;
constexpr int kTestWidth = 11430;
constexpr int kHeight = 5955;
constexpr int kSharedFrameTop = 1275;

// The list is a static inside the function, so it exists at its first use whatever the order of
// static initialisation. The dialog's constructor appends to it and the destructor removes, so it
// holds living dialogs only.
QList<frmComm_Setup*>& LoadedDialogs()
{
    static QList<frmComm_Setup*> dialogs;
    return dialogs;
}

QGroupBox* Frame(QWidget* parent, const QString& name, const QString& caption, const QRect& place)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(name);
    frame->setGeometry(place);
    return frame;
}

QRadioButton* Option(QWidget* parent, const QString& name, const QString& caption, const QRect& place)
{
    auto* option = new QRadioButton(caption, parent);
    option->setObjectName(name);
    option->setGeometry(place);
    return option;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& caption, const QRect& place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    // Push buttons in a QDialog are auto-default from the start, and Enter in the address field
    // could then press one of them, such as a test button.
    button->setAutoDefault(false);
    return button;
}

// Unchecks every option of a set (exclusive options cannot be unchecked one
// by one).
void ClearOptions(const QMap<int, QRadioButton*>& options)
{
    for (QRadioButton* option : options) {
        option->setAutoExclusive(false);
        option->setChecked(false);
        option->setAutoExclusive(true);
    }
}

// The number of the first set option from 1 to 8, or 0.
int SetPort(const QMap<int, QRadioButton*>& options)
{
    // BuildPage inserts the keys 1 to 8, so value() finds a button each time. Another count of
    // ports has to change there, here and in the range check of LoadCommSettings together.
    for (int port = 1; port <= 8; ++port)
        if (options.value(port)->isChecked())
            return port;
    return 0;
}

// Selects the first entry whose data value is the number; none: unchanged.
void SelectByData(QComboBox* list, const QString& value)
{
    // Both sides are compared as numbers, so a stored "15" picks the entry shown as 1.5. With no
    // match the list keeps the default that ShowRS232Extras gave it.
    const double number = numtext::Val(value);
    for (int i = 0; i < list->count(); ++i)
        if (list->itemData(i).toDouble() == number) {
            list->setCurrentIndex(i);
            return;
        }
}

QString DataText(const QComboBox* list)
{
    return list->currentData().toString();
}

// Writes one setting into its section of the settings file and into the
// setup parameter of the same name.
bool WriteSetting(const QString& section, const QString& key, const QString& fileValue, const QString& value)
{
    // The file is written before the memory: when the write fails, the setup parameter keeps its
    // old value, and the false result makes the caller leave out its remaining writes.
    QString error;
    if (!platform::profile::WriteString(section, key, fileValue, SettingsFileName, &error)) {
        ui::MsgBox(QStringLiteral("The communications settings could not be saved in ") + SettingsFileName +
                       QStringLiteral(".\r\r") + error,
                   ui::vbOKOnly + ui::vbExclamation, QStringLiteral("Communications Configuration"));
        return false;
    }
    if (!SetupParameters)
        SetupParameters = std::make_shared<CSetupParameters>();
    // An empty collection is not searched. Its setting is added directly, as is one that the
    // lookup does not find.
    if (const auto parameter = SetupParameters->Count() ? SetupParameters->Item(key) : nullptr) {
        parameter->SetValue(value);
        parameter->SetSection(section);
    } else {
        SetupParameters->Add(key, value, section);
    }
    return true;
}

} // namespace

// The controls of one device, so that loading, saving and testing are written once for both tabs.
// Page fills it by position, so the order of the fields must match its two return statements. The
// pointers do not own the widgets, which belong to the dialog.
struct frmComm_Setup::DevicePage {
    bool source;
    QString prefix; // "ACSOURCE" / "ACSWITCH"
    // Key 0 is RS-232 and key 1 is IEEE.
    QMap<int, QRadioButton*> interfaceOptions;
    // Keyed by the number of the COM port, from 1 to 8.
    QMap<int, QRadioButton*> portOptions;
    QLineEdit* address;
    QGroupBox* serial;
    QGroupBox* addressFrame;
};

// A key without ACSWITCH in it, in whatever case, means the source. The spaced name "AC SWITCH"
// that RestoreTestedLinks uses would therefore give the source's page here.
frmComm_Setup::DevicePage frmComm_Setup::Page(const QString& device) const
{
    if (device.toUpper().contains(QLatin1String("ACSWITCH")))
        return {false, QStringLiteral("ACSWITCH"), optACSwitchInterface, optACSwitchComm1, txtACSwitchIEEEAddress,
                fraACSwitchSerial, fraACSwitchAddress};
    return {true, QStringLiteral("ACSOURCE"), optACSourceInterface, optACSourceComm1, txtACSourceIEEEAddress,
            fraACSourceSerial, fraACSourceAddress};
}

frmComm_Setup::frmComm_Setup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmComm_Setup"));
    setWindowTitle(QStringLiteral("Communications Configuration"));
    // Fixed border, no minimise, maximise or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(TwipsToPixels(kFirstWidth), TwipsToPixels(kHeight));
    setModal(true);

    tabInstruments = new QTabWidget(this);
    tabInstruments->setObjectName(QStringLiteral("tabInstruments"));
    tabInstruments->setGeometry(TwipsRect(120, 120, 5280, 4920));
    tabInstruments->addTab(BuildPage(true), QStringLiteral("AC Source"));
    tabInstruments->addTab(BuildPage(false), QStringLiteral("AC Switch"));

    cmdOK = Button(this, QStringLiteral("cmdOK"), QStringLiteral("&OK"), TwipsRect(2760, 5250, 1215, 375));
    cmdCancel = Button(this, QStringLiteral("cmdCancel"), QStringLiteral("&Cancel"), TwipsRect(4185, 5250, 1215, 375));
    connect(cmdOK, &QPushButton::clicked, this, &frmComm_Setup::OK);
    // QDialog::reject goes on to done(), which is where a cancelled dialog puts the tested links
    // back.
    connect(cmdCancel, &QPushButton::clicked, this, &frmComm_Setup::reject);
    ui::CloseAsCancel(this, [this] { reject(); });

    // The test area lies right of the tabs, outside the first width.
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setTextFormat(Qt::PlainText);
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setFont(ui::DesignFont(QStringLiteral("MS Sans Serif"), 9.75, true));
    lblTitle->setGeometry(TwipsRect(5640, 240, 5520, 375));
    // The tops of the five lines run from 840 to 3720 twips (840 + 4 * 720), and ShowTestLine
    // addresses them by the same index 0 to 4.
    for (int index = 0; index <= 4; ++index) {
        auto* line = new QLabel(this);
        line->setObjectName(QStringLiteral("lblMessage_%1").arg(index));
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setGeometry(TwipsRect(5640, 840 + index * 720, 5520, 615));
        lblMessage.insert(index, line);
    }

    LoadedDialogs().append(this);

    // Opening: centred, lists filled, then the source's settings and the
    // switch's.
    CentreForm(this);
    ShowRS232Extras();
    LoadCommSettings(QStringLiteral("ACSOURCE"));
    LoadCommSettings(QStringLiteral("ACSWITCH"));
}

frmComm_Setup::~frmComm_Setup()
{
    LoadedDialogs().removeAll(this);
}

// Gives the living dialog that was built last, or null when there is none. The pointer holds only
// until that dialog closes, because ShowModal keeps its dialog on the stack.
frmComm_Setup* frmComm_Setup::Loaded()
{
    return LoadedDialogs().isEmpty() ? nullptr : LoadedDialogs().last();
}

// The wait cursor covers the building of the dialog and its loading of settings. It must be taken
// back before ExecWindow, or it would stay over the dialog while the operator works in it.
void frmComm_Setup::ShowModal(QWidget* parent)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    frmComm_Setup dialog(parent);
    CentreForm(&dialog);
    QApplication::restoreOverrideCursor();
    ui::ExecWindow(dialog);
}

// Builds one device's tab and stores its widgets in that device's members. Page reads those
// members, so both tabs have to be built before any settings are loaded. The lists for the serial
// line exist on the source's tab alone.
QWidget* frmComm_Setup::BuildPage(bool source)
{
    const QString device = source ? QStringLiteral("ACSource") : QStringLiteral("ACSwitch");
    // It has no parent here because addTab, called with the result, takes it over.
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("tabInstruments_Page_%1").arg(source ? 0 : 1));

    auto* typeFrame = Frame(page, QStringLiteral("fra%1CommsType").arg(device), QStringLiteral("Communications Type"),
                            TwipsRect(120, 120, 4920, 975));
    QMap<int, QRadioButton*> interfaces;
    interfaces.insert(0, Option(typeFrame, QStringLiteral("opt%1Interface_0").arg(device), QStringLiteral("RS-232"),
                                TwipsRect(240, 420, 1800, 375)));
    interfaces.insert(1, Option(typeFrame, QStringLiteral("opt%1Interface_1").arg(device), QStringLiteral("IEEE"),
                                TwipsRect(2520, 420, 1800, 375)));

    auto* serial = Frame(page, QStringLiteral("fra%1Serial").arg(device), QStringLiteral("Serial Port"),
                         TwipsRect(120, kSharedFrameTop, 4920, 1215));
    QMap<int, QRadioButton*> ports;
    // Eight ports stand in two rows of four. Port 6 gives column 1 and row 1, so it sits at x =
    // 240 + 1170 = 1410 and y = 360 + 420 = 780.
    for (int port = 1; port <= 8; ++port) {
        const int column = (port - 1) % 4;
        const int row = (port - 1) / 4;
        ports.insert(port, Option(serial, QStringLiteral("opt%1Comm1_%2").arg(device).arg(port),
                                  QStringLiteral("Com%1").arg(port),
                                  TwipsRect(240 + column * 1170, 360 + row * 420, 1080, 375)));
    }

    auto* addressFrame = Frame(page, QStringLiteral("fra%1Address").arg(device), QStringLiteral("Address"),
                               TwipsRect(120, kSharedFrameTop, 4920, 1215));
    auto* addressLabel = new QLabel(QStringLiteral("IEEE Address"), addressFrame);
    addressLabel->setGeometry(TwipsRect(240, 480, 1500, 315));
    auto* address = new QLineEdit(addressFrame);
    address->setObjectName(QStringLiteral("txt%1IEEEAddress").arg(device));
    address->setGeometry(TwipsRect(1860, 420, 975, 375));

    auto* test = Button(page, QStringLiteral("cmd%1Test").arg(device),
                        source ? QStringLiteral("Test AC Source Communications")
                               : QStringLiteral("Test AC Switch Communications"),
                        TwipsRect(120, 3900, 3000, 435));
    auto* defaults = Button(page, QStringLiteral("cmd%1Default").arg(device), QStringLiteral("Default Settings"),
                            TwipsRect(3240, 3900, 1800, 435));
    connect(test, &QPushButton::clicked, this, [this, source] { TestCommunications(source); });
    connect(defaults, &QPushButton::clicked, this, [this, source] { DefaultSettings(source); });

    const QString deviceKey = source ? QStringLiteral("ACSOURCE") : QStringLiteral("ACSWITCH");
    // The clicked signal comes from the operator and not from setChecked, so code that checks an
    // option itself must also call the matching Show method, as LoadCommSettings and
    // DefaultSettings do.
    connect(interfaces[0], &QRadioButton::clicked, this, [this, deviceKey] { ShowSerialSettings(deviceKey); });
    connect(interfaces[1], &QRadioButton::clicked, this, [this, deviceKey] { ShowAddressSettings(deviceKey); });

    if (source) {
        optACSourceInterface = interfaces;
        optACSourceComm1 = ports;
        txtACSourceIEEEAddress = address;
        fraACSourceSerial = serial;
        fraACSourceAddress = addressFrame;
        cmdACSourceTest = test;
        cmdACSourceDefault = defaults;

        picRS232Extras = new QFrame(page);
        picRS232Extras->setObjectName(QStringLiteral("picRS232Extras"));
        picRS232Extras->setGeometry(TwipsRect(120, 2580, 4920, 1200));
        // Each entry carries the address of the member it fills, so a single loop can create the
        // four lists and hand each one to its member.
        const struct {
            const char* caption;
            const char* name;
            QComboBox** list;
        } lists[] = {{"Baud Rate", "cmbBaudrate", &cmbBaudrate},
                     {"Stop Bits", "cmbStopBits", &cmbStopBits},
                     {"Data Bits", "cmbDataBits", &cmbDataBits},
                     {"Parity", "cmbParity", &cmbParity}};
        for (int i = 0; i < 4; ++i) {
            auto* label = new QLabel(QString::fromLatin1(lists[i].caption), picRS232Extras);
            label->setGeometry(TwipsRect(i * 1230, 120, 1140, 315));
            auto* list = new QComboBox(picRS232Extras);
            list->setObjectName(QString::fromLatin1(lists[i].name));
            list->setEditable(false); // only its entries
            list->setGeometry(TwipsRect(i * 1230, 480, 1140, 375));
            *lists[i].list = list;
        }
    } else {
        optACSwitchInterface = interfaces;
        optACSwitchComm1 = ports;
        txtACSwitchIEEEAddress = address;
        fraACSwitchSerial = serial;
        fraACSwitchAddress = addressFrame;
        cmdACSwitchTest = test;
        cmdACSwitchDefault = defaults;
    }
    return page;
}

// The text of an entry is for the operator. Its data value is what gets compared, saved and handed
// to the driver's test.
void frmComm_Setup::ShowRS232Extras()
{
    cmbBaudrate->clear();
    for (int baud : {9600, 19200, 38400, 57600, 115200, 230400, 460800})
        cmbBaudrate->addItem(QString::number(baud), baud);
    cmbBaudrate->setCurrentIndex(0);

    cmbStopBits->clear();
    // The data value is ten times the number of stop bits, so 1.5 becomes the whole number 15 and
    // does not depend on the system's decimal sign.
    cmbStopBits->addItem(QStringLiteral("1"), 10);
    cmbStopBits->addItem(QLocale().toString(1.5), 15); // written with the system's decimal sign
    cmbStopBits->addItem(QStringLiteral("2"), 20);
    cmbStopBits->setCurrentIndex(0);

    cmbDataBits->clear();
    cmbDataBits->addItem(QStringLiteral("7"), 7);
    cmbDataBits->addItem(QStringLiteral("8"), 8);
    cmbDataBits->setCurrentIndex(1);

    // Here the data values do not follow the positions: Even stands second with 2 and Odd third
    // with 1. The setting must be read from the data, not from the index.
    cmbParity->clear();
    cmbParity->addItem(QStringLiteral("None"), 0);
    cmbParity->addItem(QStringLiteral("Even"), 2);
    cmbParity->addItem(QStringLiteral("Odd"), 1);
    cmbParity->setCurrentIndex(0);
}

// Puts the stored settings of one device into its controls. It sends nothing to the instrument,
// and it can run again at any time once the lists are filled.
void frmComm_Setup::LoadCommSettings(const QString& device)
{
    const DevicePage page = Page(device);
    if (page.source) {
        SelectByData(cmbBaudrate, LinkSetting(QStringLiteral("ACSOURCE_BAUDRATE")));
        SelectByData(cmbDataBits, LinkSetting(QStringLiteral("ACSOURCE_DATABITS")));
        SelectByData(cmbStopBits, LinkSetting(QStringLiteral("ACSOURCE_STOPBITS")));
        SelectByData(cmbParity, LinkSetting(QStringLiteral("ACSOURCE_PARITY")));
    }
    if (IsSerialInterface(LinkSetting(page.prefix + QStringLiteral("_INTERFACE_TYPE")))) {
        page.interfaceOptions[0]->setChecked(true);
        ShowSerialSettings(page.prefix);
    } else {
        page.interfaceOptions[1]->setChecked(true);
        ShowAddressSettings(page.prefix);
    }
    // A stored port without an option (outside 1 to 8) leaves all unset; it
    // then stays as stored unless the operator picks one.
    const double port = numtext::Val(LinkSetting(page.prefix + QStringLiteral("_PORT")));
    ClearOptions(page.portOptions);
    // The range is tested before the cast, since converting a double that an int cannot hold is
    // undefined. The last comparison turns fractions away: 3 checks Com3, while 2.5 and 9 check
    // nothing.
    if (port >= 1 && port <= 8 && port == static_cast<int>(port))
        page.portOptions[static_cast<int>(port)]->setChecked(true);
    page.address->setText(LinkSetting(page.prefix + QStringLiteral("_ADDRESS")));
}

void frmComm_Setup::ShowSerialSettings(const QString& device)
{
    ShowInterfaceFrames(device, true);
}

void frmComm_Setup::ShowAddressSettings(const QString& device)
{
    ShowInterfaceFrames(device, false);
}

// The serial frame and the address frame share one place; only the one for
// the chosen interface shows, and the source's line settings with its serial
// frame.
void frmComm_Setup::ShowInterfaceFrames(const QString& device, bool serial)
{
    const DevicePage page = Page(device);
    QGroupBox* shown = serial ? page.serial : page.addressFrame;
    shown->move(shown->x(), TwipsToPixels(kSharedFrameTop));
    shown->show();
    (serial ? page.addressFrame : page.serial)->hide();
    // The frame with the line settings sits on the source's tab, so a change of the switch's
    // interface must leave it alone.
    if (page.source)
        picRS232Extras->setVisible(serial);
}

void frmComm_Setup::ClearTheTestArea()
{
    lblTitle->clear();
    for (QLabel* line : lblMessage)
        line->clear();
}

void frmComm_Setup::ShowTestLine(const QString& title, int index, const QString& text, int colour)
{
    lblTitle->setText(title);
    // An index outside 0 to 4 finds no label, and then only the title changes.
    if (QLabel* line = lblMessage.value(index)) {
        ui::SetForeColor(line, colour);
        line->setText(text);
    }
    // Each line shows while the test goes on.
    repaint();
}

// Changes the controls only: the file and the links stay as they are until a test or OK. The
// defaults are RS-232 at 9600 baud, 1 stop bit, 8 data bits and no parity, on Com1 for the source
// and Com2 for the switch. The IEEE address keeps its text.
void frmComm_Setup::DefaultSettings(bool source)
{
    const DevicePage page = Page(source ? QStringLiteral("ACSOURCE") : QStringLiteral("ACSWITCH"));
    page.interfaceOptions[0]->setChecked(true);
    ShowSerialSettings(page.prefix);
    page.portOptions[source ? 1 : 2]->setChecked(true);
    if (source) {
        // These are positions, not data values, so they depend on the order in which
        // ShowRS232Extras adds the entries. Index 1 of the data bits is 8.
        cmbBaudrate->setCurrentIndex(0);
        cmbStopBits->setCurrentIndex(0);
        cmbDataBits->setCurrentIndex(1);
        cmbParity->setCurrentIndex(0);
    }
}

// Tries what the controls show now, whether saved or not, by calling TestCommunications on the
// device's driver.
void frmComm_Setup::TestCommunications(bool source)
{
    ClearTheTestArea();
    setFixedSize(TwipsToPixels(kTestWidth), TwipsToPixels(kHeight));
    CentreForm(this);

    const DevicePage page = Page(source ? QStringLiteral("ACSOURCE") : QStringLiteral("ACSWITCH"));
    QString name;
    QString type;
    // Com3 gives the resource name ASRL3::INSTR, and IEEE address 5 gives GPIB0::5::INSTR.
    if (page.interfaceOptions[0]->isChecked()) {
        if (const int port = SetPort(page.portOptions)) {
            name = QStringLiteral("ASRL%1::INSTR").arg(port);
            type = QStringLiteral("RS232");
        }
    } else {
        name = QStringLiteral("GPIB0::") + page.address->text().trimmed() + QStringLiteral("::INSTR");
        type = QStringLiteral("IEEE");
    }
    // The order is baud rate, data bits, stop bits, parity, whereas SaveCommSettings puts the stop
    // bits before the data bits. The switch has no lists, so its line is fixed at 9600 baud, 8
    // data bits, 1 stop bit (10) and no parity (0).
    const QVariantList line = source ? QVariantList{DataText(cmbBaudrate), DataText(cmbDataBits),
                                                    DataText(cmbStopBits), DataText(cmbParity)}
                                     : QVariantList{QStringLiteral("9600"), QStringLiteral("8"), QStringLiteral("10"),
                                                    QStringLiteral("0")};

    const std::shared_ptr<CCommunications> holder = Communications;
    // Both checks for error 91 come before tested_ is set, so a test that could not begin leaves
    // nothing to put back.
    if (!holder)
        throw VbError(91);
    const std::shared_ptr<QObject> driver = source ? holder->mACSource() : holder->mAcSwitch();
    if (!driver)
        throw VbError(91);
    // Only the first test takes this note. A later one would find the links as the earlier test
    // left them, and closing the dialog would then bring back the wrong state.
    if (!tested_) {
        // The test runs on the driver the system uses: remember how both
        // links stood, to put them back if the dialog closes without OK.
        tested_ = true;
        // A device without a driver counts as closed, and the check for null keeps the call from
        // being made on it.
        const auto found = [](const std::shared_ptr<QObject>& d) {
            return d && CallByName(d.get(), QStringLiteral("InstrumentFound"), CallType::Get).toBool();
        };
        sourceWasOpen_ = found(holder->mACSource());
        switchWasOpen_ = found(holder->mAcSwitch());
    }
    // The driver gets six arguments: the resource name, the four line settings and the interface
    // type. As tested_ is already set, the links are put back on cancelling even if this call
    // throws.
    CallByName(driver.get(), QStringLiteral("TestCommunications"), CallType::Method,
               QVariantList{name} + line + QVariantList{type});
}

// Text that does not begin with a number counts as 0 and fails, while 32 still passes. The chosen
// interface plays no part, so a device on RS-232 needs a valid address too.
bool frmComm_Setup::AddressIsValid(bool source) const
{
    const double address = numtext::Val((source ? txtACSourceIEEEAddress : txtACSwitchIEEEAddress)->text());
    return address > 0 && address <= 32;
}

// Writes one device's settings and then gives its driver the new resource name. The first write
// that fails ends it with false, and OK then keeps the dialog open.
bool frmComm_Setup::SaveCommSettings(const QString& device)
{
    const DevicePage page = Page(device);
    if (!AddressIsValid(page.source)) {
        ShowTestSetupWarning(1, QStringLiteral("The IEEE address must be between 1 and 32"));
        return false;
    }
    const QString section = page.prefix + QStringLiteral("_COMMUNICATIONS");
    // For the source the key PORT becomes ACSOURCE_PORT in the section ACSOURCE_COMMUNICATIONS.
    // File and memory get the same value.
    const auto write = [&](const QString& key, const QString& value) {
        return WriteSetting(section, page.prefix + QLatin1Char('_') + key, value, value);
    };
    const QString type = page.interfaceOptions[0]->isChecked() ? QStringLiteral("RS232") : QStringLiteral("IEEE");
    if (!write(QStringLiteral("INTERFACE_TYPE"), type))
        return false;
    // With no port checked nothing is written, so a stored port that has no option here survives
    // the save.
    if (const int port = SetPort(page.portOptions))
        if (!write(QStringLiteral("PORT"), QString::number(port)))
            return false;
    // The address is kept as its number, so the resource name built from
    // the file after a restart is the one the test used.
    if (!write(QStringLiteral("ADDRESS"), numtext::PlainText(numtext::Val(page.address->text()))))
        return false;
    // Keys and values are paired by position, so a change of order has to be made in both lists.
    const QStringList keys{QStringLiteral("BAUDRATE"), QStringLiteral("STOPBITS"), QStringLiteral("DATABITS"),
                           QStringLiteral("PARITY")};
    const QStringList values = page.source ? QStringList{DataText(cmbBaudrate), DataText(cmbStopBits),
                                                         DataText(cmbDataBits), DataText(cmbParity)}
                                           : QStringList{QStringLiteral("9600"), QStringLiteral("10"),
                                                         QStringLiteral("8"), QStringLiteral("0")};
    for (int i = 0; i < keys.size(); ++i)
        if (!write(keys.at(i), values.at(i)))
            return false;

    // This comes after the writes because the name is built from the device prefix alone: the call
    // is given nothing from the controls and can know the new settings only once they are stored.
    if (const std::shared_ptr<CCommunications> holder = Communications) {
        const std::shared_ptr<QObject> driver = page.source ? holder->mACSource() : holder->mAcSwitch();
        if (driver)
            CallByName(driver.get(), QStringLiteral("VISAInstrumentName"), CallType::Let,
                       {BuildVisaResourceName(page.prefix)});
    }
    return true;
}

void frmComm_Setup::OK()
{
    // Keeps a second OK from starting while the configuration below is still running.
    if (configuring_)
        return;
    // Both addresses are checked before anything is written.
    bool valid = true;
    // The source is checked first. Each bad address brings its own message, but the tab and the
    // focus go to the first bad one, so with both bad the operator lands on the source's address.
    for (bool source : {true, false}) {
        if (AddressIsValid(source))
            continue;
        if (valid) {
            tabInstruments->setCurrentIndex(source ? 0 : 1);
            (source ? txtACSourceIEEEAddress : txtACSwitchIEEEAddress)->setFocus();
        }
        valid = false;
        ShowTestSetupWarning(1, QStringLiteral("The IEEE address must be between 1 and 32"));
    }
    if (!valid)
        return;
    // The switch's settings are written only after the source's have been saved.
    if (!SaveCommSettings(QStringLiteral("ACSOURCE")) || !SaveCommSettings(QStringLiteral("ACSWITCH")))
        return;

    // While this is set, done() refuses to close the dialog, which would otherwise go away in the
    // middle of the configuration. The disabled buttons show the operator the same.
    configuring_ = true;
    cmdOK->setEnabled(false);
    cmdCancel->setEnabled(false);
    if (LinkHooks().ReconfigureSystem)
        LinkHooks().ReconfigureSystem();
    // Must be cleared before accept(), which goes through done() and would be ignored while the
    // flag is set.
    configuring_ = false;
    cmdOK->setEnabled(true);
    cmdCancel->setEnabled(true);
    // The configuration opened the links afresh from the saved settings.
    tested_ = false;
    accept();
}

// QDialog sends both accept() and reject() through here, so this one place decides whether tested
// links are put back. That happens before the base class closes the dialog.
void frmComm_Setup::done(int result)
{
    if (configuring_)
        return;
    if (result != QDialog::Accepted && tested_)
        RestoreTestedLinks();
    tested_ = false;
    QDialog::done(result);
}

void frmComm_Setup::RestoreTestedLinks()
{
    // Switch first, as the configuration does: an open link is opened
    // again from the saved settings, a closed one closed again.
    const std::shared_ptr<CCommunications> holder = Communications;
    if (!holder)
        return;
    // The flags are those noted before the first test. If the source was open and the switch
    // closed, the switch is closed first and the source is then opened again.
    const struct {
        const char* device;
        bool wasOpen;
        std::shared_ptr<QObject> driver;
    } links[] = {{"AC SWITCH", switchWasOpen_, holder->mAcSwitch()}, {"AC SOURCE", sourceWasOpen_, holder->mACSource()}};
    for (const auto& link : links) {
        // A device without a driver is passed over, and the other one is still put back.
        if (!link.driver)
            continue;
        if (link.wasOpen)
            OpenSourceCommunications(QString::fromLatin1(link.device));
        else
            CloseSourceCommunications(QString::fromLatin1(link.device));
    }
}
