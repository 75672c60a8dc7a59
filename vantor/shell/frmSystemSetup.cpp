/*
 * Builds the system configuration dialog, fills it from the current options and, on OK, stores the
 * choices and has the system configured anew. The constructor creates the tabs first, then loads
 * their texts, then sets the controls, because each later step uses the controls and tab positions
 * made before it. On OK each option goes to the settings file and, apart from the company name, to
 * its setup parameter, while a list of closures remembers the previous values. If the
 * reconfiguration then fails, those closures run in reverse to bring the old values back. The
 * dialog closes in either case.
 */
#include "vantor/shell/frmSystemSetup.h"
#include "platform/ui/DesignFonts.h"

#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "platform/profile/Profile.h"
#include "platform/ui/CloseAsCancel.h"
#include "platform/ui/Dialogs.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/config/configureTavo.h"
#include "vantor/links/CCommunications.h"
#include "vantor/mainwindow/RemoteControlState.h"
#include "vantor/config/ReconfigureSystem.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"
#include "vantor/shell/Main.h"
#include "vantor/base/OptionRules.h"
#include "vantor/reports/OptionsSettings.h"
#include "vantor/base/Texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

namespace {

// The main window's list bar opens the system set-up through its hook.
const bool applicationHooksSet = [] {
    // Runs during static initialisation; the bool exists only to make this assignment happen. The
    // caller owns the dialog through the unique_ptr, so it must release it before the parent
    // widget is destroyed, as Qt parents delete their remaining children.
    ApplicationHooks().NewSystemSetup = [](QWidget* parent) {
        return std::unique_ptr<QDialog>(std::make_unique<frmSystemSetup>(parent));
    };
    return true;
}();

constexpr int kNoSuchElement = 340; // control array element doesn't exist

template <typename Control>
Control* Named(Control* control, const QString& name)
{
    // Returning the same typed pointer lets a control be created, named and stored in a single
    // expression.
    control->setObjectName(name);
    return control;
}

QLabel* PlainLabel(QWidget* parent, const QString& name)
{
    auto* label = Named(new QLabel(parent), name);
    // A QLabel left on automatic detection would render text that looks like markup; plain text
    // shows such a string exactly as it is.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A small flag for each instrument language: 1 English, 2 French, 3 German,
// 4 Italian.
QPixmap FlagPicture(int language)
{
    QPixmap flag(30, 20);
    flag.fill(Qt::white);
    QPainter painter(&flag);
    painter.setPen(Qt::NoPen);
    // Three upright stripes, each 10 of the 30 pixels wide and the full 20 high.
    auto vertical = [&](QColor left, QColor middle, QColor right) {
        painter.fillRect(0, 0, 10, 20, left);
        painter.fillRect(10, 0, 10, 20, middle);
        painter.fillRect(20, 0, 10, 20, right);
    };
    switch (language) {
    case 1:
        painter.fillRect(0, 0, 30, 20, QColor(1, 33, 105));
        // The white bars go down before the red ones and are two pixels thicker: white covers rows
        // 7 to 12 and red rows 8 to 11, which leaves a one-pixel white edge on both sides. The
        // upright bars work the same way, with columns 12 to 17 and 13 to 16.
        painter.fillRect(0, 7, 30, 6, Qt::white);
        painter.fillRect(12, 0, 6, 20, Qt::white);
        painter.fillRect(0, 8, 30, 4, QColor(200, 16, 46));
        painter.fillRect(13, 0, 4, 20, QColor(200, 16, 46));
        break;
    case 2: vertical(QColor(0, 35, 149), Qt::white, QColor(237, 41, 57)); break;
    case 3:
        // The three bands are 7, 6 and 7 pixels high, which adds up to the full 20.
        painter.fillRect(0, 0, 30, 7, Qt::black);
        painter.fillRect(0, 7, 30, 6, QColor(221, 0, 0));
        painter.fillRect(0, 13, 30, 7, QColor(255, 206, 0));
        break;
    // Takes 4 and also every number without a case of its own, so a fifth language would get this
    // picture until it has its own case.
    default: vertical(QColor(0, 146, 70), Qt::white, QColor(206, 43, 55)); break;
    }
    painter.setPen(Qt::gray);
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen, drawRect reaches one pixel beyond the given width and height, so 29 by
    // 19 puts the border on the outermost pixels of the 30 by 20 picture.
    painter.drawRect(0, 0, 29, 19);
    return flag;
}

// The option of a group that stands for the language of this value.
QRadioButton* LanguageOption(const QMap<int, QRadioButton*>& group, const QString& value)
{
    // Looks up without inserting: a number outside the group's keys 1 to 4 gives null and leaves
    // the map as it was. The throw below then ends the caller's work at this control, so callers
    // can use the result without a null check.
    QRadioButton* option = group.value(LanguageNumber(value), nullptr);
    if (!option)
        throw VbError(kNoSuchElement, QStringLiteral("Control array element doesn't exist"));
    return option;
}

// The selected language option's number; 0 when none is selected.
int SelectedLanguage(const QMap<int, QRadioButton*>& group)
{
    // The options of a group are exclusive, so at most one is checked and the first hit is the
    // answer.
    for (int n = 1; n <= 4; ++n)
        if (group.value(n) && group.value(n)->isChecked())
            return n;
    // WriteOptions relies on 0 meaning "no choice" and then leaves the stored language alone.
    return 0;
}

} // namespace

frmSystemSetup::frmSystemSetup(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSystemSetup"));
    setWindowTitle(QStringLiteral("System Configuration"));
    setModal(true);
    setFont(ui::DesignFont(QStringLiteral("MS Sans Serif"), 8.25, true));

    auto* layout = new QVBoxLayout(this);
    tabSystemConfig = Named(new QTabWidget(this), QStringLiteral("tabSystemConfig"));
    layout->addWidget(tabSystemConfig);
    // The order of these calls fixes the tab positions 0 to 4. LoadSystemSetupResource sets the
    // captions by position and the constructor disables position 3, the language tab, so a tab
    // that is moved or inserted needs those numbers changed too.
    BuildGeneralTab();
    BuildCommunicationsTab();
    BuildTestOperationTab();
    BuildLanguageTab();
    BuildPowerMagneticsTab();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Command1 = Named(new QPushButton(this), QStringLiteral("Command1"));
    Command2 = Named(new QPushButton(this), QStringLiteral("Command2"));
    Command1->setDefault(true);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    layout->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, &frmSystemSetup::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmSystemSetup::Command2_Click);
    // Only its buttons close it: Escape does nothing, the window manager's
    // close is its Cancel.
    ui::CloseAsCancel(this, [this] { Command2_Click(); }, ui::EscapeKey::Ignored);

