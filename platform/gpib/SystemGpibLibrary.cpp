/*
 * Carries out the GPIB calls through a shared library opened at run time. The constructor looks up
 * each call by name, and the library is usable only when all of them are found. A call first
 * passes Ready, then runs the library's function, then copies the library's status into status_
 * with ReadBack. Reads go through ReadInto, which also sizes the buffer. ibdev and ibonl keep
 * open_, the record of descriptors that DescriptorOpen answers from.
 */
#include "platform/gpib/SystemGpibLibrary.h"

#include "common/VbError.h"
#include "platform/gpib/Ni488.h"

#include <QFile>
#include <algorithm>
#include <dlfcn.h>
#include <vector>

namespace gpib {
namespace {

// dlerror hands out a message once and clears it, so the text is fetched a single time and kept;
// with no error pending the result is a null string.
QString LoaderError()
{
    const char* text = ::dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

// An address list as the library reads it: ended by NOADDR, whether or not
// the caller's list was.
std::vector<calls::Addr4882_t> AddressArray(const QList<short>& addresses)
{
    std::vector<calls::Addr4882_t> array;
    for (short address : addresses) {
        if (address == NOADDR)
            break;
        array.push_back(static_cast<calls::Addr4882_t>(address));
    }
    // The cast turns -1 into 0xFFFF, the end mark the library looks for. The list {5, NOADDR, 7}
    // becomes {5, 0xFFFF}, and an empty list becomes the end mark alone.
    array.push_back(static_cast<calls::Addr4882_t>(NOADDR));
    return array;
}

// What may be written of `data`: never more than it holds.
long Length(const QByteArray& data, qint32 count)
{
    // A count of 10 for 4 bytes of data gives 4, and a negative count gives 0.
    return static_cast<long>(std::clamp<qsizetype>(count, 0, data.size()));
}

} // namespace

SystemGpibLibrary::SystemGpibLibrary(const QString& file)
    : file_(file)
{
    ::dlerror();
    // Bound at once, so a library that cannot work fails here, not in a call.
    handle_ = ::dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // Read before any other loader call can replace the message. The return skips the lookups,
        // which need a handle.
        problem_ = LoaderError();
        return;
    }
    // Set before the lookups because Find only ever lowers it: one missing call is enough to make
    // the library unusable.
    usable_ = true;
    Find(calls_.ibdev, "ibdev");
    Find(calls_.ibwrt, "ibwrt");
    Find(calls_.ibrd, "ibrd");
    Find(calls_.ibtmo, "ibtmo");
    Find(calls_.ibeos, "ibeos");
    Find(calls_.ibeot, "ibeot");
    Find(calls_.ibclr, "ibclr");
    Find(calls_.ibonl, "ibonl");
    Find(calls_.SendIFC, "SendIFC");
    Find(calls_.SendCmds, "SendCmds");
    Find(calls_.SendSetup, "SendSetup");
    Find(calls_.SendDataBytes, "SendDataBytes");
    Find(calls_.Send, "Send");
    Find(calls_.ReceiveSetup, "ReceiveSetup");
    Find(calls_.RcvRespMsg, "RcvRespMsg");
    Find(calls_.Receive, "Receive");
    Find(calls_.EnableLocal, "EnableLocal");
    Find(calls_.EnableRemote, "EnableRemote");
    Find(calls_.ThreadIbsta, "ThreadIbsta");
    Find(calls_.ThreadIberr, "ThreadIberr");
    Find(calls_.ThreadIbcntl, "ThreadIbcntl");
    Dl_info info{};
    // Replaces the name asked for with the path the loader reports for the file that holds ibdev,
    // so a bare library name becomes the file actually in use.
    if (calls_.ibdev && ::dladdr(reinterpret_cast<void*>(calls_.ibdev), &info) && info.dli_fname)
        file_ = QFile::decodeName(info.dli_fname);
    // The library stays loaded for the life of the process: what it started
    // (a board's interrupt handling, threads) may outlive this object.
}

template <typename Call>
void SystemGpibLibrary::Find(Call& call, const char* name)
{
    call = reinterpret_cast<Call>(::dlsym(handle_, name));
    if (call)
        return;
    // Only the first missing call is reported, since usable_ is still true just for that one.
    if (usable_)
        problem_ = QStringLiteral("%1 has no %2").arg(file_, QLatin1String(name));
    usable_ = false;
}

// Has to come before any use of calls_, whose pointers may be null in an unusable library. On
// refusal it leaves a complete status, 0x8000 | 0x0100 = 0x8100 with EDVR and no bytes, so callers
// see a failed call and not the result of an earlier one.
bool SystemGpibLibrary::Ready()
{
    if (usable_)
        return true;
    status_.sta = ERR | CMPL;
    status_.err = EDVR;
    status_.cntl = 0;
    return false;
}

// The library keeps its status per thread and for the last call only, so this must run on the
// thread that made the call and before that thread makes another.
int SystemGpibLibrary::ReadBack()
{
    status_.sta = calls_.ThreadIbsta();
    status_.err = calls_.ThreadIberr();
    status_.cntl = static_cast<qint32>(calls_.ThreadIbcntl());
    return status_.sta;
}

// The buffer is made at full size for the library to write into, then cut to the bytes it reports:
// a count of 100 with 12 transferred leaves 12. A negative count becomes an empty buffer. Bytes
// that arrived before an error or timeout are kept as far as the count reports them.
template <typename Read>
void SystemGpibLibrary::ReadInto(QByteArray& buffer, qint32 count, Read read)
{
    buffer = QByteArray(qMax(0, count), '\0');
    read(buffer.data(), static_cast<long>(buffer.size()));
    ReadBack();
    // The clamp keeps a reported count outside 0 to the buffer size from reaching truncate.
    buffer.truncate(std::clamp<qsizetype>(status_.cntl, 0, buffer.size()));
}

int SystemGpibLibrary::ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    if (!Ready())
        return -1;
    const int ud = calls_.ibdev(board, pad, sad, tmo, eot, eos);
    ReadBack();
    // Recorded only when the descriptor and the status both show success. Unlike the other device
    // calls, this one returns the descriptor, not the status word.
    if (ud >= 0 && !(status_.sta & ERR))
        open_.insert(ud);
    return ud;
}

