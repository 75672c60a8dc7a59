/*
 * Downloads a waveform to the generator as four-digit hexadecimal sample codes. SendScopeData
 * checks its input, opens the progress window, sends the setup lines and passes the chosen range
 * to SendScopeSamples, which scales each value, has ConvertToHex encode it and sends the codes in
 * groups of ten. The table voltage in the setup and the scale applied to the samples are worked
 * out together and must stay in step.
 */
#include "driverlib/generators/KyvQuil.h"

#include "common/NumberText.h"
#include "common/VbError.h"
#include "driverlib/generators/DownloadWindows.h"
#include "driverlib/transport/frmProgress.h"
#include "platform/ui/Dialogs.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <cmath>

namespace {

using downloadwindows::ProgressWindow;
using downloadwindows::UnloadProgressWindow;

// A sample index: time over the rate, rounded half to even; it must fit the
// signed 16-bit index the generator's table is addressed with.
qint16 SampleIndex(const QString& time, double rate)
{
    // The rate acts as the time step between samples: time 0.002 with rate 0.0005 gives index 4.
    // The range test has to precede the cast, as converting a double that does not fit is
    // undefined.
    const double index = numtext::RoundHalfEven(numtext::Val(time) / rate);
    if (!std::isfinite(index) || index < -32768 || index > 32767)
        throw VbError(6);
    return static_cast<qint16>(index);
}

} // namespace

// Maps a value to a code centred on 2048, so 0 becomes "0800". A value above the top limit is
// replaced, and sValue is rewritten to show the caller what was used. A format with neither "16"
// nor "NORMAL" in it gives a null QVariant, which adds nothing to a segment.
QVariant KyvQuil::ConvertToHex(QString& sValue, const QString& sFormat)
{
    double code = 0;
    if (sFormat.contains(QLatin1String("16"))) {
        double v = numtext::Val(sValue);
        if (v > 32767) {
            sValue = QStringLiteral("32758");
            v = 32758;
        }
        // 16384 gives 1024 + 2048 = 3072, "0C00"; the replacement value 32758 gives 4095, "0FFF".
        code = v / 16 + 2048;
    } else if (sFormat.toUpper().contains(QLatin1String("NORMAL"))) {
        double v = numtext::Val(sValue);
        if (v > 5) {
            sValue = QStringLiteral("4.998");
            v = 4.998;
        }
        // Five volts are spread over 32767 steps and then divided as above: 2.5 gives about
        // 3071.97, rounded to 3072, "0C00".
        code = v * (32767.0 / 5) / 16 + 2048;
    } else {
        return QVariant();
    }
    const double rounded = numtext::RoundHalfEven(code);
    // Below the bottom of the scale the card takes its lowest code.
    if (rounded < 0)
        return QVariant(QStringLiteral("0000"));
    const QString hex = QString::number(static_cast<qint64>(rounded), 16).toUpper();
    // Padding to four digits matters because the codes in a segment are joined without separators.
    return QVariant(hex.length() < 4 ? QString(4 - hex.length(), QLatin1Char('0')) + hex : hex);
}

