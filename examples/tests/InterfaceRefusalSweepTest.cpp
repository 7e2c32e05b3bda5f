// The SDK's public functions while memory is short: each case makes its objects with nothing refused,
// then calls a group of public functions with each allocation made inside the calls refused in turn
// (counted on every thread). A call may fail only the way its declaration says (the out-of-memory
// Result returned or thrown where a Result is thrown, an empty handle, std::bad_alloc where its
// header says so), which ends the case's calls; no other exception may leave it. Whatever the
// refusal, the calls either give what a run that nothing refused gives, or fail so, and run again
// on the same objects with nothing refused they give the unrefused run's outcome. A second test
// reads the public functions from the installed headers and fails on one that no case covers, so
// that a function added later is swept too. The program replaces the C library's allocation
// functions, which AddressSanitizer and ThreadSanitizer own: it runs in the release build.
#include "../road/ClipFolder.h"
#include "../road/RoadParameters.h"
#include "../road/TransformIds.h"
#include "AllocationRefusal.h"
#include "PublicFunctions.h"
#include "QuorImageSdk/IGlobalResources.h"
#include "QuorImageSdk/Metadata/MetaElement.h"
#include "QuorImageSdk/Metadata/MetaElementPath.h"
#include "QuorImageSdk/Metadata/MetaElementValidation.h"
#include "QuorImageSdk/Metadata/MetadataVocabulary.h"
#include "QuorImageSdk/Metadata/MetadataXml.h"
#include "QuorImageSdk/Metadata/PropertyValue.h"
#include "QuorImageSdk/Metadata/Reflect/BuiltInSchemas.h"
#include "QuorImageSdk/Metadata/Reflect/IConstraints.h"
#include "QuorImageSdk/Metadata/VersionCheck.h"
#include "QuorImageSdk/Platform/Cpu/CpuComputeDevice.h"
#include "QuorImageSdk/Platform/Cpu/CpuComputeDeviceManager.h"
#include "QuorImageSdk/Platform/HostAllocation.h"
#include "QuorImageSdk/Platform/ICpuCommandQueueProvider.h"
#include "QuorImageSdk/Platform/IMetalCommandQueueProvider.h"
#include "QuorImageSdk/Platform/MemoryBlockCache.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"
#include "QuorImageSdk/Threading/HostLambdaTask.h"
#include "QuorImageSdk/Threading/ITaskExecutor.h"
#include "QuorImageSdk/Transform/Sample.h"
#include "QuorImageSdk/Types/NumericCast.h"
#include "QuorImageSdk/Types/ResultBoundary.h"
#include "QuorImageSdk/Types/ValueTextForms.h"
#include "SweepSupport.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

namespace fs = std::filesystem;
using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;
using QuorImageSdk::Metadata::IMetaElement;
using QuorImageSdk::Types::UUID;

// A call failed the way its declaration says, where the run that nothing refused did not: the case's
// calls end there. Holds a literal.
struct DeclaredFailure {
    // runCalls reads this pointer after the stack has unwound, to build the line "a failure
    // reported by <call>", so it must point to storage that outlives the calls; the string
    // literals passed by every case do.
    const char* call;
};

// A call that the later calls need failed otherwise: the case's calls end there, with what they gave.
struct NeededCallFailed {};

// What a case's calls gave, in order, one line each: compared whole with the run that nothing
// refused. Its own allocations are neither counted nor refused.
class Calls {
public:
    // `reference`: the lines of the run that nothing refused, null in that run.
    explicit Calls(const std::vector<std::string>* reference)
        : m_reference(reference)
    {
    }

    // Notes what a call gave: its values, separated by spaces.
    template <typename... Values>
    void note(const char* call, const Values&... values)
    {
        // The guard is made before the stream, so the stream's buffer and the string pushed below
        // stay out of the count and can never be the refused allocation.
        const RoadTest::UncountedAllocations uncounted;
        std::ostringstream line;
        // The line is the call's name, a colon, then each value after one space through the fold
        // below. So note("flags", true, false) gives "flags: 1 0", since no boolalpha is set. A
        // value needs only an operator<<, which is how UUIDs and Results are written.
        line << call << ":";
        ((line << ' ' << values), ...);
        // Lines are appended in the order the calls are made, and the sweep compares the vectors
        // element by element, so a case must make its notes in the same order in every run.
        m_lines.push_back(line.str());
    }

    // A call that returns a Result: the out-of-memory Result, or a failure where the run that nothing
    // refused has none (the platform's or the image core's own report of a shortage), ends the calls;
    // another is noted.
    void result(const char* call, const Result& result)
    {
        // An out-of-memory Result ends the calls in every run, the reference run included. If the
        // reference run itself reports out of memory, the case fails with nothing refused.
        if (QuorImageSdk::isOutOfMemory(result)) {
            endWithFailure(call);
        }
        // This guard covers the concatenation in the argument below. That string is built before
        // note runs, so note's own guard does not reach it.
        const RoadTest::UncountedAllocations uncounted;
        note(call, result.isSuccess() ? std::string("success")
                                      : std::string(result.getCodeName()) + " " + result.getMessage());
        // This is the index of the line just noted. It is valid because note always appends
        // exactly one line.
        const size_t at = m_lines.size() - 1;
        // A failing Result is put down to the refusal when the reference run has no line at this
        // index, or a different one. For example, the reference has "setParameters: success" at
        // index 3 and this run has "setParameters: <code> <message>" there, so the calls end as a
        // declared failure. A failure the reference also gave (the same code and message) is kept,
        // and the calls go on. The reference run and the retry pass no reference, so every failure
        // in them is noted.
        if (!result.isSuccess() && m_reference && (at >= m_reference->size() || (*m_reference)[at] != m_lines[at])) {
            m_lines.pop_back();
            endWithFailure(call);
        }
    }

    // A call that returns a Result and that the later calls need: a failure ends the calls.
    void needed(const char* call, const Result& result)
    {
        // The parameter named result hides the member function of the same name, so the member has
        // to be reached through this.
        this->result(call, result);
        // Reaching here means the call succeeded, or failed just as the reference run did. Either
        // way, a failure stops the calls with NeededCallFailed. runCalls turns that into a whole
        // outcome holding the lines so far, so a reference and a refused run that both stop here
        // compare equal.
        if (!result.isSuccess()) {
            const RoadTest::UncountedAllocations uncounted;
            // Throwing may allocate the exception object; the guard keeps that allocation out of
            // the count.
            throw NeededCallFailed{};
        }
    }

    // A call that makes a handle (or a pointer), empty when it cannot: the cases ask it only where a
    // run that nothing refused makes one.
    template <typename Handle>
    void made(const char* call, const Handle& handle)
    {
        // The cases call made only where the reference run produces a handle, so an empty one in a
        // refused run counts as the shortage. In the reference run an empty handle would end the
        // calls too, and the sweep would report the case as failing with nothing refused.
        if (!handle) {
            endWithFailure(call);
        }
        // Only the word "made" is written, never the handle itself, so addresses, which differ
        // between runs, stay out of the comparison.
        note(call, "made");
    }

    // A call whose declaration says that it throws a Result: a thrown out-of-memory Result ends the
    // calls, another is noted.
    template <typename Body>
    void throwingResult(const char* call, Body&& body)
    {
        // Only a thrown Result is caught here. DeclaredFailure and NeededCallFailed, raised by
        // notes and results inside the body, pass through to runCalls, and so does any other
        // exception, which then counts as escaped.
        try {
            body();
        } catch (const Result& failure) {
            // A thrown Result goes through the same test as a returned one: out of memory ends the
            // calls, a failure unlike the reference's ends them too, and anything else is noted.
            result(call, failure);
        }
    }

    // A call whose header says that a shortage of memory throws std::bad_alloc.
    template <typename Body>
    void throwingBadAlloc(const char* call, Body&& body)
    {
        // Only std::bad_alloc is caught, and it ends the calls in every run. A body whose
        // reference run throws it is therefore never a whole outcome.
        try {
            body();
        } catch (const std::bad_alloc&) {
            // The name given for the call is what the report shows; the bad_alloc itself is not
            // kept.
            endWithFailure(call);
        }
    }

    // runCalls reads these lines once the calls have ended, whether they ended normally or through
    // NeededCallFailed, to make a whole outcome.
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    // Marked noreturn so callers such as made and result can go on as though the handle or Result
    // were good after calling it. The guard keeps any allocation made for the thrown object out of
    // the count.
    [[noreturn]] static void endWithFailure(const char* call)
    {
        const RoadTest::UncountedAllocations uncounted;
        throw DeclaredFailure{call};
    }

    // This is null in the reference run and in the retry, which runCalls is given nullptr for. In
    // those runs a failing Result is noted instead of ending the calls.
    const std::vector<std::string>* m_reference;
    // These lines are made under uncounted guards, so the vector's growth never takes up an
    // allocation number.
    std::vector<std::string> m_lines;
};

// The calls of a case on the objects it made.
using Body = std::function<void(Calls&)>;

// A case's name heads its console line and keys the map of wrong refusals. Its covers feed only
// the coverage test, and prepare is called afresh for each run.
struct SweepCase {
    // The case's name must be unique, since wrong refusals are grouped by it in a map.
    std::string name;
    // "<header path> <Class::>function", as PublicFunction names them.
    std::vector<std::string> covers;
    // Makes the case's objects, with nothing refused, and gives the calls on them.
    std::function<Body()> prepare;
};

// The names of functions of one installed header.
std::vector<std::string> functionsOf(const std::string& header, std::initializer_list<const char*> functions)
{
    // Each name gets the installed prefix and a space. For example, header "Plugin/Host.h" and
    // function "Host::getTransformCount" give "QuorImageSdk/Plugin/Host.h
    // Host::getTransformCount", the form that publicFunctionsOf gives for the headers read from
    // the include folder.
    std::vector<std::string> names;
    for (const char* function : functions) {
        names.push_back("QuorImageSdk/" + header + " " + function);
    }
    return names;
}

// Concatenates the lists in order and keeps duplicates. The coverage test puts the names into
// sets, so a name listed by two cases counts once.
std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> lists)
{
    std::vector<std::string> all;
    for (const auto& list : lists) {
        all.insert(all.end(), list.begin(), list.end());
    }
    return all;
}

// Keeps the SDK's log lines, as a host's logger does.
class KeptLog final : public QuorImageSdk::ILogger {
public:
    // Does nothing, because this logger is a member of the Session, which the process keeps until
    // it exits.
    void destroy() override {}
    // Every log line is dropped, so logging costs no allocation of the test's own during the
    // sweep.
    void log(int32_t, const char*, const char*, int32_t) override {}
};

// One stage of the road: its transform, the descriptor it is given and its parameters.
struct StageInput {
    // A literal, used to name the factory case and in the bring-up's error messages.
    const char* name;
    // The transform's id in text form; factoryCase turns it into a UUID for createFactory.
    const char* transformId;
    // The output capability of the stage before it, or the clip's descriptor for the first stage
    // and for QuorcoreReconstruction.
    SharedPtr<IMetaElement> input;
    // Empty for stages that the road table gives no parameters; factoryCase then skips
    // setParameters.
    SharedPtr<IMetaElement> parameters;
    // Passed as the length argument to createInstance and createSinglePlatformInstance. Only
    // Denoise is given 1 in the road table; the others get 0.
    uint64_t streamLength;
};

