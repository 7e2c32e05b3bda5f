// A host that installs SIGSEGV handlers around the stand-in's first launch and then faults; what
// its handlers see goes to standard error, one line per run of a handler. Run as
//   host_fault_program STEPS A_FLAGS B_FLAGS FAULT MODE
// STEPS: the order of "A" (installs handler A, which reports and ends the process), "B" (installs
// handler B, which reports and chains to the action it replaced, as crash reporters do) and "L"
// (the first launch). A_FLAGS and B_FLAGS: the handlers' sa_flags, as names joined by "+"
// ("SIGINFO+ONSTACK"; "RESETHAND", "NODEFER"; "0" for none). FAULT: "host" (a
// write to an inaccessible page on the main thread), "thread" (that write on another thread: a
// kernel's thread with the stand-in, a plain thread without it) or "overflow" (the main thread's
// stack overflows).
// MODE: "launch", or "plain" for the same program without any launch, whose outcome is the
// reference. The main thread has an alternate stack when a handler asks for one (SA_ONSTACK).
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "cudacpu/runtime_api.h"
#include "signal_context.h"
#include "test_kernels.h"

namespace {

constexpr int kNotArranged = 2;

// Mapped without access at the start: a write to it faults (a null write would stop at the
// undefined behaviour sanitizer's check first).
int* g_inaccessible = nullptr;
volatile int g_deepest = 1 << 30;

int g_flagsA = 0;
struct sigaction g_replacedByB {};
std::atomic<int> g_runs{0};
std::atomic<int> g_runsA{0};

void put(char* line, std::size_t& size, std::string_view text)
{
    std::memcpy(line + size, text.data(), text.size());
    size += text.size();
}

void putFlag(char* line, std::size_t& size, bool value)
{
    put(line, size, value ? std::string_view("1") : std::string_view("0"));
}

bool near(const char* address, const char* stack)
{
    return address < stack + 64 * 1024 && address > stack - 64 * 1024;
}

// One line of what a handler sees: the signals blocked (SIGSEGV, SIGUSR1 that A's mask holds,
// SIGUSR2 that B's holds), whether it runs on the alternate stack, and, with SA_SIGINFO, whether it
// runs just below the code that faulted and where the fault was (address 0, the faulting code's
// stack, elsewhere).
void report(const char* name, const siginfo_t* info, const void* context)
{
    char line[256];
    std::size_t size = 0;
    put(line, size, name);
    sigset_t blocked;
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    put(line, size, " segv=");
    putFlag(line, size, sigismember(&blocked, SIGSEGV) == 1);
    put(line, size, " usr1=");
    putFlag(line, size, sigismember(&blocked, SIGUSR1) == 1);
    put(line, size, " usr2=");
    putFlag(line, size, sigismember(&blocked, SIGUSR2) == 1);
    stack_t alternate{};
    ::sigaltstack(nullptr, &alternate);
    put(line, size, " alternate=");
    putFlag(line, size, (alternate.ss_flags & SS_ONSTACK) != 0);
    if (context != nullptr) {
        const char* faulted = TestSupport::stackPointer(*static_cast<const ucontext_t*>(context));
        const auto* frame = static_cast<const char*>(__builtin_frame_address(0));
        put(line, size, " below=");
        putFlag(line, size, frame < faulted && near(frame, faulted));
        const auto* address = static_cast<const char*>(info->si_addr);
        put(line, size,
            info->si_signo != SIGSEGV || info->si_code <= 0            ? " sent"
            : address == reinterpret_cast<const char*>(g_inaccessible) ? " at=page"
            : near(address, faulted)                                   ? " at=stack"
                                                                       : " at=other");
    }
    put(line, size, "\n");
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line, size);
}

// Ends the process with 40 plus the handlers' runs; with SA_RESETHAND, returns the first time, so
// that the fault runs again under the default action.
void endA()
{
    ++g_runs;
    if ((g_flagsA & SA_RESETHAND) != 0 && ++g_runsA == 1)
        return;
    ::_exit(40 + g_runs.load());
}

void handlerA(int, siginfo_t* info, void* context)
{
    report("A", info, context);
    endA();
}

void plainHandlerA(int)
{
    report("A", nullptr, nullptr);
    endA();
}

