#pragma once

#include <QString>

// What a transport keeps of the queries its instrument left unanswered: the
// first one since the record was last taken. A query counts when no reply
// came in time (on GPIB also when the reply stayed empty), the transport's
// resends included: a slow instrument whose reply the resend got answered
// it. The transports hand it on through their member TakeUnansweredQuery.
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
