#pragma once

#include <cfenv>

namespace TestSupport {

// The rounding modes a host may set other than round-to-nearest.
struct RoundingMode {
    int mode;
    const char* name;
};
inline constexpr RoundingMode kOtherRoundingModes[] = {
    {FE_UPWARD, "upward"}, {FE_DOWNWARD, "downward"}, {FE_TOWARDZERO, "toward zero"}};

// While it lives, the calling thread rounds in the given mode, as a host may set it; the mode it
// had comes back after.
class HostRoundingMode {
public:
    explicit HostRoundingMode(int mode)
        : m_previous(std::fegetround())
    {
        std::fesetround(mode);
    }
    ~HostRoundingMode() { std::fesetround(m_previous); }
    HostRoundingMode(const HostRoundingMode&) = delete;
    HostRoundingMode& operator=(const HostRoundingMode&) = delete;

private:
    int m_previous;
};

} // namespace TestSupport
