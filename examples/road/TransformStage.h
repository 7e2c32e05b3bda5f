// One transform of a development road, made through the SDK's public interfaces: its factory
// takes the input descriptor and the parameters, its single output capability becomes the next
// stage's input descriptor, and an instance on the CUDA platform processes the frames.
#pragma once

#include "CudaSession.h"
#include "QuorImageSdk/Metadata/IMetaElement.h"
#include "QuorImageSdk/Transform/ITransformFactory.h"
#include "QuorImageSdk/Transform/ITransformInstance.h"
#include "TransformIds.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Road {

using MetaElementPtr = QuorImageSdk::SharedPtr<QuorImageSdk::Metadata::IMetaElement>;
using SamplePtr = QuorImageSdk::SharedPtr<QuorImageSdk::Transform::IAsyncSample>;

// Whether the loaded module registered the transform.
bool isRegistered(const char* transformId);

// A value of the transform's default parameters read as unsigned 32-bit (0 when absent), such
// as the overscan and alignment a transform asks of the stages before it.
uint32_t defaultParameter(const char* transformId, const char* key);

// Throws a Result, as a stage's construction does, when the transform's factory refuses the
// descriptor or the parameters; builds no stage.
void checkStageInput(const std::string& name, const char* transformId, const MetaElementPtr& input,
                     const MetaElementPtr& parameters);

class TransformStage {
public:
    // Throws a Result when the factory refuses the descriptor or the parameters. A null
    // parameters element keeps the factory's defaults. streamLength is for streaming transforms.
    TransformStage(std::string name, const char* transformId, const MetaElementPtr& input,
                   const MetaElementPtr& parameters, uint64_t streamLength = 0);

    const std::string& name() const { return m_name; }
    // The stream length the stage was made with (0: a stream without an end); streaming stages alone
    // have a stream.
    uint64_t streamLength() const { return m_streamLength; }
    // The output capability: the picture descriptor of what the stage delivers.
    const MetaElementPtr& output() const { return m_output; }
    QuorImageSdk::Transform::ITransformInstance& instance() { return *m_instance; }

    // Starts a streaming stage's stream afresh at position (forward), its temporal state reset even
    // where it stands there already, having taken the frames before it; the positions it wants pushed
    // before position.
    std::vector<int64_t> startAt(int64_t position);
    // Pushes a sample, waits for the output and adds the time taken to milliseconds(). A
    // precharge push of a streaming stage gives an empty handle.
    SamplePtr push(const SamplePtr& input, CudaSession& session);
    double milliseconds() const { return m_milliseconds; }

private:
    std::string m_name;
    uint64_t m_streamLength;
    MetaElementPtr m_output;
    QuorImageSdk::SharedPtr<QuorImageSdk::Transform::ITransformInstance> m_instance;
    double m_milliseconds = 0.0;
};

// A sample at a display position around a metadata element and a buffer.
SamplePtr makeSample(int64_t position, const MetaElementPtr& metadata,
                     QuorImageSdk::SharedPtr<QuorImageSdk::Platform::IMemoryBlock> buffer);

} // namespace Road