    // Opening: errors end the step at the failing control, and the dialog
    // opens all the same.
    tabSystemConfig->setTabEnabled(3, false);
    // Two separate steps, so a text that fails to load does not keep the options from being shown.
    SkipOnError([this] { LoadSystemSetupResource(); });
    SkipOnError([this] { ShowSystemSetup(); });
    // The size is fixed only now because the size hint depends on the captions loaded above; it is
    // never less than 560 by 320.
    setFixedSize(sizeHint().expandedTo(QSize(560, 320)));
}

void frmSystemSetup::BuildGeneralTab()
{
    auto* page = Named(new QWidget, QStringLiteral("tabGeneral"));
    auto* layout = new QVBoxLayout(page);
    lblCompany = PlainLabel(page, QStringLiteral("lblCompany"));
    txtCompanyName = Named(new QLineEdit(page), QStringLiteral("txtCompanyName"));
    layout->addWidget(lblCompany);
    layout->addWidget(txtCompanyName);
    layout->addStretch();
    tabSystemConfig->addTab(page, QString());
}

void frmSystemSetup::BuildCommunicationsTab()
{
    auto* page = Named(new QWidget, QStringLiteral("tabCommunications"));
    auto* layout = new QVBoxLayout(page);
    auto* frames = new QHBoxLayout;
    // Element 0 is the AC source, element 1 the AC switch.
    for (int index = 0; index <= 1; ++index) {
        // Radio buttons with the same parent exclude each other. A frame of its own for each
        // device keeps the source's live choice independent of the switch's.
        auto* frame = Named(new QFrame(page), index == 0 ? QStringLiteral("fraACSource") : QStringLiteral("fraACSwitch"));
        frame->setFrameShape(QFrame::StyledPanel);
        auto* inner = new QVBoxLayout(frame);
        auto* caption = new QLabel(index == 0 ? QStringLiteral("AC Source") : QStringLiteral("AC Switch"), frame);
        caption->setTextFormat(Qt::PlainText);
        inner->addWidget(caption);
        lblComms.insert(index, PlainLabel(frame, QStringLiteral("lblComms_%1").arg(index)));
        optLive.insert(index, Named(new QRadioButton(frame), QStringLiteral("optLive_%1").arg(index)));
        optNonLive.insert(index, Named(new QRadioButton(frame), QStringLiteral("optNonLive_%1").arg(index)));
        inner->addWidget(lblComms[index]);
        inner->addWidget(optLive[index]);
        inner->addWidget(optNonLive[index]);
        (index == 0 ? fraACSource : fraACSwitch) = frame;
        frames->addWidget(frame);
    }
    layout->addLayout(frames);
    chkTXRXLog = Named(new QCheckBox(page), QStringLiteral("chkTXRXLog"));
    layout->addWidget(chkTXRXLog);

    // The choice for a non-live system is kept but not offered.
    Label8 = PlainLabel(page, QStringLiteral("Label8"));
    // The frame separates this pair from other radio buttons. Hidden buttons keep their checked
    // state, so ShowSystemSetup still sets them and WriteOptions still stores the choice.
    Frame1 = Named(new QFrame(page), QStringLiteral("Frame1"));
    auto* inner = new QVBoxLayout(Frame1);
    optLastLive = Named(new QRadioButton(Frame1), QStringLiteral("optLastLive"));
    optUserDefined = Named(new QRadioButton(Frame1), QStringLiteral("optUserDefined"));
    inner->addWidget(optLastLive);
    inner->addWidget(optUserDefined);
    layout->addWidget(Label8);
    layout->addWidget(Frame1);
    Label8->hide();
    Frame1->hide();
    layout->addStretch();
    tabSystemConfig->addTab(page, QString());
}

