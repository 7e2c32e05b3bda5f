#pragma once

#include <locale.h>

namespace camera_image_core {

// While it lives, the C library formats and reads numbers on the calling thread as the "C" locale
// does (a '.' before the fraction, no grouping), whatever locale the host set with setlocale; the
// thread's previous locale is restored after. The host's locale is left unchanged.
class ClassicCNumbers {
public:
    ClassicCNumbers() noexcept;
    ~ClassicCNumbers();
    ClassicCNumbers(const ClassicCNumbers&) = delete;
    ClassicCNumbers& operator=(const ClassicCNumbers&) = delete;

private:
    locale_t m_previous = nullptr;
};

} // namespace camera_image_core
