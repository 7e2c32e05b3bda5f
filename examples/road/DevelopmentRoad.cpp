#include "DevelopmentRoad.h"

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
            m_streams[i].ready = false;
        }
        sample = stage.push(sample, m_session);
        if (streaming) {
            m_streams[i].next = position + 1;
            m_streams[i].ready = true;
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
    Stream& stream = m_streams[i];
    // A negative position has no start: the stage refuses it as one.
    const int64_t start = position < 0 ? position : position - position % kStreamStartInterval;
    if (stream.ready && stream.start == start && stream.next == position) {
        return;
    }
    // The stage's temporal state cannot go back to what it was before a frame it took: it is built
    // from the start as a new road builds it. The record changes only once that went through.
    stream.ready = false;
    for (const int64_t precharge : m_stages[i]->startAt(start)) {
        pushInto(i, precharge);
    }
    for (int64_t frame = start; frame < position; ++frame) {
        pushInto(i, frame);
    }
    stream.start = start;
    stream.next = position;
    stream.ready = true;
}

void DevelopmentRoad::pushInto(size_t i, int64_t position)
{
    const std::vector<SamplePtr> before = push(position, i, {});
    m_stages[i]->push(before.empty() ? m_source(position) : before.back(), m_session);
}

} // namespace Road
