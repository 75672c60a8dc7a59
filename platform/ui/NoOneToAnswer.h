#pragma once

#include "platform/clock/EventsServedWithin.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDialog;

// While no one is there to answer (the system is closing the program), the
// message boxes, the input box and the file and printer dialogs of
// platform/ui are not shown: each returns at once what closing it without a
// choice gives (Cancel, the most cautious button, an empty text), and the
// text it would have shown goes to the log. Setting it closes in that way
// every one that is open now.
namespace ui {

void SetNoOneToAnswer(bool noOne);
bool NoOneToAnswer();

// What is asked of someone: a message box, the input box, a file or printer
// dialog, one of the program's own windows (ExecWindow), or a notice: a box
// that only tells the operator to do something at the bench, and that no
// one there reads in a call.
enum class Asked { MessageBox, InputBox, OpenFile, SaveFile, PrinterSetup, Window, Notice };

// Who answers what is asked now.
enum class Answerer {
    Operator, // shown, and it waits for the operator (in tests: the responder)
    BoxTaker, // a box taker of the code that asks keeps what it says
    Call,     // the call served now: what it says is the call's answer
    NoOne,    // no one is there: it closes as its Cancel would, and the log names it
};

// The one rule every box, dialog and window of platform/ui asks before it
// shows; the first that holds answers:
// - a message box goes to the box takers of the code that asks it, not to
//   those of code it was served within (platform/clock/EventsServedWithin.h);
// - while no one is there to answer, no one does;
// - in a call served without an operator (all but the program's own windows)
//   the call answers; a notice is logged and not kept for the call, which it
//   does not fail;
// - else the operator.
// What answers instead of the operator has logged and kept what was asked.
Answerer WhoAnswers(Asked asked, const QString& title, const QString& text, int buttons = 0,
                    const QString& detail = QString());

// Closes every message box and dialog of platform/ui open now, innermost
// first, each as its Cancel would (the most cautious button): what waits on
// one goes on as if it was answered so. Those shown later are asked.
void CloseOpenDialogs();

// Runs one of the program's own windows modally (a form that waits for the
// operator: the comment, a set-up or details window). While it runs it is one
// of the open dialogs above, so whatever takes those down (a stop, the
// close, the system's signal) closes it as its Cancel would. While no one is
// there to answer it is not shown: it returns Rejected at once and the log
// names it.
int ExecWindow(QDialog& window);

// While one lives, a message box its code asks is offered to it before it
// shows: a box it takes is not shown and returns at once as closing it
// without a choice would (the most cautious button); what it says is the
// taker's to keep. The one made last is asked first. The events served
// below it (a click, a client's call, a stop) ask their own boxes of no
// taker made before.
class BoxTaker {
public:
    using Take = std::function<bool(const QString& title, const QString& prompt)>;
    explicit BoxTaker(Take take);
    ~BoxTaker();
    BoxTaker(const BoxTaker&) = delete;
    BoxTaker& operator=(const BoxTaker&) = delete;

private:
    BoxTaker* outer_;
    int depth_; // the events served within when it was made
    Take take_;
    friend bool TakenByABoxTaker(const QString& title, const QString& prompt);
};

// The work done while one lives is its own, though it runs inside a box
// taker's code (a stop served at a run's line gate asks the operator its
// own questions).
class OwnBoxes {
public:
    OwnBoxes() = default;
    OwnBoxes(const OwnBoxes&) = delete;
    OwnBoxes& operator=(const OwnBoxes&) = delete;

private:
    platform::EventsServedWithin own_;
};
// While another program's call is served (an automation client's), no one
// sits at the window for it either: the boxes and dialogs asked meanwhile
// are not shown and answer as above, and what each would have shown is
// logged and kept for the call, whose answer it is. A call served inside
// another (a client's call served while a run waits) keeps its own. The
// operator's work served inside a call cannot be told from the call's on
// the one thread: it is the call's too.
class CallWithoutOperator {
public:
    CallWithoutOperator();
    ~CallWithoutOperator();
    CallWithoutOperator(const CallWithoutOperator&) = delete;
    CallWithoutOperator& operator=(const CallWithoutOperator&) = delete;

    // The innermost call served now; null while none is.
    static CallWithoutOperator* Innermost();

    // What the boxes not shown would have said, oldest first, each as
    // "title: text".
    QStringList NotShown() const;

    // Shows the message boxes not shown so far to the operator, one after
    // the other in their order, and forgets them: they are the operator's,
    // not the call's answer (a load's own refusal of a file, which the
    // client learns once its message is closed). It returns at once: each
    // box waits beside the program, not inside the call, so a call served
    // while it waits does not hold this one's answer. Each is one of the
    // open dialogs until it closes.
    void ShowNotShownToTheOperator();
    // Runs `closed` once the last box shown above has closed, however it
    // closed and whatever was served meanwhile; at once when none is open.
    void WhenShownClosed(std::function<void()> closed);

private:
    friend bool TakenForACall(const QString& kind, const QString& title, const QString& text, int buttons,
                              const QString& detail);
    struct Box {
        QString kind;
        QString title;
        QString text;
        int buttons = 0;
        QString detail;
    };
    struct Shown;
    static void ShowNext(const std::shared_ptr<Shown>& shown);
    QList<Box> notShown_;
    std::shared_ptr<Shown> shown_;
};

// Within it, the boxes asked are the operator's own, though a call is
// served meanwhile (the questions of a Stop the operator pressed in a run a
// client started): they are shown and wait for the operator's answer.
class AskedOfTheOperator {
public:
    AskedOfTheOperator();
    ~AskedOfTheOperator();
    AskedOfTheOperator(const AskedOfTheOperator&) = delete;
    AskedOfTheOperator& operator=(const AskedOfTheOperator&) = delete;

private:
    CallWithoutOperator* call_;
};

// The innermost box asked now, which waits for its answer (shown, or with a
// test's responder), as "title: text"; empty when none does.
QString WaitingBox();

} // namespace ui
