// ACSRC: identification of the source and its limits from SOURCES.INI.
#include "driverlib/acsource/ACSRC.h"

#include "platform/profile/IniRoutines.h"
#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/transport/TransportErrors.h"
#include "platform/profile/Profile.h"
#include "platform/ui/Dialogs.h"

namespace {

const QString kSourcesFile = QStringLiteral("SOURCES.INI");

QString Field(const QStringList& fields, int index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

// The identity reply without the line end the transport leaves on it.
QString WithoutLineEnd(QString text)
{
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text;
}

// Whether the identity's model field names a source (a switch or another
// instrument answering at the source's address is reported as such).
bool NamesASource(const QString& model)
{
    const QString upper = model.toUpper();
    for (const char* word : {"AC SOURCE", "SOURCE", "KYVULVI", "CALIFORNIA"}) {
        if (upper.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

} // namespace

QString ACSRC::MaxCurrent() const
{
    return numtext::PlainSingleText(maxCurrent_);
}

void ACSRC::setMaxCurrent(const QString& value)
{
    maxCurrent_ = numtext::ToSingle(value);
}

QVariant ACSRC::NAME(int)
{
    SetReadTimeout(100);
    SendLine(QStringLiteral("*IDN?"));
    LinkCheck();
    SendLine(QStringLiteral(":SYST:REM"));
    SetReadTimeout(3000);
    const QString reply = SendLine(QStringLiteral("*IDN?"));
    LinkCheck();
    if (!reply.isEmpty())
        TakeIdentity(reply);
    maxVoltage_ = static_cast<float>(numtext::Val(SendLine(QStringLiteral("VOLT:RANG?"))));
    CheckForTheCorrectInstrument();
    Check();
    LinkCheck();
    return reply;
}

void ACSRC::TakeIdentity(const QString& reply)
{
    const QStringList fields = WithoutLineEnd(reply).split(QLatin1Char(','));
    Manufacturer_ = Field(fields, 0);
    Instrumentname_ = Field(fields, 1);
    InstrumentSerialNumber_ = Field(fields, 2);
    FirmwareVersion_ = Field(fields, 3).trimmed();
    if (Instrumentname_.isEmpty())
        return;
    // Without the model's entry its rating and phases would be those of an
    // earlier source or none: no run may use a source taken for what it is not.
    const auto notUsed = [this](const QString& why) {
        maxCurrent_ = 0;
        SourceType_.clear();
        setInstrumentFound(false);
        ui::MsgBox(QStringLiteral("%1.\nThe rating and the phases of the AC source %2 are not known, so the source "
                                  "is not used.")
                       .arg(why, Instrumentname_),
                   ui::vbExclamation | ui::vbOKOnly, QStringLiteral("AC Source"));
    };
    const QString refusal = platform::profile::ReadRefusal(kSourcesFile);
    if (!refusal.isEmpty()) {
        notUsed(QStringLiteral("%1 (%2) cannot be read: %3")
                    .arg(kSourcesFile, platform::profile::ResolvePath(kSourcesFile), refusal));
        return;
    }
    const QString entry = GetIniString(kSourcesFile, QStringLiteral("SOURCES"), Instrumentname_);
    if (entry.isEmpty() && !NamesASource(Instrumentname_)) {
        maxCurrent_ = 0;
        SourceType_.clear();
        return;
    }
    if (entry.isEmpty()) {
        notUsed(QStringLiteral("The model %1 has no entry in [SOURCES] of %2 (%3)")
                    .arg(Instrumentname_, kSourcesFile, platform::profile::ResolvePath(kSourcesFile)));
        return;
    }
    const QStringList parts = entry.split(QLatin1Char(','));
    // A rating that is not a number keeps the rating the driver had; the
    // source type, the range query and the checks still follow.
    if (!SkipOnError([&] { setMaxCurrent(Field(parts, 0)); }))
        ReportBadRating(entry);
    SourceType_ = Field(parts, 1);
}

void ACSRC::ReportBadRating(const QString& entry)
{
    const QString key = Instrumentname_ + QLatin1Char('=') + entry;
    if (key == reportedRating_)
        return;
    reportedRating_ = key;
    ui::MsgBox(QStringLiteral("The entry for the model %1 in SOURCES.INI [SOURCES] has no valid current rating: "
                              "\"%2\".\nThe current rating stays at %3.")
                   .arg(Instrumentname_, entry, MaxCurrent()),
               ui::vbExclamation | ui::vbOKOnly, QStringLiteral("AC Source"));
}

bool ACSRC::CheckForTheCorrectInstrument()
{
    if (NamesASource(Instrumentname_))
        return true;
    setInstrumentFound(false);
    if (!Instrumentname_.isEmpty())
        SkipOnError([&] { ErrCommunicationErrors(5, Instrumentname_, QStringLiteral("AC Source")); });
    return false;
}

QVariant ACSRC::GetMaxCurrentLimit()
{
    const double range = numtext::Val(ReadRange());
    // The rating counts as the number it reads as (3.3, not the nearest
    // single-precision value), so a listed rating gives its exact limit.
    // A source that reports no range has no current to offer.
    const double rating = numtext::Val(MaxCurrent());
    const double limit = range == 0 ? 0.0 : rating * 1000.0 / range;
    Check();
    LinkCheck();
    return limit;
}

QVariant ACSRC::GetMeasureCurrentTimeout()
{
    const QString text = GetIniString(kSourcesFile, QStringLiteral("GENERAL"),
                                      QStringLiteral("MEASURE_CURRENT_TIMEOUT"));
    return text.isNull() ? QString(QLatin1String("")) : text;
}

QVariant ACSRC::GetMaxCurrent()
{
    return QVariant();
}

void ACSRC::SetMaxSourceVoltage()
{
    // Reads the model name and does nothing with it.
}

void ACSRC::SetMaxSourceCurrent()
{
    if (!Instrumentname_.isEmpty())
        GetIniString(kSourcesFile, QStringLiteral("SOURCES"), Instrumentname_);
}
