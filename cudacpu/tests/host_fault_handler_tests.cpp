// A host's own SIGSEGV handler, installed before the stand-in installs its own on the first launch,
// gets each fault that is not a kernel's stack overflow as the kernel would have delivered it: with
// its mask, its flags and on the stack it asked for, on the host's threads and on the threads that
// run kernels. Each case runs in a process of its own, whose first launch comes after the host's
// handler.
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gpu_test_support.h"
#include "test_kernels.h"

namespace {

// A page the tests' threads fault on.
char* probePage()
{
    static char* page = static_cast<char*>(::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    return page;
}

volatile char g_sink;

void touchProbePage()
{
    g_sink = *static_cast<volatile char*>(probePage());
}

// Installs `action` for SIGSEGV, then launches a kernel, on whose thread the stand-in installs its
// handler over the host's. Ends the process (exit code 2) if it did not.
void installThenLaunch(const struct sigaction& action)
{
    probePage();
    ::sigaction(SIGSEGV, &action, nullptr);
    if (testkernels::emptyBlocks(1, 32, nullptr) != cudaSuccess || cudaDeviceSynchronize() != cudaSuccess)
        ::_exit(2);
    struct sigaction installed {};
    ::sigaction(SIGSEGV, nullptr, &installed);
    if (installed.sa_sigaction == action.sa_sigaction)
        ::_exit(2);
}

// A kernel whose write faults, on a thread of the stand-in.
void kernelThreadFault()
{
    DeviceBuffer<int> flag(std::vector<int>{1});
    testkernels::writeAfterFlag(flag.get(), reinterpret_cast<int*>(probePage()), 1, nullptr);
    cudaDeviceSynchronize();
}

// What the host's handler finds, as bits of the exit code it ends the process with.
enum Seen : int {
    kSegvBlocked = 1, // SIGSEGV is blocked
    kUsr1Blocked = 2, // SIGUSR1, which the handler's mask holds, is blocked
    kBelowFault = 4,  // runs just below the stack pointer of the code that faulted
    kOnAlternateStack = 8,
    kInfoKept = 16, // the siginfo is the fault's (the probe page) or the sender's (a thread kill)
    kSeenBase = 64
};

const char* stackPointer(const ucontext_t& context)
{
#if defined(__x86_64__)
    return reinterpret_cast<const char*>(context.uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
    return reinterpret_cast<const char*>(context.uc_mcontext.sp);
#else
#error "the stack pointer of a signal's context is read for x86-64 and AArch64 only"
#endif
}

void reportWhatIsSeen(int, siginfo_t* info, void* context)
{
    int seen = kSeenBase;
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    if (sigismember(&blocked, SIGSEGV) == 1)
        seen |= kSegvBlocked;
    if (sigismember(&blocked, SIGUSR1) == 1)
        seen |= kUsr1Blocked;
    const auto* frame = static_cast<const char*>(__builtin_frame_address(0));
    const char* faulted = stackPointer(*static_cast<const ucontext_t*>(context));
    if (frame < faulted && frame > faulted - 64 * 1024)
        seen |= kBelowFault;
    stack_t alternate{};
    ::sigaltstack(nullptr, &alternate);
    if ((alternate.ss_flags & SS_ONSTACK) != 0)
        seen |= kOnAlternateStack;
    if (info->si_code > 0 ? info->si_addr == probePage() : info->si_code == SI_TKILL)
        seen |= kInfoKept;
    ::_exit(seen);
}

enum class FaultBy { HostThread, SentToHostThread, KernelThread };

struct HandlerCase {
    const char* name;
    int flags; // besides SA_SIGINFO
    bool hostAlternateStack;
    FaultBy fault;
    int seen;
};

void faultUnderObservingHandler(const HandlerCase& c)
{
    static char alternate[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternate;
    stack.ss_size = sizeof alternate;
    stack.ss_flags = c.hostAlternateStack ? 0 : SS_DISABLE;
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = &reportWhatIsSeen;
    action.sa_flags = SA_SIGINFO | c.flags;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGUSR1);
    installThenLaunch(action);
    switch (c.fault) {
    case FaultBy::HostThread:
        touchProbePage();
        break;
    case FaultBy::SentToHostThread:
        pthread_kill(pthread_self(), SIGSEGV);
        break;
    case FaultBy::KernelThread:
        kernelThreadFault();
        break;
    }
    ::_exit(3);
}

TEST(HostFaultHandler, RunsWithItsMaskAndFlagsOnTheStackItAskedFor)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr int kUsual = kSegvBlocked | kUsr1Blocked | kBelowFault | kInfoKept;
    const HandlerCase cases[] = {
        {"host thread", 0, false, FaultBy::HostThread, kUsual},
        {"SA_NODEFER", SA_NODEFER, false, FaultBy::HostThread, kUsual & ~kSegvBlocked},
        {"alternate stack, no SA_ONSTACK", 0, true, FaultBy::HostThread, kUsual},
        {"alternate stack, SA_ONSTACK", SA_ONSTACK, true, FaultBy::HostThread,
         (kUsual & ~kBelowFault) | kOnAlternateStack},
        {"sent, alternate stack, no SA_ONSTACK", 0, true, FaultBy::SentToHostThread, kUsual},
        {"kernel thread", 0, false, FaultBy::KernelThread, kUsual},
        {"kernel thread, SA_ONSTACK", SA_ONSTACK, false, FaultBy::KernelThread, kUsual},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(faultUnderObservingHandler(c), ::testing::ExitedWithCode(kSeenBase | c.seen), "");
    }
}

// A crash logger that logs once and returns, so that the fault, run again under the default
// action, ends the process.
std::atomic<int> g_logged{0};

void logOnce(int)
{
    static constexpr char kOnce[] = "logged\n";
    static constexpr char kAgain[] = "logged again\n";
    if (g_logged.fetch_add(1) == 0) {
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kOnce, sizeof kOnce - 1);
        return;
    }
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kAgain, sizeof kAgain - 1);
    ::_exit(3);
}

