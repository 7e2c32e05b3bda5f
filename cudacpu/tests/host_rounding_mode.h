// The rounding modes a host thread may set other than the default, and a scope that sets one.
#pragma once

#include <cfenv>

namespace cudacpu_tests {

struct RoundingMode {
    int mode;
    const char* name;
};
inline constexpr RoundingMode kOtherRoundingModes[] = {
    {FE_UPWARD, "upward"}, {FE_DOWNWARD, "downward"}, {FE_TOWARDZERO, "toward zero"}};

// While it lives, the calling thread rounds in `mode`; round-to-nearest comes back after.
class ScopedRoundingMode {
public:
    explicit ScopedRoundingMode(int mode) { std::fesetround(mode); }
    ~ScopedRoundingMode() { std::fesetround(FE_TONEAREST); }
    ScopedRoundingMode(const ScopedRoundingMode&) = delete;
    ScopedRoundingMode& operator=(const ScopedRoundingMode&) = delete;
};

} // namespace cudacpu_tests
