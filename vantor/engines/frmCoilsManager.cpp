/*
 * Lets the user edit the coils of the shared CoilList and save them to the coils file. Each change
 * of a field goes straight into the coil that currentCoil_ points to, so the list changes before
 * anything is saved. Ok checks the whole list and writes it to the file; Cancel loads the list
 * again to drop the edits. Selecting, adding and removing a coil end in SelectCoil, which sets
 * currentCoil_ and shows the fields. The event filter gives help on focus and holds the four
 * numeric fields to the limits read from the same file.
 */
#include "vantor/engines/frmCoilsManager.h"
#include "platform/ui/DesignFonts.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/profile/Profile.h"
#include "platform/ui/CloseAsCancel.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ShownName.h"
#include "platform/ui/SelectionClick.h"
#include "platform/ui/Twips.h"
#include "vantor/model/CCoil.h"
#include "vantor/model/CCoils.h"
#include "vantor/model/CoilDatabase.h"
#include "vantor/links/InstrumentErrors.h"
#include "vantor/base/Globals.h"
#include "vantor/base/ShellRoutines.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Twips per pixel: the form's 7920 by 6135 twips make 528 by 409 pixels.
constexpr int kTwips = 15;


QFont LabelFont(const QWidget* widget, double points = 8.25)
{
    Q_UNUSED(widget);
    return ui::DesignFont(QStringLiteral("MS Sans Serif"), points, true);
}

// The parent owns the widget and deletes it, so the form keeps plain pointers.
template <typename W>
W* Place(QWidget* parent, const QString& name, const QRect& geometry)
{
    auto* widget = new W(parent);
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// A label higher than 24 pixels wraps and keeps its font size. A lower one shrinks in steps of
// 0.25 until the text fits or 6.5 points are reached, from 8.25 in at most 7 steps. Wrapping must
// be set before the loop, which reads it.
QLabel* Label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry,
              double points = 8.25)
{
    auto* label = Place<QLabel>(parent, name, geometry);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = LabelFont(label, points);
    label->setWordWrap(geometry.height() > 24);
    // The system's sans-serif font runs wider than the one the layout was
    // drawn for: a one-line label whose text would be cut gets a smaller size.
    while (!label->wordWrap() && font.pointSizeF() > 6.5 &&
           QFontMetrics(font).horizontalAdvance(text) > geometry.width())
        font.setPointSizeF(font.pointSizeF() - 0.25);
    label->setFont(font);
    return label;
}

QPushButton* Button(QWidget* parent, const QString& name, const QString& text, const QRect& geometry)
{
    auto* button = Place<QPushButton>(parent, name, geometry);
    button->setText(text);
    return button;
}

// A bound as the help line shows it: a blank before a bound that is not
// negative, no 0 before the decimal point.
QString HelpBound(float bound) { return numtext::SignedSingleText(bound); }

// A bound as a clamped field takes it: no blanks, no 0 before the point.
QString FieldBound(float bound) { return numtext::SignedSingleText(bound).trimmed(); }

using Setter = void (CCoil::*)(const QString&);
using Getter = QString (CCoil::*)() const;

// One row ties a key of the file to the getter of its value and, for a required field, to the name
// MissingField reports. The check and the save walk the same table, so a new row takes part in
// both.
struct CoilKey {
    const char* key;
    Getter get;
    const char* fieldName; // named by the message when the field is empty; nullptr: not required
};

// The keys of a coil section, in the order they are written.
const CoilKey kCoilKeys[] = {
    {"COIL_ID", &CCoil::CoilID, nullptr},
    {"COILNAME", &CCoil::CoilName, "Coil Name"},
    {"DESCRIPTION", &CCoil::Description, nullptr},
    {"COIL_FACTOR", &CCoil::CoilFactor, "Coil Factor"},
    {"MIN_FIELD_STRENGTH", &CCoil::MinFieldStrength, "Min Field Strength"},
    {"MAX_CONTINUOUS_FIELD_STRENGTH", &CCoil::MaxContinuousFieldStrength, "Max Continuous Filed Strength"},
    {"MAX_BURST_FIELD_STRENGTH", &CCoil::MaxBurstFieldStrength, "Max Burst Field Strength"},
    {"SWITCH_SETTING", &CCoil::SwitchSetting, nullptr},
    {"ESTIMATED_IMPEDANCE", &CCoil::EstimatedImpedance, nullptr},
};