void frmSystemSetup::BuildTestOperationTab()
{
    auto* page = Named(new QWidget, QStringLiteral("tabTestOperation"));
    auto* layout = new QVBoxLayout(page);
    chkPressKeyToStop = Named(new QCheckBox(page), QStringLiteral("chkPressKeyToStop"));
    chkReportPrompt = Named(new QCheckBox(page), QStringLiteral("chkReportPrompt"));
    chkGenerateReport = Named(new QCheckBox(page), QStringLiteral("chkGenerateReport"));
    layout->addWidget(chkPressKeyToStop);
    layout->addWidget(chkReportPrompt);
    layout->addWidget(chkGenerateReport);
    layout->addStretch();
    tabSystemConfig->addTab(page, QString());
}

void frmSystemSetup::BuildLanguageTab()
{
    auto* page = Named(new QWidget, QStringLiteral("tabLanguage"));
    auto* layout = new QGridLayout(page);
    Label7 = PlainLabel(page, QStringLiteral("Label7"));
    layout->addWidget(Label7, 0, 0, 1, 3);
    // All eight language options share the page as parent and would otherwise form one exclusive
    // set. The two button groups allow one instrument language and one software language at the
    // same time.
    auto* instrumentGroup = new QButtonGroup(this);
    auto* softwareGroup = new QButtonGroup(this);
    for (int n = 1; n <= 4; ++n) {
        auto* option = Named(new QRadioButton(page), QStringLiteral("optInstrumentLanguage_%1").arg(n));
        instrumentGroup->addButton(option, n);
        optInstrumentLanguage.insert(n, option);
        // Flags and language names count from 0 while the options count from 1, so option 3 stands
        // in grid row 3 beside flag 2 and name 2.
        auto* flag = Named(new QLabel(page), QStringLiteral("ImgFlags_%1").arg(n - 1));
        flag->setPixmap(FlagPicture(n));
        ImgFlags.insert(n - 1, flag);
        Language.insert(n - 1, PlainLabel(page, QStringLiteral("Language_%1").arg(n - 1)));
        layout->addWidget(option, n, 0);
        layout->addWidget(flag, n, 1);
        layout->addWidget(Language[n - 1], n, 2);
    }
    lblSoftwareLanguage = PlainLabel(page, QStringLiteral("lblSoftwareLanguage"));
    lblSoftwareLanguage->setText(QStringLiteral("Software Language"));
    lblSoftwareLanguage->hide();
    // The software options are never added to the layout and stay hidden; they carry the stored
    // choice from ShowSystemSetup to WriteOptions.
    for (int n = 1; n <= 4; ++n) {
        auto* option = Named(new QRadioButton(page), QStringLiteral("optSoftwareLanguage_%1").arg(n));
        softwareGroup->addButton(option, n);
        optSoftwareLanguage.insert(n, option);
        option->hide();
    }
    // Rows 0 to 4 hold the heading and the four languages; the empty row 5 takes the spare height
    // and keeps them together at the top.
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(2, 1);
    tabSystemConfig->addTab(page, QString());
}

