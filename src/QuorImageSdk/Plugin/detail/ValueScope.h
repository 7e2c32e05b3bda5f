#pragma once

#include <utility>

namespace QuorImageSdk::Plugin {

// Gives a variable a value for its lifetime, and its earlier value back after it.
template <typename Value>
class ValueScope {
public:
    ValueScope(Value& variable, Value value) noexcept
        : m_variable(variable)
        , m_earlier(std::exchange(variable, value))
    {
    }
    ~ValueScope() { m_variable = m_earlier; }
    ValueScope(const ValueScope&) = delete;
    ValueScope& operator=(const ValueScope&) = delete;

private:
    Value& m_variable;
    Value m_earlier;
};

} // namespace QuorImageSdk::Plugin