// The first empty required field of the coil, in the order the save checks
// them; empty when the coil is complete. A field of blanks counts as filled.
QString MissingField(const CCoil& coil)
{
    // Rows without a field name are passed over, so an empty description or switch setting does
    // not stop the save.
    for (const CoilKey& key : kCoilKeys)
        if (key.fieldName && (coil.*key.get)().isEmpty())
            return QString::fromLatin1(key.fieldName);
    return {};
}

} // namespace

frmCoilsManager::frmCoilsManager(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmCoilsManager"));
    setWindowTitle(QStringLiteral("Coils Manager"));
    setModal(true);
    setFixedSize(7920 / kTwips, 6135 / kTwips);
    // The connections need the controls, and Load needs the selector and the rows of numeric_ that
    // BuildControls fills.
    BuildControls();
    ConnectFields();
    Load();
}

void frmCoilsManager::BuildControls()
{
    lblCoilSelect = Label(this, "lblCoilSelect", "Coil", TwipsRect(195, 225, 885, 255));
    cmbCoilSelect = Place<QComboBox>(this, "cmbCoilSelect", TwipsRect(1900, 165, 1890, 315));
    lblCoils = Label(this, "lblCoils", "Total Number of Coils", TwipsRect(5205, 180, 1965, 255));
    lblCoilsTotal = Label(this, "lblCoilsTotal", QString(), TwipsRect(7140, 180, 645, 270));
    lblCoilName = Label(this, "lblCoilName", "Coil Name", TwipsRect(195, 735, 960, 270));
    txtCoilName = Place<QLineEdit>(this, "txtCoilName", TwipsRect(1900, 720, 5445, 285));
    lblCoilDescription = Label(this, "lblCoilDescription", "Coil Description", TwipsRect(195, 1350, 1245, 480));
    txtCoilDescription = Place<QPlainTextEdit>(this, "txtCoilDescription", TwipsRect(1900, 1305, 5475, 870));
    lblCoilFactor = Label(this, "lblCoilFactor", "Coil Factor", TwipsRect(195, 2610, 1560, 300));
    txtCoilFactor = Place<QLineEdit>(this, "txtCoilFactor", TwipsRect(1900, 2565, 1320, 285));
    Label2 = Label(this, "Label2", "Switch Setting", TwipsRect(4155, 2580, 1680, 285));
    txtSwitchSetting = Place<QLineEdit>(this, "txtSwitchSetting", TwipsRect(5610, 2565, 1785, 315));
    lblMinField = Label(this, "lblMinField", "Min Field Strength", TwipsRect(195, 3360, 1605, 285));
    txtMinFieldStrength = Place<QLineEdit>(this, "txtMinFieldStrength", TwipsRect(1900, 3300, 1320, 285));
    lblMaxContinuous = Label(this, "lblMaxContinuous", "Max Continuous Field Strength ", TwipsRect(195, 3825, 1590, 390));
    txtMaxContinuous = Place<QLineEdit>(this, "txtMaxContinuous", TwipsRect(1900, 3855, 1320, 285));
    lblMaxBurst = Label(this, "lblMaxBurst", "Max Burst Field Strength ", TwipsRect(4155, 3840, 1575, 450));
    txtMaxBurst = Place<QLineEdit>(this, "txtMaxBurst", TwipsRect(5610, 3855, 1785, 285));
    const QRect notes[] = {TwipsRect(7410, 735, 225, 360), TwipsRect(3255, 2550, 225, 360), TwipsRect(3255, 3300, 225, 360),
                           TwipsRect(3255, 3840, 225, 360), TwipsRect(7410, 3855, 225, 360)};
    // The five marks stand beside the fields that kCoilKeys names as required, so the two must be
    // changed together.
    for (int i = 0; i < 5; ++i) {
        lblNote[i] = Label(this, QStringLiteral("lblNote_%1").arg(i), " *", notes[i], 13.5);
        lblNote[i]->adjustSize();
    }
    Label3 = Label(this, "Label3", "*", TwipsRect(195, 4515, 165, 285), 12);
    Label1 = Label(this, "Label1", "Required Fields", TwipsRect(375, 4515, 2220, 300));
    lblHelp = Place<QLabel>(this, "lblHelp", TwipsRect(195, 4980, 7335, 270));
    lblHelp->setTextFormat(Qt::PlainText);
    cmdOK = Button(this, "cmdOK", "Ok", TwipsRect(525, 5490, 1425, 345));
    cmdCancel = Button(this, "cmdCancel", "Cancel", TwipsRect(2265, 5490, 1425, 345));
    cmdAddCoil = Button(this, "cmdAddCoil", "Add Coil", TwipsRect(3900, 5490, 1425, 345));
    cmdRemove = Button(this, "cmdRemove", "Remove Coil", TwipsRect(5535, 5490, 1425, 345));
    // Enter in a line edit would press an auto-default button of a QDialog; with this off, it does
    // not click one of the four.
    for (QPushButton* button : {cmdOK, cmdCancel, cmdAddCoil, cmdRemove})
        button->setAutoDefault(false);

    // The bounds stay 0 until SetCoilLimits fills them by the same index. The last value tells
    // whether losing focus clears the help line, among these for the coil factor alone.
    numeric_[0] = {txtCoilFactor, 0, 0, QStringLiteral("Enter a coil factor between "), true};
    numeric_[1] = {txtMinFieldStrength, 0, 0, QStringLiteral("Enter a value between "), false};
    numeric_[2] = {txtMaxContinuous, 0, 0, QStringLiteral("Enter a value between "), false};
    numeric_[3] = {txtMaxBurst, 0, 0, QStringLiteral("Enter a value between "), false};
}