// The SDK brought up with the build's module, the gen3 clip and the road's stage inputs, made once
// with nothing refused and kept for the life of the process, as a host keeps the SDK up.
struct Session {
    // Given to initialize wrapped in a SharedPtr. Because KeptLog::destroy is empty, that wrapper
    // releases nothing when it is let go.
    KeptLog log;
    // Read from the folder that make_synthetic_clip wrote. Its descriptor is the first stage's
    // input and the source of the metadata and schema cases' clones.
    Road::Clip clip;
    // Ten road stages in RoadBuilder's order, then QuorcoreReconstruction, eleven in all, giving
    // eleven factory cases.
    std::vector<StageInput> stages;
};

// Set only at the end of session(), after every step of the bring-up has succeeded, and never
// deleted.
Session* g_session = nullptr;

// Turns a failing Result into std::runtime_error carrying "what: message". It is used only in the
// bring-up, where nothing is refused, so the ASSERT_NO_THROW around sweepCases reports the
// failure.
void check(const Result& result, const char* what)
{
    if (!result.isSuccess()) {
        throw std::runtime_error(std::string(what) + ": " + result.getMessage());
    }
}

// The first call writes the clip with the make_synthetic_clip tool, brings up the SDK, reads the
// clip and builds each stage's input by walking the road. Later calls return the same Session. Any
// step that fails throws.
Session& session()
{
    if (g_session) {
        return *g_session;
    }
    // Static, so the folder and the clip written into it last until the process exits.
    static TestSupport::TemporaryFolder folder("examples-interface-refusal-");
    const fs::path clipFolder = folder.path() / "clip";
    // The tool's path and the folder are each wrapped in single quotes so that the shell passes
    // them whole. The tool's standard output is discarded.
    const std::string command =
        std::string("'") + QIS_MAKE_SYNTHETIC_CLIP + "' '" + clipFolder.string() + "' gen3 64 32 > /dev/null";
    // Any nonzero status, whether the shell failed or the tool exited with an error, stops the
    // bring-up.
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("make_synthetic_clip failed");
    }
    // Made with new and published through g_session only when the whole bring-up has succeeded.
    auto* made = new Session;
    // initialize is given no platform list (a null pointer and a count of 0), the Session's logger
    // and the build's plug-in folder.
    check(QuorImageSdk::initialize(nullptr, 0, SharedPtr<QuorImageSdk::ILogger>(&made->log), QIS_PLUGIN_FOLDER),
          "initialize");
    made->clip = Road::readClip(clipFolder);
    // The road's stages, each given the output capability of the one before (RoadBuilder's order).
    const auto afaScaler = [](const IMetaElement& input) {
        return Road::afaScalerParameters(input.getRequiredPropertyAs<uint32_t>("displayWidth"),
                                         input.getRequiredPropertyAs<uint32_t>("displayHeight"));
    };
    // Each row gives a stage's name, its transform id, a function that makes its parameters from
    // its input (null when the stage is given none) and its stream length.
    const struct {
        const char* name;
        const char* transformId;
        std::function<SharedPtr<IMetaElement>(const IMetaElement&)> parameters;
        uint64_t streamLength;
    } road[] = {
        {"ImageInput", Road::TransformIds::kImageInput,
         [](const IMetaElement&) { return Road::imageInputParameters(Road::readInputRequirements()); }, 0},
        {"UserDeadPixel", Road::TransformIds::kUserDeadPixel,
         [made](const IMetaElement&) { return Road::userDeadPixelParameters(*made->clip.pixelMask); }, 0},
        {"Denoise", Road::TransformIds::kDenoise, nullptr, 1},
        {"PrepDebayer", Road::TransformIds::kPrepDebayer, nullptr, 0},
        {"Debayer", Road::TransformIds::kDebayer, nullptr, 0},
        {"LuMaTaLu", Road::TransformIds::kLuMaTaLu, nullptr, 0},
        {"AfaScaler", Road::TransformIds::kAfaScaler, afaScaler, 0},
        {"BufferScaler", Road::TransformIds::kBufferScaler, nullptr, 0},
        {"LuMa3d", Road::TransformIds::kLuMa3d,
         [](const IMetaElement&) {
             // The flag and the trailing 0 are passed as they stand; the function given is the
             // identity, returning each value unchanged.
             return Road::luMa3dParameters(
                 true, [](float value) { return value; }, 0);
         },
         0},
        {"BufferConversion", Road::TransformIds::kBufferConversion,
         [](const IMetaElement&) { return Road::bufferConversionParameters("rgb/ushort/interleaved"); }, 0},
    };
    // The walk starts from the clip's descriptor and ends with BufferConversion's output
    // capability, which nothing uses.
    SharedPtr<IMetaElement> input = made->clip.descriptor;
    for (const auto& stage : road) {
        // The parameters are built from the input this stage will be given, before its factory
        // sees it. That is why AfaScaler's lambda reads the display size of the previous stage's
        // output.
        SharedPtr<IMetaElement> parameters = stage.parameters ? stage.parameters(*input) : SharedPtr<IMetaElement>();
        // Recorded before the factory calls, so the factory case later replays exactly the
        // setMetadata and setParameters this bring-up made.
        made->stages.push_back({stage.name, stage.transformId, input, parameters, stage.streamLength});
        SharedPtr<QuorImageSdk::Transform::ITransformFactory> factory =
            QuorImageSdk::getHost().createFactory(UUID(stage.transformId));
        // A failure names the stage, and the walk stops, because every later stage needs this
        // one's output capability.
        check(factory->setMetadata(input), stage.name);
        if (parameters) {
            check(factory->setParameters(parameters), stage.name);
        }
        SharedPtr<IMetaElement> output;
        // Index 0 is the only output capability asked for, here and in factoryCase.
        check(factory->getOutputCapability(0, output), stage.name);
        // The output becomes the next stage's input; this chaining is RoadBuilder's order.
        input = output;
    }
    // The eleventh transform, which the road does not take, given the clip's descriptor.
    made->stages.push_back({"QuorcoreReconstruction", Road::TransformIds::kQuorcoreReconstruction,
                            made->clip.descriptor, SharedPtr<IMetaElement>(), 0});
    // Publishing only at the end means an exception above leaves g_session null.
    g_session = made;
    return *g_session;
}

// The cases pass the CUDA id to many calls; this wrapper returns it by reference and never copies
// it.
const UUID& cuda()
{
    return QuorImageSdk::Platform::cudaPlatformId();
}

// The host's registry: every transform's factory.
SweepCase hostCase()
{
    // Covers the host's registry functions under both the Host class and the interfaces it
    // implements. The calls read the logger, the CUDA plug-in path and the first loading failure,
    // then every transform's id, registration and factory.
    return {"the host's transforms",
            joined({functionsOf("Plugin/Host.h", {"Host::getTransformCount", "Host::getTransformId",
                                                  "Host::isRegistered", "Host::createFactory", "Host::getLogger",
                                                  "Host::getPluginPath", "Host::firstLoadingFailure"}),
                    functionsOf("Transform/ITransformRegistry.h",
                                {"ITransformRegistry::getTransformCount", "ITransformRegistry::getTransformId",
                                 "ITransformRegistry::isRegistered", "ITransformRegistry::createFactory"}),
                    functionsOf("Plugin/IQuorImageSdkPluginHost.h",
                                {"IQuorImageSdkPluginHost::getLogger", "IQuorImageSdkPluginHost::getPluginPath"}),
                    functionsOf("QuorImageSdkInstance.h", {"getHost"})}),
            [] {
                // The body makes no objects beforehand; everything it uses comes from getHost, so
                // prepare does no work.
                return [](Calls& calls) {
                    QuorImageSdk::Plugin::Host& host = QuorImageSdk::getHost();
                    calls.note("getLogger", host.getLogger() != nullptr);
                    // The plug-in path is written as text, so the refused runs must give the same
                    // path as the reference.
                    calls.note("getPluginPath", host.getPluginPath(cuda()));
                    calls.note("firstLoadingFailure", host.firstLoadingFailure().c_str());
                    calls.note("getTransformCount", host.getTransformCount());
                    // getTransformCount is read again on every pass, so a refusal that changed the
                    // count would show as a different number of lines.
                    for (size_t index = 0; index < host.getTransformCount(); ++index) {
                        const UUID id = host.getTransformId(index);
                        // Written through UUID's operator<<, so each id's text form is compared.
                        calls.note("getTransformId", id);
                        calls.note("isRegistered", host.isRegistered(id));
                        // Each factory is dropped at the end of its pass; only the word "made" is
                        // compared.
                        calls.made("createFactory", host.createFactory(id));
                    }
                };
            }};
}

// The calls a module makes on the host when it registers and unregisters, each refused (a
// registration already made, what is not registered, a module file that does not exist): they
// change nothing.
SweepCase hostRegistrationCase()
{
    // Each call is given arguments that the host refuses: a null manager, a nil id, a factory with
    // no object behind it, and a module file that does not exist. The reference therefore records
    // their failing Results, and a refused run must give the same code and message or fail as
    // declared.
    return {
        "the host's registrations",
        joined(
            {functionsOf("Plugin/Host.h", {"Host::registerComputeDeviceManager", "Host::unregisterComputeDeviceManager",
                                           "Host::registerTransformFactory", "Host::unregisterTransformFactory",
                                           "Host::loadPluginFiles", "Host::getComputeDeviceManager"}),
             functionsOf("Plugin/IQuorImageSdkPluginHost.h", {"IQuorImageSdkPluginHost::registerComputeDeviceManager",
                                                              "IQuorImageSdkPluginHost::unregisterComputeDeviceManager",
                                                              "IQuorImageSdkPluginHost::registerTransformFactory",
                                                              "IQuorImageSdkPluginHost::unregisterTransformFactory"})}),
        [] {
            return [](Calls& calls) {
                QuorImageSdk::Plugin::Host& host = QuorImageSdk::getHost();
                calls.result("registerComputeDeviceManager", host.registerComputeDeviceManager(nullptr));
                calls.result("unregisterComputeDeviceManager", host.unregisterComputeDeviceManager(UUID()));
                calls.result("registerTransformFactory",
                             host.registerTransformFactory(UUID(Road::TransformIds::kImageInput), cuda(), nullptr, {}));
                calls.result("unregisterTransformFactory", host.unregisterTransformFactory(UUID(), cuda()));
                const char* const missing[] = {"/nonexistent/libmissing.so"};
                calls.result("loadPluginFiles", host.loadPluginFiles(missing, 1));
                // The platform count is noted last, so a refused registration that did change the
                // host would show up as a different count.
                calls.note("getComputeDeviceManager", host.getComputeDeviceManager().getPlatformCount());
            };
        }};
}

