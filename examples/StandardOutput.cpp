#include "StandardOutput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace Examples {
namespace {

// Puts a placeholder on each closed descriptor of 0, 1 and 2. Descriptors are given lowest first, so
// the one opened takes the closed number. "/" stands in where a sandbox has no /dev/null; where
// neither can be opened, nothing can be said either (standard error may be the closed one).
void holdClosedStandardDescriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (::fcntl(descriptor, F_GETFD) >= 0) {
            continue;
        }
        int placeholder = ::open("/dev/null", O_PATH);
        if (placeholder < 0) {
            placeholder = ::open("/", O_PATH);
        }
        if (placeholder != descriptor) {
            std::_Exit(1);
        }
    }
}

} // namespace

StandardOutput::StandardOutput(const char* program)
    : m_program(program)
{
    holdClosedStandardDescriptors();
    m_previous = std::cout.rdbuf(this);
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

StandardOutput::~StandardOutput()
{
    std::cout.rdbuf(m_previous);
}

int StandardOutput::overflow(int c)
{
    if (!drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int StandardOutput::sync()
{
    return drain() ? 0 : -1;
}

bool StandardOutput::drain()
{
    const char* next = pbase();
    while (m_error == 0 && next < pptr()) {
        const ssize_t written = ::write(STDOUT_FILENO, next, static_cast<size_t>(pptr() - next));
        if (written >= 0) {
            next += written;
        } else if (errno != EINTR) {
            m_error = errno;
        }
    }
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    return m_error == 0;
}

int StandardOutput::finish(int status)
{
    std::cout.flush();
    drain();
    if (m_error == 0) {
        // Closing a copy reports a write that the file system failed after accepting it (NFS, say);
        // without a descriptor 1 nothing was written, or the write above failed.
        const int copy = ::dup(STDOUT_FILENO);
        if (copy >= 0 && ::close(copy) != 0 && errno != EINTR) {
            m_error = errno;
        }
    }
    if (m_error == 0) {
        return status;
    }
    std::cerr << m_program << ": cannot write standard output: " << std::strerror(m_error) << '\n';
    return 1;
}

} // namespace Examples