void frmCoilsManager::ConnectFields()
{
    const std::pair<QLineEdit*, Setter> lines[] = {
        {txtCoilName, &CCoil::SetCoilName},
        {txtCoilFactor, &CCoil::SetCoilFactor},
        {txtMinFieldStrength, &CCoil::SetMinFieldStrength},
        {txtMaxContinuous, &CCoil::SetMaxContinuousFieldStrength},
        {txtMaxBurst, &CCoil::SetMaxBurstFieldStrength},
        {txtSwitchSetting, &CCoil::SetSwitchSetting},
    };
    // Change: the field's whole text becomes the current coil's property.
    for (auto [box, setter] : lines) {
        // The setter is captured through an initialiser because C++17 does not let a lambda
        // capture a structured binding by name.
        connect(box, &QLineEdit::textChanged, this, [this, setter = setter](const QString& text) {
            // currentCoil_ counts from 1. A text that changes while it points to no coil of the
            // list is stored nowhere.
            if (currentCoil_ >= 1 && CoilList && currentCoil_ <= CoilList->Count())
                (CoilList->Item(currentCoil_).get()->*setter)(text);
        });
    }
    // The signal of QPlainTextEdit carries no text, so the description is wired apart from the
    // line edits and reads its field.
    connect(txtCoilDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (currentCoil_ >= 1 && CoilList && currentCoil_ <= CoilList->Count())
            CoilList->Item(currentCoil_)->SetDescription(txtCoilDescription->toPlainText());
    });
    // The filter sees the events of these widgets before they do, which lets it hold back a key.
    for (QWidget* w : std::initializer_list<QWidget*>{cmbCoilSelect, txtCoilName, txtCoilDescription, txtCoilFactor,
                                                      txtSwitchSetting, txtMinFieldStrength, txtMaxContinuous,
                                                      txtMaxBurst, cmdOK, cmdCancel, cmdAddCoil, cmdRemove})
        w->installEventFilter(this);
    ui::OnSelectionClick(cmbCoilSelect, [this] {
        // An index of -1 means that no entry is selected; SelectCoil would raise error 380 for it.
        if (cmbCoilSelect->currentIndex() >= 0)
            SelectCoil(cmbCoilSelect->currentIndex());
    });
    connect(cmdAddCoil, &QPushButton::clicked, this, &frmCoilsManager::AddCoil);
    connect(cmdRemove, &QPushButton::clicked, this, &frmCoilsManager::RemoveCoil);
    connect(cmdOK, &QPushButton::clicked, this, &frmCoilsManager::Ok);
    connect(cmdCancel, &QPushButton::clicked, this, &frmCoilsManager::Cancel);
    // Escape and the window's close discard the edits as Cancel does.
    ui::CloseAsCancel(this, [this] { Cancel(); });
}

