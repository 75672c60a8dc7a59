#pragma once

#include <QString>

#include <functional>

// While no one is there to answer (the system is closing the program), the
// message boxes, the input box and the file and printer dialogs of
// platform/ui are not shown: each returns at once what closing it without a
// choice gives (Cancel, the most cautious button, an empty text), and the
// text it would have shown goes to the log. Setting it closes in that way
// every one that is open now.
namespace ui {

void SetNoOneToAnswer(bool noOne);
bool NoOneToAnswer();

// Closes every message box and dialog of platform/ui open now, innermost
// first, each as its Cancel would (the most cautious button): what waits on
// one goes on as if it was answered so. Those shown later are asked.
void CloseOpenDialogs();

// While one lives, a message box is offered to it before it shows: a box
// it takes is not shown and returns at once as closing it without a choice
// would (the most cautious button); what it says is the taker's to keep.
// The one made last is asked first.
class BoxTaker {
public:
    using Take = std::function<bool(const QString& title, const QString& prompt)>;
    explicit BoxTaker(Take take);
    ~BoxTaker();
    BoxTaker(const BoxTaker&) = delete;
    BoxTaker& operator=(const BoxTaker&) = delete;

private:
    BoxTaker* outer_;
    Take take_;
    friend bool TakenByABoxTaker(const QString& title, const QString& prompt);
};

// While one lives, the box takers are set aside: the window's events served
// inside a taker's scope (a click, a client's call) show their own boxes.
class BoxTakersAside {
public:
    BoxTakersAside();
    ~BoxTakersAside();
    BoxTakersAside(const BoxTakersAside&) = delete;
    BoxTakersAside& operator=(const BoxTakersAside&) = delete;

private:
    BoxTaker* aside_;
};

// Whether a box taker took the message box.
bool TakenByABoxTaker(const QString& title, const QString& prompt);

} // namespace ui
