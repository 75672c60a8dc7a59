#pragma once

#include <QList>
#include <QString>

// The text a serial exchange took off the line, as the instrument's reply
// lines, in whatever chunks the line brought them: a line ends at CR or
// LF, and the LF of a CR LF ends no line of its own. The LF of a line taken
// before (the first thing that comes, or what follows a line dropped) is
// no part of what follows. So a query sent three times, whose three
// replies came in one chunk, counts three replies, not one read, and a
// reply whose LF came apart from its CR counts once.
class ReplyLines {
public:
    // Adds what the line brought in next.
    void Add(const QString& chunk);
    // The complete lines held.
    int Count() const { return static_cast<int>(ends_.size()); }
    // Everything held, partial text included.
    QString Text() const { return text_; }
    // The first complete line with its line end (CR LF as far as the LF
    // came with it); empty when none.
    QString First() const;
    // Forgets the first complete line and what came before it.
    void DropFirst();

private:
    QString text_;
    QList<qsizetype> ends_; // just past each line end in text_
    bool afterCr_ = true;
};