// The indexes must match the rows that BuildControls gives numeric_. The bounds are kept as float,
// the type in which Bound compares.
void frmCoilsManager::SetCoilLimits()
{
    const auto bound = [](const char* key) {
        return static_cast<float>(
            numtext::Val(ReadIniString(CoilsFileName, QStringLiteral("COIL_LIMITS"), QString::fromLatin1(key))));
    };
    numeric_[0].lower = bound("COIL_FACTOR_MIN");
    numeric_[0].upper = bound("COIL_FACTOR_MAX");
    numeric_[1].lower = bound("MIN_FIELD_STRENGTH_MIN");
    numeric_[1].upper = bound("MIN_FIELD_STRENGTH_MAX");
    numeric_[2].lower = bound("MAX_CONTINUOUS_FIELD_STRENGTH_MIN");
    numeric_[2].upper = bound("MAX_CONTINUOUS_FIELD_STRENGTH_MAX");
    numeric_[3].lower = bound("MAX_BURST_FIELD_STRENGTH_MIN");
    numeric_[3].upper = bound("MAX_BURST_FIELD_STRENGTH_MAX");
}

void frmCoilsManager::Load()
{
    // Each step is guarded on its own, so that one failing does not keep the others from running:
    // with no coils SelectCoil(0) raises error 380, which is passed over. The list must be loaded
    // before the selector is filled from it, and the selector filled before an entry is chosen.
    SkipOnError([&] { SetCoilLimits(); });
    SkipOnError([&] { LoadCoils(); });
    SkipOnError([&] { FillSelector(false); });
    SkipOnError([&] { lblCoilsTotal->setText(QString::number(CoilList->Count())); });
    SkipOnError([&] { SelectCoil(0); });
}

// Rebuilds the entries from the list, as coil identifiers or as positions from 1. It leaves no
// entry selected and currentCoil_ unchanged, so callers follow it with SelectCoil.
void frmCoilsManager::FillSelector(bool identifiers)
{
    const QSignalBlocker block(cmbCoilSelect);
    cmbCoilSelect->clear();
    for (int k = 1; k <= CoilList->Count(); ++k)
        cmbCoilSelect->addItem(identifiers ? CoilList->Item(k)->CoilID() : QString::number(k));
    // A combo box selects its first entry by itself when it is filled from empty; this undoes
    // that.
    cmbCoilSelect->setCurrentIndex(-1);
}

// The selection of entry k (from 0): the coil at position k + 1 becomes
// current and its fields are shown.
void frmCoilsManager::SelectCoil(int entry)
{
    // An empty selector has no valid entry, so 0 is refused as well.
    if (entry < 0 || entry >= cmbCoilSelect->count())
        throw VbError(380);
    {
        const QSignalBlocker block(cmbCoilSelect);
        cmbCoilSelect->setCurrentIndex(entry);
    }
    // Set before ShowCoil: filling the fields runs their change handlers, which would otherwise
    // write the new coil's texts into the coil shown before. Entry 0 is coil 1.
    currentCoil_ = entry + 1;
    ShowCoil();
}