// A transform's factory given its stage's input, its abstraction and instances on the CUDA platform.
SweepCase factoryCase(const StageInput& stage)
{
    // Replays one stage's bring-up on a new factory, then goes through its abstraction and a CUDA
    // instance. Each handle that a later call needs stops the calls if it is not made, just as in
    // the reference run.
    return {
        std::string("the factory of ") + stage.name,
        joined(
            {functionsOf("Transform/ITransformFactory.h",
                         {"ITransformFactory::getMetadata", "ITransformFactory::getMetadataConstraints",
                          "ITransformFactory::setMetadata", "ITransformFactory::getParameters",
                          "ITransformFactory::getParameterConstraints", "ITransformFactory::setParameters",
                          "ITransformFactory::getStatus", "ITransformFactory::isValid",
                          "ITransformFactory::getOutputCapability", "ITransformFactory::createTransform",
                          "ITransformFactory::createTransformSequence"}),
             functionsOf(
                 "Transform/ITransformAbstraction.h",
                 {"ITransformAbstraction::getTransformId", "ITransformAbstraction::getHash",
                  "ITransformAbstraction::isStreaming", "ITransformAbstraction::getProcessingPlatformCount",
                  "ITransformAbstraction::getProcessingPlatformId", "ITransformAbstraction::supportsProcessingPlatform",
                  "ITransformAbstraction::supportsPlatforms", "ITransformAbstraction::getWeight",
                  "ITransformAbstraction::createInstance", "ITransformAbstraction::hasDecompressionPart",
                  "ITransformAbstraction::createDecompressionInstance", "ITransformAbstraction::getInstanceHash",
                  "ITransformAbstraction::createSinglePlatformInstance"}),
             functionsOf("Transform/ITransformInstance.h",
                         {"ITransformInstance::getInputPlatformId", "ITransformInstance::getProcessingPlatformId",
                          "ITransformInstance::getOutputPlatformId", "ITransformInstance::getHash",
                          "ITransformInstance::getInputCount", "ITransformInstance::getInputAccessPolicy",
                          "ITransformInstance::getAccessPolicy", "ITransformInstance::setInputAccessPolicy",
                          "ITransformInstance::getExtraBufferSize", "ITransformInstance::getIntermediateBufferSize",
                          "ITransformInstance::getOutputBufferSize", "ITransformInstance::isStreaming",
                          "ITransformInstance::getExpectedPosition", "ITransformInstance::getDirection",
                          "ITransformInstance::getReferencedSamples", "ITransformInstance::releasePrechargeFuture"}),
             functionsOf("Transform/IReferencedSamplesIterator.h",
                         {"IReferencedSamplesIterator::isEmpty", "IReferencedSamplesIterator::next"}),
             // The abstraction asks the host's instance builder, which asks the module's.
             functionsOf("Transform/ITransformInstanceBuilder.h",
                         {"ITransformInstanceBuilder::createInstance", "ITransformInstanceBuilder::getPlatformCount",
                          "ITransformInstanceBuilder::getPlatformId", "ITransformInstanceBuilder::supportsPlatform"})}),
        [stage] {
            // The stage is captured by value, so its SharedPtrs to the session's input and
            // parameters stay held while the body lives.
            return [stage](Calls& calls) {
                using namespace QuorImageSdk::Transform;
                // The factory is made inside the calls, so its own allocations are swept too.
                SharedPtr<ITransformFactory> factory = QuorImageSdk::getHost().createFactory(UUID(stage.transformId));
                calls.made("createFactory", factory);
                // Everything after this needs the metadata, so its failure stops the calls.
                calls.needed("setMetadata", factory->setMetadata(stage.input));
                if (stage.parameters) {
                    calls.result("setParameters", factory->setParameters(stage.parameters));
                }
                // The status is a Result; a failing one is noted and compared like any other.
                calls.result("getStatus", factory->getStatus());
                calls.note("isValid", factory->isValid());
                calls.note("getMetadata", factory->getMetadata() != nullptr);
                calls.note("getParameters", factory->getParameters() != nullptr);
                // One holder is used for both constraint queries; the second result overwrites the
                // first, and only the Results are noted.
                SharedPtr<IMetaElement> constraints;
                calls.result("getMetadataConstraints", factory->getMetadataConstraints(constraints));
                calls.result("getParameterConstraints", factory->getParameterConstraints(constraints));
                SharedPtr<IMetaElement> capability;
                calls.result("getOutputCapability", factory->getOutputCapability(0, capability));
                // When the reference run got no capability it stops here too, so a refused run
                // without one still compares equal.
                if (!capability) {
                    return;
                }
                SharedPtr<QuorImageSdk::IInterfaceObject> sequence;
                // The sequence is made only to sweep the call; it is not used again.
                calls.result("createTransformSequence", factory->createTransformSequence(capability.get(), sequence));
                SharedPtr<ITransformAbstraction> abstraction;
                // The abstraction is needed for everything below.
                calls.needed("createTransform", factory->createTransform(capability.get(), abstraction));
                if (!abstraction) {
                    return;
                }
                calls.note("getTransformId", abstraction->getTransformId());
                calls.note("getHash", abstraction->getHash());
                calls.note("isStreaming", abstraction->isStreaming());
                calls.note("getProcessingPlatformCount", abstraction->getProcessingPlatformCount());
                // Platform index 0 is read without checking the count noted just before.
                calls.note("getProcessingPlatformId", abstraction->getProcessingPlatformId(0));
                calls.note("supportsProcessingPlatform", abstraction->supportsProcessingPlatform(cuda()));
                calls.note("supportsPlatforms", abstraction->supportsPlatforms(cuda(), cuda()));
                calls.note("getWeight", abstraction->getWeight());
                calls.note("hasDecompressionPart", abstraction->hasDecompressionPart());
                calls.note("getInstanceHash", abstraction->getInstanceHash());
                SharedPtr<ITransformInstance> decompression;
                // Asked even when hasDecompressionPart was false; whatever Result that gives is
                // noted and must match the reference.
                calls.result("createDecompressionInstance",
                             abstraction->createDecompressionInstance(cuda(), decompression));
                SharedPtr<ITransformInstance> single;
                // Both instance calls take CUDA as the input, processing and output platform, and
                // the stage's stream length.
                calls.result("createSinglePlatformInstance", abstraction->createSinglePlatformInstance(
                                                                 cuda(), cuda(), cuda(), stage.streamLength, single));
                SharedPtr<ITransformInstance> instance;
                // The instance is needed; the single-platform one above only has its Result noted.
                calls.needed("createInstance",
                             abstraction->createInstance(cuda(), cuda(), cuda(), stage.streamLength, instance));
                if (!instance) {
                    return;
                }
                calls.note("getInputPlatformId", instance->getInputPlatformId());
                calls.note("getProcessingPlatformId", instance->getProcessingPlatformId());
                calls.note("getOutputPlatformId", instance->getOutputPlatformId());
                calls.note("getHash", instance->getHash());
                calls.note("getInputCount", instance->getInputCount());
                // getInputAccessPolicy is declared to throw a Result, so it runs inside
                // throwingResult, and the note of its value is made inside the same body.
                calls.throwingResult("getInputAccessPolicy",
                                     [&] { calls.note("getInputAccessPolicy", instance->getInputAccessPolicy(0)); });
                calls.note("getAccessPolicy", instance->getAccessPolicy());
                // The instance's own policy is given back to it as the input policy, so that
                // setting is swept without changing what the instance was made with.
                calls.result("setInputAccessPolicy", instance->setInputAccessPolicy(instance->getAccessPolicy()));
                calls.note("getExtraBufferSize", instance->getExtraBufferSize());
                calls.note("getIntermediateBufferSize", instance->getIntermediateBufferSize());
                calls.note("getOutputBufferSize", instance->getOutputBufferSize());
                calls.note("isStreaming", instance->isStreaming());
                calls.note("getExpectedPosition", instance->getExpectedPosition());
                calls.note("getDirection", instance->getDirection());
                SharedPtr<IReferencedSamplesIterator> samples;
                // The iterator is read only when the call gives one, and the reference decides
                // which lines exist.
                calls.result("getReferencedSamples", instance->getReferencedSamples(0, 1, samples));
                if (samples) {
                    calls.note("isEmpty", samples->isEmpty());
                    int64_t position = 0;
                    calls.note("next", samples->next(position));
                }
                SharedPtr<QuorImageSdk::Platform::ITaskFuture> precharge;
                // The precharge future is taken only to sweep the call; it is not waited on.
                calls.result("releasePrechargeFuture", instance->releasePrechargeFuture(precharge));
            };
        }};
}

// A query a host forwards to a device: it answers with itself.
class SelfQuery final : public QuorImageSdk::Platform::IForwardedQuery {
public:
    // Lives on the stack of the device case's body and is handed to forwardQuery by reference.
    explicit SelfQuery(const UUID& platform)
        : m_platform(platform)
    {
    }
    // Does nothing because the object is a local of the case body and is destroyed when the body
    // returns.
    void destroy() override {}
    const UUID& getPlatformId() const override { return m_platform; }
    // Answers with its own address, so the case can note whether the device handed back the
    // query's answer, as a bool rather than an address.
    void* query() override { return this; }

private:
    // Reported by getPlatformId; it holds the platform the case passed in.
    UUID m_platform;
};

