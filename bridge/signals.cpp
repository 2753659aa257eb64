#include "signals.h"

#define INCL_REXXSAA
#include <rexxsaa.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <mutex>

namespace kes {

namespace {

constexpr int kReginaSignals[] = {SIGHUP, SIGINT, SIGTERM};
constexpr int kGuardedSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGPIPE};
constexpr int kMaxSignal = 65;

bool sameHandler(const struct sigaction& a, const struct sigaction& b) {
    const bool aInfo = (a.sa_flags & SA_SIGINFO) != 0;
    const bool bInfo = (b.sa_flags & SA_SIGINFO) != 0;
    if (aInfo != bInfo || a.sa_flags != b.sa_flags) {
        return false;
    }
    return aInfo ? a.sa_sigaction == b.sa_sigaction : a.sa_handler == b.sa_handler;
}

// --- Java host ------------------------------------------------------------

std::mutex firstCallLock;
struct sigaction hostHandlers[kMaxSignal];  // written once, under the lock
std::atomic<bool> hostReady{false};      // set once, under firstCallLock
thread_local bool reginaThreadReady = false;

void putBackHostHandlers(const int* signals, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const int sig = signals[i];
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && !sameHandler(now, hostHandlers[sig])) {
            sigaction(sig, &hostHandlers[sig], nullptr);
        }
    }
}

// --- Rexx host --------------------------------------------------------------

struct sigaction reginaHandlers[kMaxSignal];
pthread_t rexxThread;

void installRouter(int sig);

void routeToRexxThread(int sig, siginfo_t* info, void* context) {
    if (!pthread_equal(pthread_self(), rexxThread)) {
        pthread_kill(rexxThread, sig);
        return;
    }
    const struct sigaction& regina = reginaHandlers[sig];
    if ((regina.sa_flags & SA_SIGINFO) != 0) {
        regina.sa_sigaction(sig, info, context);
    } else if (regina.sa_handler != SIG_IGN && regina.sa_handler != SIG_DFL) {
        regina.sa_handler(sig);
    } else if (regina.sa_handler == SIG_DFL) {
        // Nothing of Regina's to call: behave as the process would have. The
        // signal stays blocked until this returns, then takes its default
        // action; re-arming the router would only catch it again.
        sigaction(sig, &regina, nullptr);
        raise(sig);
        return;
    }
    // Regina re-arms its own handler each time it fires; take the signal back.
    installRouter(sig);
}

void installRouter(int sig) {
    struct sigaction router {};
    router.sa_sigaction = routeToRexxThread;
    router.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&router.sa_mask);
    sigaction(sig, &router, nullptr);
}

}  // namespace

void enterReginaFromJava() {
    if (reginaThreadReady) {
        return;
    }
    std::lock_guard<std::mutex> lock(firstCallLock);
    if (!hostReady.load(std::memory_order_relaxed)) {
        for (int sig : kGuardedSignals) {
            sigaction(sig, nullptr, &hostHandlers[sig]);
        }
        hostReady.store(true, std::memory_order_release);
    }
    // Any API call sets up this thread's interpreter, handlers included.
    RexxQueryFunction("KES");
    putBackHostHandlers(kGuardedSignals, sizeof kGuardedSignals / sizeof kGuardedSignals[0]);
    reginaThreadReady = true;
}

void leaveReginaToJava(bool mayHaveRunCommands) {
    // Regina installs its HUP/INT/TERM handler only on a thread's first
    // call, which enterReginaFromJava has dealt with; a run itself touches
    // SIGPIPE alone (ADDRESS SYSTEM), so one look per run suffices.
    if (mayHaveRunCommands && hostReady.load(std::memory_order_acquire)) {
        constexpr int kRunSignals[] = {SIGPIPE};
        putBackHostHandlers(kRunSignals, 1);
    }
}

bool isRouter(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == routeToRexxThread;
}

void saveReginaHandlers() {
    // Once the router is in place (a VM was created earlier), what it calls
    // is already saved; saving the router itself would make it call itself.
    for (int sig : kReginaSignals) {
        struct sigaction now {};
        if (sigaction(sig, nullptr, &now) == 0 && !isRouter(now)) {
            reginaHandlers[sig] = now;
        }
    }
}

void routeSignalsToRexxThread() {
    rexxThread = pthread_self();
    for (int sig : kReginaSignals) {
        installRouter(sig);
    }
}

}  // namespace kes