QVariant KyvQuil::SendScopeData(const QString& sArb, const QStringList& sValues, const QString& sVoltsperDivision,
                                const QString& sSamplingRate, const QString& sFormat, const QString& sStart,
                                const QString& sEndPoint, qint32 lWaveformID, const QString& sMode,
                                const QString& sCurrentlimit, double, double, double dSourceGain)
{
    RefuseUnsafeText({sArb, sSamplingRate, sMode, sCurrentlimit});
    // Everything that could stop the download is checked before the first
    // line, so the generator is never left half set up.
    const double rate = numtext::Val(sSamplingRate);
    // Both values are used as divisors, hence the division by zero error.
    if (rate == 0 || dSourceGain == 0 || !std::isfinite(dSourceGain))
        throw VbError(11);
    if (sValues.size() - 1 > 32767)
        throw VbError(6);
    const qint16 first = SampleIndex(sStart, rate);
    const qint16 last = SampleIndex(sEndPoint, rate);
    // The bounds matter only if samples will be read; with the start after the end, the sample
    // loop does not run.
    if (first <= last && (first < 0 || last >= sValues.size()))
        throw VbError(9);

    return Guard([&] {
        trelix32::frmProgress& window = ProgressWindow();
        window.WNDCENTER(&window);
        window.lblWarmup()->setText(QStringLiteral("Downloading the Waveform"));
        window.lblElapsedTime()->setVisible(false);
        window.lblTotalTime()->setVisible(false);
        window.pgbWarmup()->setVisible(true);
        window.show();
        window.repaint();

        const double volts = numtext::Val(sVoltsperDivision);
        double tableVoltage = 10;
        // Table voltage times scale equals volts * 5 on either path. NORMAL at 1 volt keeps a
        // table of 10 and halves the samples; another format at 1 volt uses a table of 5 and
        // leaves them unchanged.
        double scale = volts * 5 / 10;
        if (sFormat.toUpper() != QLatin1String("NORMAL") && !(volts * 5 > 10)) {
            tableVoltage = volts * 5;
            scale = 1;
        }
        // The order counts: the card is selected first, and the old program and memory are deleted
        // before the new table gets its ID, voltage and time.
        const QStringList setup = {
            QStringLiteral(":INST:NSEL ") + sArb,
            QStringLiteral(":PROG:DEL:All"),
            QStringLiteral(":CONF:MODE:TEST ") + sMode,
            QStringLiteral(":CONF:MODE:PULS DEF"),
            QStringLiteral(":OUTP:VOLT:LEV:IMM 0"),
            QStringLiteral(":OUTP:VOLT:LEV:END 0"),
            (sMode.contains(QLatin1String("SVI")) ? QStringLiteral(":OUTP:CURR:LIM ")
                                                  : QStringLiteral(":SOUR:CURR:LIM "))
                + sCurrentlimit,
            QStringLiteral(":LIST:MODE SCOPE"),
            QStringLiteral(":PROG:EXEC"),
            QStringLiteral("MEM:DEL"),
            QStringLiteral("MEM:TABL:WFMID ") + QString::number(lWaveformID),
            QStringLiteral("MEM:TABL:VOLT") + numtext::SignedText(tableVoltage),
            QStringLiteral("MEM:TABL:TIME ") + sSamplingRate,
        };
        for (const QString& line : setup)
            Send(line, true);
        SendScopeSamples(sValues, first, last, sFormat, scale, dSourceGain);
        UnloadProgressWindow();
        return QVariant();
    });
}

void KyvQuil::SendScopeSamples(const QStringList& sValues, qint16 first, qint16 last, const QString& sFormat,
                               double scale, double dSourceGain)
{
    trelix32::frmProgress& window = ProgressWindow();
    window.pgbWarmup()->setMaximum(last);
    window.pgbWarmup()->setMinimum(first);
    window.pgbWarmup()->setMaximum(last);
    // The loop below has no test for cancelling, so the button is hidden.
    window.cmdCancel()->setVisible(false);
    QString segment;
    int count = 0;
    // An int counter, because last can be 32767 and a qint16 would overflow when stepping past it.
    for (int j = first; j <= last; ++j) {
        ProcessEvents();
        QString value = numtext::SignedText(numtext::Val(sValues.at(j)) * scale / dSourceGain);
        segment += ConvertToHex(value, sFormat).toString();
        // The last sample sends whatever has gathered, so indexes 0 to 24 go out as 10, 10 and 5
        // codes. Testing this before the count keeps a full last group from being sent twice.
        if (j >= last) {
            Send(QStringLiteral("MEM:DATA ") + segment, true);
            break;
        }
        if (++count == 10) {
            ProcessEvents();
            Send(QStringLiteral("MEM:DATA ") + segment, true);
            ProgressWindow().lblWarmup()->setText(QStringLiteral("Downloading Segment ")
                                                  + numtext::SignedText(j - first) + QStringLiteral(" of ")
                                                  + numtext::SignedText(last - first));
            ProgressWindow().pgbWarmup()->setValue(j);
            ProgressWindow().repaint();
            segment.clear();
            count = 0;
        }
        ProcessEvents();
    }
}
