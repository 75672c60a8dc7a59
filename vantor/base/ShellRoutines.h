#pragma once

#include <QString>
#include <functional>

class QKeyEvent;
class VbError;
class QLineEdit;
class QWidget;

// Small routines of the shell that the whole program shares: the seconds
// clock, the wait that keeps the windows alive, window placement, the key
// filter of numeric boxes, the main window's caption, the instrument-mode
// tests, the test-file dialog and the run-time error report.

// Seconds on the program's monotonic clock, with millisecond steps. Only
// differences of two readings mean anything.
double TimerSeconds();

// Returns after at least `ms` milliseconds, handling window events
// meanwhile (at least once, also for 0 or less). `unused` has no effect.
void WaitMilliseconds(int ms, bool unused = false);

// Centre a window on its screen; the offset form puts it left of the centre
// by two thirds of its width. A null window is left alone.
void CentreForm(QWidget* form);
void CentreFormOffset(QWidget* form);

// The text the numeric box held before the key being typed (shared by every
// numeric box: a key press and its release belong to one box at a time).
extern QString LastAcceptedText;

// Key-press filter of a numeric box: keeps digits, Backspace (8), Enter (13)
// and one "." where decimals are allowed; any other key becomes 0 (dropped)
// with a beep. Remembers the box's text first. Limits are not checked here.
void NumericKeyFilter(int& keyAscii, bool decimalAllowed, float minimum, float maximum, QLineEdit* box);

// The key code a key press stands for, as a classic key-press handler gets
// it: Backspace 8, Enter 13, a character its code; 0 for a key that is not a
// character, such as an arrow, Tab, Delete or a Ctrl shortcut.
int KeyAscii(const QKeyEvent* event);

// Key-release check: when the box's value now exceeds the maximum, beep and
// put back the text remembered by NumericKeyFilter. The minimum is not
// checked.
void CheckMaxValue(bool decimalAllowed, float minimum, float maximum, QLineEdit* box);

// Sets the main window's caption: "Vantor  < name > " ("Untitled" for an
// empty name).
void SetMainCaption(const QString& name);

// True unless the setting AC_SWITCH_MODE (AC_SOURCE_MODE) contains "NO" in
// any case; a missing setting counts as empty (true).
bool IsAcSwitchMode();
bool IsAcSourceMode();

// Opens the test-file dialog: action 1 open, 2 save as (asking before
// overwriting), 5 printer set-up. Returns the chosen path. Cancel raises
// error 32755 ("Cancel was selected."), which callers take as "no file".
// The open and save dialogs start in the settings directory, where tests
// are kept, and then in the folder of the last file chosen in either.
QString SetupTestFileDialog(const QString& title, int action, const QString& pattern);
// The test-file dialogs start in the settings directory again (the
// program's start-up).
void ForgetTestFileFolder();

// Routines that do nothing in this system: no query reaches an instrument
// (the reply is always empty), the end of a test is silent, an invalid drop
// is not signalled.
QString QueryInstrument(const QString& command, int unused, bool replyWanted);
void BeepAfterTest();
void SignalInvalidDrop();

// One beep of the computer. Tests may set BeepHook to count beeps; when set
// it is called instead of the sound.
void Beep();
extern std::function<void()> BeepHook;

// The run-time error report of an error nothing handled.
void ShowRunTimeError(const VbError& error);
void ShowRunTimeError(const QString& description);
