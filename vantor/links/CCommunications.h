#pragma once

#include "vantor/links/LinkLedger.h"

#include <QObject>
#include <QString>
#include <memory>

// The owner of the two driver objects of the driver library and the receiver
// of their events: link state to the main window, test lines to the open
// communications dialog, output state to the EUT power display, stop
// requests to the running test.
//
// The drivers are automation objects reached by member name. Whoever makes a
// driver call keeps a copy of the reference for the call: the events the
// call raises may start a reconfiguration that replaces `Communications`,
// and the driver must outlive that.
class CCommunications : public QObject {
    Q_OBJECT

public:
    // Creates the AC source driver, then the AC switch driver, by ProgID.
    // A creation error (429) reaches the caller.
    CCommunications();
    ~CCommunications() override;

    std::shared_ptr<QObject> mAcSwitch() const { return acSwitch_; }
    std::shared_ptr<QObject> mACSource() const { return acSource_; }
    // Assigning a driver connects its events to this object's handlers and
    // disconnects the one it replaces.
    void setmAcSwitch(std::shared_ptr<QObject> driver);
    void setmACSource(std::shared_ptr<QObject> driver);
    // Whether the link of `driver` (the source's or the switch's) was closed
    // while a run was under way (the run's error handling gave it up) and
    // has not been opened since, as its ledger keeps it.
    bool LinkWasLostInRun(const QObject* driver) const;
    // What the link of "AC source" or "AC switch" (any other text: the
    // source) was sent of the lines that leave the bench safe, what its
    // instrument confirmed, and what the run did to it; a new bench starts
    // with nothing owed.
    LinkLedger& LedgerOf(const QString& instrument);

private slots:
    void mACSource_ReflectCommsState(int nState);
    void mACSource_ReflectCommsTest(int nIndex, const QString& sString, int nColour);
    void mACSource_ReflectOutputState(int nState);
    void mACSource_StopTheTest(const QString& sComment);
    void mAcSwitch_ReflectCommsState(int nState);
    void mAcSwitch_ReflectCommsTest(int nIndex, const QString& sString, int nColour);
    void mAcSwitch_StopTheTest(const QString& sComment);
    // Both drivers ask before each line whether it may go out.
    void Drivers_LineGate(const QString& line, QString& refusal);

private:
    void Connect(QObject* driver, const char* signal, const char* slot);

    std::shared_ptr<QObject> acSwitch_;
    std::shared_ptr<QObject> acSource_;
    // Set while the handler's own phase selection runs, so that the source
    // rejecting that command too does not start another one.
    bool selectingPhase_ = false;
    LinkLedger switchLedger_{QStringLiteral("AC switch")};
    LinkLedger sourceLedger_{QStringLiteral("AC source")};
};
