/*
 * Plays a programmable AC source that is driven by text commands and keeps its whole state in
 * memory. A message enters through Respond(), which cuts it into commands, applies injected errors
 * and passes each command to Handle(); what that does not know goes on to the base class. Commands
 * that change the output or its limits work out the load current again, which may trip the
 * protection and tells an attached coil its new current. List runs are not stepped: StartList()
 * notes when the run begins and ends, and TriggerState() compares those times with the current
 * clock. Program and test threads share the state under the base class's mutex.
 */
#include "sim/SimACSource.h"

#include "common/NumberText.h"
#include "platform/clock/Clock.h"
#include "sim/SimCoil.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sim {

namespace {

qint64 ClockNow()
{
    return platform::CurrentClock().NowMilliseconds();
}

// The header without a leading ":" and without the optional SOUR[CE] node,
// upper-cased: ":SOUR:VOLT" and "VOLT" are one command.
QByteArray Normalised(QByteArray header)
{
    // The colon has to go before the node is looked for, because both tests look at the start of
    // the header. InjectErrorOn() uses the same form, so an error set for ":SOUR:VOLT" also meets
    // a plain "volt".
    header = header.trimmed().toUpper();
    if (header.startsWith(':'))
        header.remove(0, 1);
    if (header.startsWith("SOURCE:"))
        header.remove(0, 7);
    else if (header.startsWith("SOUR:"))
        header.remove(0, 5);
    return header;
}

} // namespace

// The mutex is recursive because locked methods call each other: Handle(), running under
// Respond()'s lock, calls TriggerState() and MeasuredCurrent(), which lock again.
#define SIM_LOCKED std::lock_guard<std::recursive_mutex> lock(Mutex())

SimACSource::Model SimACSource::GenericModel()
{
    return {"AC SOURCE 3000", 1, 3.0, true};
}

SimACSource::Model SimACSource::SinglePhaseKyvulvi()
{
    return {"KYVULVI-45", 1, 4.5, false};
}

SimACSource::Model SimACSource::ThreePhaseKyvulvi()
{
    return {"KYVULVI-135", 3, 13.5, false};
}

SimACSource::SimACSource(const Model& model)
{
    SetTerminator("\n");
    SetReplyTerminator("\n");
    // Comes last and replaces the member defaults with values that fit the model, such as the
    // current limit.
    SetModel(model);
}

void SimACSource::SetModel(const Model& model)
{
    SIM_LOCKED;
    model_ = model;
    // Rebuilt for each model, so a text given to SetIdentity() lasts only until the next
    // SetModel().
    identity_ = "Harlund," + model.name + ",SN2001,FW2.10";
    // Needs model_ to be set already, since the limit after a reset comes from the model's rating:
    // 4.5 at 300 V gives 15 A.
    Reset();
}

SimACSource::Model SimACSource::CurrentModel() const { SIM_LOCKED; return model_; }
void SimACSource::SetIdentity(const QByteArray& identity) { SIM_LOCKED; identity_ = identity; }
void SimACSource::SetTimeScale(double scale) { SIM_LOCKED; timeScale_ = scale; }
// The callback runs inside Handle() with the mutex held. It may call this source again on the same
// thread, but must not wait for another thread that needs the source.
void SimACSource::OnInstantListEnd(std::function<void(qint64)> ended)
{
    SIM_LOCKED;
    instantListEnd_ = std::move(ended);
}
void SimACSource::SetMeasurementTime(int milliseconds) { SIM_LOCKED; measurementMs_ = milliseconds; }
void SimACSource::SetArmDelay(int milliseconds) { SIM_LOCKED; armDelay_ = milliseconds; }

void SimACSource::SetLoadResistance(double ohms, int phase)
{
    SIM_LOCKED;
    // Phase 0 matches on every pass; a number outside 0 to 3 matches on none and leaves the loads
    // as they are.
    for (int p = 1; p <= 3; ++p) {
        if (phase == 0 || phase == p)
            load_[p - 1] = ohms;
    }
    ApplyLoad();
}

