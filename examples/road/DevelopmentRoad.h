// A chain of transform stages on one CUDA session: each stage's output capability is the next
// stage's input descriptor and each delivered sample the next stage's input. A streaming stage
// (Denoise) is started with the precharge frames its instance asks for. A frame asked for again (a
// retry after a failure, or a host that asks twice) is the picture it was the first time: a
// streaming stage, whose temporal state then already holds the frame, is started again where its
// stream began and given the frames before it once more.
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
    // Where a streaming stage's stream began and the positions it has developed since.
    struct Stream {
        int64_t start = 0;
        std::vector<int64_t> developed;
        // Whether the precharge and the frames given again went through: after a failure, the next
        // try starts the stage again, and its instance hands out what is left to push.
        bool ready = false;
    };

    // Pushes a sample through stages [0, end), preparing streaming stages on the way.
    std::vector<SamplePtr> push(int64_t position, size_t end, const StageObserver& observer);
    // Brings streaming stage i to the temporal state in which it takes the frame at position: as it is
    // when position is the one it expects; else started where its stream began and given again the
    // frames it developed before position, when it developed position before; else started at position.
    void prepare(size_t i, int64_t position);
    // Pushes the frame at position through stages [0, i] without handing the output on.
    void pushInto(size_t i, int64_t position);

    CudaSession& m_session;
    SampleSource m_source;
    std::vector<std::unique_ptr<TransformStage>> m_stages;
    std::vector<Stream> m_streams;
};

} // namespace Road
