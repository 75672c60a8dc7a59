#pragma once

#include "common/VbError.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <memory>
#include <optional>

// The main program's automation class. Other programs drive the main window
// through it much as an operator would; every member acts on the one main
// window and the shared objects, and the object keeps only its three report
// settings. The session-bus server (RemotecontrolServer) gives each client
// connection an object of its own and calls these members.
class Remotecontrol : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ReportPrintAfterTest READ ReportPrintAfterTest WRITE SetReportPrintAfterTest)
    Q_PROPERTY(bool ReportSaveAfterTest READ ReportSaveAfterTest WRITE SetReportSaveAfterTest)
    Q_PROPERTY(QString ReportName READ ReportName WRITE SetReportName)
    Q_PROPERTY(QString TestComment READ TestComment WRITE SetTestComment)
    Q_PROPERTY(QString TestDescription READ TestDescription)
    Q_PROPERTY(QString TestStatus READ TestStatus)
    Q_PROPERTY(QString TestState READ TestState)
    Q_PROPERTY(bool Maximized READ Maximized WRITE SetMaximized)

public:
    // The run states a client reads through TestState.
    enum State {
        AppletStateStopped = 0,
        AppletStateRunning = 1,
        AppletStateNotInUse = 2,
        AppletStateFinished = 3,
        AppletStatePaused = 4,
    };
    Q_ENUM(State)
    // The run's phase as the state a client reads.
    static State StateOfTheRun();

    Remotecontrol();
    ~Remotecontrol() override;

    Q_INVOKABLE void start();
    Q_INVOKABLE void Quit();
    Q_INVOKABLE QVariant TestLoadFile(const QString& sFileName);
    Q_INVOKABLE QVariant TestRun();
    Q_INVOKABLE QVariant TestPause();
    Q_INVOKABLE bool IsLoaded() const;
    Q_INVOKABLE QVariant TestStop();
    Q_INVOKABLE QVariant TestStepByStep();
    Q_INVOKABLE QVariant TestSingle();

    bool ReportPrintAfterTest() const { return reportPrintAfterTest_; }
    void SetReportPrintAfterTest(bool value) { reportPrintAfterTest_ = value; }
    bool ReportSaveAfterTest() const { return reportSaveAfterTest_; }
    void SetReportSaveAfterTest(bool value) { reportSaveAfterTest_ = value; }
    // "temp.rpf" while no name was given.
    QString ReportName() const;
    void SetReportName(const QString& value) { reportName_ = value; }

    Q_INVOKABLE QVariant TestPrintReport(const QString& szReportName);
    Q_INVOKABLE QVariant TestPrintTestSetup(const QString& szTestFileName);
    Q_INVOKABLE QVariant TestLoadReport(const QString& szReportName);

    // Header and footer parameters of the report by position (1 up); a
    // position outside the report's parameters reads "" and writes nothing.
    Q_INVOKABLE qint16 ReportNumberHeaderParameters() const;
    Q_INVOKABLE QString ReportHeaderParameterValue(qint16 Index) const;
    Q_INVOKABLE void ReportHeaderParameterValue(qint16 Index, const QString& value);
    Q_INVOKABLE void ReportHeaderParamererName(qint16 Index, const QString& value);
    Q_INVOKABLE QString ReportHeaderParameterName(qint16 Index) const;
    Q_INVOKABLE qint16 ReportNumberFooterParameters() const;
    Q_INVOKABLE QString ReportFooterParameterValue(qint16 Index) const;
    Q_INVOKABLE void ReportFooterParameterValue(qint16 Index, const QString& value);
    Q_INVOKABLE void ReportFooterParamererName(qint16 Index, const QString& value);
    Q_INVOKABLE QString ReportFooterParameterName(qint16 Index) const;

    QString TestComment() const;
    void SetTestComment(const QString& value);
    // Accepted; changes nothing.
    Q_INVOKABLE void TestEquipmentTested(const QString& value);
    QString TestDescription() const;
    QString TestStatus() const;
    // The run state as decimal text: "0", "1", "3" or "4".
    QString TestState() const;
    bool Maximized() const;
    void SetMaximized(bool value);
    // Write-only.
    Q_INVOKABLE void Minimized(bool value);

private:
    // Members without a caller, kept with the class.
    QList<QStringList> GetReportHeaderArray() const;
    void SetReportHeaderArray(const QList<QStringList>& rows);
    int TestVariationCount() const;

    bool reportPrintAfterTest_ = false;
    bool reportSaveAfterTest_ = false;
    QString reportName_;
};

// The newest automation object whose client is still there; null when
// there is none, or after Quit.
Remotecontrol* RemoteControlObject();
// True once a client called Quit: every later member call fails.
bool RemoteControlQuitCalled();
// The start of a client's run (TestRun, TestSingle, TestStepByStep) whose
// run has ended and been recorded while its call has not returned yet (the
// close-down may run before it does): the error its call answers with, none
// for a run that ended as it should.
struct EndedStart {
    std::optional<VbError> error;
};
std::optional<EndedStart> EndedClientStart();
// True while the close a Quit made waits for the run it stopped to return:
// whether it closes the program is known once that close has been made
// (WhenTheCloseAfterTheRunEnds), and QuitFailure tells it then.
bool QuitWaitsForTheRun();
// Why the Quit's close left the program open (error 5, "The program was not
// closed: " and what could not be kept where), the Quit taken back so that
// the program serves its clients on; none when the window has closed.
std::optional<VbError> QuitFailure();

// Every object registers itself when made and leaves the list when
// destroyed; the server also takes an object off the list as soon as its
// client has left the bus, even while one of its calls still runs.
// RemoteControlActive is True while the list holds an object.
void ForgetRemoteControlObject(const Remotecontrol* object);
// Forgets the Quit call (a server registered anew serves again).
void ResetRemoteControlQuit();

// The window's one-shot start of a run that TestRun requests: the timer
// tmrOleServer on the main window (made disabled, interval 0, when first
// asked for) and its tick, which runs the GO press.
namespace ui {
class WindowTimer;
}
ui::WindowTimer* LoadOleServerTimer();
void tmrOleServer_Timer();
