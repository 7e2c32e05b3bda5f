#pragma once

#include <locale>
#include <string>

namespace TestSupport {

// Numbers as "1.234,5": a decimal comma and integers grouped by three with ".", a host locale that
// every machine can make without installed locale data.
class CommaNumpunct : public std::numpunct<char> {
protected:
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// While it lives, the comma locale is the global C++ locale, as a host may set it; the previous
// one is restored after. It has no name, so the C locale (setlocale) stays as it is.
class CommaGlobalLocale {
public:
    CommaGlobalLocale()
        : m_previous(std::locale::global(std::locale(std::locale::classic(), new CommaNumpunct)))
    {
    }
    ~CommaGlobalLocale() { std::locale::global(m_previous); }
    CommaGlobalLocale(const CommaGlobalLocale&) = delete;
    CommaGlobalLocale& operator=(const CommaGlobalLocale&) = delete;

private:
    std::locale m_previous;
};

} // namespace TestSupport
