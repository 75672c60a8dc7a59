#pragma once

#include "driverlib/acsource/DriverFrame.h"

// The AC source driver (Trelix32.ACSRC): the driver frame with the source's
// line terminator (a line feed once Initialise has run), its raw Send, and
// the translation of the source's error queue with the stop request
// StopTheTest.
class ACSRC : public DriverFrame {
    Q_OBJECT
    Q_PROPERTY(int CommsError MEMBER CommsError_)

public:
    Q_INVOKABLE explicit ACSRC(QObject* parent = nullptr);

    // Sends the text followed by the line terminator as it stands; no error
    // query, a reply is dropped.
    Q_INVOKABLE void Send(const QString& sString);

    // The source's error translator: shows the hardware-fault boxes and
    // raises StopTheTest; returns the table's result.
    int TranslateInstrumentErrorCode(const QString& reply);

    // The current-measurement timeout (ms) read when the link was opened.
    int MeasureCurrentTimeout() const { return measureCurrentTimeout_; }

signals:
    void ReflectOutputState(int nState);

protected:
    QString Terminator() const override { return lineTerminator_; }
    void DoInitialise() override;
    QVariant DoCheckForInstrumentError(bool bEcho) override;
    QVariant DoCloseComms() override;

private:
    void ReadMeasureCurrentTimeout();

    QString lineTerminator_;
    int CommsError_ = 0;
    int measureCurrentTimeout_ = 1000;
};
