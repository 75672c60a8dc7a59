#include "vantor/links/CCommunications.h"

#include "platform/automation/Automation.h"
#include "platform/ui/VbColour.h"
#include "vantor/links/InstrumentLinks.h"
#include "vantor/links/LinkHooks.h"
#include "vantor/links/OwedLines.h"
#include "vantor/links/RunStopGate.h"
#include "vantor/links/frmComm_Setup.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/forms/StatusBarPanel.h"
#include "vantor/model/RunOutcome.h"
#include "vantor/base/Globals.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPointer>

using automation::CallByName;
using automation::CallType;

namespace {

constexpr int kGreen = 0x8000;
constexpr int kRed = 0xFF;
constexpr int kLinkGoodPicture = 2228;
constexpr int kLinkLostPicture = 2229;

// What one link-state event changes: the device's Control menu item and
// status-bar panel, the shared communications field and flag.
void ShowLinkState(int nState, int menuItem, const QString& panelKey, const QString& device)
{
    if (nState != 1 && nState != 2)
        return;
    const bool good = nState == 1;
    if (Pulse1) {
        if (QAction* item = Pulse1->mnuCCommopenclose.value(menuItem))
            item->setText((good ? QStringLiteral("&Close ") : QStringLiteral("&Open ")) + device +
                          QStringLiteral(" Communications"));
        Pulse1->PanSetupComm->setText(good ? QStringLiteral("Active") : QStringLiteral("Inactive"));
        ui::SetForeColor(Pulse1->PanSetupComm, good ? kGreen : kRed);
        if (StatusBarPanel* panel = Pulse1->Panel(panelKey)) {
            panel->SetPicture(good ? kLinkGoodPicture : kLinkLostPicture);
            panel->SetBevel(good ? 1 : 2);
        }
    }
    CommunicationsOpen = good;
}

// A test line of the communications test, into the open dialog.
void ShowTestLine(const QString& title, int nIndex, const QString& sString, int nColour)
{
    if (frmComm_Setup* dialog = frmComm_Setup::Loaded())
        dialog->ShowTestLine(title, nIndex, sString, nColour);
}

// The stop request's common part: the run ends at its next state check,
// marked aborted with the comment as received.
void AbortRunningTest(const QString& sComment)
{
    MarkRunStopped();
    EndRun(RunEnding::InstrumentFault, sComment);
}

// A link closed while a run is under way was given up by the run's error
// handling, also one closed as its error box returns after a stop; one
// opened again is no longer lost.
void NoteLinkLoss(int nState, LinkLedger& ledger)
{
    if (nState == 1)
        ledger.Note(LinkLedger::Event::LinkOpened);
    else if (nState == 2 && (RunGoingOn() || RunInItsPress()))
        ledger.Note(LinkLedger::Event::LostInTheRun);
}

// The run the lost link ends has its end before the driver's box shows.
void EndRunOnLinkLoss(int nState, const LinkLedger& ledger)
{
    if (nState == 2 && ledger.LostInTheRun() && LinkHooks().OnLinkLostInRun)
        LinkHooks().OnLinkLostInRun(ledger.Instrument());
}

// A link opened again has an instrument that answers: what it owes goes out.
void PayOnceOpened(int nState)
{
    if (nState == 1)
        owedlines::RetryWhileOwed();
}

} // namespace

CCommunications::CCommunications()
{
    setmACSource(automation::CreateObject(QStringLiteral("Trelix32.ACSRC")));
    setmAcSwitch(automation::CreateObject(QStringLiteral("Trelix32.ACSwitch")));
}

CCommunications::~CCommunications()
{
    // Events of drivers that outlive this object (a caller still holds one)
    // must not reach a destroyed receiver.
    if (acSource_)
        acSource_->disconnect(this);
    if (acSwitch_)
        acSwitch_->disconnect(this);
}

void CCommunications::Connect(QObject* driver, const char* signal, const char* slot)
{
    // SIGNAL() adds a leading code digit; the meta-object wants the bare signature.
    const QByteArray normalized = QMetaObject::normalizedSignature(signal + 1);
    if (driver->metaObject()->indexOfSignal(normalized.constData()) >= 0)
        connect(driver, signal, this, slot, Qt::DirectConnection);
}

void CCommunications::setmAcSwitch(std::shared_ptr<QObject> driver)
{
    if (acSwitch_)
        acSwitch_->disconnect(this);
    acSwitch_ = std::move(driver);
    if (!acSwitch_)
        return;
    Connect(acSwitch_.get(), SIGNAL(ReflectCommsState(int)), SLOT(mAcSwitch_ReflectCommsState(int)));
    Connect(acSwitch_.get(), SIGNAL(ReflectCommsTest(int, QString, int)),
            SLOT(mAcSwitch_ReflectCommsTest(int, QString, int)));
    Connect(acSwitch_.get(), SIGNAL(StopTheTest(QString)), SLOT(mAcSwitch_StopTheTest(QString)));
    Connect(acSwitch_.get(), SIGNAL(LineGate(QString, QString&)), SLOT(Drivers_LineGate(QString, QString&)));
}

