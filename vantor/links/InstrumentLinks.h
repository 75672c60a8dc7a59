#pragma once

#include <QString>

// The main program's side of the two instrument links: opening and closing
// a link from the interface settings, the instrument's resource name, the
// AC source's default state after opening, and the EUT power display. Every
// instrument command is a call of a driver member; link changes come back as
// driver events (CCommunications). Errors reach the caller.

// "AC SWITCH" opens the switch link, "AC SOURCE" the source link (any text
// holding SWITCH, else SOURCE); anything else does nothing.
void OpenSourceCommunications(const QString& device);
// "AC SWITCH" or "AC SOURCE" closes that link; anything else does nothing.
void CloseSourceCommunications(const QString& device);
// The resource name of a device from its settings: "ASRL<port>::INSTR" for
// a serial link, "GPIB0::<address>::INSTR" otherwise. A text holding
// "ACSWITCH" names the switch, anything else the source.
QString BuildVisaResourceName(const QString& device);
// AC output on the 300 V range.
void SetSourceDefaultMode();
// Asks the source whether its output is on and shows the answer. While
// no reply is awaited (NoReplyAwaited), the state the source was just
// set to is shown instead: the close's stop lines to a source that does not
// answer must not wait on it, nor lose their link over a read-back.
void RefreshEUTPowerState(int state = 0);
// The source's output as RefreshEUTPowerState last read it: the source
// driver's count of lines sent after the read, and the state ("0", "1"),
// empty when the source did not answer, and the same count of the read's
// first line. No read yet: counts of -1.
struct SourceOutputRead {
    int sentAs = -1;
    QString state;
    int firstSentAs = -1;
};
SourceOutputRead LastSourceOutputRead();
// 0 shows the supply off, 1 on; any other value changes nothing. An
// output-off line written to the source and not yet confirmed by it (its
// link's ledger says so) shows the supply off and says that it is not
// confirmed.
void ShowEUTPowerState(int state);
// The display again, once the source's ledger has judged its lines.
void ShowSourceOutputAsJudged();

// While one lives, no line awaits a reply: both drivers send without their
// error queries, and the source's output is not read back. On a close the
// stop and safe lines go out before any reply is awaited, so an
// instrument that does not answer holds back neither the next line (its
// error query would close the link first) nor the close. What was set
// before comes back after. Every stop line sent while the system closes the
// program takes it too.
class NoReplyAwaited {
public:
    NoReplyAwaited();
    ~NoReplyAwaited();
    NoReplyAwaited(const NoReplyAwaited&) = delete;
    NoReplyAwaited& operator=(const NoReplyAwaited&) = delete;

private:
    bool switchChecked_ = false;
    bool sourceChecked_ = false;
};

// The value of a setup parameter; a missing one raises error 5.
QString LinkSetting(const QString& name);