void frmSystemSetup::BuildPowerMagneticsTab()
{
    auto* page = Named(new QWidget, QStringLiteral("tabPowerMagnetics"));
    auto* layout = new QVBoxLayout(page);
    // This caption and the tab's title are set here, as LoadSystemSetupResource does not touch
    // this tab.
    chkSwitchPosition = Named(new QCheckBox(QStringLiteral("Prompt user to set Switch Position"), page),
                              QStringLiteral("chkSwitchPosition"));
    layout->addWidget(chkSwitchPosition);
    layout->addStretch();
    tabSystemConfig->addTab(page, QStringLiteral("Power Magnetics"));
}

void frmSystemSetup::LoadSystemSetupResource()
{
    tabSystemConfig->setTabText(0, LoadResString(280));
    tabSystemConfig->setTabText(1, LoadResString(281));
    tabSystemConfig->setTabText(2, QStringLiteral("&Test Operation"));
    tabSystemConfig->setTabText(3, LoadResString(283));
    lblCompany->setText(LoadResString(352));
    // The company name is filled in here and not in ShowSystemSetup, so calling that method again
    // does not refresh it.
    txtCompanyName->setText(GetCompanyName());
    for (int index = 0; index <= 1; ++index) {
        lblComms[index]->setText(LoadResString(284));
        optLive[index]->setText(LoadResString(285));
        optNonLive[index]->setText(LoadResString(286));
    }
    Label8->setText(LoadResString(289));
    optLastLive->setText(LoadResString(287));
    optUserDefined->setText(LoadResString(288));
    chkTXRXLog->setText(LoadResString(290));
    chkPressKeyToStop->setText(LoadResString(291));
    chkReportPrompt->setText(LoadResString(293));
    chkGenerateReport->setText(LoadResString(294));
    // The language names are resources 295 to 298, in the order of the options 1 to 4.
    for (int index = 0; index <= 3; ++index)
        Language[index]->setText(LoadResString(295 + index));
    Label7->setText(LoadResString(299));
    Command1->setText(LoadResString(301));
    Command2->setText(LoadResString(302));
}

namespace {

// What puts one option back as it stands now: its value in the settings
// file (or no key, as before) and, where the option has one, its setup
// parameter.
std::function<void()> ValueRestorer(const QString& section, const QString& key, bool hasParameter)
{
    // The old values are read when this function is called, not when the returned closure runs, so
    // it must be called before the new value is written. A missing key is remembered separately
    // from its value, so that undoing removes the key instead of leaving one that was not there
    // before.
    const bool present = platform::profile::KeyNames(section, SettingsFileName).contains(key, Qt::CaseInsensitive);
    const QString fileValue = platform::profile::ReadValue(SettingsFileName, section, key);
    std::optional<QString> parameterValue;
    if (hasParameter && SetupParameters)
        parameterValue = SetupParameters->Item(key)->Value();
    // Captures copies, because the closure outlives this call. File and parameter values are kept
    // apart since the two can differ in spelling, as the AC modes do.
    return [=] {
        if (present)
            platform::profile::WriteString(section, key, fileValue, SettingsFileName);
        else
            platform::profile::DeleteKey(section, key, SettingsFileName);
        if (parameterValue && SetupParameters)
            SetupParameters->Item(key)->SetValue(*parameterValue);
    };
}

} // namespace

