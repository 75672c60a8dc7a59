/*
 * Offers the GPIB calls as free functions and passes each one to the driver active at that moment:
 * the library held by Library(), or else the built-in driver on the installed bus.
 * ChooseGpibDriver fills or empties that slot. The status functions read the same driver, so a new
 * choice also changes which status and descriptors are seen. InstallBus acts on the built-in
 * driver even while a library is active.
 */
#include "platform/gpib/Ni488.h"

#include "platform/gpib/BusGpibDriver.h"
#include "platform/gpib/GpibBus.h"
#include "platform/gpib/SystemGpibLibrary.h"

#include <memory>

namespace gpib {
namespace {

const char* const kSystemLibrary = "libgpib.so.0";
const char* const kLibraryVariable = "VANTOR_GPIB_LIBRARY";

// Made on first use and kept until the process ends, so a bus can be installed before any driver
// is chosen.
BusGpibDriver& BuiltIn()
{
    static BusGpibDriver driver;
    return driver;
}

// The system library when it was chosen (usable or not); nullptr: the
// built-in calls.
std::unique_ptr<SystemGpibLibrary>& Library()
{
    static std::unique_ptr<SystemGpibLibrary> library;
    return library;
}

QString& ChoiceLine()
{
    static QString line;
    return line;
}

// An unusable library still counts as the choice: its calls fail with EDVR instead of quietly
// reaching the bus.
GpibDriver& Active()
{
    if (Library())
        return *Library();
    return BuiltIn();
}

QString BuiltInLine(const QString& why)
{
    // The reason appears only when there is no bus. A bus installed later does not change a line
    // already stored.
    if (InstalledBus())
        return QStringLiteral("GPIB: simulated bus");
    return QStringLiteral("GPIB: no GPIB library (%1): GPIB instruments cannot be reached").arg(why);
}

} // namespace

void InstallBus(GpibBus* bus)
{
    BuiltIn().SetBus(bus);
}

GpibBus* InstalledBus()
{
    return BuiltIn().Bus();
}

QString ChooseGpibDriver()
{
    // Emptied first, because two of the paths below return without storing a library and rely on
    // the built-in calls being active.
    Library().reset();
    const QString named = qEnvironmentVariable(kLibraryVariable);
    if (named == QLatin1String("none")) {
        ChoiceLine() = BuiltInLine(QStringLiteral("%1=none").arg(QLatin1String(kLibraryVariable)));
        return ChoiceLine();
    }
    auto library = std::make_unique<SystemGpibLibrary>(named.isEmpty() ? QLatin1String(kSystemLibrary) : named);
    if (library->Usable()) {
        ChoiceLine() = QStringLiteral("GPIB: system library %1").arg(library->File());
    } else if (named.isEmpty() && !library->Loaded()) {
        // No system library installed: the calls stay built in.
        ChoiceLine() = BuiltInLine(library->Problem());
        return ChoiceLine();
    } else {
        // Reached by a named file that does not load, and by a library, named or default, that
        // loads but lacks a call.
        ChoiceLine() = QStringLiteral("GPIB: the GPIB library cannot be used (%1): GPIB instruments cannot be reached")
                           .arg(library->Problem());
    }
    Library() = std::move(library);
    return ChoiceLine();
}

QString GpibDriverLine()
{
    return ChoiceLine();
}

void ForgetGpibDriverChoice()
{
    Library().reset();
    ChoiceLine().clear();
}

int ibsta() { return Active().Status().sta & 0xFFFF; }
int iberr() { return Active().Status().err; }
// The low 16 bits read as signed: 40000 bytes give -25536 and 65536 give 0, so long transfers need
// ibcntl.
int ibcnt() { return static_cast<qint16>(Active().Status().cntl & 0xFFFF); }
qint32 ibcntl() { return Active().Status().cntl; }

void SetStatus(int sta, int err, qint32 cntl)
{
    Active().SetStatus(GpibStatus{sta, err, cntl});
}

qint64 TimeoutMilliseconds(int code)
{
    static const qint64 micro[] = {0, 10, 30, 100, 300, 1000, 3000, 10000, 30000, 100000, 300000,
                                   1000000, 3000000, 10000000, 30000000, 100000000, 300000000,
                                   1000000000};
    if (code < 0 || code > T1000s)
        return 0;
    // Rounded down to whole milliseconds: T300us gives 300 / 1000 = 0, and T10s, entry 13, gives
    // 10000000 / 1000 = 10000. A result of 0 covers TNONE, the codes under 1 ms and codes out of
    // range, so only the code itself tells them apart.
    return micro[code] / 1000;
}

int ibdev(int board, int pad, int sad, int tmo, int eot, int eos)
{
    return Active().ibdev(board, pad, sad, tmo, eot, eos);
}

int ibwrt(int ud, const QByteArray& data, qint32 count) { return Active().ibwrt(ud, data, count); }
int ibrd(int ud, QByteArray& buffer, qint32 count) { return Active().ibrd(ud, buffer, count); }
int ibtmo(int ud, int code) { return Active().ibtmo(ud, code); }
int ibeos(int ud, int value) { return Active().ibeos(ud, value); }
int ibeot(int ud, int value) { return Active().ibeot(ud, value); }
int ibclr(int ud) { return Active().ibclr(ud); }
int ibonl(int ud, int value) { return Active().ibonl(ud, value); }

void SendIFC(int board) { Active().SendIFC(board); }

void SendCmds(int board, const QByteArray& commands, qint32 count)
{
    Active().SendCmds(board, commands, count);
}

void SendSetup(int board, const QList<short>& addresses) { Active().SendSetup(board, addresses); }

void SendDataBytes(int board, const QByteArray& data, qint32 count, int eotMode)
{
    Active().SendDataBytes(board, data, count, eotMode);
}

void Send(int board, short address, const QByteArray& data, qint32 count, int eotMode)
{
    Active().Send(board, address, data, count, eotMode);
}

void ReceiveSetup(int board, short address) { Active().ReceiveSetup(board, address); }

void RcvRespMsg(int board, QByteArray& buffer, qint32 count, int termination)
{
    Active().RcvRespMsg(board, buffer, count, termination);
}

void Receive(int board, short address, QByteArray& buffer, qint32 count, int termination)
{
    Active().Receive(board, address, buffer, count, termination);
}

void EnableLocal(int board, const QList<short>& addresses) { Active().EnableLocal(board, addresses); }
void EnableRemote(int board, const QList<short>& addresses) { Active().EnableRemote(board, addresses); }

int RegisterGpibGlobalsForThread()
{
    return Active().RegisterResult();
}

int UnregisterGpibGlobalsForThread()
{
    return 0;
}

// Both drivers are reset, since the inactive one may still hold descriptors; the choice between
// them stays.
void ResetDriver()
{
    BuiltIn().Reset();
    if (Library())
        Library()->Reset();
}

bool DescriptorOpen(int ud)
{
    return Active().DescriptorOpen(ud);
}

} // namespace gpib
