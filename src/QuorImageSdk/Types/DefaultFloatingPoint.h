#pragma once

#include <cfenv>

namespace QuorImageSdk {

// While it lives, the calling thread computes in the default floating-point environment
// (round-to-nearest, no exception traps); the environment the thread had comes back after, with
// its exception flags. Interface operations run in it, so that what the SDK and its modules
// compute (tables, pictures) is the same whatever rounding mode the host has set.
class DefaultFloatingPoint {
public:
    DefaultFloatingPoint() noexcept
    {
        std::fegetenv(&m_saved);
        std::fesetenv(FE_DFL_ENV);
    }
    ~DefaultFloatingPoint() { std::fesetenv(&m_saved); }
    DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
    DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

private:
    std::fenv_t m_saved;
};

} // namespace QuorImageSdk
