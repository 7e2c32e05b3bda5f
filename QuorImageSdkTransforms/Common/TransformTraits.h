#pragma once

#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Types/SharedPtr.h"

#include <cstdint>
#include <span>
#include <string>

// What the eleven transforms of the module share as data: their identifiers, parameter elements
// and defaults, the texts their factories report, and what their renderers tell about their
// input, their queue and their kernels. Each transform's factory and renderer read their row.

namespace QuorImageSdkTransforms::Common {

// The transforms in the module's registration order.
enum class TransformKind : uint32_t {
    AfaScaler,
    BufferConversion,
    BufferScaler,
    Debayer,
    Denoise,
    ImageInput,
    LuMa3d,
    LuMaTaLu,
    PrepDebayer,
    UserDeadPixel,
    QuorcoreReconstruction,
};
inline constexpr uint32_t kTransformKindCount = 11;

// One default parameter: its key and its typed value.
struct DefaultParameter {
    enum class Type { UInt32, Int32, Float, Bool };
    const char* (*key)();
    Type type;
    double value;
};

// A renderer whose input access policy its configuration decides.
inline constexpr int32_t kAccessPolicyByConfiguration = -1;

struct TransformTraits {
    TransformKind kind;
    const char* (*transformId)();
    // Null for a transform without a parameter element.
    const char* (*parametersTag)();
    // A factory with defaults starts with a parameter element holding them.
    bool hasDefaults;
    std::span<const DefaultParameter> defaults;
    // Status of a new factory (ResultCodeInvalidValue).
    const char* initialStatus;
    // Non-null for the factories that need both elements: the status (ResultCodeInvalidValue) while either is
    // missing.
    const char* missingElementsStatus;
    bool streaming;
    int32_t weight;
    // ResultCodeInvalidFormat for a null descriptor.
    const char* emptyDescriptorMessage;
    // ResultCodeIndexOutOfBounds for an output capability index that has none; "<index>" stands for the index.
    const char* indexMessage;
    // ResultCodeInvalidArgument for a capability that is not the factory's output.
    const char* selectionMessage;
    // ResultCodeUnknownError for every createTransformSequence.
    const char* sequenceMessage;

    // 1: the output is a new block; 0: in place; kAccessPolicyByConfiguration.
    int32_t accessPolicy;
    // ResultCodeInvalidArgument for a queue that is not a CUDA queue.
    const char* queueMessage;
    // Names the transform in "Failure running <label> cuda kernel: <error>.".
    const char* kernelLabel;
    // ResultCodeOperationNotSupported from resetTemporalState; null for the renderer that supports it.
    const char* resetTemporalStateMessage;
    // ResultCodeInvalidState from the renderer's operations that need its configuration before configure.
    const char* notConfiguredMessage;
};

const TransformTraits& transformTraits(TransformKind kind);

// A new parameter element with the row's tag and defaults; null for a row without defaults.
QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement> makeDefaultParameters(const TransformTraits& traits);

// The row's index message for index.
std::string outputCapabilityIndexMessage(const TransformTraits& traits, uint64_t index);

} // namespace QuorImageSdkTransforms::Common
