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
    m_started.push_back(false);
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
        // A stage counts as started once its whole precharge went through: after a failed one, the
        // next try starts it again, and its instance hands out what is left to push.
        if (stage.instance().isStreaming() && (!m_started[i] || stage.instance().getExpectedPosition() != position)) {
            m_started[i] = false;
            for (const int64_t precharge : stage.startAt(position)) {
                const std::vector<SamplePtr> before = push(precharge, i, {});
                stage.push(before.empty() ? m_source(precharge) : before.back(), m_session);
            }
            m_started[i] = true;
        }
        sample = stage.push(sample, m_session);
        if (observer) {
            observer(stage, sample);
        }
        outputs.push_back(sample);
    }
    return outputs;
}

} // namespace Road
