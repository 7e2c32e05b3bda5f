#include "EndingSignals.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstddef>

namespace Road {
namespace {

// The signals whose default action ends the process, less the real-time ones.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                                  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU,
                                  SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// The ones that a fault of the process itself raises: returning from the handler would run the
// faulting instruction again (or, for abort(), end the process without the handler).
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// The names of the temporary files that exist: a name is set in a free slot before its file is
// created and cleared once the file is renamed or removed.
constexpr size_t kMostTemporaries = 16;
std::atomic<const char*> g_temporaries[kMostTemporaries];
static_assert(std::atomic<const char*>::is_always_lock_free, "the signal handler reads the names");

std::atomic<int> g_holding{0};
std::atomic<int> g_heldSignal{0};

bool isFault(int signal)
{
    for (int fault : kFaultSignals) {
        if (signal == fault) {
            return true;
        }
    }
    return false;
}

// Async-signal-safe: removes the temporary files and ends the process by the signal's default
// action. In the handler the signal stays blocked until the handler returns.
void removeTemporariesAndEnd(int signal)
{
    for (const std::atomic<const char*>& slot : g_temporaries) {
        if (const char* name = slot.load()) {
            ::unlink(name);
        }
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

void onEndingSignal(int signal)
{
    if (isFault(signal)) {
        removeTemporariesAndEnd(signal);
        return;
    }
    g_heldSignal.store(signal);
    if (g_holding.load() == 0) {
        removeTemporariesAndEnd(signal);
    }
}

void handleIfDefault(int signal, const struct sigaction& action)
{
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_DFL) {
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

void handleEndingSignals()
{
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    action.sa_flags = SA_RESTART;
    sigfillset(&action.sa_mask);
    for (int signal : kEndingSignals) {
        handleIfDefault(signal, action);
    }
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
        handleIfDefault(signal, action);
    }
}

namespace {

bool record(std::atomic<const char*> (&slots)[kMostTemporaries], const char* name)
{
    for (std::atomic<const char*>& slot : slots) {
        const char* expected = nullptr;
        if (slot.compare_exchange_strong(expected, name)) {
            return true;
        }
    }
    return false;
}

void release(std::atomic<const char*> (&slots)[kMostTemporaries], const char* name)
{
    for (std::atomic<const char*>& slot : slots) {
        const char* expected = name;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

} // namespace

bool recordTemporary(const char* name)
{
    return record(g_temporaries, name);
}

void releaseTemporary(const char* name)
{
    release(g_temporaries, name);
}

bool endingSignalHeld()
{
    return g_holding.load() > 0 && g_heldSignal.load() != 0;
}

EndingSignalsHeld::EndingSignalsHeld()
{
    ++g_holding;
}

EndingSignalsHeld::~EndingSignalsHeld()
{
    if (--g_holding == 0) {
        if (const int signal = g_heldSignal.load()) {
            removeTemporariesAndEnd(signal);
        }
    }
}

} // namespace Road
