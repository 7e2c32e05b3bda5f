// The temporary files of a process that a signal ending it takes with it: the names of the files
// that exist are recorded here, and a handler of every signal whose default action ends the process
// removes them before the process ends by that signal. While a set of files is being named (the commit
// of several replacements, and the making of the folders they go to), the signals that come from
// outside the process are held back and acted on once the names are given.
#pragma once

namespace Road {

// Handles the ending signals whose action is the default one: SIGHUP, SIGINT, SIGQUIT, SIGILL,
// SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
// SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS and the real-time signals. A signal that
// the process ignores or handles itself is left as it is; SIGKILL cannot be handled.
void handleEndingSignals();

// Records the name of a temporary file that exists (or is about to be created); the text must stay
// valid until it is released. False when too many names are recorded already.
bool recordTemporary(const char* name);
void releaseTemporary(const char* name);

// While one exists, an ending signal from outside the process is held back (the last one to come is
// kept) and acted on when the last one ends. A signal raised by the process's own fault (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS) or by abort() acts at once, as it cannot wait.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
};

// Whether an ending signal is held back now, waiting for the last EndingSignalsHeld to end: a wait
// that may last (for a lock) gives up then, so that the process ends soon.
bool endingSignalHeld();

} // namespace Road
