#include "text/cicClassicCNumbers.h"

namespace camera_image_core {

namespace {

// The "C" locale, made once and kept for the life of the process; null if it cannot be made.
locale_t classicLocale() noexcept
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}

} // namespace

ClassicCNumbers::ClassicCNumbers() noexcept
{
    if (const locale_t classic = classicLocale()) {
        m_previous = uselocale(classic);
    }
}

ClassicCNumbers::~ClassicCNumbers()
{
    if (m_previous) {
        uselocale(m_previous);
    }
}

} // namespace camera_image_core
