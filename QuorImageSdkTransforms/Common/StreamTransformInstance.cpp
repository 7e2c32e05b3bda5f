/*
 * Turns an intra transform instance into a streaming one that accepts frames only in a set order
 * and turns around at the stream ends. A mutex-guarded state holds the expected position, the
 * direction, the pending precharge positions and the futures of precharge frames rendered so far.
 * Each push renders through the intra instance without committing. It then either consumes one
 * precharge position or emits the output, with the collected precharge futures folded into it, and
 * only after that commits the frame. getReferencedSamples repositions the stream and recomputes
 * the precharge list; releasePrechargeFuture hands out the collected futures as one.
 */
#include "QuorImageSdkTransforms/Common/StreamTransformInstance.h"

#include "QuorImageSdk/Transform/Sample.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdkTransforms/Common/IntraTransformInstance.h"
#include "QuorImageSdkTransforms/Common/PrechargeSamples.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace QuorImageSdkTransforms::Common {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Platform::ICommandQueueProvider;
using QuorImageSdk::Platform::IMemoryAllocator;
using QuorImageSdk::Platform::ITaskFuture;
using QuorImageSdk::Transform::IAsyncSample;
using QuorImageSdk::Transform::InputAccessPolicy;
using QuorImageSdk::Transform::IReferencedSamplesIterator;
using KeepAlive = std::vector<SharedPtr<QuorImageSdk::IInterfaceObject>>;

namespace {

// Positions appear in messages as unsigned 64-bit numbers.
std::string asUnsigned(int64_t value)
{
    // For example, -1 would print as 18446744073709551615.
    return std::to_string(static_cast<uint64_t>(value));
}

} // namespace

struct StreamTransformInstance::Impl {
    Impl(std::unique_ptr<ITransformRenderer>&& renderer, std::shared_ptr<TransformPlatformTools>&& toolsIn,
         SharedPtr<IMetaElement>&& inputDescriptor, int64_t length, uint64_t hash)
        : precharge(computePrechargePositions(0, kStreamBackward, length))
        , intra(std::move(renderer), std::shared_ptr<TransformPlatformTools>(toolsIn), std::move(inputDescriptor), hash)
        , tools(std::move(toolsIn))
        , streamLength(length)
    {
    }

    Result pushLocked(const SharedPtr<IAsyncSample>& input, ICommandQueueProvider* queue,
                      IMemoryAllocator& outputAllocator, IMemoryAllocator& intermediateAllocator,
                      SharedPtr<IAsyncSample>& output);
    Result moveTo(int64_t position, int32_t direction);
    void advance(int64_t pushed);

    int32_t direction = kStreamForward;
    PrechargeSamples precharge;
    IntraTransformInstance intra;
    std::shared_ptr<TransformPlatformTools> tools;
    // The position a push must carry when no precharge is pending.
    int64_t position = 0;
    int64_t streamLength;
    // Futures of precharge frames rendered since the last emitted output or release; they are
    // folded into the next output's future.
    std::vector<SharedPtr<ITaskFuture>> prechargeFutures;
    std::mutex mutex;
};

StreamTransformInstance::StreamTransformInstance(std::unique_ptr<ITransformRenderer>&& renderer,
                                                 std::shared_ptr<TransformPlatformTools>&& tools,
                                                 SharedPtr<IMetaElement>&& inputDescriptor, int64_t streamLength,
                                                 uint64_t hash)
    : m_impl(
          std::make_unique<Impl>(std::move(renderer), std::move(tools), std::move(inputDescriptor), streamLength, hash))
{
}

StreamTransformInstance::~StreamTransformInstance() = default;

void StreamTransformInstance::destroy()
{
    delete this;
}

const QuorImageSdk::Types::UUID& StreamTransformInstance::getInterfaceId() const
{
    return transformInstanceInterfaceId();
}

const QuorImageSdk::Types::UUID& StreamTransformInstance::getInputPlatformId() const
{
    return m_impl->intra.getInputPlatformId();
}

const QuorImageSdk::Types::UUID& StreamTransformInstance::getProcessingPlatformId() const
{
    return m_impl->intra.getProcessingPlatformId();
}

const QuorImageSdk::Types::UUID& StreamTransformInstance::getOutputPlatformId() const
{
    return m_impl->intra.getOutputPlatformId();
}

uint64_t StreamTransformInstance::getHash() const
{
    return m_impl->intra.getHash();
}

uint64_t StreamTransformInstance::getInputCount() const
{
    return m_impl->intra.getInputCount();
}

InputAccessPolicy StreamTransformInstance::getInputAccessPolicy(uint64_t index) const
{
    return m_impl->intra.getInputAccessPolicy(index);
}

InputAccessPolicy StreamTransformInstance::getAccessPolicy() const
{
    return m_impl->intra.getAccessPolicy();
}

Result StreamTransformInstance::setInputAccessPolicy(InputAccessPolicy policy)
{
    return m_impl->intra.setInputAccessPolicy(policy);
}