void SimACSource::SetCoil(std::shared_ptr<SimCoil> coil)
{
    SIM_LOCKED;
    coil_ = std::move(coil);
    // Tells the new coil at once what it carries, so that its history starts with the present
    // current and not with the next command.
    DriveCoil();
}

void SimACSource::InjectErrorOn(const QByteArray& header, int code, const QString& text)
{
    SIM_LOCKED;
    injected_.append({Normalised(header), {code, text}});
}

bool SimACSource::Remote() const { SIM_LOCKED; return remote_; }
bool SimACSource::OutputOn() const { SIM_LOCKED; return output_; }
// Phase numbers are clamped, not refused: 0 reads phase 1 and 7 reads phase 3.
double SimACSource::Voltage(int phase) const { SIM_LOCKED; return voltage_.at(std::clamp(phase, 1, 3) - 1); }
double SimACSource::PhaseAngle(int phase) const { SIM_LOCKED; return angle_.at(std::clamp(phase, 1, 3) - 1); }
double SimACSource::Frequency() const { SIM_LOCKED; return frequency_; }
QString SimACSource::Mode() const { SIM_LOCKED; return mode_; }
QString SimACSource::FrequencyMode() const { SIM_LOCKED; return frequencyMode_; }
QString SimACSource::VoltageMode() const { SIM_LOCKED; return voltageMode_; }
QString SimACSource::SlewMode() const { SIM_LOCKED; return slewMode_; }
int SimACSource::Range() const { SIM_LOCKED; return range_; }
QString SimACSource::RangePair() const { SIM_LOCKED; return pair_; }
bool SimACSource::Coupled() const { SIM_LOCKED; return coupled_; }
int SimACSource::SelectedPhase() const { SIM_LOCKED; return selected_; }
double SimACSource::CurrentLimit() const { SIM_LOCKED; return limit_; }
bool SimACSource::ProtectionOn() const { SIM_LOCKED; return protection_; }
double SimACSource::ProtectionDelay() const { SIM_LOCKED; return protectionDelay_; }
int SimACSource::CurrentLimitTrips() const { SIM_LOCKED; return trips_; }
QStringList SimACSource::ListVoltage() const { SIM_LOCKED; return listVoltage_; }
QStringList SimACSource::ListFrequency() const { SIM_LOCKED; return listFrequency_; }
QStringList SimACSource::ListDwell() const { SIM_LOCKED; return listDwell_; }
QStringList SimACSource::ListSlew() const { SIM_LOCKED; return listSlew_; }
int SimACSource::ListCount() const { SIM_LOCKED; return listCount_; }
QString SimACSource::ListStep() const { SIM_LOCKED; return listStep_; }
QString SimACSource::TriggerSyncSource() const { SIM_LOCKED; return syncSource_; }
double SimACSource::TriggerSyncPhase() const { SIM_LOCKED; return syncPhase_; }
int SimACSource::ListStarts() const { SIM_LOCKED; return listStarts_; }
int SimACSource::Aborts() const { SIM_LOCKED; return aborts_; }

QString SimACSource::TriggerState() const
{
    SIM_LOCKED;
    // The state is worked out on each call and stored nowhere. Armed at 1000 with a 20 ms delay
    // and 2 s of dwell, a list shows ARM up to 1019, BUSY from 1020 to 3019 and IDLE from 3020.
    // The times of an aborted list stay behind, so armedAt_ has to be tested first.
    if (armedAt_ < 0)
        return QStringLiteral("IDLE");
    const qint64 now = ClockNow();
    if (now < busyFrom_)
        return QStringLiteral("ARM");
    if (now < busyUntil_)
        return QStringLiteral("BUSY");
    return QStringLiteral("IDLE");
}

double SimACSource::MeasuredCurrent(int phase) const
{
    SIM_LOCKED;
    const int index = std::clamp(phase, 1, 3) - 1;
    if (!output_)
        return 0;
    // The source holds the current at its limit: 230 V on 10 ohms asks for 23 A, but a limit of 10
    // A makes it 10.
    return std::min(LoadCurrent(index), limit_);
}