void handlerB(int signal, siginfo_t* info, void* context)
{
    report("B", info, context);
    ++g_runs;
    const struct sigaction& replaced = g_replacedByB;
    if (replaced.sa_handler == SIG_DFL || replaced.sa_handler == SIG_IGN)
        ::sigaction(SIGSEGV, &replaced, nullptr); // the fault runs again under it
    else if ((replaced.sa_flags & SA_SIGINFO) != 0)
        replaced.sa_sigaction(signal, info, context);
    else
        replaced.sa_handler(signal);
}

void install(int flags, int masked, void (*handler)(int, siginfo_t*, void*), void (*plain)(int),
             struct sigaction* replaced)
{
    struct sigaction action {};
    if ((flags & SA_SIGINFO) != 0)
        action.sa_sigaction = handler;
    else
        action.sa_handler = plain;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, masked);
    if (::sigaction(SIGSEGV, &action, replaced) != 0)
        ::_exit(kNotArranged);
}

int parseFlags(std::string_view text)
{
    int flags = 0;
    while (!text.empty() && text != "0") {
        const std::string_view name = text.substr(0, text.find('+'));
        text.remove_prefix(std::min(text.size(), name.size() + 1));
        if (name == "SIGINFO")
            flags |= SA_SIGINFO;
        else if (name == "ONSTACK")
            flags |= SA_ONSTACK;
        else if (name == "RESETHAND")
            flags |= static_cast<int>(SA_RESETHAND);
        else if (name == "NODEFER")
            flags |= SA_NODEFER;
        else
            ::_exit(kNotArranged);
    }
    return flags;
}

void firstLaunch()
{
    if (testkernels::emptyBlocks(1, 32, nullptr) != cudaSuccess || cudaDeviceSynchronize() != cudaSuccess)
        ::_exit(kNotArranged);
}

void faultOnAKernelThread()
{
    int* flag = nullptr;
    const int one = 1;
    if (cudaMalloc(&flag, sizeof one) != cudaSuccess ||
        cudaMemcpy(flag, &one, sizeof one, cudaMemcpyHostToDevice) != cudaSuccess)
        ::_exit(kNotArranged);
    testkernels::writeAfterFlag(flag, g_inaccessible, 1, nullptr);
    cudaDeviceSynchronize();
}

[[gnu::noinline]] int recurse(int depth)
{
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth == g_deepest)
        return frame[0];
    return recurse(depth + 1) + frame[0];
}

void overflowTheMainThread()
{
    // The main thread's stack grows up to this limit, then faults.
    rlimit limit{};
    ::getrlimit(RLIMIT_STACK, &limit);
    constexpr rlim_t kStack = 8 << 20;
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kStack) {
        limit.rlim_cur = kStack;
        if (::setrlimit(RLIMIT_STACK, &limit) != 0)
            ::_exit(kNotArranged);
    }
    recurse(0);
}

} // namespace

#if defined(__SANITIZE_THREAD__)
// The process ends from a handler while the stand-in's threads live: without this, ThreadSanitizer
// waits a second before it ends, in each of the many runs of the table.
extern "C" const char* __tsan_default_options()
{
    return "atexit_sleep_ms=0";
}
#endif

int main(int argc, char** argv)
{
    if (argc != 6)
        return kNotArranged;
    const std::string_view steps = argv[1];
    g_flagsA = parseFlags(argv[2]);
    const int flagsB = parseFlags(argv[3]);
    const std::string_view fault = argv[4];
    const bool launch = std::string_view(argv[5]) == "launch";
    if (((g_flagsA | flagsB) & SA_ONSTACK) != 0) {
        static char memory[64 * 1024];
        stack_t alternate{};
        alternate.ss_sp = memory;
        alternate.ss_size = sizeof memory;
        if (::sigaltstack(&alternate, nullptr) != 0)
            return kNotArranged;
    }
    for (const char step : steps) {
        if (step == 'A')
            install(g_flagsA, SIGUSR1, &handlerA, &plainHandlerA, nullptr);
        else if (step == 'B')
            install(flagsB, SIGUSR2, &handlerB, nullptr, &g_replacedByB);
        else if (step == 'L' && launch)
            firstLaunch();
    }
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return kNotArranged;
    g_inaccessible = static_cast<int*>(page);
    if (fault == "host")
        *static_cast<volatile int*>(g_inaccessible) = 1;
    else if (fault == "thread" && launch)
        faultOnAKernelThread();
    else if (fault == "thread")
        std::thread([] { *static_cast<volatile int*>(g_inaccessible) = 1; }).join();
    else if (fault == "overflow")
        overflowTheMainThread();
    return 3;
}