int SystemGpibLibrary::ibwrt(int ud, const QByteArray& data, qint32 count)
{
    if (!Ready())
        return status_.sta;
    calls_.ibwrt(ud, data.constData(), Length(data, count));
    return ReadBack();
}

int SystemGpibLibrary::ibrd(int ud, QByteArray& buffer, qint32 count)
{
    if (!Ready()) {
        // Cleared so that an earlier reply left in the buffer is not taken for the answer to this
        // read.
        buffer.clear();
        return status_.sta;
    }
    ReadInto(buffer, count, [&](void* data, long size) { calls_.ibrd(ud, data, size); });
    return status_.sta;
}

int SystemGpibLibrary::ibtmo(int ud, int code)
{
    if (!Ready())
        return status_.sta;
    calls_.ibtmo(ud, code);
    return ReadBack();
}

int SystemGpibLibrary::ibeos(int ud, int value)
{
    if (!Ready())
        return status_.sta;
    calls_.ibeos(ud, value);
    return ReadBack();
}

int SystemGpibLibrary::ibeot(int ud, int value)
{
    if (!Ready())
        return status_.sta;
    calls_.ibeot(ud, value);
    return ReadBack();
}

int SystemGpibLibrary::ibclr(int ud)
{
    if (!Ready())
        return status_.sta;
    calls_.ibclr(ud);
    return ReadBack();
}