// The current the load of a phase draws at its voltage (no limit).
double SimACSource::LoadCurrent(int index) const
{
    // A coil stands in for the resistor of phase 1 only; the other phases keep their own loads.
    if (coil_ && index == 0)
        return coil_->CurrentAt(voltage_.at(0), frequency_, mode_ == QLatin1String("DC"));
    // Zero ohms stands for an open output, not a short circuit, and must not reach the division
    // below.
    if (load_.at(index) <= 0)
        return 0;
    // VOLT accepts negative values, while limits and readings work on the size of the current.
    return std::abs(voltage_.at(index)) / load_.at(index);
}

// Tells the coil what it carries from now on, so it warms by the right amount.
void SimACSource::DriveCoil()
{
    if (coil_)
        coil_->Drive(ClockNow(), MeasuredCurrent(1));
}

// ---------------------------------------------------------------- behaviour

void SimACSource::Reset()
{
    // Only settings and the list go back to their defaults. The trip, start and abort counters,
    // the remote flag, the loads, the coil and injected errors outlive a reset, so a test can
    // count across *RST.
    output_ = false;
    voltage_ = {0, 0, 0};
    angle_ = {0, 120, 240};
    frequency_ = 50;
    mode_ = QStringLiteral("AC");
    frequencyMode_ = QStringLiteral("FIX");
    voltageMode_ = QStringLiteral("FIX");
    slewMode_ = QStringLiteral("FIX");
    range_ = 300;
    pair_ = QStringLiteral("150/300");
    coupled_ = true;
    selected_ = 1;
    // Reads range_, so it must follow the line that sets the range.
    limit_ = LargestCurrent();
    protection_ = false;
    protectionDelay_ = 0.1;
    listVoltage_.clear();
    listFrequency_.clear();
    listDwell_.clear();
    listSlew_.clear();
    listCount_ = 1;
    listStep_ = QStringLiteral("ONCE");
    syncSource_ = QStringLiteral("IMM");
    syncPhase_ = 0;
    armedAt_ = -1;
    instantListUnseen_ = false;
    instantListLengthMs_ = 0;
}

double SimACSource::LargestCurrent() const
{
    // The rating is a fixed power, so a lower range allows more current: 3.0 gives 10 A at 300 V
    // and 20 A at 150 V.
    return range_ > 0 ? model_.rating * 1000.0 / range_ : 0;
}

QByteArray SimACSource::Number(double value, int decimals) const
{
    return QByteArray::number(value, 'f', decimals);
}

// A load that draws more than the limit trips the protection when it is on
// (output off, error 2); otherwise the source holds the current at the limit.
void SimACSource::ApplyLoad()
{
    if (output_ && protection_) {
        // Stops at the model's phase count, so a load set on a phase the model lacks cannot trip
        // it. The first phase over the limit ends the loop: one overload is one trip and one
        // error, even when three phases exceed it.
        for (int index = 0; index < model_.phases; ++index) {
            if (LoadCurrent(index) > limit_) {
                output_ = false;
                ++trips_;
                PushError(2, QStringLiteral("Current limit fault"));
                break;
            }
        }
    }
    // Follows the trip check, so that after a trip the coil is told 0 and not the overload
    // current.
    DriveCoil();
}

// A measurement keeps the source busy for its measurement time: the answer
// comes when it ends, and a measurement asked for meanwhile starts then.
void SimACSource::Measure()
{
    // With 100 ms per measurement, queries at 1000 and 1030 are due at 1100 and 1200. With a time
    // of 0 and nothing pending, the reply is due at once.
    measuringUntil_ = std::max(ClockNow(), measuringUntil_) + measurementMs_;
    ReplyNotBefore(measuringUntil_);
}

