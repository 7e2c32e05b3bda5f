#include "DevelopmentRoad.h"

#include <algorithm>
#include <utility>

namespace Road {

DevelopmentRoad::DevelopmentRoad(CudaSession& session, SampleSource source)
    : m_session(session)
    , m_source(std::move(source))
{
}

TransformStage& DevelopmentRoad::add(const std::string& name, const char* transformId, const MetaElementPtr& parameters,
                                     uint64_t streamLength)
{
    return add(name, transformId, output(), parameters, streamLength);
}

TransformStage& DevelopmentRoad::add(const std::string& name, const char* transformId, const MetaElementPtr& input,
                                     const MetaElementPtr& parameters, uint64_t streamLength)
{
    m_stages.push_back(std::make_unique<TransformStage>(name, transformId, input, parameters, streamLength));
    m_streams.emplace_back();
    return *m_stages.back();
}

const MetaElementPtr& DevelopmentRoad::output() const
{
    return m_stages.back()->output();
}

std::vector<SamplePtr> DevelopmentRoad::develop(int64_t position, const StageObserver& observer)
{
    return push(position, m_stages.size(), observer);
}

std::vector<SamplePtr> DevelopmentRoad::push(int64_t position, size_t end, const StageObserver& observer)
{
    std::vector<SamplePtr> outputs;
    SamplePtr sample = m_source(position);
    for (size_t i = 0; i < end; ++i) {
        TransformStage& stage = *m_stages[i];
        const bool streaming = stage.instance().isStreaming();
        if (streaming) {
            prepare(i, position);
            // Room to note the frame first, so that noting it cannot fail once the stage took it.
            std::vector<int64_t>& developed = m_streams[i].developed;
            if (developed.size() == developed.capacity()) {
                developed.reserve(2 * developed.size() + 1);
            }
        }
        sample = stage.push(sample, m_session);
        if (streaming) {
            m_streams[i].developed.push_back(position);
        }
        if (observer) {
            observer(stage, sample);
        }
        outputs.push_back(sample);
    }
    return outputs;
}

void DevelopmentRoad::prepare(size_t i, int64_t position)
{
    TransformStage& stage = *m_stages[i];
    Stream& stream = m_streams[i];
    if (stream.ready && stage.instance().getExpectedPosition() == position) {
        return;
    }
    // The stage's temporal state cannot go back to what it was before a frame it took: it is built
    // again as it was built the first time. The stream's record changes only once that went through.
    const auto seen = std::find(stream.developed.rbegin(), stream.developed.rend(), position);
    const bool again = seen != stream.developed.rend();
    const int64_t start = again ? stream.start : position;
    const size_t before = again ? static_cast<size_t>(stream.developed.rend() - seen) - 1 : 0;
    stream.ready = false;
    for (const int64_t precharge : stage.startAt(start)) {
        pushInto(i, precharge);
    }
    for (size_t frame = 0; frame < before; ++frame) {
        pushInto(i, stream.developed[frame]);
    }
    stream.start = start;
    stream.developed.resize(before);
    stream.ready = true;
}

void DevelopmentRoad::pushInto(size_t i, int64_t position)
{
    const std::vector<SamplePtr> before = push(position, i, {});
    m_stages[i]->push(before.empty() ? m_source(position) : before.back(), m_session);
}

} // namespace Road
