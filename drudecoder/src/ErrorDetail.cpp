#include "ErrorDetail.h"

#include <atomic>

#include "holva_dru.h"

namespace dru {
namespace {
std::atomic<uint64_t> gErrorDetail{0};
} // namespace

void setErrorDetail(uint32_t version, uint16_t area, uint32_t number)
{
    const uint64_t word = (uint64_t{version} << 32) | (uint64_t{area} << 16) | (number & 0xFFFFu);
    gErrorDetail.store(word, std::memory_order_seq_cst);
}

int32_t failWithDetail(int32_t code, uint16_t area, uint32_t number)
{
    setErrorDetail(holva_dru_get_version(), area, number);
    return code;
}

uint64_t errorDetail()
{
    return gErrorDetail.load(std::memory_order_relaxed);
}

} // namespace dru