QList<int> SimACSource::AddressedPhases() const
{
    // The list is never empty, so callers may take first() unchecked. While the phases are coupled
    // that is phase 1, whatever INST:NSEL chose.
    if (model_.phases == 1)
        return {1};
    if (coupled_)
        return {1, 2, 3};
    return {selected_};
}

// Leaves the target alone on failure and queues the error itself, so callers need only skip their
// own work and may pass a member directly.
bool SimACSource::ReadNumber(const QByteArray& value, double& target)
{
    const QString text = QString::fromLatin1(value).trimmed();
    if (!numtext::IsNumeric(text)) {
        PushError(-104, QStringLiteral("Data type error"));
        return false;
    }
    target = numtext::Val(text);
    return true;
}

// Takes a list whole or not at all: the items are checked in a copy, and one bad item leaves the
// former list in place. "10, 20,30" is kept as "10", "20" and "30"; MAX stays a word and is not
// turned into a number.
bool SimACSource::ReadList(const QByteArray& value, QStringList& target, bool allowMax)
{
    QStringList items = QString::fromLatin1(value).split(QLatin1Char(','));
    for (QString& item : items) {
        item = item.trimmed();
        const bool max = allowMax && item.toUpper() == QLatin1String("MAX");
        if (!max && !numtext::IsNumeric(item)) {
            PushError(-104, QStringLiteral("Data type error"));
            return false;
        }
    }
    target = items;
    return true;
}

void SimACSource::SetRange(int range)
{
    static const QList<int> open = {135, 150, 200, 270, 300, 400};
    // A model with range pairs offers just the two halves of the chosen pair, so under "150/300" a
    // range of 135 is refused. Other models may take any value of the fixed list.
    const bool allowed = model_.rangePairs ? pair_.split(QLatin1Char('/')).contains(QString::number(range))
                                           : open.contains(range);
    if (!allowed) {
        PushError(-222, QStringLiteral("Data out of range"));
        return;
    }
    range_ = range;
    // The limit is only ever lowered here. Going from 150 V to 300 V cuts 20 A to 10 A at a rating
    // of 3.0, and going back leaves it at 10 A.
    limit_ = std::min(limit_, LargestCurrent());
    for (double& v : voltage_)
        v = std::min(v, double(range));
}

void SimACSource::StartList()
{
    // All checks come before the first change, so a refused start leaves the times of an earlier
    // list untouched.
    if (voltageMode_ != QLatin1String("LIST")) {
        PushError(-221, QStringLiteral("Settings conflict"));
        return;
    }
    const int points = static_cast<int>(listVoltage_.size());
    // A DC output has no frequency: its lists need no frequency list.
    const bool frequencyListFits = mode_ == QLatin1String("DC") || listFrequency_.size() == 1
        || listFrequency_.size() == points;
    // Each voltage point needs its own dwell, while one frequency may serve them all: 3 voltages,
    // 3 dwells and 1 frequency fit, 2 frequencies do not.
    if (points == 0 || listDwell_.size() != points || !frequencyListFits) {
        PushError(-226, QStringLiteral("Lists not same length"));
        return;
    }
    double dwell = 0;
    for (const QString& item : std::as_const(listDwell_))
        dwell += numtext::Val(item);
    ++listStarts_;
    armedAt_ = ClockNow();
    // Both spans are scaled and rounded up to whole milliseconds. Dwells of 0.5 and 1.5 s with
    // count 3 and scale 0.5, armed at 1000 with a delay of 20, give busyFrom_ 1010 and busyUntil_
    // 4010.
    busyFrom_ = armedAt_ + static_cast<qint64>(std::ceil(armDelay_ * timeScale_));
    busyUntil_ = busyFrom_ + static_cast<qint64>(std::ceil(dwell * listCount_ * timeScale_ * 1000));
    // At scale 0 the begin and end times equal the start, so the clock alone would never show the
    // list running. The flag supplies one BUSY, and the unscaled length is kept for the end
    // callback.
    instantListUnseen_ = timeScale_ == 0;
    instantListLengthMs_ = timeScale_ == 0 ? static_cast<qint64>(std::ceil(dwell * listCount_ * 1000)) : 0;
}

