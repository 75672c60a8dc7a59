#pragma once

#include <QString>

// What a transport keeps of the queries its instrument left unanswered: the
// first one since the record was last taken. A query counts once its first
// reply did not come in time (on GPIB also an empty reply, which is asked
// for again), even when the transport asked again and got a reply: the
// caller cannot tell what the instrument made of the first one. The
// transports hand it on through their member TakeUnansweredQuery.
class UnansweredQuery {
public:
    // Keeps the query line (without its line end) unless an earlier one
    // waits to be taken.
    void Note(const QString& line);
    // The kept query, forgotten by the call; empty when none waits.
    QString Take();

private:
    QString query_;
};
