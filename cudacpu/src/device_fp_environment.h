// The floating-point environment blocks run in. A GPU computes with round-to-nearest whatever the
// host thread has set, so the threads that run blocks take the default environment for as long as
// they run them, and then go back to their own: the pool's workers start with the rounding mode and
// exception traps of the thread that started them, in the end a host's.
#pragma once

#include <cfenv>

namespace cudacpu::detail {

class DeviceFpEnvironment {
public:
    DeviceFpEnvironment() noexcept
    {
        std::fegetenv(&m_saved);
        std::fesetenv(FE_DFL_ENV);
    }
    ~DeviceFpEnvironment() { std::fesetenv(&m_saved); }
    DeviceFpEnvironment(const DeviceFpEnvironment&) = delete;
    DeviceFpEnvironment& operator=(const DeviceFpEnvironment&) = delete;

private:
    std::fenv_t m_saved;
};

} // namespace cudacpu::detail
