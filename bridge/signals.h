// Keeping the host's signal handling intact while Regina and a Java VM
// share one process.
//
// Regina installs its own SIGHUP/SIGINT/SIGTERM handler on the first API
// call of each thread and that handler assumes it runs on a Regina thread;
// ADDRESS SYSTEM resets SIGPIPE. A VM installs its own handlers at creation
// and its threads are not Regina threads. Either host breaks unless the
// bridge arbitrates.
#pragma once

namespace kes {

// Java host: call before this thread's Regina calls. The thread's first
// call into Regina is made here, under one lock, with the host's handlers
// put back afterwards.
void enterReginaFromJava();

// Java host: the time of one run on this thread. Before it, the thread is
// ready for Regina; after it, whatever the run changed (SIGPIPE, when a
// command ran) is put back, so the VM keeps the handling it had.
class ReginaRunFromJava {
public:
    ReginaRunFromJava();
    ReginaRunFromJava(const ReginaRunFromJava&) = delete;
    ReginaRunFromJava& operator=(const ReginaRunFromJava&) = delete;
    ~ReginaRunFromJava();

private:
    unsigned long forksBefore_;
};

// Rexx host: call on the Rexx thread just before the VM is created.
void saveReginaHandlers();

// Rexx host: after the VM was created on this thread. Signals sent to the
// process then reach Regina's handler on this thread, wherever the kernel
// delivers them, as they did before the VM existed.
void routeSignalsToRexxThread();

}  // namespace kes