// Runs the parts in order; an error in one does not stop the next. Replies are joined with ";",
// and a message without a reply gives nullopt.
std::optional<QByteArray> SimACSource::Respond(const QByteArray& message)
{
    SIM_LOCKED;
    std::optional<QByteArray> answer;
    for (const QByteArray& part : message.split(';')) {
        const QByteArray line = part.trimmed();
        if (line.isEmpty())
            continue;
        if (line.toUpper() == ":SYST:ERR?" || line.toUpper() == "SYST:ERR?") {
            answer = SimInstrument::Respond(":SYST:ERR?");
            continue;
        }
        const int blank = line.indexOf(' ');
        // Only the first blank separates header from value, so "LIST:VOLT 10, 20" keeps its whole
        // list.
        const QByteArray header = Normalised(blank < 0 ? line : line.left(blank));
        const QByteArray value = blank < 0 ? QByteArray() : line.mid(blank + 1).trimmed();
        // An injected error is queued ahead of any the command causes, and the command is still
        // carried out. Each command uses up one entry, so two errors set on one header meet two
        // successive commands.
        for (qsizetype i = 0; i < injected_.size(); ++i) {
            if (injected_.at(i).first == header) {
                PushError(injected_.at(i).second.first, injected_.at(i).second.second);
                injected_.removeAt(i);
                break;
            }
        }
        bool known = true;
        // An empty reply alone does not mean an unknown header, since setting commands answer
        // nothing either; only known tells them apart. The base class gets the line as it was
        // sent, and -113 is queued only if it has no answer.
        auto reply = Handle(header, value, known);
        if (!known) {
            reply = SimInstrument::Respond(line);
            if (!reply)
                PushError(-113, QStringLiteral("Undefined header"));
        }
        if (reply)
            answer = answer ? *answer + ';' + *reply : *reply;
    }
    return answer;
}

