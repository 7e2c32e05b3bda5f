#include "stack_overflow.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>

#include "block_scheduler.h"
#include "fault_forwarding.h"
#include "fiber_stacks.h"

namespace cudacpu::detail {
namespace {

// A line built without allocating, as a signal handler must.
class Line {
public:
    void add(std::string_view text)
    {
        const std::size_t n = std::min(text.size(), sizeof m_text - m_size);
        std::copy_n(text.data(), n, m_text + m_size);
        m_size += n;
    }
    void add(unsigned value)
    {
        char digits[10];
        std::size_t n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n != 0)
            add(std::string_view(&digits[--n], 1));
    }
    void add(uint3 v)
    {
        add("(");
        add(v.x);
        add(", ");
        add(v.y);
        add(", ");
        add(v.z);
        add(")");
    }
    void write() const
    {
        for (std::size_t done = 0; done < m_size;) {
            const ssize_t n = ::write(STDERR_FILENO, m_text + done, m_size - done);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

private:
    char m_text[512];
    std::size_t m_size = 0;
};

void onFault(int signal, siginfo_t* info, void* context)
{
    // A fault (not a signal another process sent) on the guard page of the running fiber's stack.
    const KernelJob* job = info->si_code > 0 ? BlockScheduler::overflowedAt(info->si_addr) : nullptr;
    if (job != nullptr) {
        Line line;
        line.add("cudacpu: a thread of kernel ");
        line.add(job->name.empty() ? std::string_view("(launched by address)") : job->name);
        line.add(" overflowed its ");
        line.add(static_cast<unsigned>(kThreadStackSize / 1024));
        line.add(" KiB stack, in block ");
        line.add(exec().blockIndex);
        line.add(", thread ");
        line.add(exec().threadIndex);
        line.add("\n");
        line.write();
        // The faulting instruction runs again under the default action, which ends the process
        // whatever handler the host installed before: a kernel's overflow is no fault of the host's
        // code for its handler to recover from.
        struct sigaction ending {};
        ending.sa_handler = SIG_DFL;
        ::sigemptyset(&ending.sa_mask);
        ::sigaction(signal, &ending, nullptr);
        return;
    }
    forwardFault(signal, info, context);
}

constexpr std::size_t kSignalStackSize = 64 * 1024;

// CUDACPU_NAME_STACK_OVERFLOWS=1, read when the first thread runs blocks.
bool namingOverflows()
{
    static const bool naming = [] {
        const char* text = std::getenv("CUDACPU_NAME_STACK_OVERFLOWS");
        return text != nullptr && std::strcmp(text, "1") == 0;
    }();
    return naming;
}

} // namespace

void SignalStack::ready()
{
    if (m_ready)
        return;
    m_ready = true;
    if (!namingOverflows())
        return;
    static std::once_flag installed;
    std::call_once(installed, [] { installFaultHandler(&onFault); });
    markStandInThread();
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
        return;
    m_memory.reset(new (std::nothrow) char[kSignalStackSize]);
    if (m_memory == nullptr)
        return;
    stack_t stack{};
    stack.ss_sp = m_memory.get();
    stack.ss_size = kSignalStackSize;
    if (::sigaltstack(&stack, nullptr) != 0)
        m_memory.reset();
}

} // namespace cudacpu::detail
