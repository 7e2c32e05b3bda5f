// A host's own SIGSEGV handlers get each fault as they get it without the stand-in. By default the
// stand-in installs nothing: the last test holds a table of hosts to the same programs without any
// launch. With CUDACPU_NAME_STACK_OVERFLOWS=1 it installs its handler on the first launch, over a
// handler the host installed before, and the other tests check that such a handler still gets
// each fault that is not a kernel's stack overflow as the kernel would have delivered it: with its
// mask, its flags and on the stack it asked for, on the host's threads and on the threads that run
// kernels. Each case runs in a process of its own.
#include <fcntl.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gpu_test_support.h"
#include "signal_context.h"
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

// Installs `action` for SIGSEGV, then launches a kernel with overflow naming asked for, on whose
// thread the stand-in installs its handler over the host's. Ends the process (exit code 2) if it
// did not.
void installThenLaunch(const struct sigaction& action)
{
    probePage();
    ::setenv("CUDACPU_NAME_STACK_OVERFLOWS", "1", 1);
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
    const char* faulted = TestSupport::stackPointer(*static_cast<const ucontext_t*>(context));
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
    const char* faulted = TestSupport::stackPointer(*static_cast<const ucontext_t*>(context));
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

// A host's handlers, installed before or after the first launch, A alone or B chained to A, get a
// fault as they get it in the same program without any launch: the same handlers run, each once,
// with the same signals blocked, on the same stack, and the process ends the same way. A fault on a
// kernel's thread is held to the same fault on a plain thread of the program without the stand-in.
struct ProgramOutcome {
    int status = -1; // as waitpid gives it
    std::string errors;
};

extern "C" char** environ;

constexpr std::string_view kNamingSetting = "CUDACPU_NAME_STACK_OVERFLOWS=";

// Runs the host fault program with `args`, overflow naming asked for or not.
ProgramOutcome runHostFaultProgram(const std::vector<std::string>& args, bool naming)
{
    std::vector<char*> argv{const_cast<char*>(CUDACPU_HOST_FAULT_PROGRAM)};
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::string setting = std::string(kNamingSetting) + "1";
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (!std::string_view(*variable).starts_with(kNamingSetting))
            environment.push_back(*variable);
    }
    if (naming)
        environment.push_back(setting.data());
    environment.push_back(nullptr);
    ProgramOutcome outcome;
    int ends[2];
    if (::pipe(ends) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
        outcome.errors.append(buffer, static_cast<std::size_t>(n));
    ::close(ends[0]);
    if (spawned == 0)
        ::waitpid(pid, &outcome.status, 0);
    return outcome;
}

std::string describe(const ProgramOutcome& outcome)
{
    const std::string ending = WIFEXITED(outcome.status)     ? "exit " + std::to_string(WEXITSTATUS(outcome.status))
                               : WIFSIGNALED(outcome.status) ? "signal " + std::to_string(WTERMSIG(outcome.status))
                                                             : "not run";
    return ending + "\n" + outcome.errors;
}

// Every order of installing A, installing B and the first launch, with each pair of flags, for
// each of `faults`: the program with the launch against the same program without it.
void expectFaultsAsWithoutTheStandIn(const std::vector<const char*>& faults, bool naming)
{
    const char* const orders[] = {"AL", "LA", "ABL", "ALB", "LAB"};
    struct Flags {
        const char* a;
        const char* b;
    };
    const Flags flags[] = {
        {"SIGINFO", "SIGINFO+ONSTACK"},
        {"SIGINFO+ONSTACK", "SIGINFO+NODEFER"},
        {"RESETHAND", "SIGINFO+RESETHAND+ONSTACK"},
        {"NODEFER", "SIGINFO"},
        {"SIGINFO+ONSTACK+RESETHAND", "SIGINFO+ONSTACK"},
    };
    for (const char* order : orders) {
        for (const Flags& f : flags) {
            for (const char* fault : faults) {
                SCOPED_TRACE(std::string(order) + ", A " + f.a + ", B " + f.b + ", fault: " + fault);
                const ProgramOutcome reference = runHostFaultProgram({order, f.a, f.b, fault, "plain"}, false);
                const ProgramOutcome outcome = runHostFaultProgram({order, f.a, f.b, fault, "launch"}, naming);
                ASSERT_TRUE(WIFEXITED(reference.status) || WIFSIGNALED(reference.status));
                ASSERT_NE(reference.status, 2 << 8) << "the program could not arrange the case";
                EXPECT_EQ(describe(reference), describe(outcome));
            }
        }
    }
}

TEST(HostFaultHandler, FaultReachesTheHostsHandlersAsWithoutTheStandIn)
{
    expectFaultsAsWithoutTheStandIn({"host", "thread", "overflow"}, false);
}

// With overflows named, the stand-in's handler is a process-wide one: a fault on a host's thread
// still reaches the host's handlers as without it, whether they were installed before its handler
// or after it, chaining to it. A kernel's thread is not a plain thread then: its alternate stack is
// the stand-in's, where a host's SA_ONSTACK handler installed after the first launch runs (one
// installed before runs on the stack of the code that faulted).
TEST(HostFaultHandler, WithOverflowsNamedAFaultOnAHostThreadReachesTheHostsHandlersAsWithoutTheStandIn)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer runs a handler the kernel delivers with every signal blocked, the kept action "
                    "that the stand-in calls with its own mask";
#endif
    expectFaultsAsWithoutTheStandIn({"host", "overflow"}, true);
}

} // namespace