// Each radio pair is set by checking the wanted button, and Qt then clears its partner. The
// languages come last because LanguageOption can throw: by then the other options are already
// shown. An instrument language without an option also leaves the software language unset.
void frmSystemSetup::ShowSystemSetup()
{
    (IsNonLiveMode(OptionValue(QStringLiteral("AC_SWITCH_MODE"))) ? optNonLive[1] : optLive[1])->setChecked(true);
    (IsNonLiveMode(OptionValue(QStringLiteral("AC_SOURCE_MODE"))) ? optNonLive[0] : optLive[0])->setChecked(true);
    (IsLastLiveSystem(OptionValue(QStringLiteral("COMMUNICATIONS_OPTION_NON_LIVE"))) ? optLastLive : optUserDefined)
        ->setChecked(true);
    chkPressKeyToStop->setChecked(IsOptionSet(OptionValue(QStringLiteral("PRESS_KEYBOARD_TO_STOP"))));
    chkReportPrompt->setChecked(IsOptionSet(OptionValue(QStringLiteral("REPORT_PROMPT_AFTER_TEST"))));
    chkGenerateReport->setChecked(IsOptionSet(OptionValue(QStringLiteral("GENERATE_FULL_TEST_REPORT"))));
    chkTXRXLog->setChecked(IsLoggingOn(OptionValue(QStringLiteral("TXRXLOG"))));
    chkSwitchPosition->setChecked(IsOptionSet(OptionValue(QStringLiteral("PROMPT_SWITCH_POSITION"))));
    LanguageOption(optInstrumentLanguage, OptionValue(QStringLiteral("INSTRUMENT_LANGUAGE")))->setChecked(true);
    LanguageOption(optSoftwareLanguage, OptionValue(QStringLiteral("SOFTWARE_LANGUAGE")))->setChecked(true);
    tabSystemConfig->update();
}

