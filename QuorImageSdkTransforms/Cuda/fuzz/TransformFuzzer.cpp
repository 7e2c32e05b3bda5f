// Fuzz input: a stage template of the example road and edits of its descriptor, parameters,
// frame metadata and frame block (see TransformFuzzInput.h). The edited stage then goes through
// the host sequence: a new factory, setMetadata, setParameters, the output capability,
// createTransform, createSinglePlatformInstance, the precharge of a streaming instance and one
// or two pushes, each output waited for. Refusals are fine; an exception that leaves an
// interface call, a failed creation that hands out an instance, or an output block smaller than
// its metadata says is a failure (and so is a sanitizer report).
//
// TRANSFORM_FUZZ_GROUP=9, 10 or 11 restricts the templates to the transforms of one group: 9 the
// debayer, denoise and colour transforms, 10 image input, dead pixels, pre-debayer and
// reconstruction, 11 the scalers and the conversion.
#include "QuorImageSdk/Metadata/IPropertyValue.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/Transform/Sample.h"
#include "QuorImageSdk/Types/FloatArray.h"
#include "QuorImageSdk/Types/Rational.h"
#include "QuorImageSdk/Types/UInt16Array.h"
#include "QuorImageSdkTransforms/Common/PixelFormat.h"
#include "TransformFuzzInput.h"
#include "TransformTemplates.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace Meta = QuorImageSdk::Metadata;
using namespace TransformFuzz;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Platform::IMemoryBlock;
using QuorImageSdk::Transform::IAsyncSample;
using QuorImageSdk::Transform::ITransformInstance;

// Nothing is pushed through an instance whose output and intermediate blocks exceed this: the
// kernels run on the CPU stand-in, where an AfaScaler frame of 18 MB took over a minute under
// the sanitizers.
constexpr uint64_t kMaxFrameBytes = 4u << 20;
// A block edit makes at most the template's size plus this.
constexpr int64_t kMaxBlockGrowth = 1 << 20;

// Reports a finding by printing the call and what went wrong, then traps so the fuzzing engine
// records a crash for this input. Being noreturn lets the catch branches of guarded end without a
// return value.
[[noreturn]] void fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "transform fuzz: %s: %s\n", what, detail.c_str());
    __builtin_trap();
}

// Runs one interface call; nothing may leave it.
template <typename Call>
auto guarded(const char* what, Call&& call)
{
    // Returns whatever the call returns, so a failed Result handed back as a value stays an
    // ordinary refusal. Only a thrown Result, a standard exception or anything else thrown becomes
    // a failure.
    try {
        return call();
    } catch (const Result& thrown) {
        fail(what, std::string("a Result escaped: ") + std::to_string(thrown.getCode()) + " " + thrown.getMessage());
    } catch (const std::exception& thrown) {
        fail(what, std::string("a std::exception escaped: ") + thrown.what());
    } catch (...) {
        fail(what, "an exception escaped");
    }
}