// A platform's device, its queue, allocators, blocks and transfers.
SweepCase deviceCase(const char* name, const UUID& platform, const std::vector<std::string>& implementations)
{
    // implementations adds the platform's own classes to the case's covers: MemoryBlock for CUDA,
    // cpuClasses() for the CPU.
    return {std::string("the device of ") + name,
            joined({implementations,
                    functionsOf("Platform/IComputeDeviceManager.h",
                                {"IComputeDeviceManager::getPlatformCount", "IComputeDeviceManager::getPlatformId",
                                 "IComputeDeviceManager::supportsPlatform", "IComputeDeviceManager::getDeviceCount",
                                 "IComputeDeviceManager::createDevice",
                                 "IComputeDeviceManager::createDeviceFromExternalContext",
                                 "IComputeDeviceManager::getDeviceInfo"}),
                    functionsOf("Platform/IComputeDevice.h",
                                {"IComputeDevice::getPlatformId", "IComputeDevice::getName",
                                 "IComputeDevice::createCommandQueueProvider", "IComputeDevice::createMemoryAllocator",
                                 "IComputeDevice::createPinnedHostMemoryAllocator",
                                 "IComputeDeviceTransfer::enqueueMemoryTransfer",
                                 "IComputeDeviceTransfer::enqueueMemoryTransfer2D",
                                 "IComputeDeviceTransfer::enqueueFillBuffer", "IComputeDeviceTransfer::forwardQuery"}),
                    functionsOf("Platform/ICommandQueueProvider.h", {"ICommandQueueProvider::getPlatformId"}),
                    functionsOf("Platform/IMemoryAllocator.h",
                                {"IMemoryAllocator::getPlatformId", "IMemoryAllocator::allocate",
                                 "IMemoryAllocator::allocateAligned", "IMemoryAllocator::allocatePitched",
                                 "IMemoryAllocator::free", "IMemoryAllocator::clearCache"}),
                    functionsOf("Platform/IMemoryBlock.h", {"IMemoryBlock::getPlatformId", "IMemoryBlock::getSize",
                                                            "IMemoryBlock::data", "IMemoryBlock::getNativeHandle"}),
                    functionsOf("Platform/ITaskFuture.h",
                                {"ITaskFuture::getStatus", "ITaskFuture::getResult", "ITaskFuture::wait"}),
                    functionsOf("QuorImageSdkInstance.h", {"getComputeDeviceManager"})}),
            [platform] {
                // The platform id is captured by value, so the body holds its own copy of the
                // UUID.
                return [platform](Calls& calls) {
                    using namespace QuorImageSdk::Platform;
                    IComputeDeviceManager& manager = QuorImageSdk::getComputeDeviceManager();
                    calls.note("getPlatformCount", manager.getPlatformCount());
                    // The loop bound is the count just noted, so every platform id the manager
                    // reports is written.
                    for (size_t index = 0; index < manager.getPlatformCount(); ++index) {
                        calls.note("getPlatformId", manager.getPlatformId(index));
                    }
                    calls.note("supportsPlatform", manager.supportsPlatform(platform));
                    calls.note("getDeviceCount", manager.getDeviceCount(platform));
                    // Value-initialized, so fields the call does not fill are zero in every run.
                    DeviceInfo info{};
                    // A platform that reports no device 0 stops the calls here in the reference
                    // run, and so in every run.
                    calls.needed("getDeviceInfo", manager.getDeviceInfo(platform, 0, info));
                    // The device's name is compared as text.
                    calls.note("getDeviceInfo", info.name);
                    SharedPtr<IComputeDevice> external;
                    // Given a null context and 0; its Result is noted and must match the
                    // reference.
                    calls.result("createDeviceFromExternalContext",
                                 manager.createDeviceFromExternalContext(platform, nullptr, 0, external));
                    SharedPtr<IComputeDevice> device;
                    calls.needed("createDevice", manager.createDevice(platform, 0, device));
                    calls.note("getName", device->getName());
                    SelfQuery query(platform);
                    // Only whether the device returned the query's own answer is noted.
                    calls.note("forwardQuery", device->forwardQuery(query) == &query);
                    calls.note("getPlatformId", device->getPlatformId());
                    SharedPtr<ICommandQueueProvider> queue;
                    calls.needed("createCommandQueueProvider", device->createCommandQueueProvider(queue));
                    calls.note("getPlatformId", queue->getPlatformId());
                    SharedPtr<IMemoryAllocator> pinned;
                    // A cache size of 0 is passed for the pinned allocator; its Result is noted
                    // whether it succeeds or not.
                    calls.result("createPinnedHostMemoryAllocator", device->createPinnedHostMemoryAllocator(0, pinned));
                    // The allocator block runs twice, with a cache size of 0 and of 1 << 20
                    // (1048576), so both a cacheless and a caching allocator are swept.
                    for (const size_t cacheSize : {size_t{0}, size_t{1} << 20}) {
                        SharedPtr<IMemoryAllocator> allocator;
                        calls.needed("createMemoryAllocator", device->createMemoryAllocator(cacheSize, allocator));
                        calls.note("getPlatformId", allocator->getPlatformId());
                        SharedPtr<IMemoryBlock> first;
                        SharedPtr<IMemoryBlock> second;
                        // The first block, 256 long, is needed for every later call in the pass.
                        calls.needed("allocate", allocator->allocate(256, first));
                        // The CUDA platform's allocator refuses an alignment above 1.
                        calls.result("allocateAligned", allocator->allocateAligned(256, 64, second));
                        // Falls back to a plain allocation so that second always exists for the
                        // transfers below.
                        if (!second) {
                            calls.needed("allocate", allocator->allocate(256, second));
                        }
                        // Sizes and platform ids are written as values; data and the native handle
                        // only as bools, since their addresses differ between runs.
                        calls.note("getSize", first->getSize());
                        calls.note("getPlatformId", first->getPlatformId());
                        calls.note("data", first->data() != nullptr);
                        calls.note("getNativeHandle", first->getNativeHandle() != nullptr);
                        // Both out values are overwritten by the calls below but never noted, so
                        // only the two Results are compared.
                        uint64_t pitch = 0;
                        uint64_t offset = 0;
                        SharedPtr<IMemoryBlock> pitched;
                        // The two overloads of allocatePitched are swept, one without the offset
                        // out value and one with it.
                        calls.result("allocatePitched", allocator->allocatePitched(100, 3, pitch, pitched));
                        calls.result("allocatePitched", allocator->allocatePitched(100, 3, pitch, offset, pitched));
                        SharedPtr<ITaskFuture> future;
                        // Fills first with the value 7; the future is needed for the waits below.
                        calls.needed("enqueueFillBuffer", device->enqueueFillBuffer(*queue, first, 7, future));
                        // The wait's enumerator is written as an int, since the enum has no stream
                        // operator of its own here.
                        calls.note("wait", static_cast<int>(future->wait()));
                        calls.note("getStatus", static_cast<int>(future->getStatus()));
                        calls.result("getResult", future->getResult());
                        SharedPtr<ITaskFuture> copied;
                        // Copies first into second; both hold 256, whether second came from
                        // allocateAligned or from allocate.
                        calls.needed("enqueueMemoryTransfer",
                                     device->enqueueMemoryTransfer(*queue, first, second, copied));
                        calls.note("wait", static_cast<int>(copied->wait()));
                        SharedPtr<ITaskFuture> copied2D;
                        // The 2D transfer's Result is noted, and it is waited on only when a
                        // future is given.
                        calls.result("enqueueMemoryTransfer2D",
                                     device->enqueueMemoryTransfer2D(*queue, first, second, 16, 4, 0, 0, 64, 0, 0, 64,
                                                                     copied2D));
                        if (copied2D) {
                            calls.note("wait", static_cast<int>(copied2D->wait()));
                        }
                        // free and clearCache close each pass, so the second pass starts from the
                        // same state as the first.
                        calls.result("free", allocator->free());
                        calls.result("clearCache", allocator->clearCache());
                    }
                };
            }};
}

// The SDK's own classes behind the CPU platform's interfaces, which the CPU device's calls reach.
std::vector<std::string> cpuClasses()
{
    // These are the SDK classes behind the CPU platform's interfaces; their functions are covered
    // by the CPU device case, whose calls reach them.
    return joined({
        functionsOf("Platform/Cpu/CpuComputeDeviceManager.h",
                    {"CpuComputeDeviceManager::createDevice",
                     "CpuComputeDeviceManager::createDeviceFromExternalContext",
                     "CpuComputeDeviceManager::getDeviceCount", "CpuComputeDeviceManager::getDeviceInfo"}),
        functionsOf("Platform/Cpu/CpuComputeDevice.h",
                    {"CpuComputeDevice::getPlatformId", "CpuComputeDevice::getName",
                     "CpuComputeDevice::createCommandQueueProvider", "CpuComputeDevice::createMemoryAllocator",
                     "CpuComputeDevice::createPinnedHostMemoryAllocator", "CpuComputeDevice::enqueueFillBuffer",
                     "CpuComputeDevice::enqueueMemoryTransfer", "CpuComputeDevice::enqueueMemoryTransfer2D",
                     "CpuComputeDevice::forwardQuery", "CpuComputeDevice::destroy"}),
        functionsOf("Platform/MemoryTransfers.h",
                    {"checkTransferSize", "checkTransfer2DBounds", "keepTransferBlocksAlive"}),
        functionsOf("Platform/Cpu/CpuMemoryAllocator.h",
                    {"CpuMemoryAllocator::CpuMemoryAllocator", "CpuMemoryAllocator::getPlatformId",
                     "CpuMemoryAllocator::allocate", "CpuMemoryAllocator::allocateAligned",
                     "CpuMemoryAllocator::allocatePitched", "CpuMemoryAllocator::free",
                     "CpuMemoryAllocator::clearCache", "CpuMemoryAllocator::destroy"}),
        functionsOf("Platform/CachedMemoryAllocator.h",
                    {"CachedMemoryAllocator::CachedMemoryAllocator", "CachedMemoryAllocator::getPlatformId",
                     "CachedMemoryAllocator::allocate", "CachedMemoryAllocator::allocateAligned",
                     "CachedMemoryAllocator::allocatePitched", "CachedMemoryAllocator::free",
                     "CachedMemoryAllocator::clearCache", "CachedMemoryAllocator::destroy"}),
        functionsOf("Platform/MemoryBlockCache.h",
                    {"MemoryBlockCache::MemoryBlockCache", "MemoryBlockCache::allocate",
                     "MemoryBlockCache::allocateAligned", "MemoryBlockCache::allocatePitched",
                     "MemoryBlockCache::clearCache"}),
        functionsOf("Platform/AlignedMemoryBlock.h",
                    {"AlignedMemoryBlock::getPlatformId", "AlignedMemoryBlock::getSize", "AlignedMemoryBlock::data",
                     "AlignedMemoryBlock::getNativeHandle", "AlignedMemoryBlock::destroy"}),
        functionsOf("Threading/CpuCommandQueueProvider.h",
                    {"createCpuCommandQueueProvider", "CpuCommandQueueProvider::getPlatformId",
                     "CpuCommandQueueProvider::getTaskExecutor", "CpuCommandQueueProvider::getInterfaceId",
                     "CpuCommandQueueProvider::destroy"}),
        functionsOf("Platform/ICpuCommandQueueProvider.h",
                    {"asCpuCommandQueueProvider", "ICpuCommandQueueProvider::interfaceId"}),
        functionsOf("Types/IInterfaceObject.h",
                    {"IInterfaceObject::destroy", "IInterfaceObject::getInterfaceId", "interfaceCast"}),
        functionsOf("Threading/HostLambdaTask.h", {"makeHostLambdaTask", "HostLambdaTask::HostLambdaTask",
                                                   "HostLambdaTask::execute", "HostLambdaTask::destroy"}),
        functionsOf("Threading/IHostAsyncTask.h", {"IHostAsyncTask::execute"}),
        functionsOf("Threading/ITaskExecutor.h", {"ITaskExecutor::enqueue"}),
        functionsOf("Platform/ProxyStorageTaskFuture.h",
                    {"createProxyStorageTaskFuture", "ProxyStorageTaskFuture::ProxyStorageTaskFuture",
                     "ProxyStorageTaskFuture::wait", "ProxyStorageTaskFuture::getStatus",
                     "ProxyStorageTaskFuture::getResult", "ProxyStorageTaskFuture::destroy"}),
    });
}

