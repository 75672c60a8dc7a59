#include "vantor/links/InstrumentLinks.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "platform/automation/Automation.h"
#include "vantor/base/CSetupParameters.h"
#include "vantor/links/CCommunications.h"
#include "vantor/links/LinkLedger.h"
#include "vantor/links/OwedLines.h"
#include "vantor/forms/Pulse1.h"
#include "vantor/base/Globals.h"
#include "vantor/base/Texts.h"
#include "vantor/base/OptionRules.h"

#include <QLabel>
#include <optional>

using namespace numtext;

using automation::CallByName;
using automation::CallType;

namespace {

std::shared_ptr<QObject> Driver(bool acSwitch)
{
    const std::shared_ptr<CCommunications> holder = Communications;
    if (!holder)
        throw VbError(91);
    std::shared_ptr<QObject> driver = acSwitch ? holder->mAcSwitch() : holder->mACSource();
    if (!driver)
        throw VbError(91);
    return driver;
}

// Steps 1 to 4 of an opening, the same for both devices: logging flag,
// link type and its settings, the quick initialisation, the identify call.
void OpenLink(const std::shared_ptr<QObject>& driver, const QString& prefix, const QString& resourceDevice)
{
    const bool logging = IsLoggingOn(LinkSetting(QStringLiteral("TXRXLOG")));
    QString interfaceType;
    QString address;
    if (IsSerialInterface(LinkSetting(prefix + QStringLiteral("_INTERFACE_TYPE")))) {
        interfaceType = QStringLiteral("RS232");
        CallByName(driver.get(), QStringLiteral("VISAInstrumentName"), CallType::Let,
                   {BuildVisaResourceName(resourceDevice)});
        for (const char* name : {"Baudrate", "StopBits", "DataBits", "Parity"})
            CallByName(driver.get(), QString::fromLatin1(name), CallType::Let,
                       {LinkSetting(prefix + QLatin1Char('_') + QString::fromLatin1(name).toUpper())});
        address = LinkSetting(prefix + QStringLiteral("_PORT"));
    } else {
        interfaceType = QStringLiteral("IEEE");
        address = LinkSetting(prefix + QStringLiteral("_ADDRESS"));
    }
    CallByName(driver.get(), QStringLiteral("QuickInitialise"), CallType::Method,
               {interfaceType, address, true, logging});
    CallByName(driver.get(), QStringLiteral("NAME"), CallType::Method, {1});
}

} // namespace

QString LinkSetting(const QString& name)
{
    if (!SetupParameters)
        throw VbError(91);
    const auto parameter = SetupParameters->Item(name);
    if (!parameter)
        throw VbError(91);
    return parameter->Value();
}

void OpenSourceCommunications(const QString& device)
{
    const QString upper = device.toUpper();
    if (upper.contains(QLatin1String("SWITCH"))) {
        OpenLink(Driver(true), QStringLiteral("ACSWITCH"), QStringLiteral("ACSWITCH"));
        return;
    }
    if (!upper.contains(QLatin1String("SOURCE")))
        return;
    const std::shared_ptr<QObject> source = Driver(false);
    OpenLink(source, QStringLiteral("ACSOURCE"), QStringLiteral("ACSOURCE"));
    const QString sync = ReadIniString(QStringLiteral("SOURCES.INI"), QStringLiteral("GENERAL"),
                                       QStringLiteral("SYNC_PROBLEM"));
    if (sync.size() > 1)
        CallByName(source.get(), QStringLiteral("Send"), CallType::Method, {sync});
    SetSourceDefaultMode();
    RefreshEUTPowerState(0);
}

void CloseSourceCommunications(const QString& device)
{
    const QString upper = device.toUpper();
    if (upper.contains(QLatin1String("AC SWITCH")))
        CallByName(Driver(true).get(), QStringLiteral("CloseComms"), CallType::Method);
    else if (upper.contains(QLatin1String("AC SOURCE")))
        CallByName(Driver(false).get(), QStringLiteral("CloseComms"), CallType::Method);
}

QString BuildVisaResourceName(const QString& device)
{
    const QString prefix = device.toUpper().contains(QLatin1String("ACSWITCH")) ? QStringLiteral("ACSWITCH")
                                                                                 : QStringLiteral("ACSOURCE");
    if (IsSerialInterface(LinkSetting(prefix + QStringLiteral("_INTERFACE_TYPE"))))
        return QStringLiteral("ASRL") + LinkSetting(prefix + QStringLiteral("_PORT")).trimmed() +
               QStringLiteral("::INSTR");
    return QStringLiteral("GPIB0::") + LinkSetting(prefix + QStringLiteral("_ADDRESS")).trimmed() +
           QStringLiteral("::INSTR");
}