// A forward-only cursor over the fuzz bytes. As soon as a read comes up short, the position jumps
// to the end, so empty() turns true and the edit loop in LLVMFuzzerTestOneInput stops.
class Reader {
public:
    Reader(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool empty() const { return m_position >= m_size; }
    // Copies size bytes to out; false (out untouched) when fewer are left.
    bool read(void* out, size_t size)
    {
        // The check compares the bytes left with size, not position plus size, so a large size
        // cannot wrap the sum. With 3 bytes left, a 4-byte read fails and ends the input.
        if (m_size - m_position < size) {
            m_position = m_size;
            return false;
        }
        std::memcpy(out, m_data + m_position, size);
        m_position += size;
        return true;
    }
    template <typename T>
    bool read(T& out)
    {
        return read(&out, sizeof out);
    }
    // A length byte and that many bytes.
    bool text(std::string& out)
    {
        uint8_t length = 0;
        if (!read(length)) {
            return false;
        }
        // A length byte of 0 reads nothing and still succeeds with an empty string; locate and
        // readKey reject that case themselves.
        out.resize(length);
        return read(out.data(), length);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// One run: the template's elements as edited.
struct Case {
    const StageTemplate* stage = nullptr;
    MetaElementPtr descriptor;
    MetaElementPtr parameters;
    // Set whenever an edit touches or drops the parameters, so runHostSequence calls setParameters
    // even for a template that has none.
    bool setParameters = false;
    MetaElementPtr frame;
    std::vector<uint8_t> bytes;
    uint64_t streamLength = 0;
    bool secondPush = false;
    // Used only for a streaming instance whose stream is longer than 1.
    bool startAtEnd = false;
};

// Returns a reference to the case's own element, so edits and resets reach what is handed on
// later. Editing absent parameters, including after a drop, starts from a clone of a new factory's
// defaults, or from an empty parameters element when the factory has none.
MetaElementPtr& rootOf(Case& run, uint8_t target)
{
    if (target == TargetParameters) {
        run.setParameters = true;
        if (!run.parameters) {
            // The factory's defaults are what an edit of absent parameters starts from.
            const auto factory = createFactory(run.stage->transformId);
            const IMetaElement* defaults = factory->getParameters();
            run.parameters = defaults ? defaults->clone(nullptr) : Meta::createMetaElement("parameters");
        }
        return run.parameters;
    }
    return target == TargetDescriptor ? run.descriptor : run.frame;
}

// Where an edit lands: the element, its parent and its index in that parent, which removing the
// element needs. A null parent means the root itself.
struct Located {
    IMetaElement* element = nullptr;
    IMetaElement* parent = nullptr;
    size_t index = 0;
};

bool locate(Reader& in, IMetaElement& root, Located& out)
{
    uint8_t path = 0;
    if (!in.read(path)) {
        return false;
    }
    out = {&root, nullptr, 0};
    if (path == kPathByName) {
        std::string tag;
        if (!in.text(tag) || tag.empty()) {
            return false;
        }
        // Only the root's direct sub-elements are searched by tag, and a missing one is added.
        IMetaElement* sub = root.getSubElement(tag.c_str(), 0);
        out.element = sub ? sub : root.addSubElement(tag.c_str());
        out.parent = &root;
        out.index = root.getSubElementCount() - 1;
        // The scan replaces the starting guess with the actual index of the element found or
        // added, so a later removal by index hits that element.
        for (size_t i = 0; i < root.getSubElementCount(); ++i) {
            if (root.getSubElement(i) == out.element) {
                out.index = i;
            }
        }
        return true;
    }
    // With path 0x52 and a root of 3 sub-elements, the low nibble 2 picks sub-element (2-1)%3 = 1,
    // and the high nibble 5 picks that element's sub-element (5-1)%count. A nibble of 0, or an
    // element without sub-elements, stops the descent where it is.
    for (const uint8_t nibble : {static_cast<uint8_t>(path & 0xF), static_cast<uint8_t>(path >> 4)}) {
        const size_t count = out.element->getSubElementCount();
        if (nibble == 0 || count == 0) {
            break;
        }
        out.parent = out.element;
        out.index = (nibble - 1u) % count;
        out.element = out.element->getSubElement(out.index);
    }
    return true;
}

// A selector below 0xff picks a property by position: 7 on an element with 3 properties picks
// property 1. An element without properties fails after consuming only the selector byte, so the
// bytes that follow are still there for the next edit.
bool readKey(Reader& in, const IMetaElement& element, std::string& key)
{
    uint8_t selector = 0;
    if (!in.read(selector)) {
        return false;
    }
    if (selector == kKeyByName) {
        return in.text(key) && !key.empty();
    }
    const size_t count = element.getPropertyCount();
    const char* name = nullptr;
    SharedPtr<Meta::IPropertyValue> value;
    if (count == 0 || !element.getPropertyAt(selector % count, name, value) || !name) {
        return false;
    }
    key = name;
    return true;
}

// The current number of a property plus delta, kept in the property's type.
void offsetValue(IMetaElement& element, const std::string& key, int32_t delta)
{
    const SharedPtr<Meta::IPropertyValue> value = element.getProperty(key.c_str());
    if (!value) {
        return;
    }
    const std::string type = value->getTypeName();
    if (value->getTypeCategory() == Meta::PropertyTypeCategoryInt) {
        // Each integer branch reads and writes the property at its own width, so the sum wraps
        // there. An unsigned 32-bit pitch of 8 with a delta of -16 becomes 4294967288.
        if (type == "j") {
            element.setPropertyAs(key, element.getRequiredPropertyAs<uint32_t>(key) + static_cast<uint32_t>(delta));
        } else if (type == "i") {
            // The signed 32-bit value is added in unsigned arithmetic and cast back, so going past
            // the top of the range wraps to a negative number instead of overflowing a signed int.
            element.setPropertyAs(
                key, static_cast<int32_t>(static_cast<uint32_t>(element.getRequiredPropertyAs<int32_t>(key)) +
                                          static_cast<uint32_t>(delta)));
        } else if (type == "m") {
            element.setPropertyAs(key, element.getRequiredPropertyAs<uint64_t>(key) + static_cast<uint64_t>(delta));
        } else {
            // Any other integer type is read as a signed 64-bit number, when it converts to one,
            // and written back as that type.
            int64_t current = 0;
            if (element.getPropertyAs(key, current)) {
                element.setPropertyAs(key, static_cast<int64_t>(static_cast<uint64_t>(current) + delta));
            }
        }
    } else if (value->getTypeCategory() == Meta::PropertyTypeCategoryFloat) {
        float current = 0;
        if (element.getPropertyAs(key, current)) {
            // The delta is converted to float and added, so a NaN stays NaN and an infinity stays
            // infinite.
            element.setPropertyAs(key, current + static_cast<float>(delta));
        }
    }
}

// Returns false only when the input runs out inside the value, and in that case nothing is set.
bool setValue(Reader& in, IMetaElement& element, const std::string& key)
{
    uint8_t type = 0;
    if (!in.read(type)) {
        return false;
    }
    // The type byte is taken modulo ValueTypeCount, so every byte picks a type: 10, 21, 32 and so
    // on all mean an offset.
    switch (type % ValueTypeCount) {
    case ValueUInt32: {
        uint32_t value = 0;
        return in.read(value) && (element.setPropertyAs(key, value), true);
    }
    case ValueInt32: {
        int32_t value = 0;
        return in.read(value) && (element.setPropertyAs(key, value), true);
    }
    case ValueUInt64: {
        uint64_t value = 0;
        return in.read(value) && (element.setPropertyAs(key, value), true);
    }
    case ValueInt64: {
        int64_t value = 0;
        return in.read(value) && (element.setPropertyAs(key, value), true);
    }
    case ValueFloat: {
        float value = 0;
        return in.read(value) && (element.setPropertyAs(key, value), true);
    }
    case ValueRational: {
        int64_t numerator = 0;
        int64_t denominator = 0;
        return in.read(numerator) && in.read(denominator) &&
               (element.setPropertyAs(key, QuorImageSdk::Types::Rational(numerator, denominator)), true);
    }
    case ValueText: {
        std::string value;
        return in.text(value) && (element.setPropertyAs(key, std::string_view(value)), true);
    }
    case ValueBool: {
        uint8_t value = 0;
        return in.read(value) && (element.setPropertyAs(key, (value & 1) != 0), true);
    }
    case ValueUInt16Array: {
        uint32_t length = 0;
        uint16_t fill = 0;
        if (!in.read(length) || !in.read(fill)) {
            return false;
        }
        // The length wraps at kMaxArrayLength + 1, giving 0 to 2^20 entries; 0xFFFFFFFF becomes
        // 1044480. A length of 0 gives the empty array the seed writer uses for a cube without
        // values.
        const std::vector<uint16_t> values(length % (kMaxArrayLength + 1), fill);
        element.setPropertyAs(key, QuorImageSdk::Types::UInt16Array(values.data(), values.size()));
        return true;
    }
    case ValueFloatArray: {
        uint32_t length = 0;
        float fill = 0;
        if (!in.read(length) || !in.read(fill)) {
            return false;
        }
        const std::vector<float> values(length % (kMaxArrayLength + 1), fill);
        element.setPropertyAs(key, QuorImageSdk::Types::FloatArray(values.data(), values.size()));
        return true;
    }
    default: {
        int32_t delta = 0;
        return in.read(delta) && (offsetValue(element, key, delta), true);
    }
    }
}

// Applies one edit; false when the input ended inside it.
bool applyEdit(Reader& in, Case& run)
{
    // The operation byte splits into a target in bits 0-1 and an action in bits 2-4. For example,
    // 0x06 removes a property of the frame metadata, and 0x0C adds a sub-element to the
    // descriptor. Actions 5 to 7 read their path and key and then change nothing.
    uint8_t operation = 0;
    if (!in.read(operation)) {
        return false;
    }
    const uint8_t target = operation & 3;
    const uint8_t action = (operation >> 2) & 7;
    if (target == TargetBlock) {
        if (action == ActionSet) {
            int32_t delta = 0;
            if (!in.read(delta)) {
                return false;
            }
            // The new size is the template's size plus delta, clamped to at least 1 byte and at
            // most kMaxBlockGrowth above the template. A 1000-byte template with a delta of -5000
            // gives 1 byte. Each size is measured from the template, not from earlier block edits.
            const int64_t size = static_cast<int64_t>(run.stage->bytes.size());
            run.bytes.resize(static_cast<size_t>(std::clamp<int64_t>(size + delta, 1, size + kMaxBlockGrowth)));
        } else {
            uint8_t fill = 0;
            if (!in.read(fill)) {
                return false;
            }
            // Any action other than set fills the current bytes, including any size change made by
            // earlier edits.
            std::fill(run.bytes.begin(), run.bytes.end(), fill);
        }
        return true;
    }
    // A dropped descriptor makes setMetadata receive null, and dropped parameters reach
    // setParameters as null. Dropping the frame metadata changes nothing.
    if (action == ActionDropElement) {
        if (target == TargetParameters) {
            run.parameters.reset();
            run.setParameters = true;
        } else if (target == TargetDescriptor) {
            run.descriptor.reset();
        }
        return true;
    }
    MetaElementPtr& root = rootOf(run, target);
    // A null root, such as a dropped descriptor, skips this edit without reading its path, so the
    // remaining bytes are read as the next edits.
    if (!root) {
        return !in.empty();
    }
    Located located;
    if (!locate(in, *root, located)) {
        return false;
    }
    // Only an element reached through a path has a parent, so the root is never removed.
    if (action == ActionRemoveElement) {
        if (located.parent) {
            located.parent->removeSubElement(located.index);
        }
        return true;
    }
    std::string key;
    // A key that fails while input is left means the element had no usable key, not that the input
    // ended, so the edit loop goes on.
    if (!readKey(in, *located.element, key)) {
        return !in.empty();
    }
    switch (action) {
    case ActionSet:
        return setValue(in, *located.element, key);
    case ActionRemove:
        located.element->removeProperty(key.c_str());
        return true;
    case ActionAddElement:
        located.element->addSubElement(key.c_str());
        return true;
    default:
        return true;
    }
}

// The bytes a picture of the capability needs at a pitch; 0 when the capability has no such rule.
uint64_t neededBytes(const IMetaElement& capability, uint64_t pitch)
{
    // Only uncompressed picture descriptors have a size rule here. Any other capability returns 0
    // and passes every size check.
    if (std::strcmp(capability.getTag(), Meta::metaTagUncompressedPictureTrackDescriptor()) != 0) {
        return 0;
    }
    try {
        const uint64_t rows = capability.getRequiredPropertyAs<uint32_t>(Meta::metaKeyStoredHeight());
        const uint64_t rowBytes = QuorImageSdkTransforms::Common::computePlanePitch(capability, 0, 0);
        // Every row but the last takes the full pitch, and the last row takes only its own bytes.
        // 4 rows at a pitch of 8192 with 7680-byte rows need 3*8192+7680 = 32256 bytes. A missing
        // property throws a Result, which is taken as no rule.
        return rows == 0 ? 0 : pitch * (rows - 1) + rowBytes;
    } catch (const Result&) {
        return 0;
    }
}

void checkOutput(const SharedPtr<IAsyncSample>& output, const IMetaElement& capability)
{
    // The wait runs inside guarded, so an exception from the task counts as a failure before the
    // output is read.
    if (const auto future = output->getTaskFuture()) {
        guarded("wait for the output", [&] { return future->wait(); });
    }
    const SharedPtr<IMemoryBlock> block = output->getBuffer();
    const MetaElementPtr metadata = output->getMetadata();
    if (!block || !metadata) {
        fail("push", "an output without block or metadata");
    }
    uint64_t pitch = 0;
    // An output whose metadata has no pitch is not size-checked.
    if (!metadata->getPropertyAs(Meta::metaKeyPitch(), pitch)) {
        return;
    }
    const uint64_t needed = neededBytes(capability, pitch);
    if (block->getSize() < needed) {
        fail("push", "the output block holds " + std::to_string(block->getSize()) + " bytes, its metadata says " +
                         std::to_string(needed));
    }
}

// Each pushed frame gets its own clone of the frame metadata and the case's bytes at the given
// position. A failed createSample is a harness failure, not a refusal by the transform.
SharedPtr<IAsyncSample> makeSample(const Case& run, int64_t position)
{
    SharedPtr<IAsyncSample> sample;
    const Result made =
        QuorImageSdk::Transform::createSample(position, {24, 1}, run.frame->clone(nullptr), upload(run.bytes), sample);
    if (!made.isSuccess()) {
        fail("createSample", made.getMessage());
    }
    return sample;
}

// Pushes a frame; false when the instance refused it.
bool push(ITransformInstance& instance, const Case& run, int64_t position, const IMetaElement& capability,
          bool precharge)
{
    // The session's queue is used, and its device allocator fills both allocator arguments of
    // push.
    Session& host = *session();
    SharedPtr<IAsyncSample> output;
    const SharedPtr<IAsyncSample> input = makeSample(run, position);
    const Result pushed = guarded("push", [&] {
        return instance.push(input, host.queue.get(), *host.deviceAllocator, *host.deviceAllocator, output);
    });
    if (!pushed.isSuccess()) {
        return false;
    }
    // A precharge push may succeed without an output, but an ordinary push must hand one back.
    if (output) {
        checkOutput(output, capability);
    } else if (!precharge) {
        fail("push", "success without an output");
    }
    return true;
}

// Every interface call is guarded, and a failed Result at any step ends the run quietly. The
// exceptions are the consistency checks on instance creation and on outputs.
void runHostSequence(const Case& run)
{
    const auto factory = guarded("factory creation", [&] { return createFactory(run.stage->transformId); });
    guarded("setMetadata", [&] { return factory->setMetadata(run.descriptor); });
    // setParameters is skipped only when the template has no parameters and no edit touched them.
    if (run.setParameters || run.stage->parameters) {
        guarded("setParameters", [&] { return factory->setParameters(run.parameters); });
    }
    // Its result is not used; the call is only checked not to throw.
    guarded("getStatus", [&] { return factory->getStatus(); });
    if (!guarded("isValid", [&] { return factory->isValid(); })) {
        return;
    }
    MetaElementPtr capability;
    if (!guarded("getOutputCapability", [&] { return factory->getOutputCapability(0, capability); }).isSuccess() ||
        !capability) {
        return;
    }
    SharedPtr<QuorImageSdk::Transform::ITransformAbstraction> transform;
    if (!guarded("createTransform", [&] {
             return factory->createTransform(capability.get(), transform);
         }).isSuccess()) {
        return;
    }
    const auto& cuda = QuorImageSdk::Platform::cudaPlatformId();
    SharedPtr<ITransformInstance> instance;
    const Result created = guarded("createSinglePlatformInstance", [&] {
        return transform->createSinglePlatformInstance(cuda, cuda, cuda, run.streamLength, instance);
    });
    if (!created.isSuccess()) {
        if (instance) {
            fail("createSinglePlatformInstance", "an instance handed out with a failure");
        }
        return;
    }
    if (!instance) {
        fail("createSinglePlatformInstance", "success without an instance");
    }
    // The run stops after creation when the output plus intermediate buffers exceed
    // kMaxFrameBytes, or when the case has no frame metadata for makeSample to clone.
    const uint64_t frameBytes = guarded(
        "buffer sizes", [&] { return instance->getOutputBufferSize() + instance->getIntermediateBufferSize(); });
    if (frameBytes > kMaxFrameBytes || !run.frame) {
        return;
    }

    int64_t position = 0;
    if (guarded("isStreaming", [&] { return instance->isStreaming(); })) {
        // Starting at the end needs a stream of at least 2; a length of 2 starts at position 1. A
        // stream length of 0 or 1 keeps position 0.
        if (run.startAtEnd && run.streamLength > 1) {
            position = static_cast<int64_t>(run.streamLength) - 1;
        }
        SharedPtr<QuorImageSdk::Transform::IReferencedSamplesIterator> referenced;
        if (!guarded("getReferencedSamples", [&] {
                 return instance->getReferencedSamples(position, 0, referenced);
             }).isSuccess()) {
            return;
        }
        // The iterator writes each referenced position into precharge, and those frames are pushed
        // first. A refusal of any of them ends the run before the main push.
        for (int64_t precharge = 0; referenced && guarded("next", [&] { return referenced->next(precharge); });) {
            if (!push(*instance, run, precharge, *capability, true)) {
                return;
            }
        }
    }
    // The second push follows only a successful first one. A streaming instance gets the position
    // it expects next; any other instance gets the position after the first.
    if (push(*instance, run, position, *capability, false) && run.secondPush) {
        const int64_t next = guarded("getExpectedPosition", [&] { return instance->getExpectedPosition(); });
        push(*instance, run, instance->isStreaming() ? next : position + 1, *capability, false);
    }
}

// Whether a template belongs to TRANSFORM_FUZZ_GROUP (every template when it is not set).
bool inGroup(const StageTemplate& stage)
{
    // Read once per process. An unset variable admits every template, and a value other than 9, 10
    // or 11 admits none.
    static const std::string wanted = [] {
        const char* group = std::getenv("TRANSFORM_FUZZ_GROUP");
        return std::string(group ? group : "");
    }();
    if (wanted.empty()) {
        return true;
    }
    // The group comes from the name after its first '/': gen3/LuMa3d gives LuMa3d, which is group
    // 9. A name without '/' is used whole, and any name outside the two lists falls into group 10.
    const std::string name = stage.name.substr(stage.name.find('/') + 1);
    const char* group = "10";
    if (name == "Debayer" || name == "Denoise" || name == "LuMa3d" || name == "LuMaTaLu") {
        group = "9";
    } else if (name == "AfaScaler" || name == "BufferScaler" || name == "BufferConversion") {
        group = "11";
    }
    return wanted == group;
}

// The template of an index: the index into all templates, or, for a template outside the
// group, into the group's.
const StageTemplate* chooseTemplate(uint8_t index)
{
    // Built once. An index with 30 templates names template 10 when it is 40; if that template is
    // outside a group of 4, group[40 % 4] = group[0] is used instead. An empty group yields null,
    // and the input is ignored.
    static const std::vector<const StageTemplate*> group = [] {
        std::vector<const StageTemplate*> list;
        for (const StageTemplate& stage : stageTemplates()) {
            if (inGroup(stage)) {
                list.push_back(&stage);
            }
        }
        return list;
    }();
    const std::vector<StageTemplate>& all = stageTemplates();
    const StageTemplate& named = all[index % all.size()];
    if (inGroup(named)) {
        return &named;
    }
    return group.empty() ? nullptr : group[index % group.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs shorter than 2 bytes, or runs without a session, are ignored, so the two reads below
    // always succeed.
    if (!session() || size < 2) {
        return 0;
    }
    Reader in(data, size);
    uint8_t index = 0;
    uint8_t flags = 0;
    in.read(index);
    in.read(flags);
    Case run;
    run.stage = chooseTemplate(index);
    if (!run.stage) {
        return 0;
    }
    // Each run edits clones, so the templates stay unchanged from one input to the next.
    run.descriptor = run.stage->descriptor->clone(nullptr);
    run.parameters = run.stage->parameters ? run.stage->parameters->clone(nullptr) : MetaElementPtr();
    run.frame = run.stage->frame->clone(nullptr);
    run.bytes = run.stage->bytes;
    run.secondPush = (flags & 1) != 0;
    // Bits 1-2 of flags index this table. Flags 0x05 give a second push and a stream length of 2;
    // flags 0x06 give a length of 0.
    const uint64_t lengths[] = {run.stage->streamLength, 1, 2, 0};
    run.streamLength = lengths[(flags >> 1) & 3];
    run.startAtEnd = (flags & 8) != 0;
    // Edits are applied in order until the input is used up or ends inside one. The host sequence
    // then runs on whatever edits were applied.
    while (!in.empty() && applyEdit(in, run)) {
    }
    runHostSequence(run);
    return 0;
}