// The CPU platform's resources that the SDK keeps for its hosts.
SweepCase globalResourcesCase()
{
    // Reads the CPU resources the SDK keeps, builds a sample on a CPU block, constructs the CPU
    // manager, device and a block cache directly, and asks for a pinned allocator on the SDK's CPU
    // queue.
    return {
        "the global resources",
        joined({functionsOf("IGlobalResources.h", {"IGlobalResources::getCpuMemoryAllocator",
                                                   "IGlobalResources::getPinnedHostMemoryAllocator",
                                                   "IGlobalResources::getCpuCommandQueueProvider"}),
                functionsOf("Platform/ICpuCommandQueueProvider.h", {"ICpuCommandQueueProvider::getTaskExecutor"}),
                functionsOf("Threading/ITaskExecutor.h", {"ITaskExecutor::getConcurrency", "ITaskExecutor::cancel"}),
                functionsOf("Transform/Sample.h", {"createSample"}),
                functionsOf("Transform/IAsyncSample.h",
                            {"IAsyncSample::getDisplayPosition", "IAsyncSample::getRational",
                             "IAsyncSample::getMetadata", "IAsyncSample::getBuffer", "IAsyncSample::getTaskFuture"}),
                functionsOf("Platform/Cpu/CpuComputeDeviceManager.h",
                            {"CpuComputeDeviceManager::CpuComputeDeviceManager",
                             "CpuComputeDeviceManager::getPlatformCount", "CpuComputeDeviceManager::getPlatformId",
                             "CpuComputeDeviceManager::supportsPlatform", "CpuComputeDeviceManager::destroy"}),
                functionsOf("Platform/Cpu/CpuComputeDevice.h", {"CpuComputeDevice::CpuComputeDevice"}),
                functionsOf("Platform/MemoryBlockCache.h",
                            {"MemoryBlockCache::getAllocatedBytes", "MemoryBlockCache::getCachedBytes"}),
                functionsOf("QuorImageSdkInstance.h", {"getGlobalResources"})}),
        [] {
            return [](Calls& calls) {
                // A std::shared_ptr, not the SDK's SharedPtr; made needs only that it tests as
                // non-empty.
                std::shared_ptr<QuorImageSdk::IGlobalResources> resources = QuorImageSdk::getGlobalResources();
                calls.made("getGlobalResources", resources);
                calls.made("getCpuMemoryAllocator", resources->getCpuMemoryAllocator());
                QuorImageSdk::Platform::Cpu::ICpuCommandQueueProvider* queue = resources->getCpuCommandQueueProvider();
                calls.made("getCpuCommandQueueProvider", queue);
                calls.made("getTaskExecutor", queue->getTaskExecutor());
                // Only whether the concurrency is above 0 is noted, so the machine's core count
                // stays out of the lines.
                calls.note("getConcurrency", queue->getTaskExecutor()->getConcurrency() > 0);
                // Nothing is noted for cancel; the call is made only so that its allocations are
                // swept.
                queue->getTaskExecutor()->cancel(12345);
                SharedPtr<QuorImageSdk::Platform::IMemoryBlock> block;
                // The 16-long block becomes the sample's buffer below.
                calls.needed("allocate", resources->getCpuMemoryAllocator()->allocate(16, block));
                SharedPtr<IMetaElement> metadata;
                // createMetaElement is documented to throw std::bad_alloc on a shortage, so it
                // runs in throwingBadAlloc.
                calls.throwingBadAlloc("createMetaElement",
                                       [&] { metadata = QuorImageSdk::Metadata::createMetaElement("sample"); });
                SharedPtr<QuorImageSdk::Transform::IAsyncSample> sample;
                // The metadata and the block are moved into the sample; the notes below read them
                // back through it.
                calls.needed("createSample",
                             QuorImageSdk::Transform::createSample(3, QuorImageSdk::Types::Rational(24, 1),
                                                                   std::move(metadata), std::move(block), sample));
                // These notes record what the sample gives back for position 3, rate 24/1, the
                // metadata tagged "sample" and the 16-long block it was made from.
                calls.note("getDisplayPosition", sample->getDisplayPosition());
                calls.note("getRational", sample->getRational().numerator());
                calls.note("getMetadata", sample->getMetadata()->getTag());
                calls.note("getBuffer", sample->getBuffer()->getSize());
                calls.note("getTaskFuture", static_cast<bool>(sample->getTaskFuture()));
                // The CPU classes are made directly with new here, so a shortage in new or in
                // their constructors arrives as std::bad_alloc and ends the calls as declared.
                calls.throwingBadAlloc("CpuComputeDeviceManager", [&] {
                    using namespace QuorImageSdk::Platform::Cpu;
                    const SharedPtr<QuorImageSdk::Platform::IComputeDeviceManager> manager(
                        new CpuComputeDeviceManager());
                    calls.note("getPlatformCount", manager->getPlatformCount());
                    calls.note("getPlatformId", manager->getPlatformId(0));
                    calls.note("supportsPlatform", manager->supportsPlatform(QuorImageSdk::Platform::cpuPlatformId()));
                    const SharedPtr<QuorImageSdk::Platform::IComputeDevice> device(new CpuComputeDevice());
                    calls.note("getName", device->getName() != nullptr);
                    // A local cache made with 1024. The sum of its allocated and cached bytes is
                    // noted as one number.
                    const QuorImageSdk::Platform::MemoryBlockCache cache(1024);
                    calls.note("cache", cache.getAllocatedBytes() + cache.getCachedBytes());
                });
                // getPinnedHostMemoryAllocator is declared to throw a Result, so its note is made
                // inside throwingResult.
                calls.throwingResult("getPinnedHostMemoryAllocator", [&] {
                    calls.note("getPinnedHostMemoryAllocator",
                               resources->getPinnedHostMemoryAllocator(*queue) != nullptr);
                });
            };
        }};
}

// A metadata tree: written to XML and read back, changed, merged, validated.
SweepCase metadataCase()
{
    // Writes the clip's descriptor to XML in both forms, reads it back, validates it and works on
    // a clone. Every call that is documented to throw runs in the matching wrapper.
    return {
        "the metadata of the clip",
        joined({functionsOf("Metadata/MetadataXml.h", {"metaElementToXml", "metaElementFromXml"}),
                functionsOf("Metadata/MetaElement.h",
                            {"createMetaElement", "computeMetaElementHash", "mergeMetaElements"}),
                functionsOf("Metadata/MetaElementValidation.h", {"validateMetaElement", "validateMetaElementBySchema"}),
                functionsOf("Metadata/Reflect/BuiltInSchemas.h", {"findMetaDescriptor"}),
                functionsOf("Metadata/IMetaElement.h",
                            {"IMetaElement::clone", "IMetaElement::getTag", "IMetaElement::getPropertyCount",
                             "IMetaElement::getPropertyAt", "IMetaElement::getProperty", "IMetaElement::setProperty",
                             "IMetaElement::removeProperty", "IMetaElement::getSubElementCount",
                             "IMetaElement::getSubElement", "IMetaElement::addSubElement",
                             "IMetaElement::removeSubElement", "IMetaElement::getRequiredPropertyAs",
                             "IMetaElement::getPropertyAs", "IMetaElement::setPropertyAs"}),
                functionsOf("Metadata/PropertyValue.h",
                            {"makePropertyValue", "comparePropertyValues", "propertyValueToString", "operator<"}),
                functionsOf("Metadata/IPropertyValue.h", {"IPropertyValue::getTypeCategory",
                                                          "IPropertyValue::getTypeName", "IPropertyValue::accept"}),
                // What getPropertyAs and getRequiredPropertyAs visit a value with.
                functionsOf("Metadata/IPropertyValueVisitor.h", {"IPropertyValueVisitor::visit"}),
                functionsOf(
                    "Metadata/PropertyValueVisitorAdapter.h",
                    {"PropertyValueVisitorAdapter::PropertyValueVisitorAdapter", "PropertyValueVisitorAdapter::visit"}),
                functionsOf("Metadata/PropertyCast.h",
                            {"castPropertyValue", "initialCastValue", "PropertyCaster::operator"}),
                functionsOf("Metadata/PropertyTypeNames.h", {"propertyTypeNameInMessages"})}),
        [] {
            // The clone is made in prepare, with nothing refused. The calls only read it, so the
            // retry on the same body starts from the same tree.
            SharedPtr<IMetaElement> descriptor = session().clip.descriptor->clone(nullptr);
            return [descriptor](Calls& calls) {
                using namespace QuorImageSdk::Metadata;
                // Both forms are written as text, so the XML must be identical in every run; true
                // gives the form noted as abbreviated.
                calls.throwingResult("metaElementToXml", [&] {
                    calls.note("metaElementToXml", metaElementToXml(*descriptor, false).c_str());
                });
                calls.throwingResult("metaElementToXml abbreviated", [&] {
                    calls.note("metaElementToXml abbreviated", metaElementToXml(*descriptor, true).c_str());
                });
                std::string text;
                // Written a third time to get the text that is read back below.
                calls.throwingResult("metaElementToXml", [&] {
                    const QuorImageSdk::Types::SdkString written = metaElementToXml(*descriptor, false);
                    const RoadTest::UncountedAllocations uncounted;
                    // The copy into text is the test's own allocation, so it is made under the
                    // guard.
                    text = written.c_str();
                });
                SharedPtr<IMetaElement> read;
                // The tree read back is needed by every call below.
                calls.needed("metaElementFromXml", metaElementFromXml(text.data(), text.size(), read));
                calls.throwingBadAlloc("computeMetaElementHash", [&] {
                    // Only whether the read-back tree hashes like the original is noted.
                    calls.note("computeMetaElementHash",
                               computeMetaElementHash(*read) == computeMetaElementHash(*descriptor));
                });
                calls.result("validateMetaElementBySchema", validateMetaElementBySchema(*read));
                const Reflect::IMetaDescriptor* schema = nullptr;
                // findMetaDescriptor is documented to throw std::bad_alloc; made then checks that
                // it found a schema for the tag.
                calls.throwingBadAlloc("findMetaDescriptor",
                                       [&] { schema = Reflect::findMetaDescriptor(read->getTag()); });
                calls.made("findMetaDescriptor", schema);
                // The schema looked up for the read tree's tag is passed here, with true.
                calls.result("validateMetaElement", validateMetaElement(*read, *schema, true));
                SharedPtr<IMetaElement> copy;
                // The copy, not the tree read back, is changed below, so read stays as parsed for
                // the merge at the end.
                calls.throwingResult("clone", [&] { copy = read->clone("copy"); });
                calls.made("clone", copy);
                calls.note("getTag", copy->getTag());
                calls.note("getPropertyCount", copy->getPropertyCount());
                const char* name = nullptr;
                SharedPtr<IPropertyValue> value;
                // The first property's name and value are kept; the name is looked up again with
                // getProperty below.
                calls.note("getPropertyAt", copy->getPropertyAt(0, name, value));
                calls.note("getTypeCategory", value->getTypeCategory());
                calls.note("getTypeName", value->getTypeName());
                calls.note("getProperty", static_cast<bool>(copy->getProperty(name)));
                calls.throwingBadAlloc("propertyValueToString", [&] {
                    calls.note("propertyValueToString", propertyValueToString(*value, false).c_str());
                });
                SharedPtr<IPropertyValue> number;
                // A single value, 42, is both sides of the comparison and of operator<.
                calls.throwingBadAlloc("makePropertyValue", [&] { number = makePropertyValue(42u); });
                calls.note("comparePropertyValues", comparePropertyValues(*number, *number));
                calls.note("operator<", *number < *number);
                // setProperty, setPropertyAs and the getters are declared to throw a Result, so
                // each runs in throwingResult.
                calls.throwingResult("setProperty", [&] { copy->setProperty("answer", number); });
                calls.throwingResult("setPropertyAs", [&] { copy->setPropertyAs("question", 6u); });
                calls.throwingResult("getPropertyAs", [&] {
                    uint32_t answer = 0;
                    // Reads back the 42 set as "answer" just above.
                    calls.note("getPropertyAs", copy->getPropertyAs("answer", answer));
                });
                calls.throwingResult("getRequiredPropertyAs", [&] {
                    // Reads back the 6 set as "question".
                    calls.note("getRequiredPropertyAs", copy->getRequiredPropertyAs<uint32_t>("question"));
                });
                calls.throwingResult("getRequiredPropertyAs", [&] {
                    // Asks for a UUID from the property set as an unsigned number. Whatever Result
                    // it throws is noted and must match the reference's line.
                    calls.note("getRequiredPropertyAs", copy->getRequiredPropertyAs<UUID>("question"));
                });
                // "question" is removed, so only "answer" of the two stays for the merge.
                calls.note("removeProperty", copy->removeProperty("question"));
                IMetaElement* added = nullptr;
                // addSubElement with a tag returns a raw pointer; made checks it is not null.
                calls.throwingResult("addSubElement", [&] { added = copy->addSubElement("added"); });
                calls.made("addSubElement", added);
                SharedPtr<IMetaElement> appended;
                calls.throwingBadAlloc("createMetaElement", [&] { appended = createMetaElement("appended"); });
                // The overload that takes an element adds the "appended" tree made just before.
                calls.throwingResult("addSubElement", [&] { copy->addSubElement(appended); });
                calls.note("getSubElementCount", copy->getSubElementCount());
                // The first count covers every sub-element; the second counts those tagged
                // "added".
                calls.note("getSubElementCount", copy->getSubElementCount("added"));
                calls.note("getSubElement", copy->getSubElement("appended", 0) != nullptr);
                calls.note("getSubElement", copy->getSubElement(0) != nullptr);
                // One sub-element is removed by tag and index, then one by index alone.
                calls.note("removeSubElement", copy->removeSubElement("added", 0));
                calls.note("removeSubElement", copy->removeSubElement(size_t{0}));
                // Merges the tree read back into the changed copy; the last hash is then of the
                // merged tree.
                calls.result("mergeMetaElements", mergeMetaElements(*copy, *read));
                calls.throwingBadAlloc("computeMetaElementHash",
                                       [&] { calls.note("computeMetaElementHash", computeMetaElementHash(*copy)); });
            };
        }};
}

