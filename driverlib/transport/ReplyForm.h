#pragma once

#include <QString>

// The form of the answer due to a query, known from the query's header:
// a serial instrument that lost a send, or answered it late, can hand a
// later query a reply that was never its own. A reply is taken as a
// query's answer only when it has that query's form; what cannot be its
// answer is an earlier send's.
//
// The forms follow what the AC source and AC switch answer their drivers'
// queries: the error queue's pair (0,"No error"), the identity (maker,
// model, ... with commas), a number (a range, a measurement, a selected
// phase), a flag (0 or 1, ON or OFF), a state word (FINISHED, AC, ALL) and
// the operation-complete answer (FINISHED, NOT FINISHED or 1). A query
// whose header is not among them (or a list such as the slew rates) takes
// any reply.
namespace replyform {

enum class Form { Any, ErrorPair, Identity, Number, Flag, Word, OperationComplete };

// The header of a command or query line, upper case: no leading colon, no
// terminator, nothing after a ';' (":MEAS:CURR?;*WAI") or a blank.
QString Header(const QString& line);

// The form due to the query line (its terminator and any command after a
// ';' aside).
Form Of(const QString& query);

// Whether `line` (a reply line, its line end and flow characters aside)
// has the form.
bool Fits(Form form, const QString& line);

// Whether a reply could have either form: a due reply of form `earlier`
// could pass for an answer of form `later`.
bool Overlap(Form earlier, Form later);

} // namespace replyform
