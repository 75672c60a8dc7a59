#pragma once

#include "platform/gpib/Gpib488Calls.h"
#include "platform/gpib/GpibDriver.h"

#include <QString>
#include <set>

namespace gpib {

// The system's GPIB library, loaded at run time: every call goes to its C
// call of the same name, and its status word, error number and count are
// read back after each call. A library that could not be loaded, or lacks
// one of the calls, is not used: every call then fails with EDVR, and
// registering the status variables raises the error of a driver that cannot
// be loaded, naming the reason.
class SystemGpibLibrary : public GpibDriver {
public:
    // Loads `file` (a bare name is looked up as the dynamic loader does).
    explicit SystemGpibLibrary(const QString& file);

    // The file could be loaded (it may still lack calls).
    bool Loaded() const { return handle_ != nullptr; }
    // Loaded with every call.
    bool Usable() const { return usable_; }
    // Why the library is not usable; empty when it is.
    const QString& Problem() const { return problem_; }
    // The file as loaded (the full path when the loader tells it).
    const QString& File() const { return file_; }

    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override;
    int ibwrt(int ud, const QByteArray& data, qint32 count) override;
    int ibrd(int ud, QByteArray& buffer, qint32 count) override;
    int ibtmo(int ud, int code) override;
    int ibeos(int ud, int value) override;
    int ibeot(int ud, int value) override;
    int ibclr(int ud) override;
    int ibonl(int ud, int value) override;

    void SendIFC(int board) override;
    void SendCmds(int board, const QByteArray& commands, qint32 count) override;
    void SendSetup(int board, const QList<short>& addresses) override;
    void SendDataBytes(int board, const QByteArray& data, qint32 count, int eotMode) override;
    void Send(int board, short address, const QByteArray& data, qint32 count, int eotMode) override;
    void ReceiveSetup(int board, short address) override;
    void RcvRespMsg(int board, QByteArray& buffer, qint32 count, int termination) override;
    void Receive(int board, short address, QByteArray& buffer, qint32 count, int termination) override;
    void EnableLocal(int board, const QList<short>& addresses) override;
    void EnableRemote(int board, const QList<short>& addresses) override;

    int RegisterResult() const override;
    bool DescriptorOpen(int ud) const override;
    void Reset() override;

private:
    struct Calls {
        decltype(&calls::ibdev) ibdev = nullptr;
        decltype(&calls::ibwrt) ibwrt = nullptr;
        decltype(&calls::ibrd) ibrd = nullptr;
        decltype(&calls::ibtmo) ibtmo = nullptr;
        decltype(&calls::ibeos) ibeos = nullptr;
        decltype(&calls::ibeot) ibeot = nullptr;
        decltype(&calls::ibclr) ibclr = nullptr;
        decltype(&calls::ibonl) ibonl = nullptr;
        decltype(&calls::SendIFC) SendIFC = nullptr;
        decltype(&calls::SendCmds) SendCmds = nullptr;
        decltype(&calls::SendSetup) SendSetup = nullptr;
        decltype(&calls::SendDataBytes) SendDataBytes = nullptr;
        decltype(&calls::Send) Send = nullptr;
        decltype(&calls::ReceiveSetup) ReceiveSetup = nullptr;
        decltype(&calls::RcvRespMsg) RcvRespMsg = nullptr;
        decltype(&calls::Receive) Receive = nullptr;
        decltype(&calls::EnableLocal) EnableLocal = nullptr;
        decltype(&calls::EnableRemote) EnableRemote = nullptr;
        decltype(&calls::ThreadIbsta) ThreadIbsta = nullptr;
        decltype(&calls::ThreadIberr) ThreadIberr = nullptr;
        decltype(&calls::ThreadIbcntl) ThreadIbcntl = nullptr;
    };

    template <typename Call>
    void Find(Call& call, const char* name);
    // False (EDVR) when the library is not usable.
    bool Ready();
    // The status of the call just made.
    int ReadBack();
    // A read of at most `count` bytes into `buffer` through `read`.
    template <typename Read>
    void ReadInto(QByteArray& buffer, qint32 count, Read read);

    void* handle_ = nullptr;
    bool usable_ = false;
    QString file_;
    QString problem_;
    Calls calls_;
    std::set<int> open_;
};

} // namespace gpib