// Reads every constraint a schema item carries.
class ConstraintReader final : public QuorImageSdk::Metadata::Reflect::ISimpleTypeConstraintVisitor {
public:
    // Writes through the Calls of the running case, in the order the schema items are visited.
    explicit ConstraintReader(Calls& calls)
        : m_calls(calls)
    {
    }
    void visit(const QuorImageSdk::Metadata::Reflect::INumericRangeConstraint& constraint) override
    {
        // Only whether each bound exists is noted.
        m_calls.note("getMin", static_cast<bool>(constraint.getMin()));
        m_calls.note("getMax", static_cast<bool>(constraint.getMax()));
    }
    void visit(const QuorImageSdk::Metadata::Reflect::IEnumConstraint& constraint) override
    {
        m_calls.note("getValueCount", constraint.getValueCount());
        // Value 0 is read without checking the count first; only its presence is noted.
        m_calls.note("getValue", static_cast<bool>(constraint.getValue(0)));
    }
    void visit(const QuorImageSdk::Metadata::Reflect::ILengthConstraint& constraint) override
    {
        m_calls.note("getMinLength", constraint.getMinLength());
        m_calls.note("getMaxLength", constraint.getMaxLength());
    }

private:
    // A reference to the running case's Calls; the reader is a local of the case body, so it never
    // outlives it.
    Calls& m_calls;
};

// A visitor that ignores every constraint.
class IgnoredConstraints final : public QuorImageSdk::Metadata::Reflect::NullConstraintVisitor {};

// The built-in schema of the clip's descriptor, item by item, and paths through the descriptor.
SweepCase schemaCase()
{
    // Walks the built-in schema for the clip descriptor's tag, item by item, visiting each item's
    // constraints twice, then follows a path to the colour-space element.
    return {
        "the schema of the clip's descriptor",
        joined({functionsOf("Metadata/Reflect/IMetaDescriptor.h",
                            {"IMetaDescriptor::getName", "IMetaDescriptor::isEnabled", "IMetaDescriptor::isOptional",
                             "IMetaDescriptor::isMultiple", "IMetaDescriptor::getChoiceGroup",
                             "IMetaDescriptor::getSubDescriptorCount", "IMetaDescriptor::getSubDescriptor",
                             "IMetaDescriptor::findSubDescriptor", "IMetaDescriptor::getTypeCategory",
                             "IMetaDescriptor::getDefaultValue", "IMetaDescriptor::acceptConstraintVisitor"}),
                functionsOf("Metadata/Reflect/IConstraints.h",
                            {"INumericRangeConstraint::getMin", "INumericRangeConstraint::getMax",
                             "IEnumConstraint::getValueCount", "IEnumConstraint::getValue",
                             "ILengthConstraint::getMinLength", "ILengthConstraint::getMaxLength",
                             "NullConstraintVisitor::visit"}),
                functionsOf("Metadata/MetaElementPath.h",
                            {"MetaElementPath::MetaElementPath", "MetaElementPath::getDescriptor",
                             "MetaElementPath::getSubDescriptor", "MetaElementPath::getSubPath",
                             "MetaElementPath::getElement", "MetaElementPath::formatPath"})}),
        [] {
            // Cloned in prepare with nothing refused; the calls only read it.
            SharedPtr<IMetaElement> descriptor = session().clip.descriptor->clone(nullptr);
            return [descriptor](Calls& calls) {
                using namespace QuorImageSdk::Metadata;
                const Reflect::IMetaDescriptor* schema = nullptr;
                calls.throwingBadAlloc("findMetaDescriptor",
                                       [&] { schema = Reflect::findMetaDescriptor(descriptor->getTag()); });
                calls.made("findMetaDescriptor", schema);
                ConstraintReader reader(calls);
                IgnoredConstraints ignored;
                // Visits every item of the top-level schema, not the items below it.
                for (size_t index = 0; index < schema->getSubDescriptorCount(); ++index) {
                    const Reflect::IMetaDescriptor* item = schema->getSubDescriptor(index);
                    size_t group = 0;
                    calls.note("getName", item->getName());
                    // Four values on one line: the three flags and what getChoiceGroup returns.
                    // The group it writes is not noted.
                    calls.note("flags", item->isEnabled(), item->isOptional(), item->isMultiple(),
                               item->getChoiceGroup(group));
                    calls.note("getTypeCategory", item->getTypeCategory());
                    calls.note("getDefaultValue", static_cast<bool>(item->getDefaultValue()));
                    // Checks that the lookup by name finds the same item, by address, noted as a
                    // bool.
                    calls.note("findSubDescriptor", schema->findSubDescriptor(item->getName()) == item);
                    // The reader notes each constraint the item has; the ignoring visitor notes
                    // nothing and is there to sweep NullConstraintVisitor::visit.
                    item->acceptConstraintVisitor(reader);
                    item->acceptConstraintVisitor(ignored);
                }
                // MetaElementPath and its lookups are declared to throw a Result, so the whole
                // walk runs in throwingResult.
                calls.throwingResult("MetaElementPath", [&] {
                    const MetaElementPath root(*descriptor);
                    calls.note("getDescriptor", root.getDescriptor().getName());
                    calls.note("getSubDescriptor", root.getSubDescriptor(metaTagColorSpace()).getName());
                    const MetaElementPath colorSpace = root.getSubPath(metaTagColorSpace());
                    calls.note("getElement", colorSpace.getElement().getTag());
                    calls.note("formatPath", colorSpace.formatPath());
                });
            };
        }};
}

