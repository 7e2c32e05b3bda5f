#pragma once

#include "QuorImageSdk/Transform/IAsyncSample.h"
#include "QuorImageSdk/Types/Result.h"

#include <cstdint>

namespace QuorImageSdk::Transform {

// Makes a sample of the given position, a copy of rational and the three handles, and assigns
// it (counter 1) to outSample. An empty metadata fails with ResultCodeInvalidValue "Sample's metadata cannot
// be null.", then an empty buffer with ResultCodeInvalidValue "Sample's buffer cannot be null."; an empty task
// future is accepted. On success the caller's three handles are empty afterwards; on any
// failure nothing is taken and outSample is unchanged.
Result createSample(int64_t displayPosition, const Types::Rational& rational,
                    SharedPtr<Metadata::IMetaElement>&& metadata, SharedPtr<Platform::IMemoryBlock>&& buffer,
                    SharedPtr<Platform::ITaskFuture>&& taskFuture, SharedPtr<IAsyncSample>& outSample);

// The same for a sample without a task future.
Result createSample(int64_t displayPosition, const Types::Rational& rational,
                    SharedPtr<Metadata::IMetaElement>&& metadata, SharedPtr<Platform::IMemoryBlock>&& buffer,
                    SharedPtr<IAsyncSample>& outSample);

} // namespace QuorImageSdk::Transform
