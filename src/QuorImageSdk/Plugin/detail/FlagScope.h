#pragma once

namespace QuorImageSdk::Plugin {

// Sets a flag for its lifetime.
class FlagScope {
public:
    explicit FlagScope(bool& flag) noexcept
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
};

} // namespace QuorImageSdk::Plugin