// Values, texts and helpers of the SDK's types. A shortage of memory throws std::bad_alloc where
// their headers say so.
SweepCase valuesCase()
{
    // Exercises Rational arithmetic, UUID text, the string, blob and array types, the text writers
    // and parsers, the result helpers, platform ids, alignment helpers, version checks and a host
    // task.
    return {"the SDK's values",
            joined({functionsOf("Types/Rational.h",
                                {"Rational::Rational", "Rational::ceil", "Rational::compare",
                                 "Rational::denominatorAsInt", "Rational::floor", "Rational::numeratorAsInt",
                                 "Rational::round", "Rational::roundToInt", "Rational::toInt", "Rational::trunc",
                                 "operator*", "operator+", "operator-", "operator/", "operator<", "operator>"}),
                    functionsOf("Types/UUID.h", {"UUID::UUID", "UUID::toString", "operator<<"}),
                    functionsOf("Types/SdkString.h", {"SdkString::SdkString"}),
                    functionsOf("Types/SharedVector.h", {"SharedVector::SharedVector"}),
                    functionsOf("Types/SharedPtr.h", {"SharedPtr::SharedPtr"}),
                    functionsOf("Types/BlobArray.h", {"BlobArray::BlobArray", "BlobArray::push_back"}),
                    functionsOf("Types/Result.h", {"Result::Result", "operator<<"}),
                    functionsOf("Types/ResultBoundary.h", {"guardInterfaceCall", "throwIfFailed"}),
                    functionsOf("Types/NumericCast.h", {"checkedCastToInt"}),
                    functionsOf("Types/IInterfaceObject.h", {"defaultInterfaceId"}),
                    functionsOf("Types/ValueTextForms.h",
                                {"parseBlobArrayText", "parseBlobText", "parseBoolText", "parseFloatArrayText",
                                 "parseFloatText", "parseInt64Text", "parseRationalText", "parseUInt16ArrayText",
                                 "parseUuidText", "writeBlobArrayText", "writeBlobText", "writeBoolText",
                                 "writeFloatArrayText", "writeFloatText", "writeIntegerText", "writeRationalText",
                                 "writeUInt16ArrayText", "writeUuidText"}),
                    functionsOf("Platform/PlatformIds.h",
                                {"cpuPlatformId", "cudaPlatformId", "metalPlatformId", "openClPlatformId"}),
                    functionsOf("Platform/IMetalCommandQueueProvider.h", {"IMetalCommandQueueProvider::interfaceId"}),
                    functionsOf("Platform/HostAllocation.h",
                                {"alignmentOffset", "alignmentToPlace", "checkAllocAlignment", "decimalByteCount"}),
                    functionsOf("Metadata/VersionCheck.h", {"parseVersion", "checkMinimumVersion"}),
                    functionsOf("Threading/HostLambdaTask.h", {"HostLambdaTask::getTaskId"})}),
            [] {
                return [](Calls& calls) {
                    using namespace QuorImageSdk::Types;
                    calls.throwingResult("Rational", [&] {
                        const Rational a(7, 2);
                        const Rational b(-3, 4);
                        // With 7/2 and -3/4: 7/2 + -3/4 is 11/4, 7/2 - -3/4 is 17/4, their product
                        // is 187/16, and divided by -3/4 it is -187/12 in lowest terms. The note
                        // records numerator and denominator as the class holds them.
                        const Rational result = (a + b) * (a - b) / b;
                        calls.note("arithmetic", result.numerator(), result.denominator());
                        calls.note("compare", a.compare(b), a<b, a> b);
                        // 7/2 is 3.5, so trunc and floor give 3 and ceil gives 4. All eight values
                        // are written on one line.
                        calls.note("integers", a.trunc(), a.floor(), a.ceil(), a.round(), a.toInt(), a.roundToInt(),
                                   a.numeratorAsInt(), a.denominatorAsInt());
                        // 1 << 40 is 1099511627776, beyond the range of a 32-bit int. Whatever
                        // Result the cast throws is caught by the enclosing throwingResult, after
                        // the lines above have been noted.
                        calls.note("checkedCastToInt", QuorImageSdk::Types::checkedCastToInt(int64_t{1} << 40));
                    });
                    calls.throwingResult("UUID", [&] {
                        const UUID id("0fb1a6e8-3c4d-4f2a-9e61-5d7c8b9a0e12");
                        // toString is documented to throw std::bad_alloc, so it gets its own
                        // wrapper inside the UUID's throwingResult.
                        calls.throwingBadAlloc("toString", [&] { calls.note("toString", id.toString().c_str()); });
                        calls.note("operator<<", id);
                    });
                    calls.throwingBadAlloc("values", [&] {
                        const SdkString text("text");
                        // The blob takes the four bytes of "blob" without the terminating zero.
                        const Blob blob(reinterpret_cast<const uint8_t*>("blob"), 4);
                        // Made from one blob and then given a second, so the noted size is 2.
                        BlobArray blobs(&blob, 1);
                        blobs.push_back(blob);
                        calls.note("SdkString", text.c_str());
                        calls.note("BlobArray", blobs.size());
                        // A failing Result, built directly and written through its operator<<.
                        const Result failed(QuorImageSdk::ResultCodeInvalidValue, "failed");
                        calls.note("Result", failed);
                        const SharedPtr<QuorImageSdk::Transform::IAsyncSample> none(nullptr);
                        calls.note("SharedPtr", static_cast<bool>(none));
                        calls.note("decimalByteCount", QuorImageSdk::Platform::decimalByteCount(1234567));
                        // The stream's room is made beforehand, so that only the writers allocate.
                        std::optional<std::ostringstream> room;
                        {
                            const RoadTest::UncountedAllocations uncounted;
                            room.emplace(std::string(4096, ' '));
                        }
                        std::ostringstream& written = *room;
                        writeIntegerText(written, -42);
                        writeBoolText(written, true);
                        writeFloatText(written, 0.5f);
                        writeRationalText(written, Rational(1, 3));
                        writeUuidText(written, UUID());
                        writeBlobText(written, blob, false);
                        writeBlobArrayText(written, blobs, true);
                        const float floats[] = {1.0f, 2.0f};
                        writeFloatArrayText(written, FloatArray(floats, 2), false);
                        const uint16_t shorts[] = {1, 2};
                        writeUInt16ArrayText(written, UInt16Array(shorts, 2), false);
                        {
                            const RoadTest::UncountedAllocations uncounted;
                            // tellp marks how far the writers got, so the spaces left over are cut
                            // off before the text is noted.
                            calls.note("written", written.str().substr(0, static_cast<size_t>(written.tellp())));
                        }
                        bool flag = false;
                        float number = 0.0f;
                        int64_t integer = 0;
                        Rational rational(0, 1);
                        UUID id;
                        Blob parsedBlob;
                        BlobArray parsedBlobs;
                        FloatArray parsedFloats;
                        UInt16Array parsedShorts;
                        // Each parser's length is its text's length: 4 for "true", 3 for "0.5", 2
                        // for "42", 3 for "1/3", 36 for the UUID, 4 for "0a0b", 7 for "1.0 2.0"
                        // and 3 for "1 2". Their nine returns are written on one line.
                        calls.note("parsed", parseBoolText(4, "true", flag), parseFloatText(3, "0.5", number),
                                   parseInt64Text(2, "42", integer), parseRationalText(3, "1/3", rational),
                                   parseUuidText(36, "0fb1a6e8-3c4d-4f2a-9e61-5d7c8b9a0e12", id),
                                   parseBlobText(4, "0a0b", parsedBlob), parseBlobArrayText(4, "0a0b", parsedBlobs),
                                   parseFloatArrayText(7, "1.0 2.0", parsedFloats),
                                   parseUInt16ArrayText(3, "1 2", parsedShorts));
                    });
                    // The lambda does nothing, so the guard's Result depends only on the guard
                    // itself.
                    calls.result("guardInterfaceCall", QuorImageSdk::guardInterfaceCall([] {}));
                    // The failing Result is thrown by throwIfFailed and then noted by
                    // throwingResult, in the reference run and the refused runs alike.
                    calls.throwingResult("throwIfFailed", [] {
                        QuorImageSdk::throwIfFailed(
                            QuorImageSdk::failedResult(QuorImageSdk::ResultCodeInvalidValue, "refused"));
                    });
                    calls.note("defaultInterfaceId", QuorImageSdk::defaultInterfaceId());
                    calls.note("metalPlatformId", QuorImageSdk::Platform::metalPlatformId());
                    calls.note("cpuPlatformId", QuorImageSdk::Platform::cpuPlatformId());
                    calls.note("openClPlatformId", QuorImageSdk::Platform::openClPlatformId());
                    calls.note("interfaceId", QuorImageSdk::Platform::IMetalCommandQueueProvider::interfaceId());
                    calls.note("alignmentToPlace", QuorImageSdk::Platform::alignmentToPlace(64));
                    // The array is static, so its address, and with it the noted offset, is the
                    // same in every run of the process.
                    static const char kAligned[64] = {};
                    calls.note("alignmentOffset", QuorImageSdk::Platform::alignmentOffset(kAligned, 1));
                    // 3 is not a power of two; the Result, whatever it is, must match the
                    // reference.
                    calls.result("checkAllocAlignment", QuorImageSdk::Platform::checkAllocAlignment(3));
                    QuorImageSdk::Metadata::MajorMinorVersion version{};
                    // The parsed version is not noted; only the Result is.
                    calls.result("parseVersion", QuorImageSdk::Metadata::parseVersion("2.7", version));
                    calls.result("checkMinimumVersion", QuorImageSdk::Metadata::checkMinimumVersion("2.7", "3.0"));
                    SharedPtr<QuorImageSdk::Threading::IHostAsyncTask> task;
                    // makeHostLambdaTask is documented to throw std::bad_alloc on a shortage; the
                    // task is given an empty lambda and 7.
                    calls.throwingBadAlloc("makeHostLambdaTask", [&] {
                        task = QuorImageSdk::Threading::makeHostLambdaTask([](int32_t) {}, 7);
                    });
                    calls.note("getTaskId", task->getTaskId());
                };
            }};
}

// The vocabulary's accessors.
struct VocabularyAccessor {
    // The accessor's name as written in the table; it forms the covered name and heads the note.
    const char* name;
    // Each accessor takes nothing and returns a C string, which note writes as text.
    const char* (*accessor)();
};
// QIS_ACCESSOR(x) expands to VocabularyAccessor{"x", &QuorImageSdk::Metadata::x}, so one name in
// the .inc file gives both the label and the function.
#define QIS_ACCESSOR(name)                                                                                             \
    VocabularyAccessor                                                                                                 \
    {                                                                                                                  \
#name, &QuorImageSdk::Metadata::name                                                                           \
    }
// The table is filled by the included file, one QIS_ACCESSOR entry per accessor; the macro is
// undefined just after.
const VocabularyAccessor kVocabulary[] = {
#include "VocabularyAccessors.inc"
};
#undef QIS_ACCESSOR

// Covers are built from the table itself, so an accessor that MetadataVocabulary.h declares but
// the .inc file leaves out shows up as uncovered in the coverage test.
SweepCase vocabularyCase()
{
    std::vector<std::string> covers;
    for (const VocabularyAccessor& accessor : kVocabulary) {
        covers.push_back(std::string("QuorImageSdk/Metadata/MetadataVocabulary.h ") + accessor.name);
    }
    return {"the metadata vocabulary", covers, [] {
                return [](Calls& calls) {
                    for (const VocabularyAccessor& accessor : kVocabulary) {
                        // Every accessor's string is compared as text with the reference run.
                        calls.note(accessor.name, accessor.accessor());
                    }
                };
            }};
}

// Makes every case's description. Only the loop over the session's stages brings up the SDK; the
// other builders touch the session only when their prepare runs.
std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases = {
        hostCase(),
        hostRegistrationCase(),
        deviceCase("CUDA", cuda(),
                   functionsOf("Platform/MemoryBlock.h",
                               {"MemoryBlock::getPlatformId", "MemoryBlock::getSize", "MemoryBlock::data",
                                "MemoryBlock::getNativeHandle", "MemoryBlock::destroy"})),
        deviceCase("the CPU", QuorImageSdk::Platform::cpuPlatformId(), cpuClasses()),
        globalResourcesCase(),
        metadataCase(),
        schemaCase(),
        valuesCase(),
        vocabularyCase()};
    // The first call to session() happens here; eleven factory cases follow the nine fixed ones.
    for (const StageInput& stage : session().stages) {
        cases.push_back(factoryCase(stage));
    }
    return cases;
}

// Functions that other sweeps refuse the allocations of, and those that the host or a module of a
// platform this build has none of implements (the SDK calls them), which no sweep of the SDK covers.
const std::vector<std::string>& sweptElsewhere()
{
    // These names count as covered without a case here. They are made once, on the first call.
    static const std::vector<std::string> names = joined({
        // examples_bring_up_refusal_tests: each allocation of initialize and uninitialize, which load the
        // module and call its entry points.
        functionsOf("QuorImageSdkInstance.h", {"initialize", "uninitialize"}),
        functionsOf("Plugin/PluginEntryPoints.h",
                    {"quorimagesdkplugin_initialize", "quorimagesdkplugin_uninitialize", "quorimagesdkplugin_register",
                     "quorimagesdkplugin_unregister", "quorimagesdkplugin_interface_version",
                     "quorimagesdkplugin_share_shortage_reserve"}),
        // Called by the module's sharing export as the host loads it; it allocates nothing.
        functionsOf("Types/ShortageReserveSharing.h", {"useShortageReserveOf"}),
        functionsOf("Plugin/Host.h", {"Host::Host", "Host::loadPlugins", "Host::unloadPlugins"}),
        // examples_road_refusal_tests: each allocation of the development of three frames.
        functionsOf("Transform/ITransformInstance.h", {"ITransformInstance::push"}),
        // Implemented by the host, called by the SDK.
        functionsOf("ILogger.h", {"ILogger::log"}),
        functionsOf("Threading/IHostAsyncTask.h", {"IHostAsyncTask::getTaskId"}),
        functionsOf("Platform/IComputeDevice.h", {"IForwardedQuery::getPlatformId", "IForwardedQuery::query"}),
        functionsOf("Metadata/Reflect/IConstraints.h", {"ISimpleTypeConstraintVisitor::visit"}),
        // Implemented by the module of a Metal platform, which this build has none of.
        functionsOf("Platform/IMetalCommandQueueProvider.h", {"IMetalCommandQueueProvider::getNativeCommandQueue",
                                                              "IMetalCommandQueueProvider::getNativeDeviceContext"}),
    });
    return names;
}