void frmCoilsManager::ShowCoil()
{
    const auto coil = CoilList->Item(currentCoil_);
    // Each put runs the field's change handling, which writes the same text
    // back: copy the texts first.
    const QString name = coil->CoilName(), description = coil->Description(), factor = coil->CoilFactor(),
                  minField = coil->MinFieldStrength(), maxContinuous = coil->MaxContinuousFieldStrength(),
                  maxBurst = coil->MaxBurstFieldStrength(), switchSetting = coil->SwitchSetting();
    txtCoilName->setText(name);
    txtCoilDescription->setPlainText(description);
    txtCoilFactor->setText(factor);
    txtMinFieldStrength->setText(minField);
    txtMaxContinuous->setText(maxContinuous);
    txtMaxBurst->setText(maxBurst);
    txtSwitchSetting->setText(switchSetting);
}

// The new coil gets the count plus one as its identifier, "4" with 3 coils in the list, and is
// otherwise empty. It is not in the file until Ok, which MissingField holds back while a required
// field is empty.
void frmCoilsManager::AddCoil()
{
    const QString id = QString::number(CoilList->Count() + 1);
    CoilList->Add(QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(), id,
                  QString());
    FillSelector(true);
    lblCoilsTotal->setText(QString::number(CoilList->Count()));
    SelectCoil(cmbCoilSelect->count() - 1);
}

void frmCoilsManager::RemoveCoil()
{
    // With no coils there is nothing to remove or select.
    if (!CoilList || CoilList->Count() == 0)
        return;
    // Counts from 1 as the list does; 0 means that no entry is selected, and then nothing is
    // removed.
    const int p = cmbCoilSelect->currentIndex() + 1;
    // The only coil left is kept, so the list does not become empty here.
    if (CoilList->Count() > 1 && p >= 1)
        CoilList->Remove(p);
    FillSelector(false);
    lblCoilsTotal->setText(QString::number(CoilList->Count()));
    // Selects the coil before the removed one: removing coil 3 gives entry 1, which is coil 2;
    // removing coil 1 gives entry 0, the new first coil.
    SelectCoil(p > 1 ? p - 2 : 0);
}

void frmCoilsManager::Ok()
{
    // A failed check or write keeps the dialog open with the edits in place.
    if (SaveCoilsToIni())
        accept();
}

void frmCoilsManager::Cancel()
{
    // The edits are already in the shared list, so closing alone would keep them; the list is
    // loaded again before the dialog ends.
    LoadCoils();
    reject();
}

bool frmCoilsManager::SaveCoilsToIni()
{
    // Every coil is checked before anything is written, so an incomplete
    // coil leaves the file as it was.
    for (int n = 1; n <= CoilList->Count(); ++n) {
        const QString missing = MissingField(*CoilList->Item(n));
        if (missing.isEmpty())
            continue;
        ShowCoilError(3, missing, QString());
        // Brings up the incomplete coil for the user to fill in; the list counts from 1, the
        // selector from 0.
        SelectCoil(n - 1);
        return false;
    }
    const QString path = platform::profile::ResolvePath(CoilsFileName);
    platform::profile::ProfileDocument document;
    // The file is loaded first so that what the save does not set, such as the COIL_LIMITS
    // section, is still there when the document is written back.
    document.Load(path);
    for (int n = 1; n <= CoilList->Count(); ++n) {
        const auto coil = CoilList->Item(n);
        // Sections follow the position in the list, not the identifier: with coil 2 of 3 removed,
        // the former third is written to COILS2.
        const QString section = QStringLiteral("COILS") + QString::number(n);
        for (const CoilKey& key : kCoilKeys)
            document.SetValue(section, QString::fromLatin1(key.key), (coil.get()->*key.get)());
    }
    document.SetValue(QStringLiteral("GENERAL"), QStringLiteral("TOTAL_NUMBER_OF_COILS"),
                      QStringLiteral(" ") + QString::number(CoilList->Count()));
    QString error;
    if (document.Save(path, &error))
        return true;
    ui::MsgBox(QStringLiteral("The coils could not be saved to\n%1\n\n%2\n\nThe file was not changed.")
                   .arg(ui::ShownName(path), error),
               ui::vbExclamation, windowTitle(), ui::FullNames({path}));
    return false;
}

