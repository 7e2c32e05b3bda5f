#pragma once

#include "QuorImageSdkTransforms/Cuda/TransformRegistration.h"

#include <span>

namespace QuorImageSdkTransforms::Cuda {

// The eleven transforms of the module in registration order (unregistration runs in reverse).
std::span<const TransformRegistration> pluginTransforms() noexcept;

} // namespace QuorImageSdkTransforms::Cuda