// The outcome of the calls of a case.
struct Outcome {
    // Inside Outcome, DeclaredFailure names this enumerator and hides the struct. runCalls, at
    // namespace scope, catches the struct and returns the enumerator by its qualified name.
    enum Kind { Whole, DeclaredFailure, Escaped } kind = Whole;
    std::vector<std::string> lines;
    // One newline-ended line per entry; an outcome with no lines gives an empty string.
    std::string text() const
    {
        std::string joined;
        for (const std::string& line : lines) {
            joined += line + '\n';
        }
        return joined;
    }
};

// Runs the calls with the `refused`-th allocation refused (0: none); `counted` gets the allocations
// they made. `reference`: the lines of the run that nothing refused, when this one is not it.
Outcome runCalls(const Body& body, long refused, long& counted, const std::vector<std::string>* reference)
{
    // The Calls are made before refusal is armed, so making them is not counted.
    Calls calls(reference);
    const char* shortage = nullptr;
    std::exception_ptr escaped;
    // Armed just before the body, so counting starts with its first allocation. With 0, nothing is
    // refused and the allocations are only counted.
    RoadTest::armAllocationRefusal(refused);
    try {
        // NeededCallFailed is caught and left empty, so the lines noted so far become a whole
        // outcome.
        body(calls);
    } catch (const DeclaredFailure& declared) {
        shortage = declared.call;
    } catch (const NeededCallFailed&) {
    } catch (...) {
        escaped = std::current_exception();
    }
    // Disarmed before the outcome is built, so the reports' strings and the rethrow below are
    // never refused.
    counted = RoadTest::disarmAllocationRefusal();
    if (shortage) {
        // A declared failure keeps only the call's name; the lines noted before it are dropped.
        return {Outcome::DeclaredFailure, {std::string("a failure reported by ") + shortage}};
    }
    if (!escaped) {
        return {Outcome::Whole, calls.lines()};
    }
    // An escape is reported with the lines noted before it, then the exception's description.
    std::string what = "after\n" + Outcome{Outcome::Whole, calls.lines()}.text() + "an exception left the calls: ";
    try {
        std::rethrow_exception(escaped);
    } catch (const Result& failure) {
        what += std::string("a Result ") + failure.getCodeName() + " " + failure.getMessage();
    } catch (const std::exception& failure) {
        // typeid's name is the implementation's name for the type, so the text depends on the
        // compiler.
        what += std::string(typeid(failure).name()) + " " + failure.what();
    } catch (...) {
        what += "an unknown exception";
    }
    return {Outcome::Escaped, {what}};
}

// For each case: a reference run counts N allocations, then each allocation from 1 to N is refused
// in turn on freshly prepared objects. For example, a case with 40 allocations gives 40 refused
// runs and up to 40 retries.
TEST(InterfaceRefusalSweep, EachRefusalInsideThePublicCallsFailsAsDeclaredAndTheRetryGivesTheUnrefusedOutcome)
{
    // The check comes first, so no bring-up is done in a build whose sanitizers own the allocation
    // functions.
    if (!RoadTest::refusesAllocations()) {
        GTEST_SKIP() << "the sanitizers own the allocation functions: the sweep runs in the release build";
    }
    std::vector<SweepCase> cases;
    // The bring-up inside sweepCases throws on failure; ASSERT_NO_THROW turns that into a test
    // failure and stops the test.
    ASSERT_NO_THROW(cases = sweepCases());
    std::map<std::string, std::vector<std::string>> wrong; // by case, the refusals that went wrong
    for (const SweepCase& sweep : cases) {
        long allocations = 0;
        // The reference uses its own prepared body; the refused runs below each prepare another.
        const Outcome reference = runCalls(sweep.prepare(), 0, allocations, nullptr);
        // A reference that did not end whole has no lines to compare with, so the case is reported
        // and skipped.
        if (reference.kind != Outcome::Whole) {
            ADD_FAILURE() << sweep.name << " failed with nothing refused: " << reference.text();
            continue;
        }
        std::cout << sweep.name << ": each of " << allocations << " allocations refused in turn" << std::endl;
        // The numbering follows the reference run; a refused run whose allocations come in another
        // order is still refused at the same number.
        for (long refused = 1; refused <= allocations; ++refused) {
            // Prepared before runCalls arms the refusal, so making the objects is never refused.
            const Body body = sweep.prepare();
            long counted = 0;
            // The reference's lines are passed, so a failing Result that differs from them ends
            // the calls as a declared failure.
            const Outcome outcome = runCalls(body, refused, counted, &reference.lines);
            const std::string at = "allocation " + std::to_string(refused) + ": ";
            if (outcome.kind == Outcome::Escaped) {
                wrong[sweep.name].push_back(at + outcome.text());
                continue;
            }
            // A refusal absorbed by the SDK must leave the calls' lines exactly as in the
            // reference run.
            if (outcome.kind == Outcome::Whole && outcome.lines != reference.lines) {
                wrong[sweep.name].push_back(at + "the calls succeeded with another outcome:\n" + outcome.text());
                continue;
            }
            // The retry runs on the same objects with nothing refused and no reference, so its
            // failures are noted rather than ending the calls. counted is overwritten and not read
            // again.
            const Outcome retry = runCalls(body, 0, counted, nullptr);
            // Whether the refused run succeeded or failed as declared, the same objects must then
            // give the reference's whole outcome.
            if (retry.kind != Outcome::Whole || retry.lines != reference.lines) {
                wrong[sweep.name].push_back(at + "after " + outcome.text() + "the calls again gave:\n" + retry.text());
            }
        }
    }
    // wrong holds, for each case, one entry per refusal that went wrong, with its allocation
    // number and the text of what happened.
    RoadTest::reportWrongRefusals("", wrong);
}

// The reading of a header: public members and free functions, templates and definitions in the
// header among them; private, protected and deleted ones, members defined outside their class and
// what function bodies call left out; noexcept told apart.
TEST(InterfaceRefusalSweep, TheHeadersReadingFindsThePublicFunctionsAlone)
{
    // The sample holds what the reading must skip: a macro body, a commented declaration, a
    // deleted constructor, protected and private members, a member initializer, an out-of-class
    // template definition, an enum initializer, calls inside bodies and a function pointer alias.
    // It also tests a default argument whose string holds ';' and '{'.
    const std::string header = R"(#pragma once
#define QIS_MACRO(name) int name() { return f(1); }
namespace A::B {
// void commented(int);
class __attribute__((visibility("default"))) Shown final : public Base {
public:
    Shown() noexcept = default;
    explicit Shown(int value);
    Shown(const Shown&) = delete;
    virtual Result call(const char* text = "a;b{") const = 0;
    template <typename T, typename = std::enable_if_t<(sizeof(T) > 1)>>
    T typed(std::string_view name) const { return helper(name); }
    bool operator<(const Shown& other) const noexcept { return true; }
    struct Inner {
        int innerValue() const;
    };
protected:
    void hidden();
private:
    int m_value = compute(3);
    void secret();
};
template <typename T>
T Shown::typed(std::string_view name) const;
enum class Kind : int { One = f(2), Two };
inline int freeFunction(int a) { if (a) { return g(a); } return 0; }
using Alias = int (*)(int);
}
extern "C" {
__attribute__((visibility("default"))) void exported_entry();
}
)";
    std::vector<std::string> found;
    // The header is named "H.h", so every name found begins with "H.h "; the namespace A::B does
    // not appear in the names.
    for (const RoadTest::PublicFunction& function : RoadTest::publicFunctionsOf(header, "H.h")) {
        found.push_back(function.name + (function.noexceptDeclared ? " noexcept" : ""));
    }
    // The expected names come in declaration order: the defaulted constructor with noexcept, the
    // int constructor, call, typed once, operator< with noexcept, the nested Inner::innerValue,
    // freeFunction and the extern "C" exported_entry.
    EXPECT_EQ(found,
              (std::vector<std::string>{"H.h Shown::Shown noexcept", "H.h Shown::Shown", "H.h Shown::call",
                                        "H.h Shown::typed", "H.h Shown::operator< noexcept",
                                        "H.h Shown::Inner::innerValue", "H.h freeFunction", "H.h exported_entry"}));
}

// Every public function that an installed header declares is covered by a case above or by another
// sweep (or is declared noexcept, so that no exception can leave it), and every function named as
// covered is declared by a header.
TEST(InterfaceRefusalSweep, EveryPublicFunctionOfTheInstalledHeadersIsSwept)
{
    // declared gathers every public function found; mayThrow keeps only those not declared
    // noexcept, which are the ones that must be covered.
    std::set<std::string> declared;
    std::set<std::string> mayThrow;
    for (const fs::path& header : RoadTest::installedHeaders(QIS_SDK_INCLUDE_FOLDER)) {
        std::ifstream in(fs::path(QIS_SDK_INCLUDE_FOLDER) / header);
        // Each header is read whole as text.
        const std::string text(std::istreambuf_iterator<char>(in), {});
        for (const RoadTest::PublicFunction& function : RoadTest::publicFunctionsOf(text, header.string())) {
            declared.insert(function.name);
            if (!function.noexceptDeclared) {
                mayThrow.insert(function.name);
            }
        }
    }
    // A function known to exist proves the headers were found and read; without it, an empty set
    // would let both checks below pass.
    ASSERT_TRUE(declared.contains("QuorImageSdk/Metadata/MetadataXml.h metaElementToXml"))
        << "the headers were not read";
    std::vector<SweepCase> cases;
    // sweepCases brings up the SDK too, because the factory cases come from the session's stages.
    ASSERT_NO_THROW(cases = sweepCases());
    // Covered names are those swept elsewhere plus every case's covers; the set merges the factory
    // cases' identical lists into one.
    std::set<std::string> covered(sweptElsewhere().begin(), sweptElsewhere().end());
    for (const SweepCase& sweep : cases) {
        covered.insert(sweep.covers.begin(), sweep.covers.end());
    }
    std::string uncovered;
    // A function that is neither noexcept nor covered is listed, so a function added later to a
    // header fails here until a case covers it.
    for (const std::string& name : mayThrow) {
        if (!covered.contains(name)) {
            uncovered += "\n  " + name;
        }
    }
    EXPECT_TRUE(uncovered.empty()) << "public functions that no sweep covers:" << uncovered;
    std::string unknown;
    // Checked the other way too, so a covered name that no header declares, for example one
    // misspelt or left after a removal, is reported.
    for (const std::string& name : covered) {
        if (!declared.contains(name)) {
            unknown += "\n  " + name;
        }
    }
    EXPECT_TRUE(unknown.empty()) << "functions named as swept that no installed header declares:" << unknown;
}

} // namespace
