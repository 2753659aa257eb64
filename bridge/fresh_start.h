// Giving back what Regina keeps per thread between runs.
//
// Every run leaves a little in the thread's interpreter pools, returned
// only when the thread ends or when ReginaCleanup() runs on it between
// runs; a pooled thread that runs scripts for hours would grow without end.
// After a cleanup the thread starts afresh: its registrations are gone and
// its next call is again a first call.
#pragma once

namespace kes {

// Outermost runs a thread makes between two fresh starts. A fresh start
// costs about 20 µs; runs leave about 60 bytes each, so 16 threads between
// two fresh starts hold at most some 2 MB.
inline constexpr unsigned long kRunsPerFreshStart = 2000;

// Counts one run that has just ended on this thread and, every
// kRunsPerFreshStart of them, gives the thread's pools back and registers
// again what the bridge had registered. Never while the thread is inside a
// Rexx program.
void runEnded();

// The thread's pools given back now; what the bridge had registered is
// registered again. Only between runs.
void startAfresh();

}  // namespace kes
