#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace gpib {

// The status variables a GPIB driver leaves after each call.
struct GpibStatus {
    int sta = 0;      // status word
    int err = 0;      // error number, meaningful when ERR is set
    qint32 cntl = 0;  // bytes transferred
};

// One implementation of the NI-488.2 calls (Ni488.h): the built-in calls
// over the installed bus, or the system's GPIB library loaded at run time.
// Each keeps the status of its last call.
class GpibDriver {
public:
    virtual ~GpibDriver() = default;

    const GpibStatus& Status() const { return status_; }
    void SetStatus(const GpibStatus& status) { status_ = status; }

    virtual int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) = 0;
    virtual int ibwrt(int ud, const QByteArray& data, qint32 count) = 0;
    virtual int ibrd(int ud, QByteArray& buffer, qint32 count) = 0;
    virtual int ibtmo(int ud, int code) = 0;
    virtual int ibeos(int ud, int value) = 0;
    virtual int ibeot(int ud, int value) = 0;
    virtual int ibclr(int ud) = 0;
    virtual int ibonl(int ud, int value) = 0;

    virtual void SendIFC(int board) = 0;
    virtual void SendCmds(int board, const QByteArray& commands, qint32 count) = 0;
    virtual void SendSetup(int board, const QList<short>& addresses) = 0;
    virtual void SendDataBytes(int board, const QByteArray& data, qint32 count, int eotMode) = 0;
    virtual void Send(int board, short address, const QByteArray& data, qint32 count, int eotMode) = 0;
    virtual void ReceiveSetup(int board, short address) = 0;
    virtual void RcvRespMsg(int board, QByteArray& buffer, qint32 count, int termination) = 0;
    virtual void Receive(int board, short address, QByteArray& buffer, qint32 count, int termination) = 0;
    virtual void EnableLocal(int board, const QList<short>& addresses) = 0;
    virtual void EnableRemote(int board, const QList<short>& addresses) = 0;

    // What registering the status variables answers (0 done, 1 already
    // registered, 2/3 refused); raises VbError 48 when there is no driver to
    // load.
    virtual int RegisterResult() const = 0;
    // Whether a unit descriptor opened through this driver is still online.
    virtual bool DescriptorOpen(int ud) const = 0;
    // Forgets every descriptor and resets the status (tests).
    virtual void Reset() = 0;

protected:
    GpibStatus status_;
};

} // namespace gpib
