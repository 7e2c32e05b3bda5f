// Exception translation at the exported entry points: nothing is thrown across the interface.
#pragma once

#include <cstdint>
#include <new>

#include "holva_dru.h"

namespace dru {

// Runs `body`; an allocation failure becomes 205, any other exception 300.
template <typename Body>
int32_t guarded(Body&& body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return HOLVA_DRU_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return HOLVA_DRU_ERROR_INTERNAL;
    }
}

} // namespace dru