// Compares the normalised header with exact spellings, so a long form such as VOLTAGE falls
// through to the last branch. Queries return their text from their branch; settings run on to the
// nullopt at the end, with refused values reported only through the error queue.
std::optional<QByteArray> SimACSource::Handle(const QByteArray& header, const QByteArray& value, bool& known)
{
    double number = 0;
    // The INST commands exist on three-phase models only; elsewhere their tests fail and the
    // header ends up unknown.
    const bool three = model_.phases == 3;
    if (header == "*IDN?")
        return identity_;
    if (header == "*CLS") {
        while (ErrorCount() > 0)
            SimInstrument::Respond(":SYST:ERR?");
    } else if (header == "*RST") {
        Reset();
    } else if (header == "*WAI") {
    } else if (header == "SYST:REM") {
        remote_ = true;
    } else if (header == "SYST:LOC") {
        remote_ = false;
    } else if (header == "OUTP?") {
        return QByteArray(output_ ? "1" : "0");
    } else if (header == "OUTP") {
        if (ReadNumber(value, number)) {
            output_ = number != 0;
            // Switching on into an overload with the protection active turns the output off again
            // within this same command.
            ApplyLoad();
        }
    } else if (header == "VOLT") {
        if (ReadNumber(value, number)) {
            // Checks the size, so either polarity is allowed: on the 300 range both 300 and -300
            // pass, and 301 is refused.
            if (std::abs(number) > range_) {
                PushError(-222, QStringLiteral("Data out of range"));
            } else {
                for (int phase : AddressedPhases())
                    voltage_[phase - 1] = number;
                ApplyLoad();
            }
        }
    } else if (header == "MEAS:VOLT?") {
        Measure();
        // Reads the set value of the first addressed phase, or 0 with the output off; 120 is sent
        // as "120.00".
        return Number(output_ ? voltage_.at(AddressedPhases().first() - 1) : 0, 2);
    } else if (header == "MEAS:CURR?" || header == "MEAS:CURR:DC?") {
        Measure();
        const int phase = AddressedPhases().first();
        if (coil_ && phase == 1)
            return Number(coil_->Measure(ClockNow(), output_ ? voltage_.at(0) : 0, frequency_,
                                         mode_ == QLatin1String("DC"), limit_),
                          4);
        return Number(MeasuredCurrent(phase), 3);
    } else if (header == "MEAS:FREQ?") {
        Measure();
        return Number(mode_ == QLatin1String("AC") ? frequency_ : 0, 2);
    } else if (header == "MODE?") {
        return mode_.toLatin1();
    } else if (header == "MODE") {
        const QByteArray word = value.toUpper();
        if (word == "AC" || word == "DC") {
            mode_ = QString::fromLatin1(word);
            // The coil's current is worked out from the mode as well, so it has to be driven anew.
            DriveCoil();
        } else {
            PushError(-224, QStringLiteral("Illegal parameter value"));
        }
    } else if (header == "FREQ") {
        if (ReadNumber(value, number)) {
            if (number < 15 || number > 1200) {
                PushError(-222, QStringLiteral("Data out of range"));
            } else {
                frequency_ = number;
                DriveCoil();
            }
        }
    } else if (header == "FREQ:MODE") {
        const QByteArray word = value.toUpper();
        if (word == "FIX" || word == "SENS" || word == "LIST")
            frequencyMode_ = QString::fromLatin1(word);
        else
            PushError(-224, QStringLiteral("Illegal parameter value"));
    } else if (header == "VOLT:MODE" || header == "VOLT:SLEW:MODE") {
        const QByteArray word = value.toUpper();
        if (word == "FIX" || word == "LIST")
            (header == "VOLT:MODE" ? voltageMode_ : slewMode_) = QString::fromLatin1(word);
        else
            PushError(-224, QStringLiteral("Illegal parameter value"));
    } else if (header == "VOLT:RANG?") {
        return QByteArray::number(range_);
    } else if (header == "VOLT:RANG") {
        // The fraction is dropped before the range is checked, so 150.7 selects 150.
        if (ReadNumber(value, number))
            SetRange(static_cast<int>(number));
    } else if (header == "VOLT:RANG:PAIR" && model_.rangePairs) {
        const QString pair = QString::fromLatin1(value.trimmed());
        if (pair == QLatin1String("150/300") || pair == QLatin1String("135/270")
            || pair == QLatin1String("200/400")) {
            // Must be stored first, because SetRange() checks against pair_. Choosing a pair also
            // selects its upper half: "135/270" sets the range to 270.
            pair_ = pair;
            SetRange(pair.section(QLatin1Char('/'), 1).toInt());
        } else {
            PushError(-224, QStringLiteral("Illegal parameter value"));
        }
    } else if (header == "CURR") {
        if (ReadNumber(value, number)) {
            // The small margin absorbs floating-point error only. A rating of 4.5 at 270 V allows
            // 16.666... A, so 16.66 is taken and 16.67 refused.
            if (number < 0 || number > LargestCurrent() + 1e-9) {
                PushError(-222, QStringLiteral("Data out of range"));
            } else {
                limit_ = number;
                ApplyLoad();
            }
        }
    } else if (header == "CURR?") {
        return Number(limit_, 2);
    } else if (header == "CURR:PROT:STAT?") {
        return QByteArray(protection_ ? "1" : "0");
    } else if (header == "CURR:PROT:DELAY?") {
        return Number(protectionDelay_, 2);
    } else if (header == "CURR:PROT:STAT") {
        const QByteArray word = value.toUpper();
        if (word == "ON" || word == "1" || word == "OFF" || word == "0") {
            protection_ = word == "ON" || word == "1";
            // A load already above the limit trips as soon as the protection is switched on.
            ApplyLoad();
        } else {
            PushError(-224, QStringLiteral("Illegal parameter value"));
        }
    } else if (header == "CURR:PROT:DELAY") {
        if (ReadNumber(value, number))
            protectionDelay_ = number;
    } else if (three && header == "INST:COUP?") {
        return QByteArray(coupled_ ? "ALL" : "NONE");
    } else if (three && header == "INST:COUP") {
        const QByteArray word = value.toUpper();
        if (word == "ALL" || word == "NONE")
            coupled_ = word == "ALL";
        else
            PushError(-224, QStringLiteral("Illegal parameter value"));
    } else if (three && header == "INST:NSEL") {
        if (ReadNumber(value, number)) {
            // Tested before the fraction is cut off: 2.7 selects phase 2, while 3.5 is refused.
            // This keeps selected_ usable as an index once 1 is taken off.
            if (number < 1 || number > 3)
                PushError(-222, QStringLiteral("Data out of range"));
            else
                selected_ = static_cast<int>(number);
        }
    } else if (three && header == "INST:SEL?") {
        return QByteArray::number(selected_);
    } else if (header == "PHAS") {
        if (ReadNumber(value, number)) {
            // Angles do not enter the load currents, so no new load check follows.
            for (int phase : AddressedPhases())
                angle_[phase - 1] = number;
        }
    } else if (header == "LIST:VOLT") {
        ReadList(value, listVoltage_, false);
    } else if (header == "LIST:FREQ") {
        ReadList(value, listFrequency_, false);
    } else if (header == "LIST:DWELL") {
        ReadList(value, listDwell_, false);
    } else if (header == "LIST:DWELL?") {
        return listDwell_.join(QLatin1Char(',')).toLatin1();
    } else if (header == "LIST:VOLT:SLEW") {
        // The one list that may hold MAX in place of a number.
        ReadList(value, listSlew_, true);
    } else if (header == "LIST:VOLT:SLEW?") {
        return listSlew_.join(QLatin1Char(',')).toLatin1();
    } else if (header == "LIST:COUNT") {
        if (ReadNumber(value, number))
            listCount_ = static_cast<int>(number);
    } else if (header == "LIST:COUNT?") {
        return QByteArray::number(listCount_);
    } else if (header == "LIST:STEP") {
        const QByteArray word = value.toUpper();
        if (word == "AUTO" || word == "ONCE")
            listStep_ = QString::fromLatin1(word);
        else
            PushError(-224, QStringLiteral("Illegal parameter value"));
    } else if (header == "TRIG:SYNC:SOURCE") {
        const QByteArray word = value.toUpper();
        if (word == "PHASE" || word == "IMM")
            syncSource_ = QString::fromLatin1(word);
        else
            PushError(-224, QStringLiteral("Illegal parameter value"));
    } else if (header == "TRIG:SYNC:PHASE") {
        // A value that is no number leaves the former phase, since ReadNumber() writes only on
        // success.
        ReadNumber(value, syncPhase_);
    } else if (header == "TRIG:COUN") {
        if (value.toUpper() != "ALL")
            PushError(-224, QStringLiteral("Illegal parameter value"));
    } else if (header == "TRIG:STAT?") {
        // A list of scale 0 takes two queries to end: the first answers BUSY, the second reports
        // the length, 2000 for 2 s of dwell run once, and answers IDLE. Both marks are cleared as
        // they are read, so a callback that asks for the state again does not set itself off
        // twice. Lists with another scale leave both unset and go straight to the clock.
        if (std::exchange(instantListUnseen_, false))
            return QByteArray("BUSY");
        if (const qint64 length = std::exchange(instantListLengthMs_, 0); length > 0 && instantListEnd_)
            instantListEnd_(length);
        return TriggerState().toLatin1();
    } else if (header == "INIT:IMM" || header == "INIT") {
        StartList();
    } else if (header == "ABORT") {
        ++aborts_;
        // This alone makes the state IDLE, so the old busy times may stay. Clearing the two marks
        // below keeps an aborted list from showing BUSY or reporting its end.
        armedAt_ = -1;
        instantListUnseen_ = false;
        instantListLengthMs_ = 0;
    } else {
        // Lets Respond() try the base class before it reports an undefined header.
        known = false;
    }
    return std::nullopt;
}

} // namespace sim
