#pragma once

#include <cstddef>

// The heap a program holds, counted: the executable that links
// CountedAllocations.cpp replaces malloc and its kin by counting ones that
// hand on to the C library, so every allocation is seen, Qt's and the
// standard library's too. A benchmark or test weighs a load by the most it
// held at once, which no timing on a shared machine disturbs.
namespace countedalloc {

// False in a build whose sanitizer owns malloc: nothing is counted there.
bool Available();
// Bytes held now (as the allocator hands them out, rounding included).
long long HeldBytes();
// The most held at once since the last ResetPeak (or the start).
long long PeakBytes();
// Starts a new peak from what is held now.
void ResetPeak();

} // namespace countedalloc