// The result points into numeric_ and is null for a widget without bounds; eventFilter tells the
// two kinds apart by it.
frmCoilsManager::NumericField* frmCoilsManager::NumericFieldOf(QObject* watched)
{
    for (NumericField& field : numeric_)
        if (field.box == watched)
            return &field;
    return nullptr;
}

// Losing focus: a value below the lower bound becomes the lower bound, then
// one above the upper bound the upper bound.
void frmCoilsManager::Bound(NumericField& field)
{
    // Both sides are floats: 0.1 typed against a bound of 0.1 is equal, while as a double it would
    // lie just below the float and be replaced. An empty field reads as 0. The new text runs the
    // change handler, so the coil gets it too.
    if (static_cast<float>(numtext::Val(field.box->text())) < field.lower)
        field.box->setText(FieldBound(field.lower));
    if (static_cast<float>(numtext::Val(field.box->text())) > field.upper)
        field.box->setText(FieldBound(field.upper));
}

// The bounds are put in on each call, so the text shows the limits in force. A widget without a
// text of its own, such as a button, gets an empty one, which blanks the help line.
QString frmCoilsManager::HelpText(QObject* watched) const
{
    for (const NumericField& field : numeric_)
        if (field.box == watched)
            return field.helpStart + HelpBound(field.lower) + QStringLiteral(" and ") + HelpBound(field.upper);
    if (watched == txtCoilName)
        return QStringLiteral("Enter the name of the coil");
    if (watched == txtCoilDescription)
        return QStringLiteral("Enter a description of the coil");
    if (watched == txtSwitchSetting)
        return QStringLiteral("Enter a switch setting.  If no switch setting is entered the user will not be "
                              "prompted during program test run.");
    if (watched == cmbCoilSelect)
        return QStringLiteral("Please select the coil");
    return {};
}

// Only a refused key is held back; the other events are passed to the base class, so the widgets
// still handle them.
bool frmCoilsManager::eventFilter(QObject* watched, QEvent* event)
{
    NumericField* numeric = NumericFieldOf(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Focus on the remove button leaves the help line as it was.
        if (watched != cmdRemove)
            lblHelp->setText(HelpText(watched));
        break;
    case QEvent::FocusOut: {
        // Another window taking the focus is no loss of focus in the form.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        // The bounds are applied on leaving the field, because a value may be out of range while
        // it is typed: with a lower bound of 10, 15 starts as 1.
        if (numeric)
            Bound(*numeric);
        if (watched == txtCoilDescription || (numeric && numeric->clearsHelp))
            lblHelp->clear();
        break;
    }
    case QEvent::KeyPress:
        if (numeric) {
            // A key for which KeyAscii gives 0 goes on unfiltered.
            int keyAscii = KeyAscii(static_cast<QKeyEvent*>(event));
            if (keyAscii == 0)
                break;
            // The filter sets keyAscii to 0 for a key it refuses; returning true then keeps the
            // key from the field.
            NumericKeyFilter(keyAscii, true, numeric->lower, numeric->upper, numeric->box);
            if (keyAscii == 0)
                return true;
        }
        break;
    case QEvent::KeyRelease:
        // A held key sends releases while it repeats; the check waits for the real one.
        if (numeric && !static_cast<QKeyEvent*>(event)->isAutoRepeat())
            CheckMaxValue(true, numeric->lower, numeric->upper, numeric->box);
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