uint64_t StreamTransformInstance::getExtraBufferSize() const
{
    return m_impl->intra.getExtraBufferSize();
}

uint64_t StreamTransformInstance::getIntermediateBufferSize() const
{
    return m_impl->intra.getIntermediateBufferSize();
}

uint64_t StreamTransformInstance::getOutputBufferSize() const
{
    return m_impl->intra.getOutputBufferSize();
}

bool StreamTransformInstance::isStreaming() const
{
    // Always true; the intra instance is not asked.
    return true;
}

Result StreamTransformInstance::push(const SharedPtr<IAsyncSample>& input, ICommandQueueProvider* queue,
                                     IMemoryAllocator& outputAllocator, IMemoryAllocator& intermediateAllocator,
                                     SharedPtr<IAsyncSample>& output)
{
    // A null input is refused before the lock is taken.
    if (!input) {
        return QuorImageSdk::failedResult(QuorImageSdk::ResultCodeInvalidArgument,
                                          "TransformInstance::push received null input sample.");
    }
    // The lock is released inside pushLocked, before an exception is turned into a Result.
    return QuorImageSdk::guardInterfaceCall(
        [&] { return m_impl->pushLocked(input, queue, outputAllocator, intermediateAllocator, output); });
}

Result StreamTransformInstance::Impl::pushLocked(const SharedPtr<IAsyncSample>& input, ICommandQueueProvider* queue,
                                                 IMemoryAllocator& outputAllocator,
                                                 IMemoryAllocator& intermediateAllocator,
                                                 SharedPtr<IAsyncSample>& output)
{
    std::lock_guard lock(mutex);
    const int64_t pushed = input->getDisplayPosition();
    // -1 marks a sample without a display position.
    if (pushed == -1) {
        return Result(QuorImageSdk::ResultCodeInvalidArgument,
                      "StreamTransformInstance::push() displayPosition invalid (-1).");
    }
    // A precharge position leaves the list only once its frame is rendered: a refused or failed
    // push leaves the list as it was, and the same frame can be pushed again.
    const std::vector<int64_t>& pending = precharge.positions();
    const bool precharging = !pending.empty();
    // While precharging, the frame must match the last entry of the pending list.
    if (precharging && pushed != pending.back()) {
        const std::string message =
            "StreamTransformInstance::push(): unexpected frame number for precharge: " + asUnsigned(pushed) +
            " != " + asUnsigned(pending.back()) + ".";
        return Result(QuorImageSdk::ResultCodeInvalidState, message.c_str());
    }
    if (!precharging && pushed != position) {
        const std::string message = "StreamTransformInstance::push(): unexpected frame number: " + asUnsigned(pushed) +
                                    "instead of " + asUnsigned(position) + ".";
        return Result(QuorImageSdk::ResultCodeInvalidState, message.c_str());
    }

    // The renderer takes the frame into its temporal state only once every step of this push has
    // succeeded: a push that fails leaves the stream and the renderer as they were. Room for a
    // precharge frame's future is made first, so that keeping it cannot fail.
    if (precharging) {
        prechargeFutures.reserve(prechargeFutures.size() + 1);
    }
    SharedPtr<IAsyncSample> rendered;
    // Renders without touching the renderer's temporal state, so returning on failure leaves
    // everything as it was.
    const Result result = intra.pushWithoutCommit(input, queue, outputAllocator, intermediateAllocator, rendered);
    if (!result.isSuccess()) {
        return result;
    }
    if (precharging) {
        prechargeFutures.push_back(rendered->getTaskFuture());
        int64_t done = 0;
        // Moves the precharge list past this frame.
        precharge.next(done);
        // A precharge frame yields no output sample, and position and direction stay as moveTo set
        // them.
        output.reset();
        intra.commitFrame();
        return Result::success();
    }
    if (prechargeFutures.empty()) {
        // With no earlier precharge frames, the rendered sample is returned as it is.
        output = std::move(rendered);
    } else {
        KeepAlive earlier(prechargeFutures.begin(), prechargeFutures.end());
        // The output's future is a proxy built by the tools from the rendered frame's future
        // together with every collected precharge future.
        SharedPtr<ITaskFuture> folded = tools->createProxyFuture(rendered->getTaskFuture(), std::move(earlier));
        // The new sample takes the rendered one's position, rational, metadata and buffer; only
        // its future differs.
        const Result made = QuorImageSdk::Transform::createSample(rendered->getDisplayPosition(),
                                                                  rendered->getRational(), rendered->getMetadata(),
                                                                  rendered->getBuffer(), std::move(folded), output);
        if (!made.isSuccess()) {
            return made;
        }
        // Cleared only once the sample exists, so a failed creation keeps the futures for a retry.
        prechargeFutures.clear();
    }
    intra.commitFrame();
    advance(pushed);
    return Result::success();
}