void SetSourceDefaultMode()
{
    const std::shared_ptr<QObject> source = Driver(false);
    CallByName(source.get(), QStringLiteral("Mode"), CallType::Method, {QStringLiteral("AC")});
    CallByName(source.get(), QStringLiteral("SetVRange"), CallType::Method, {QStringLiteral("300")});
}

namespace {

// How many NoReplyAwaited live.
int noReplyAwaitedLives = 0;

} // namespace

namespace {

SourceOutputRead lastOutputRead;

} // namespace

SourceOutputRead LastSourceOutputRead()
{
    return lastOutputRead;
}

void RefreshEUTPowerState(int state)
{
    if (noReplyAwaitedLives > 0) {
        ShowEUTPowerState(state);
        return;
    }
    const std::shared_ptr<QObject> source = Driver(false);
    const int sentBefore = LinkLedger::LinesSent(source.get());
    QVariant answer;
    {
        // A source that answered what it was sent last is asked again if
        // it drops the question, as in a run, whatever reads the lines
        // around it (a stop's, once each): one lost send makes no doubt.
        std::optional<owedlines::QueryReads> reads;
        if (LinkLedger::LastLineAnswered(source.get()))
            reads.emplace(source.get(), owedlines::Reads::AsARunsQueries);
        answer = CallByName(source.get(), QStringLiteral("IsOutputOn"), CallType::Method);
    }
    // The read proves itself only when the source answered it: the error
    // query after it was answered, and the link did not fail.
    const bool answered = LinkLedger::LastReadAnswered(source.get());
    lastOutputRead = {LinkLedger::LinesSent(source.get()), answered ? ValueText(answer) : QString(),
                      sentBefore < 0 ? -1 : sentBefore + 1};
    // A source that did not answer told nothing: the state it was just set
    // to shows, and the ledger says whether that is confirmed.
    ShowEUTPowerState(answered ? ToInteger(Val(ValueText(answer))) : state);
}

namespace {

// The state the display was last given (0 off, 1 on), and whether it
// showed an off line not yet confirmed.
int outputShown = 0;
bool offUnconfirmedShown = false;

bool OffUnconfirmed()
{
    const LinkLedger* ledger = owedlines::LedgerOf(QStringLiteral("AC source"));
    return ledger && ledger->OutputOffUnconfirmed();
}

void ShowOutput()
{
    if (!Pulse1)
        return;
    const bool offUnconfirmed = OffUnconfirmed();
    offUnconfirmedShown = offUnconfirmed;
    const int state = offUnconfirmed ? 0 : outputShown;
    Pulse1->imgEutStatus[state]->show();
    Pulse1->imgEutStatus[1 - state]->hide();
    QString text = LoadResString(state == 0 ? 349 : 350);
    if (offUnconfirmed)
        text += QStringLiteral(" (not confirmed)");
    if (Pulse1->lblEUTStatus->text() != text)
        Pulse1->lblEUTStatus->setText(text);
}

} // namespace

void ShowEUTPowerState(int state)
{
    if ((state != 0 && state != 1) || !Pulse1)
        return;
    outputShown = state;
    ShowOutput();
}

void ShowSourceOutputAsJudged()
{
    // Only a change of the judgement changes the display: what else set it
    // (the operator's click on the switch picture) stands.
    if (OffUnconfirmed() != offUnconfirmedShown)
        ShowOutput();
}

namespace {

// Turns the error queries of a driver on or off; what was set before, or
// `on` when the driver cannot tell.
bool SetErrorQueries(bool acSwitch, bool on)
{
    bool before = on;
    SkipOnError([&] {
        const std::shared_ptr<QObject> driver = Driver(acSwitch);
        before = CallByName(driver.get(), QStringLiteral("AutoCheckForErrors"), CallType::Get).toBool();
        CallByName(driver.get(), QStringLiteral("AutoCheckForErrors"), CallType::Let, {on});
    });
    return before;
}

} // namespace

NoReplyAwaited::NoReplyAwaited()
    : switchChecked_(SetErrorQueries(true, false))
    , sourceChecked_(SetErrorQueries(false, false))
{
    ++noReplyAwaitedLives;
}

NoReplyAwaited::~NoReplyAwaited()
{
    --noReplyAwaitedLives;
    SetErrorQueries(true, switchChecked_);
    SetErrorQueries(false, sourceChecked_);
}
