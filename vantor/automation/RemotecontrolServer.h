#pragma once

#include <QString>

// The automation class on the user's own D-Bus session bus: bus name and
// interface "Vantor.Remotecontrol", object "/Remotecontrol". The class's
// methods are bus methods; its plain put/get pairs are bus properties
// (TestDescription, TestStatus and TestState read-only, TestEquipmentTested
// and Minimized write-only); its indexed pairs are methods: a get (n) -> s
// and a put (n, s). Each client connection gets an object of its own at its
// first call, released when the client leaves the bus. A reply leaves when
// the member returns; other calls, ticks and clicks are served nested
// meanwhile. An error raised by a member returns as the bus error
// "Vantor.Remotecontrol.Error" with the text "Error <number>: <text>".
//
// Registers the object and takes the bus name once the main window has
// loaded, or at the beginning of the start-up when another program started
// the program ("/DDE"); false (and the program runs on without automation)
// when there is no session bus or another program holds the name. Until the
// start-up has ended, a call other than IsLoaded is answered with an error
// that says so, and names the box the start-up waits on.
bool RegisterRemoteControlServer();
// The server registered during the start-up serves the window once it has
// loaded.
void ServeTheLoadedWindow();
// Leaves the bus and releases every client's object.
void UnregisterRemoteControlServer();
// True while the server holds the bus name.
bool RemoteControlServerRegistered();
// Waits (a second at most) until the answers the server has given have left
// for the bus, for a program about to end at once.
void DeliverRemoteControlAnswers();
// Answers now the call that started a client's run, once that run has
// ended and been recorded (EndedClientStart), though the call has not
// returned yet: the close-down calls it before it sends the bench a line,
// so that the client is not kept waiting by an instrument that does not
// answer. The call is answered once.
void AnswerEndedStartCalls();

// Answers now every Quit under way, or waiting for the close after the run
// it stopped: the close-down calls it once the close is made, before it
// sends the bench a line, so that an instrument that does not answer holds
// no client. The program ends as Quit asked.
void AnswerQuitCalls();

extern const QString RemoteControlServiceName; // "Vantor.Remotecontrol"
extern const QString RemoteControlObjectPath;  // "/Remotecontrol"