void CCommunications::setmACSource(std::shared_ptr<QObject> driver)
{
    if (acSource_)
        acSource_->disconnect(this);
    acSource_ = std::move(driver);
    if (!acSource_)
        return;
    Connect(acSource_.get(), SIGNAL(ReflectCommsState(int)), SLOT(mACSource_ReflectCommsState(int)));
    Connect(acSource_.get(), SIGNAL(ReflectCommsTest(int, QString, int)),
            SLOT(mACSource_ReflectCommsTest(int, QString, int)));
    Connect(acSource_.get(), SIGNAL(ReflectOutputState(int)), SLOT(mACSource_ReflectOutputState(int)));
    Connect(acSource_.get(), SIGNAL(StopTheTest(QString)), SLOT(mACSource_StopTheTest(QString)));
    Connect(acSource_.get(), SIGNAL(LineGate(QString, QString&)), SLOT(Drivers_LineGate(QString, QString&)));
}

void CCommunications::mACSource_ReflectCommsState(int nState)
{
    ShowLinkState(nState, 1, QStringLiteral("ACSOURCECOMMS"), QStringLiteral("AC Source"));
    NoteLinkLoss(nState, sourceLedger_);
    EndRunOnLinkLoss(nState, sourceLedger_);
    PayOnceOpened(nState);
}

LinkLedger& CCommunications::LedgerOf(const QString& instrument)
{
    return instrument == switchLedger_.Instrument() ? switchLedger_ : sourceLedger_;
}

bool CCommunications::LinkWasLostInRun(const QObject* driver) const
{
    if (driver && driver == acSource_.get())
        return sourceLedger_.LostInTheRun();
    return driver && driver == acSwitch_.get() && switchLedger_.LostInTheRun();
}

void CCommunications::mACSource_ReflectCommsTest(int nIndex, const QString& sString, int nColour)
{
    ShowTestLine(QStringLiteral("AC Source Test"), nIndex, sString, nColour);
}

void CCommunications::mACSource_ReflectOutputState(int nState)
{
    RefreshEUTPowerState(nState);
}

void CCommunications::mACSource_StopTheTest(const QString& sComment)
{
    if (!sComment.toUpper().contains(QLatin1String("UNDEFINED HEADER"))) {
        AbortRunningTest(sComment);
        return;
    }
    // The source rejected a command. On a three-phase source during a
    // power-magnetics test that means it needs a phase selected; the test
    // goes on either way.
    if (selectingPhase_ || !Pulse1)
        return;
    if (!Pulse1->cmbPulseList->currentText().toUpper().contains(QLatin1String("POWER")))
        return;
    const std::shared_ptr<CCommunications> holder = Communications;
    const std::shared_ptr<QObject> source = holder ? holder->mACSource() : acSource_;
    if (!source)
        return;
    const QString sourceType = CallByName(source.get(), QStringLiteral("SourceType"), CallType::Get).toString();
    if (!sourceType.toUpper().contains(QLatin1String("THREE")))
        return;
    // The selection runs nested event handling; this object may be replaced
    // and destroyed meanwhile.
    QPointer<CCommunications> self(this);
    selectingPhase_ = true;
    try {
        CallByName(source.get(), QStringLiteral("SelectPhase"), CallType::Method, {1});
    } catch (...) {
        if (self)
            selectingPhase_ = false;
        throw;
    }
    if (self)
        selectingPhase_ = false;
}

void CCommunications::mAcSwitch_ReflectCommsState(int nState)
{
    ShowLinkState(nState, 2, QStringLiteral("ACSWITCHCOMMS"), QStringLiteral("AC Switch"));
    NoteLinkLoss(nState, switchLedger_);
    EndRunOnLinkLoss(nState, switchLedger_);
    PayOnceOpened(nState);
    if (nState != 2)
        return;
    const std::shared_ptr<CCommunications> holder = Communications;
    const std::shared_ptr<QObject> acSwitch = holder ? holder->mAcSwitch() : acSwitch_;
    if (acSwitch)
        CallByName(acSwitch.get(), QStringLiteral("ACSetTimeout"), CallType::Method, {500});
}

void CCommunications::mAcSwitch_ReflectCommsTest(int nIndex, const QString& sString, int nColour)
{
    ShowTestLine(QStringLiteral("AC Switch Test"), nIndex, sString, nColour);
}

void CCommunications::mAcSwitch_StopTheTest(const QString& sComment)
{
    AbortRunningTest(sComment);
}

void CCommunications::Drivers_LineGate(const QString&, QString& refusal)
{
    refusal = runstopgate::LineRefusal();
}
