// Sizes computed from a caller's dimensions: a product or a sum that does not fit in size_t is
// refused rather than wrapped, so that no check passes on a wrapped size.
#pragma once

#include <cstddef>

namespace cudacpu::detail {

// a * b into `product`; false (and `product` unspecified) when it does not fit.
[[nodiscard]] inline bool multiplySize(std::size_t a, std::size_t b, std::size_t& product) noexcept
{
    return !__builtin_mul_overflow(a, b, &product);
}

// a + b into `sum`; false (and `sum` unspecified) when it does not fit.
[[nodiscard]] inline bool addSize(std::size_t a, std::size_t b, std::size_t& sum) noexcept
{
    return !__builtin_add_overflow(a, b, &sum);
}

} // namespace cudacpu::detail
