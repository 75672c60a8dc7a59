/*
 * Captures a waveform from the oscilloscope while a progress window shows the state.
 * QuickGetWaveform clears the error registers, sends the data settings one by one, reads the
 * record under a longer timeout and passes the reply to ProcessTheData. That method walks the
 * preamble first, because the scale numbers and the point count stand before the values, and then
 * moves the progress bar as the values are taken. Both methods use the same window, reached
 * through scopeprogress::Window.
 */
#include "driverlib/scopes/CTektronixTDS620B.h"

#include "driverlib/scopes/ScopeProgress.h"
#include "driverlib/scopes/ScopeScaleText.h"
#include "driverlib/transport/frmProgress.h"
#include "platform/ui/Dialogs.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr qint32 kReadTimeout = 3000;
constexpr qint32 kWaveformTimeout = 10000;
// The TDS 420 takes longer to send its waveform.
constexpr qint32 kSlowModelWaveformTimeout = 30000;

void ShowCaptureWindow()
{
    trelix32::frmProgress& window = scopeprogress::Window();
    window.WNDCENTER(&window);
    window.cmdCancel()->hide();
    window.lblElapsedTime()->hide();
    window.lblTotalTime()->hide();
    window.show();
    // repaint draws at once, without waiting for the event loop, so the window is visible before
    // the blocking exchanges start.
    window.repaint();
    window.lblWarmup()->setText(QStringLiteral("Attempting to capture waveform"));
    window.repaint();
}

} // namespace

CTektronixTDS620B::CTektronixTDS620B(QObject* parent)
    : ScopeDriver(Maker::Tektronix, parent)
{
}

QString CTektronixTDS620B::NAME(qint16 nValue, bool bEcho)
{
    Q_UNUSED(nValue);
    return ScopeMember([&] { return CheckedIdentity(bEcho); });
}

QVariant CTektronixTDS620B::QuickGetWaveform(const QString& sChannel, const QString& sDatatype,
                                             const QString& sWidth, const QString& sStart, QString& sStop,
                                             QStringList& sReturnData, double& fXdivisor, double& fYdivisor,
                                             QString& sFormat, double& dYOffset)
{
    return ScopeMember([&] {
        RefuseUnsafeText({sChannel, sDatatype, sWidth, sStart, sStop});
        // Lives until the body ends, so its clean-up also runs when an exchange or a check below
        // throws.
        const scopeprogress::UnloadOnExit unload;
        ShowCaptureWindow();
        LetWindowEventsRun();
        SetReadTimeout(kReadTimeout);

        QString reply;
        ExchangeInto(QStringLiteral("*ESR?"), reply);
        ExchangeInto(QStringLiteral(":ALLEV?"), reply);
        ExchangeInto(QStringLiteral("HEAD 1;:VERB 1;:DAT:SOU ") + sChannel, reply);
        // Each setting has its own command and its own check, so an error comes up beside the
        // setting that caused it.
        CheckForInstrumentError(true);
        ExchangeInto(QStringLiteral("DAT:ENC ") + sDatatype, reply);
        CheckForInstrumentError(true);
        ExchangeInto(QStringLiteral("DAT:WID ") + sWidth, reply);
        CheckForInstrumentError(true);
        ExchangeInto(QStringLiteral("DAT:START ") + sStart, reply);
        CheckForInstrumentError(true);
        // The whole record, whatever stop point the caller asked for.
        sStop = QStringLiteral("150000");
        ExchangeInto(QStringLiteral("DAT:STOP ") + sStop, reply);
        CheckForInstrumentError(true);

        // The test looks for "420" anywhere in the name, so Instrumentname has to be filled
        // beforehand; an empty name gets the 10 second limit.
        SetReadTimeout(Instrumentname().contains(QLatin1String("420")) ? kSlowModelWaveformTimeout
                                                                        : kWaveformTimeout);
        ExchangeInto(QStringLiteral("WAVF?"), reply);
        CheckTheVisaError(false, false, QString());
        // An empty reply changes only this label; the reply still goes on to ProcessTheData.
        scopeprogress::Window().lblWarmup()->setText(reply.isEmpty() ? QStringLiteral("Waveform Capture Unsuccessful")
                                                                     : QStringLiteral("Waveform Capture Successful"));
        SetReadTimeout(kReadTimeout);

        ProcessTheData(reply, sReturnData, fXdivisor, fYdivisor, sFormat, dYOffset);
        // ProcessTheData has cut the values off the reply by now, so this is the remainder.
        const QVariant result(reply);
        CheckAfterCommand();
        return result;
    });
}

QVariant CTektronixTDS620B::GetVoltsPerDivValue(QString& sValue)
{
    return QVariant(TektronixVoltsPerDiv(sValue));
}

void CTektronixTDS620B::OLDProcessTheData(QString& sReturn, QStringList& sValues, double& fXdivisor,
                                          double& fYdivisor)
{
    ScopeMember([&] { WalkOlderLayout(sReturn, sValues, fXdivisor, fYdivisor, &TektronixVoltsPerDiv); });
}

void CTektronixTDS620B::ProcessTheData(QString& sReturn, QStringList& sValues, double& fXdivisor,
                                       double& fYdivisor, QString& sDataformat, double& dYOffset)
{
    ScopeMember([&] {
        RedimensionValues(sValues, 0);
        ScopeFieldWalk walk(sReturn);
        TektronixPreamble preamble;
        // The walk moves forward through one text, so head, tail and values must be taken in this
        // order. The offset is copied only after the tail, which gets the preamble to complete it.
        WalkPreambleHead(walk, &TektronixVoltsPerDiv, preamble, sValues);
        sDataformat = preamble.format;
        fYdivisor = preamble.yScale;
        fXdivisor = preamble.xIncrement;
        WalkNewerLayoutTail(walk, preamble);
        dYOffset = preamble.yOffset;

        const qint32 n = preamble.count;
        trelix32::frmProgress& window = scopeprogress::Window();
        window.lblWarmup()->setText(QStringLiteral("Processing the data"));
        // Setting the minimum lifts a smaller maximum with it, so a count of 0 ends as the range 1
        // to 1, not as Qt's busy display of 0 to 0.
        window.pgbWarmup()->setMaximum(n);
        window.pgbWarmup()->setMinimum(1);
        window.repaint();
        // A window event run between values may unload the window.
        const QPointer<QProgressBar> bar = window.pgbWarmup();
        TakeCommaValues(walk, sValues, n, [this, bar, n](qint32 next) {
            LetWindowEventsRun();
            // An index past n lies outside the range of the bar and is not shown. The guarded
            // pointer turns null once the bar is deleted, which is why it is tested after the
            // events have run.
            if (next <= n && bar)
                bar->setValue(next);
        });
        LetWindowEventsRun();
        sReturn = walk.Rest();
    });
}
