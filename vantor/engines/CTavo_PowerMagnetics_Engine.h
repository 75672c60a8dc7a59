#pragma once

#include "vantor/model/CEngine.h"

#include <QString>
#include <QVariant>
#include <optional>

// The engine of the power-frequency magnetic-field tests (types 14 and 15).
// Each step sets the source frequency, turns the FIELD run value into a coil
// current through the coil's factor, estimates by a two-point regression the
// voltage that drives it, sets the source's range and current limit, applies
// a share of the estimate and then holds the measured current inside the
// TOLERANCE band by correcting the voltage until the step's time is over.
// With the option GENERATE_FULL_TEST_REPORT every measurement becomes a row
// of the temporary results log. Every instrument action goes to output 1,
// phase 1 of the AC source of Communications.
//
// Before the first instrument command Run and a single step refuse (error
// 5, with the reason) a test that cannot run: no coil, a coil factor that is
// not a number above 0, no FIELD or FREQUENCY variation, a FIELD value of 0
// or less, no numeric TOLERANCE, or loop counts above 32,767.
class CTavo_PowerMagnetics_Engine : public CEngine {
public:
    // Appends one row to the temporary results log (the header first, once
    // per run) when GENERATE_FULL_TEST_REPORT holds "YES"; errors ignored.
    QVariant LogResultsToTempFile(const QString& sTime, const QString& sFrequency, const QString& sTargetField,
                                  const QString& sTargetCurrent, const QString& sActualCurrent,
                                  const QString& sActualVoltage, const QString& sFaulttype);
    // The voltage that drives the current, from two test voltages; 0 after
    // a stop or an error (1: equal currents with a link open; 4: negative).
    double PerformRegressionTest(double dCurrent);
    // Whether the range the voltage needs can give the current (error 2 or
    // 3 when not, none when the source has no capacity).
    bool DetermineHardwareCanGiveCurrent(double dCurrent, float fVoltage);
    bool DetermineHardwareCanGiveCurrent_DC(double dCurrent, float fVoltage);
    // Picks the source's range by its current capacity and sets it when the
    // capacity check holds.
    bool SetVoltageRangetoCurrent(double dCurrent, double dVoltageSetting);
    // Sets the source's current limit for the current (7 A up to 5 A, else
    // 130 %), held below the range's capacity; false when it cannot be had.
    bool SetCurrentlimit(double dCurrent);

    QVariant Run() override;
    QVariant InterpretVariationstoCommands(QString sIdentifier, QString sValue) override;
    QVariant ExecuteSingleStep(qint32 lFirstPulse, qint32& lPulseCount, bool& bTimeTaken,
                               qint16 iStepduration) override;
    QVariant StopTest() override;
    // Writes the three header lines of the results log into the open output
    // file of that number.
    QVariant LogTheResultsHeader(qint16 FileNumber) override;
    QVariant InitializeSequence() override;
    QVariant Validate() override;

    // The three header lines of the results log.
    static QStringList ResultsLogHeader();

    // Reads the AC source's current protection back once the lines that put
    // it back as a run found it are confirmed: read other than found, they
    // go again, judged, and it is read once more; still other or not read,
    // they are owed, and the log and the run's record say what was read. The
    // log names `who`. With `until` (a time on the program's clock), the reads
    // end by then. Whether it read back as found (also when no run left one
    // to read).
    static bool ReadBackProtection(const char* who, qint64 until = 0);
    // The program ends: no later run puts back what the last one found.
    static void ForgetProtectionFound();

private:
    enum class Outcome { Closing, Return };

    // The source's current protection as the last run found it (state and
    // delay, as the source answered): every end of the run, and every stop
    // after it, puts it back.
    struct Protection {
        QString state;
        QString delay;
    };
    std::optional<Protection> foundProtection_;
    // The lines that put the protection back went out since the run turned
    // it on (a stop's): whatever came of them, the source's ledger judges
    // them, reads the protection back and owes them again where needed; the
    // run's scope, left after them, sends them no more.
    bool protectionPutBack_ = false;
    // The protection a run found and has not yet read back on the source
    // (the source's link was closed, the lines that put it back were lost or
    // await their confirmation): the source may still hold the run's, so the
    // next run puts back this one, not what it reads, whichever engine runs
    // it.
    static std::optional<Protection> owedProtection_;
    // Puts the protection back as the run found it, and reads it back; the
    // log names `who`.
    void RestoreProtection(const char* who);

    // The scope of a run, or of a single step, whose set-up turned the
    // protection on. A return before its end puts the protection back with
    // errors ignored; a stop or an error puts it back with the stop lines;
    // Done is the end the run came to, which puts it back under the run's
    // checks (a refusal there ends the run as any refusal does).
    class ProtectionPutBack {
    public:
        explicit ProtectionPutBack(CTavo_PowerMagnetics_Engine& engine);
        ~ProtectionPutBack();
        void Done();
        ProtectionPutBack(const ProtectionPutBack&) = delete;
        ProtectionPutBack& operator=(const ProtectionPutBack&) = delete;

    private:
        CTavo_PowerMagnetics_Engine& engine_;
        bool done_ = false;
    };
    // Whether Run is under way: its steps leave the protection to its end.
    bool runUnderWay_ = false;

    double SetVoltageAndMeasureCurrent(double voltage);
    double ApplyTestVoltage(double voltage);
    static double InterpolateVoltageForCurrent(double I1, double I2, double V1, double V2, double wanted);
    void PromptSwitchPosition();
    static QString ClassifyCurrent(double current, double lower, double upper);

    void RefuseUnrunnableTest() const;
    Outcome Regulate(double T0, qint32 stepSeconds, double It, double lower, double upper, float f, double& V);
    void Row(double elapsed, const char* timePattern, double It, double current, double voltage,
             const QString& classification);
    [[noreturn]] void EndAtSkippedStep(double It);

    bool headerWritten_ = false;
    double runStartTime_ = 0;
    QString limitNote_;
};