int SystemGpibLibrary::ibonl(int ud, int value)
{
    if (!Ready())
        return status_.sta;
    calls_.ibonl(ud, value);
    // Taken offline, the descriptor is gone whatever the call reported.
    if (value == 0)
        open_.erase(ud);
    return ReadBack();
}

void SystemGpibLibrary::SendIFC(int board)
{
    if (!Ready())
        return;
    calls_.SendIFC(board);
    ReadBack();
}

void SystemGpibLibrary::SendCmds(int board, const QByteArray& commands, qint32 count)
{
    if (!Ready())
        return;
    calls_.SendCmds(board, commands.constData(), Length(commands, count));
    ReadBack();
}

void SystemGpibLibrary::SendSetup(int board, const QList<short>& addresses)
{
    if (!Ready())
        return;
    // Held in a local because the library gets a bare pointer, which must stay valid until the
    // call returns.
    const std::vector<calls::Addr4882_t> list = AddressArray(addresses);
    calls_.SendSetup(board, list.data());
    ReadBack();
}

void SystemGpibLibrary::SendDataBytes(int board, const QByteArray& data, qint32 count, int eotMode)
{
    if (!Ready())
        return;
    calls_.SendDataBytes(board, data.constData(), Length(data, count), eotMode);
    ReadBack();
}

void SystemGpibLibrary::Send(int board, short address, const QByteArray& data, qint32 count, int eotMode)
{
    if (!Ready())
        return;
    // The cast keeps all 16 bits, with the primary address in the low byte and the secondary in
    // the high byte: 0x6005 is primary 5, secondary 0x60.
    calls_.Send(board, static_cast<calls::Addr4882_t>(address), data.constData(), Length(data, count), eotMode);
    ReadBack();
}

void SystemGpibLibrary::ReceiveSetup(int board, short address)
{
    if (!Ready())
        return;
    calls_.ReceiveSetup(board, static_cast<calls::Addr4882_t>(address));
    ReadBack();
}

void SystemGpibLibrary::RcvRespMsg(int board, QByteArray& buffer, qint32 count, int termination)
{
    if (!Ready()) {
        buffer.clear();
        return;
    }
    ReadInto(buffer, count, [&](void* data, long size) { calls_.RcvRespMsg(board, data, size, termination); });
}

void SystemGpibLibrary::Receive(int board, short address, QByteArray& buffer, qint32 count, int termination)
{
    if (!Ready()) {
        buffer.clear();
        return;
    }
    ReadInto(buffer, count, [&](void* data, long size) {
        calls_.Receive(board, static_cast<calls::Addr4882_t>(address), data, size, termination);
    });
}

void SystemGpibLibrary::EnableLocal(int board, const QList<short>& addresses)
{
    if (!Ready())
        return;
    const std::vector<calls::Addr4882_t> list = AddressArray(addresses);
    calls_.EnableLocal(board, list.data());
    ReadBack();
}

void SystemGpibLibrary::EnableRemote(int board, const QList<short>& addresses)
{
    if (!Ready())
        return;
    const std::vector<calls::Addr4882_t> list = AddressArray(addresses);
    calls_.EnableRemote(board, list.data());
    ReadBack();
}

// An unusable library is reported by an exception here, not through the status variables, so
// callers must be ready for VbError 48.
int SystemGpibLibrary::RegisterResult() const
{
    // The library keeps its status per thread and is asked for it after each
    // call: there is nothing to register.
    if (usable_)
        return 0;
    throw VbError(48, QStringLiteral("Error in loading DLL (%1)").arg(problem_));
}

// Answered from the record kept here without asking the library, so the status of the last call is
// left untouched.
bool SystemGpibLibrary::DescriptorOpen(int ud) const
{
    return open_.count(ud) != 0;
}

// Clears only what this object remembers; no library call is made, so nothing is taken offline by
// it.
void SystemGpibLibrary::Reset()
{
    status_ = GpibStatus{};
    open_.clear();
}

} // namespace gpib
