// A chain of transform stages on one CUDA session: each stage's output capability is the next
// stage's input descriptor and each delivered sample the next stage's input. A streaming stage
// (Denoise) is started with the precharge frames its instance asks for.
#pragma once

#include "CudaSession.h"
#include "TransformStage.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace Road {

class DevelopmentRoad {
public:
    // Makes the road's input sample of a display position.
    using SampleSource = std::function<SamplePtr(int64_t position)>;

    DevelopmentRoad(CudaSession& session, SampleSource source);

    // Appends a stage whose input is the last stage's output (the first stage's input is the
    // source's); returns it.
    TransformStage& add(const std::string& name, const char* transformId, const MetaElementPtr& parameters,
                        uint64_t streamLength = 0);
    // Appends a first stage with an input descriptor of its own.
    TransformStage& add(const std::string& name, const char* transformId, const MetaElementPtr& input,
                        const MetaElementPtr& parameters, uint64_t streamLength);

    // The descriptor the next appended stage receives; there must be a stage.
    const MetaElementPtr& output() const;
    const std::vector<std::unique_ptr<TransformStage>>& stages() const { return m_stages; }

    // Sees each stage's output of a frame as soon as it is complete, before the next stage
    // (which may work in place) has run.
    using StageObserver = std::function<void(const TransformStage& stage, const SamplePtr& output)>;

    // Develops the frame of a display position through every stage; the outputs in stage order.
    std::vector<SamplePtr> develop(int64_t position, const StageObserver& observer = {});

private:
    // Pushes a sample through stages [0, end), precharging streaming stages on the way.
    std::vector<SamplePtr> push(int64_t position, size_t end, const StageObserver& observer);

    CudaSession& m_session;
    SampleSource m_source;
    std::vector<std::unique_ptr<TransformStage>> m_stages;
    std::vector<bool> m_started;
};

} // namespace Road
