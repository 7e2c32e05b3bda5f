// A memory shortage is told from the other failures an SDK interface returns, as the interfaces
// return it.
#include "../road/MemoryShortage.h"
#include "QuorImageSdk/Types/ResultBoundary.h"

#include <gtest/gtest.h>

#include <new>

namespace {

using QuorImageSdk::Result;

TEST(MemoryShortageTest, OnlyAnInterfacesMemoryShortageIsOne)
{
    const auto returned = [](auto thrown) { return QuorImageSdk::guardInterfaceCall([&] { thrown(); }); };
    EXPECT_TRUE(Road::isMemoryShortage(returned([] { throw std::bad_alloc(); })));
    EXPECT_FALSE(Road::isMemoryShortage(returned([] { throw std::bad_array_new_length(); })));
    EXPECT_FALSE(Road::isMemoryShortage(
        Result(QuorImageSdk::ResultCodeInvalidValue, "std::exception 'std::bad_alloc' occurred")));
    EXPECT_FALSE(Road::isMemoryShortage(Result::success()));
}

} // namespace
