// A chain of transform stages on one CUDA session: each stage's output capability is the next
// stage's input descriptor and each delivered sample the next stage's input.
//
// A frame's picture depends on the clip, the frame and the parameters only: whatever frames were
// asked for before it, in whatever order, and in whatever process, it is the picture that a new
// road asking for that frame alone develops. A streaming stage (Denoise), whose state carries every
// frame it took into the next, starts its stream only at multiples of kStreamStartInterval (M),
// each start precharged with the frames its instance asks for, and develops frame k as it is after
// taking the frames from the last start s at or before k up to k. The road hands the stage's output
// of k on from the first of these that applies:
// - what it kept: the stage's outputs of the frames it was given on the way to another frame of
//   the block [s, s + M), kept while the stage works in that block, each handed on once;
// - the stage going on from where it stands, when it took s to some j - 1 <= k - 1: it is given j to
//   k - 1 before k (none when a host plays in order, the skipped frames when it shuttles forward);
// - the stage started again at s, precharged and given s to k - 1 before k.
// So a request costs the RAW stages at most M frames and the precharge (36 frames with the module's
// Denoise, which precharges 4) and the stages after them one frame; a request forward in the block
// where the stage stands costs the frames from there to it; playing in order costs a precharge every
// M frames, and playing backwards M frames and a precharge every M frames. The road keeps two
// positions and at most M outputs per streaming stage (M frames of its output size), however many
// frames it developed. The end of a stream (the streamLength given to add) turns the stage only once
// it took the last frame, which no run from a start goes past; a start at the last frame is
// precharged with the frames before it. A stream without an end (stream length 0) ends, as any
// stream, at the last position a signed 64-bit number can write, INT64_MAX, so that frame is developed
// as any other and no position after it is computed. A frame outside the clip (before 0, or at or
// after a streaming stage's stream length) is refused before the source is asked for anything. A
// request refused in any stage leaves the next one right: what the road knows of a stage's state
// changes only once the pushes into it went through.
//
// What the road asks of its source: for as long as the road lives, the source answers alike for a
// position (the same frame metadata, the same pixels), since the road keeps outputs and a streaming
// stage's state made of its earlier answers. A host whose source's answers changed (the user set
// another colorTemperature or exposureIndex, say) calls sourceChanged(): the road drops what it
// keeps, and develops each later request from the source's new answers, as a new road would.
#pragma once

#include "CudaSession.h"
#include "TransformStage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Road {

class DevelopmentRoad {
public:
    // A streaming stage's stream starts only at the multiples of this position.
    static constexpr int64_t kStreamStartInterval = 32;

    // Makes the road's input sample of a display position.
    using SampleSource = std::function<SamplePtr(int64_t position)>;

    // The session outlives the road, which keeps samples in its memory.
    DevelopmentRoad(CudaSession& session, SampleSource source);

    // Appends a stage whose input is the last stage's output (the first stage's input is the
    // source's); returns it. A stage that cannot be made (a Result) leaves the road as it was.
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

    // Develops the frame of a display position through every stage; the outputs in stage order. A
    // frame handed on from a streaming stage's kept output starts there: the stages before it give
    // null handles and are not observed. A position outside the clip throws a Result naming it.
    // Every failure of the road's own is a Result, Result::outOfMemory() for memory it could not have;
    // what the source or the observer throws reaches the caller as thrown.
    std::vector<SamplePtr> develop(int64_t position, const StageObserver& observer = {});

    // Says that the source may now answer otherwise for positions it answered before: drops the
    // outputs the road kept and what it knows of each streaming stage's state, so that the next
    // request starts the stage again at its stream start (at most M frames and the precharge).
    void sourceChanged() noexcept;

private:
    // Where a streaming stage's stream started and the last position it took, having taken every
    // one from the start to it since its precharge (start - 1: none yet). The last position, not the
    // next, is kept: a stage that took INT64_MAX has no next.
    struct Stream {
        int64_t start = 0;
        int64_t last = -1;
        // Whether the stage holds that state: not before the precharge and the frames given again
        // went through, nor while a push into it is under way (a push whose work failed after the
        // instance took the frame leaves it holding a frame the record does not say).
        bool ready = false;
        // The stage's outputs of frames of the block it works in that it took without handing them
        // on, by position. One is taken out when it is handed on, since the next stage may work in
        // place on it.
        std::map<int64_t, SamplePtr> kept;
    };

    // Throws a Result naming the position when it lies outside the clip.
    void checkInClip(int64_t position) const;
    // Pushes a sample through stages [0, end), preparing streaming stages on the way; starts after
    // the last streaming stage that kept its output of the frame.
    std::vector<SamplePtr> push(int64_t position, size_t end, const StageObserver& observer);
    // Brings streaming stage i to the temporal state in which it takes the frame at position: as it
    // is when it took the frames from the last stream start at or before position to the one before
    // it, going on from where it stands or started there again.
    void prepare(size_t i, int64_t position);
    // Pushes the frame at position through stages [0, i] and keeps the output of streaming stage i.
    void pushInto(size_t i, int64_t position);

    CudaSession& m_session;
    SampleSource m_source;
    std::vector<std::unique_ptr<TransformStage>> m_stages;
    std::vector<Stream> m_streams;
};

} // namespace Road
