#include "fault_forwarding.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "call_on_stack.h"

namespace cudacpu::detail {
namespace {

struct sigaction g_kept {};
FaultHandler g_own = nullptr; // the stand-in's, installed over g_kept
// Set by the first delivery to a kept SA_RESETHAND action: from then on the kept action is the
// default one, as the kernel makes it.
std::atomic<bool> g_keptReset{false};

// A fault sent again to the calling thread, to arrive once the handler that runs on the thread's
// alternate stack has returned, with that stack switched off, so that the kernel delivers it on the
// stack of the code that faulted; `alternate` is the thread's alternate stack, switched on again
// when the fault is back. Kept in a small table by thread id rather than in thread-local storage,
// which the C library gives a loaded module's threads lazily: a record lives only from the send to
// the arrival, so a few suffice, and with none free the kept action runs where it was delivered.
struct Redelivery {
    std::atomic<pid_t> thread{0};
    stack_t alternate{};
};
constexpr int kRedeliveries = 64;
Redelivery g_redeliveries[kRedeliveries];

pid_t callingThread()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

Redelivery* claimRedelivery(pid_t thread)
{
    for (Redelivery& r : g_redeliveries) {
        pid_t free = 0;
        if (r.thread.compare_exchange_strong(free, thread))
            return &r;
    }
    return nullptr;
}

Redelivery* pendingRedelivery(pid_t thread)
{
    for (Redelivery& r : g_redeliveries) {
        if (r.thread.load() == thread)
            return &r;
    }
    return nullptr;
}

// Marks the stand-in's own threads, whose alternate stack is the stand-in's: a key of the threads'
// specific data rather than thread-local storage, which the C library gives a loaded module's threads
// lazily; reading it takes no lock and allocates nothing.
pthread_key_t g_standInThreads;
std::atomic<bool> g_standInThreadsKeyed{false};

bool onStandInThread()
{
    return g_standInThreadsKeyed.load() && ::pthread_getspecific(g_standInThreads) != nullptr;
}

bool runsAHandler(const struct sigaction& action)
{
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

char* interruptedStackPointer(const ucontext_t& context)
{
#if defined(__x86_64__)
    return reinterpret_cast<char*>(context.uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return reinterpret_cast<char*>(context.uc_mcontext.sp);
#else
    // Read on x86-64 and AArch64 alone: elsewhere the kept action runs where the fault was delivered.
    (void)context;
    return nullptr;
#endif
}

// The handler runs on the thread's alternate stack, where the code that faulted did not.
bool aboveOnAlternateStack(const ucontext_t& context)
{
    const stack_t& stack = context.uc_stack;
    if ((stack.ss_flags & SS_DISABLE) != 0 || interruptedStackPointer(context) == nullptr)
        return false;
    const auto* bottom = static_cast<const char*>(stack.ss_sp);
    const auto on = [&](const char* address) { return address > bottom && address <= bottom + stack.ss_size; };
    return on(static_cast<const char*>(__builtin_frame_address(0))) && !on(interruptedStackPointer(context));
}

void switchOffAlternateStack(void*)
{
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
}

// Sends the fault again, to arrive with the thread's alternate stack switched off once the running
// handler has returned; false when it cannot be sent.
bool sendAgainOffAlternateStack(int signal, siginfo_t* info, ucontext_t& context)
{
    // Blocked until the handler returns (the kept action may not defer it).
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signal);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    const pid_t thread = callingThread();
    Redelivery* redelivery = claimRedelivery(thread);
    if (redelivery == nullptr)
        return false;
    redelivery->alternate = context.uc_stack;
    if (::syscall(SYS_rt_tgsigqueueinfo, ::getpid(), thread, signal, info) != 0) {
        redelivery->thread.store(0);
        return false;
    }
    // The kernel refuses to switch off the stack a thread runs on: that is done below the stack
    // pointer of the code that faulted (past x86-64's red zone), where the kernel would have run
    // the kept action. The return from the handler sets the alternate stack from the context.
    constexpr std::uintptr_t kBelow = 256;
    auto top = reinterpret_cast<std::uintptr_t>(interruptedStackPointer(context)) - kBelow;
    cudacpu_call_on_stack(nullptr, reinterpret_cast<void*>(top & ~std::uintptr_t{15}), &switchOffAlternateStack);
    context.uc_stack.ss_flags = SS_DISABLE;
    return true;
}

// Calls `kept` as the kernel calls an action: its mask and the signal itself (unless SA_NODEFER)
// added to the mask of the code that faulted, which the return from the handler puts back.
void callKept(const struct sigaction& kept, int signal, siginfo_t* info, ucontext_t& context)
{
    sigset_t mask;
    sigorset(&mask, &context.uc_sigmask, &kept.sa_mask);
    if ((kept.sa_flags & SA_NODEFER) == 0)
        sigaddset(&mask, signal);
    pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    if ((kept.sa_flags & SA_SIGINFO) != 0)
        kept.sa_sigaction(signal, info, &context);
    else
        kept.sa_handler(signal);
}

} // namespace

void installFaultHandler(FaultHandler handler)
{
    g_standInThreadsKeyed.store(::pthread_key_create(&g_standInThreads, nullptr) == 0);
    struct sigaction kept {};
    ::sigaction(SIGSEGV, nullptr, &kept);
    g_own = handler;
    // The kept action's mask and flags from the start of the delivery on: no signal it blocks
    // arrives before the fault has reached it, and a system call it restarts is restarted.
    struct sigaction own {};
    own.sa_sigaction = handler;
    own.sa_flags = SA_SIGINFO | SA_ONSTACK | (kept.sa_flags & (SA_NODEFER | SA_RESTART));
    own.sa_mask = kept.sa_mask;
    ::sigaction(SIGSEGV, &own, &g_kept);
}

void restoreKeptAction()
{
    struct sigaction action = g_kept;
    if (g_keptReset.load() || action.sa_handler == SIG_IGN) {
        // A fault the kernel cannot deliver (an ignored one would run again for ever) ends the process.
        action = {};
        action.sa_handler = SIG_DFL;
    }
    ::sigaction(SIGSEGV, &action, nullptr);
}

void forwardFault(int signal, siginfo_t* info, void* context)
{
    auto& faulted = *static_cast<ucontext_t*>(context);
    const struct sigaction kept = g_kept;
    struct sigaction current {};
    ::sigaction(SIGSEGV, nullptr, &current);
    if (current.sa_sigaction != g_own && runsAHandler(kept) && !g_keptReset.load()) {
        // Called by a handler installed over the stand-in's that chains to the action it replaced,
        // as crash reporters do: without the stand-in it would have called the kept action itself,
        // on its own stack and with its own mask.
        if ((kept.sa_flags & SA_SIGINFO) != 0)
            kept.sa_sigaction(signal, info, context);
        else
            kept.sa_handler(signal);
        return;
    }
    if (Redelivery* redelivery = pendingRedelivery(callingThread())) {
        // The fault sent again, on the stack of the code that faulted: the alternate stack is the
        // thread's again, now and once this handler returns.
        const stack_t alternate = redelivery->alternate;
        redelivery->thread.store(0);
        ::sigaltstack(&alternate, nullptr);
        faulted.uc_stack = alternate;
    } else if (runsAHandler(kept) && !g_keptReset.load() && (onStandInThread() || (kept.sa_flags & SA_ONSTACK) == 0) &&
               aboveOnAlternateStack(faulted) && sendAgainOffAlternateStack(signal, info, faulted)) {
        return;
    }
    if (!runsAHandler(kept) || ((kept.sa_flags & SA_RESETHAND) != 0 && g_keptReset.exchange(true))) {
        // The faulting instruction runs again under the default action; a signal sent by a
        // process is sent again.
        restoreKeptAction();
        if (info->si_code <= 0)
            ::raise(signal);
        return;
    }
    if ((kept.sa_flags & SA_RESETHAND) != 0) {
        struct sigaction reset {};
        reset.sa_handler = SIG_DFL;
        ::sigaction(SIGSEGV, &reset, nullptr);
    }
    callKept(kept, signal, info, faulted);
}

void markStandInThread()
{
    if (g_standInThreadsKeyed.load())
        ::pthread_setspecific(g_standInThreads, &g_standInThreads);
}

} // namespace cudacpu::detail
