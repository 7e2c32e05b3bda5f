/*
 * Keeps a single 64-bit word that describes the last failure any thread recorded. The word packs
 * the version, the area and the detail number.
 */
#include "ErrorDetail.h"

#include <atomic>

#include "holva_dru.h"

namespace dru {
namespace {
std::atomic<uint64_t> g_errorDetail{0};
} // namespace

void setErrorDetail(uint32_t version, DetailArea area, uint32_t number)
{
    // For example, area `Decoder` (3) with number 607 gives low 32 bits of 0x0003025F. A number
    // above 65535 keeps only its low 16 bits, so 70000 is stored as 4464.
    const uint64_t word =
        (uint64_t{version} << 32) | (uint64_t{static_cast<uint16_t>(area)} << 16) | (number & 0xFFFFu);
    g_errorDetail.store(word, std::memory_order_seq_cst);
}

void recordDetail(DetailArea area, uint16_t number)
{
    setErrorDetail(holva_dru_get_version(), area, number);
}

uint64_t errorDetail()
{
    return g_errorDetail.load(std::memory_order_relaxed);
}

} // namespace dru