// Passes each option through one local function that records the undo step, writes the file and
// then sets the parameter. A failed file write does not stop the rest: its message is collected
// and the parameter still takes the new value.
QList<std::function<void()>> frmSystemSetup::WriteOptions()
{
    QStringList failures;
    QList<std::function<void()>> undo;
    auto write = [&failures, &undo](const QString& section, const QString& key, const QString& fileValue,
                                    const std::optional<QString>& parameterValue) {
        // Must come before the write below, or the closure would remember the new value as the old
        // one. It is recorded even if the write then fails.
        undo << ValueRestorer(section, key, parameterValue.has_value());
        QString error;
        if (!platform::profile::WriteString(section, key, fileValue, SettingsFileName, &error))
            failures << key + QStringLiteral(": ") + error;
        if (parameterValue)
            SetupParameters->Item(key)->SetValue(*parameterValue);
    };
    const QString options = QStringLiteral("OPTIONS");
    const struct {
        const char* key;
        QRadioButton* live;
    } modes[] = {{"AC_SWITCH_MODE", optLive[1]}, {"AC_SOURCE_MODE", optLive[0]}};
    for (const auto& mode : modes) {
        const bool live = mode.live->isChecked();
        // The non-live mode has two spellings: NON_LIVE with an underscore in the settings file
        // and NON-LIVE with a hyphen in the setup parameter.
        write(options, QString::fromLatin1(mode.key), live ? QStringLiteral("LIVE") : QStringLiteral("NON_LIVE"),
              live ? QStringLiteral("LIVE") : QStringLiteral("NON-LIVE"));
    }
    const QString nonLive = optLastLive->isChecked() ? QStringLiteral("LAST LIVE") : QStringLiteral("USER DEFINED");
    write(options, QStringLiteral("COMMUNICATIONS_OPTION_NON_LIVE"), nonLive, nonLive);

    const bool logging = chkTXRXLog->isChecked();
    write(options, QStringLiteral("TXRXLOG"), logging ? QStringLiteral("1") : QStringLiteral("0"),
          logging ? QStringLiteral("1") : QStringLiteral("0"));
    // The switch driver is told directly as well, provided that communications and a switch object
    // exist.
    if (Communications) {
        if (const auto acSwitch = Communications->mAcSwitch())
            automation::CallByName(acSwitch.get(), QStringLiteral("SetTXRXLOG"), automation::CallType::Method,
                                   {logging});
    }

    const struct {
        const char* key;
        QCheckBox* box;
    } choices[] = {{"PRESS_KEYBOARD_TO_STOP", chkPressKeyToStop},
                   {"REPORT_PROMPT_AFTER_TEST", chkReportPrompt},
                   {"GENERATE_FULL_TEST_REPORT", chkGenerateReport},
                   {"PROMPT_SWITCH_POSITION", chkSwitchPosition}};
    // These check boxes are stored as YES or NO, in the same form in the file and in the
    // parameter.
    for (const auto& choice : choices) {
        const QString value = choice.box->isChecked() ? QStringLiteral("YES") : QStringLiteral("NO");
        write(options, QString::fromLatin1(choice.key), value, value);
    }

    const struct {
        const char* key;
        const QMap<int, QRadioButton*>* group;
    } languages[] = {{"INSTRUMENT_LANGUAGE", &optInstrumentLanguage}, {"SOFTWARE_LANGUAGE", &optSoftwareLanguage}};
    for (const auto& language : languages) {
        // With nothing selected the number is 0 and the language is skipped, so its stored value
        // stays and no undo step is added. This happens when ShowSystemSetup stopped before it
        // reached the group.
        if (const int n = SelectedLanguage(*language.group)) {
            // The number is stored with a leading space: option 2 gives " 2".
            const QString value = QStringLiteral(" %1").arg(n);
            write(options, QString::fromLatin1(language.key), value, value);
        }
    }
    // The company name goes only into the file, in a section of its own; without a parameter
    // value, neither the write nor its undo touches the setup parameters.
    write(QStringLiteral("GENERAL"), QStringLiteral("COMPANY_NAME"), txtCompanyName->text(), std::nullopt);

    if (!failures.isEmpty())
        ui::MsgBox(QStringLiteral("Some options could not be saved in the settings file:\r\r") +
                       failures.join(QLatin1Char('\r')),
                   ui::vbOKOnly + ui::vbExclamation, windowTitle());
    return undo;
}

void frmSystemSetup::Command1_Click()
{
    // Neither button acts again while the system is configured anew: the
    // configuration serves window events.
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    QList<std::function<void()>> optionsBefore;
    try {
        optionsBefore = WriteOptions();
        // Runs after the options are stored. A VbError from either call is shown and does not end
        // the method: the reconfiguration below is still attempted.
        DetermineSystemType();
    } catch (const VbError& error) {
        ShowRunTimeError(error);
    }
    // A configuration that failed runs on with what it had: the options it
    // was asked for must not wait in the settings for the next start.
    if (!ReconfigureSystem()) {
        // Undoes the latest write first, so that a key written twice would end with its oldest
        // value. Each step is guarded by itself, so one that fails does not keep the others from
        // being restored.
        for (auto it = optionsBefore.crbegin(); it != optionsBefore.crend(); ++it)
            SkipOnError(*it);
    }
    // Both language calls come after the possible roll-back, so they run once the options are
    // settled, whether new or restored.
    SetInstrumentLanguage();
    LoadSoftwareLanguage();
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    // Closes with the accepted result even when the reconfiguration failed, so callers cannot tell
    // from it whether the new options were kept.
    accept();
}

void frmSystemSetup::Command2_Click()
{
    // The base class must be named here: a plain reject() would reach the empty override below and
    // the dialog would stay open.
    QDialog::reject();
}

void frmSystemSetup::reject()
{
    // Escape would close the dialog; only its buttons do.
}
