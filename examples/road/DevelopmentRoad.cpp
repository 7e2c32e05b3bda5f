#include "DevelopmentRoad.h"

#include "MemoryShortage.h"

#include <algorithm>
#include <limits>
#include <string>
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
    auto stage = shortageAsResult(
        [&] { return std::make_unique<TransformStage>(name, transformId, input, parameters, streamLength); });
    // Both lists grow together or not at all: a stage without its stream record is never pushed.
    shortageAsResult([this] {
        m_stages.reserve(m_stages.size() + 1);
        m_streams.reserve(m_stages.size() + 1);
    });
    m_streams.emplace_back();
    m_stages.push_back(std::move(stage));
    return *m_stages.back();
}

const MetaElementPtr& DevelopmentRoad::output() const
{
    return m_stages.back()->output();
}

std::vector<SamplePtr> DevelopmentRoad::develop(int64_t position, const StageObserver& observer)
{
    checkInClip(position);
    return push(position, m_stages.size(), observer);
}

void DevelopmentRoad::sourceChanged() noexcept
{
    for (Stream& stream : m_streams) {
        stream.kept.clear();
        stream.ready = false;
    }
}

void DevelopmentRoad::checkInClip(int64_t position) const
{
    // The shortest stream of the streaming stages is the clip; a road without one knows no end.
    uint64_t frames = 0;
    for (const auto& stage : m_stages) {
        const uint64_t length = stage->instance().isStreaming() ? stage->streamLength() : 0;
        if (length > 0 && (frames == 0 || length < frames)) {
            frames = length;
        }
    }
    if (position >= 0 && (frames == 0 || static_cast<uint64_t>(position) < frames)) {
        return;
    }
    // Positions end at INT64_MAX: a longer stream's frames end there too.
    const uint64_t last = std::min<uint64_t>(frames - 1, std::numeric_limits<int64_t>::max());
    throw shortageAsResult([&] {
        const std::string clip =
            frames == 0 ? "whose frames start at 0" : "whose frames are 0 to " + std::to_string(last);
        return QuorImageSdk::Result(
            QuorImageSdk::ResultCodeInvalidArgument,
            ("Frame " + std::to_string(position) + " is not in the clip, " + clip + ".").c_str());
    });
}

std::vector<SamplePtr> DevelopmentRoad::push(int64_t position, size_t end, const StageObserver& observer)
{
    std::vector<SamplePtr> outputs = shortageAsResult([end] { return std::vector<SamplePtr>(end); });
    size_t first = 0;
    for (size_t i = end; i-- > 0;) {
        auto kept = m_streams[i].kept.find(position);
        if (kept != m_streams[i].kept.end()) {
            outputs[i] = std::move(kept->second);
            m_streams[i].kept.erase(kept);
            if (observer) {
                observer(*m_stages[i], outputs[i]);
            }
            first = i + 1;
            break;
        }
    }
    SamplePtr sample = first == 0 ? m_source(position) : outputs[first - 1];
    for (size_t i = first; i < end; ++i) {
        TransformStage& stage = *m_stages[i];
        const bool streaming = stage.instance().isStreaming();
        if (streaming) {
            prepare(i, position);
            m_streams[i].ready = false;
        }
        sample = stage.push(sample, m_session);
        if (streaming) {
            m_streams[i].last = position;
            m_streams[i].ready = true;
        }
        if (observer) {
            observer(stage, sample);
        }
        outputs[i] = sample;
    }
    return outputs;
}

void DevelopmentRoad::prepare(size_t i, int64_t position)
{
    Stream& stream = m_streams[i];
    const int64_t start = position - position % kStreamStartInterval;
    if (stream.ready && stream.start == start && stream.last < position) {
        // The stage goes on from where it stands: it took start to last since its precharge.
        while (stream.last + 1 < position) {
            stream.ready = false;
            pushInto(i, stream.last + 1);
            ++stream.last;
            stream.ready = true;
        }
        return;
    }
    // The stage's temporal state cannot go back to what it was before a frame it took: it is built
    // from the start as a new road builds it. The record changes only once that went through. What
    // it kept of another block goes.
    stream.ready = false;
    std::erase_if(stream.kept, [start](const auto& kept) {
        return kept.first < start || kept.first - start >= kStreamStartInterval;
    });
    for (const int64_t precharge : m_stages[i]->startAt(start)) {
        pushInto(i, precharge);
    }
    for (int64_t frame = start; frame < position; ++frame) {
        pushInto(i, frame);
    }
    stream.start = start;
    stream.last = position - 1;
    stream.ready = true;
}

void DevelopmentRoad::pushInto(size_t i, int64_t position)
{
    const std::vector<SamplePtr> before = push(position, i, {});
    SamplePtr output = m_stages[i]->push(before.empty() ? m_source(position) : before.back(), m_session);
    // A precharge push gives no output.
    if (output) {
        shortageAsResult([&] { m_streams[i].kept[position] = std::move(output); });
    }
}

} // namespace Road