void faultUnderResetLogger(FaultBy fault)
{
    struct sigaction action {};
    action.sa_handler = &logOnce;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    installThenLaunch(action);
    if (fault == FaultBy::HostThread)
        touchProbePage();
    else
        kernelThreadFault();
    ::_exit(4);
}

TEST(HostFaultHandler, ResetHandLoggerLogsOnceThenTheFaultEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const FaultBy fault : {FaultBy::HostThread, FaultBy::KernelThread}) {
        SCOPED_TRACE(fault == FaultBy::HostThread ? "host thread" : "kernel thread");
        EXPECT_EXIT(faultUnderResetLogger(fault), ::testing::KilledBySignal(SIGSEGV), "^logged\n$");
    }
}

// A prober that leaves its SA_NODEFER handler by longjmp, with SIGSEGV unblocked for the next probe.
jmp_buf g_probed;
int g_probes = 0;

void leaveProbe(int)
{
    ++g_probes;
    longjmp(g_probed, 1);
}

bool probeFaults()
{
    if (setjmp(g_probed) != 0)
        return true;
    touchProbePage();
    return false;
}

void probeTwiceUnderNoDeferHandler()
{
    struct sigaction action {};
    action.sa_handler = &leaveProbe;
    action.sa_flags = SA_NODEFER;
    sigemptyset(&action.sa_mask);
    installThenLaunch(action);
    const bool first = probeFaults();
    const bool second = probeFaults();
    ::_exit(first && second && g_probes == 2 ? 0 : 3);
}

TEST(HostFaultHandler, NoDeferHandlerLeftByLongjmpGetsTheNextFault)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(probeTwiceUnderNoDeferHandler(), ::testing::ExitedWithCode(0), "");
}

// A system call interrupted by a SIGSEGV that a thread sends is restarted once the host's
// SA_RESTART handler returns.
std::atomic<int> g_handled{0};

void countSignal(int)
{
    g_handled.fetch_add(1);
}

// Whether thread `tid` of this process waits in read(2).
bool waitsInRead(pid_t tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return (file >> number) && number == SYS_read;
}

void readAcrossSentSignal()
{
    struct sigaction action {};
    action.sa_handler = &countSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    installThenLaunch(action);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        ::_exit(2);
    std::atomic<pid_t> readerId{0};
    ssize_t got = -2;
    std::thread reader([&] {
        readerId = static_cast<pid_t>(::syscall(SYS_gettid));
        char byte = 0;
        got = ::read(pipeEnds[0], &byte, 1);
    });
    while (readerId.load() == 0 || !waitsInRead(readerId.load()))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pthread_kill(reader.native_handle(), SIGSEGV);
    while (g_handled.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (::write(pipeEnds[1], "x", 1) != 1)
        ::_exit(2);
    reader.join();
    ::_exit(got == 1 ? 0 : 3);
}

TEST(HostFaultHandler, SystemCallInterruptedForARestartingHandlerIsRestarted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readAcrossSentSignal(), ::testing::ExitedWithCode(0), "");
}

// Host threads that probe at once, each with an alternate stack of its own and a handler installed
// without SA_ONSTACK that leaves by siglongjmp: every fault reaches the handler below the faulting
// code's stack pointer, and each thread keeps its alternate stack.
thread_local sigjmp_buf t_probed;
std::atomic<int> g_misplaced{0};

void leaveProbeIfBelowFault(int, siginfo_t*, void* context)
{
    const auto* frame = static_cast<const char*>(__builtin_frame_address(0));
    const char* faulted = stackPointer(*static_cast<const ucontext_t*>(context));
    if (!(frame < faulted && frame > faulted - 64 * 1024))
        g_misplaced.fetch_add(1);
    siglongjmp(t_probed, 1);
}

void probeFromThreads()
{
    struct sigaction action {};
    action.sa_sigaction = &leaveProbeIfBelowFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    installThenLaunch(action);
    constexpr int kThreads = 4;
    constexpr int kProbes = 50;
    std::atomic<int> probed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            std::vector<char> memory(64 * 1024);
            stack_t own{};
            own.ss_sp = memory.data();
            own.ss_size = memory.size();
            ::sigaltstack(&own, nullptr);
            for (int i = 0; i < kProbes; ++i) {
                if (sigsetjmp(t_probed, 1) == 0)
                    touchProbePage();
                stack_t now{};
                ::sigaltstack(nullptr, &now);
                if (now.ss_sp == own.ss_sp && now.ss_size == own.ss_size && (now.ss_flags & SS_DISABLE) == 0)
                    probed.fetch_add(1);
            }
            stack_t off{};
            off.ss_flags = SS_DISABLE;
            ::sigaltstack(&off, nullptr);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    ::_exit(probed.load() == kThreads * kProbes && g_misplaced.load() == 0 ? 0 : 3);
}

TEST(HostFaultHandler, ThreadsFaultingAtOnceEachGetTheirFaultsOnTheirOwnStacks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(probeFromThreads(), ::testing::ExitedWithCode(0), "");
}

} // namespace
