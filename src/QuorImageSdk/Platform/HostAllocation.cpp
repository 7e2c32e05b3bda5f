/*
 * Implements helpers shared by host allocators: decimal text for 128-bit byte counts, a
 * power-of-two alignment check run through guardInterfaceCall, and offset arithmetic for placing
 * blocks by hand.
 */
#include "QuorImageSdk/Platform/HostAllocation.h"

#include "QuorImageSdk/Types/ResultBoundary.h"

#include <algorithm>

namespace QuorImageSdk::Platform {

std::string decimalByteCount(unsigned __int128 value)
{
    std::string text;
    // The do-while writes "0" for zero; digits come out lowest first, hence the reverse.
    do {
        text.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    std::reverse(text.begin(), text.end());
    return text;
}

Result checkAllocAlignment(uint64_t alignment)
{
    return guardInterfaceCall([&] {
        if ((alignment & (alignment - 1)) != 0) {
            const std::string message =
                "Alloc alignment value '" + std::to_string(alignment) + "' is not a power of 2.";
            return Result(ResultCodeInvalidArgument, message.c_str());
        }
        return Result::success();
    });
}

uint64_t alignmentToPlace(uint64_t alignment)
{
    return alignment <= 16 ? 1 : alignment;
}

size_t alignmentOffset(const void* base, uint64_t alignment)
{
    const auto address = reinterpret_cast<uintptr_t>(base);
    // E.g. address 0x1004, alignment 16: (16-4)%16 = 12; an aligned address gives 16%16 = 0.
    return static_cast<size_t>((alignment - address % alignment) % alignment);
}

} // namespace QuorImageSdk::Platform