// Picks the next expected position and turns at both ends. With last position L, pushing 0 expects
// 1 going forward and pushing L expects L-1 going backward. Otherwise it takes one step in the
// current direction: at 2 going forward it expects 3, at 2 going backward it expects 1.
void StreamTransformInstance::Impl::advance(int64_t pushed)
{
    if (streamLength == 1) {
        // A single-frame stream always expects 0 again.
        position = 0;
    } else if (pushed == 0) {
        position = 1;
        direction = kStreamForward;
    } else if (pushed == lastStreamPosition(streamLength)) {
        // A stream without an end turns at the last position that can be written.
        position = pushed - 1;
        direction = kStreamBackward;
    } else if (direction == kStreamForward) {
        position = pushed + 1;
    } else {
        position = pushed - 1;
    }
}

int64_t StreamTransformInstance::getExpectedPosition() const
{
    // The position a push must carry once precharge is done.
    return m_impl->position;
}

int32_t StreamTransformInstance::getDirection() const
{
    return m_impl->direction;
}

// Gives the precharge positions the caller must push before the frame at position; if position and
// direction already match, the current list is returned unchanged.
Result StreamTransformInstance::getReferencedSamples(int64_t position, int32_t direction,
                                                     SharedPtr<IReferencedSamplesIterator>& samples)
{
    // The renderer's reset of its temporal state may throw; the lock is released before the
    // exception is turned into a Result.
    return QuorImageSdk::guardInterfaceCall([&] {
        std::lock_guard lock(m_impl->mutex);
        const bool unchanged =
            position == m_impl->position && (direction == kStreamDirectionAny || direction == m_impl->direction);
        if (!unchanged) {
            const Result moved = m_impl->moveTo(position, direction);
            if (!moved.isSuccess()) {
                return moved;
            }
        }
        // The iterator gets the current pending list, which after a move is the new precharge.
        samples = SharedPtr<IReferencedSamplesIterator>(new PrechargeSamples(m_impl->precharge.positions()));
        return Result::success();
    });
}

// Validates target and direction, then chooses moved, the direction the stream takes after target,
// and step, the opposite direction in which precharge frames are gathered. The ends decide alone:
// 0 moves forward and the last position moves backward. Otherwise a requested direction wins; with
// any direction, a target behind the current position moves backward and any other target moves
// forward. Example: at 10, target 5 with any direction gives moved backward and step forward.
Result StreamTransformInstance::Impl::moveTo(int64_t target, int32_t requested)
{
    if (target < 0) {
        const std::string message = "displayPosition " + std::to_string(target) + " is invalid (negative).";
        return Result(QuorImageSdk::ResultCodeInvalidArgument, message.c_str());
    }
    if (requested != kStreamDirectionAny && requested != kStreamForward && requested != kStreamBackward) {
        const std::string message = "direction " + std::to_string(requested) + " is invalid (expected 0, 1 or 2).";
        return Result(QuorImageSdk::ResultCodeInvalidArgument, message.c_str());
    }
    const int64_t last = lastStreamPosition(streamLength);
    if (target > last) {
        const std::string message = "displayPosition " + asUnsigned(target) +
                                    " is located after last stream position (start + length)" + asUnsigned(last) + ".";
        return Result(QuorImageSdk::ResultCodeInvalidArgument, message.c_str());
    }

    int32_t step = kStreamBackward;
    int32_t moved = kStreamForward;
    if (target == 0) {
        moved = kStreamForward;
    } else if (target == last) {
        moved = kStreamBackward;
        step = kStreamForward;
    } else if (requested != kStreamDirectionAny) {
        moved = requested;
        step = requested == kStreamForward ? kStreamBackward : kStreamForward;
    } else if (target < position) {
        moved = kStreamBackward;
        step = kStreamForward;
    }
    // Precharge positions run from target in step, opposite to the movement.
    std::vector<int64_t> positions = computePrechargePositions(target, step, streamLength);
    // A renderer that cannot reset leaves the stream where it was.
    intra.resetTemporalState();
    // State changes only after the reset has returned.
    direction = moved;
    position = target;
    precharge = PrechargeSamples(std::move(positions));
    return Result::success();
}

// Hands out all collected precharge futures as one proxy future; with none collected it fails and
// resets future.
Result StreamTransformInstance::releasePrechargeFuture(SharedPtr<ITaskFuture>& future)
{
    return QuorImageSdk::guardInterfaceCall([&] {
        std::lock_guard lock(m_impl->mutex);
        std::vector<SharedPtr<ITaskFuture>>& collected = m_impl->prechargeFutures;
        if (collected.empty()) {
            future.reset();
            return Result(QuorImageSdk::ResultCodeInvalidState, "releasePrechargeFuture: no precharge present.");
        }
        // All but the last become the proxy's extra futures; the last is its main future.
        KeepAlive earlier(collected.begin(), collected.end() - 1);
        future = m_impl->tools->createProxyFuture(collected.back(), std::move(earlier));
        // Cleared so the next emitted output does not fold these in again.
        collected.clear();
        return Result::success();
    });
}

} // namespace QuorImageSdkTransforms::Common
