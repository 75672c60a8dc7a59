#pragma once

class LinkLedger;

// What the run's record says of one instrument's stop lines: one note,
// which follows what came of the lines of the stop as the instrument's
// ledger has it, from the stop's end until a new run begins.
namespace stoplinesrecord {

// The note as the ledger has it now, in the run's record: added, or in the
// place of the one the record held.
void Record(const LinkLedger& ledger);

// The same, once a payment (`who` names it in the log) settled lines of
// that stop after the stop had ended: only where the record of the run it
// stopped holds a note on them, and the log says then what the record
// says.
void Revise(const LinkLedger& ledger, const char* who);

} // namespace stoplinesrecord
