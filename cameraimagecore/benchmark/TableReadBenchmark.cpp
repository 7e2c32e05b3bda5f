// Times the table reads of the third-generation SDK core on the calling thread (run it on one
// core, e.g. under taskset -c 0) against the 16.7 ms of a 60 fps frame:
//   first chain read      a new core reads every table it serves once, in a fresh process, so
//                         that the tables built once per process are built here
//   first read of node    each node's share of the first chain read
//   chain read            a further new core reads every table once
//   node <id> <name>      one node's read, on a core that has read every table before
//   change <id> <name>    a parameter moves between two values in its range and the tables of
//                         the nodes whose change counters moved are read again
// Each figure is the fastest of several repetitions (the machine is shared; the fastest is the
// one least disturbed). Nodes whose read fails (the 3D LUTs need colour LUTs this core is not
// given here) are listed once and left out of every figure.
#include "cicFilterSelection.h"
#include "error/cicExceptions.h"
#include "noiseReduction/cicSarn2.h"
#include "quor3Sdk/cicQuor3SDKImageCore.h"
#include "quor3Sdk/cicQuor3SDKNodeTable.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace camera_image_core;
using Clock = std::chrono::steady_clock;

constexpr double kFrameMilliseconds = 1000.0 / 60.0;
constexpr int kCameraType = 5;
constexpr int kRepetitions = 15;

int discardLog(const char*, const char*, va_list)
{
    return 0;
}

// Room for the largest table of any node.
struct Buffers {
    std::vector<uint32_t> integers = std::vector<uint32_t>(262144);
    std::vector<float> floats = std::vector<float>(262144);
    std::vector<double> doubles = std::vector<double>(3 * 65 * 65 * 65);
    std::vector<double> cb = std::vector<double>(65536);
    std::vector<double> cr = std::vector<double>(65536);
};

// Reads the table of the node the way its class is served; the code of the read.
int readNode(Quor3SDKImageCore& core, const Quor3SdkNodeRow& row, Buffers& buffers)
{
    float minimum = 0;
    float maximum = 0;
    double matrix[9];
    switch (row.nodeClass) {
    case Quor3SdkNodeClass::Sarn2: {
        Sarn2 sarn(nullptr);
        return core.getSarn2(row.id, sarn, true);
    }
    case Quor3SdkNodeClass::Lut:
        switch (row.id) {
        case 25:
            return core.getLutFloat(row.id, 262144, buffers.floats.data(), minimum, maximum);
        case 43:
            return core.getLutFloat(row.id, 75367, buffers.floats.data(), minimum, maximum);
        case 42:
            return core.getLut(row.id, 4096u, buffers.integers.data(), 0);
        case 200:
        case 205:
            return core.getLut(row.id, 262144u, buffers.integers.data(), 0);
        case 201:
        case 202:
            return core.getLut(row.id, 5120u, buffers.integers.data(), 0);
        case 206:
            return core.getLut(row.id, 5121u, buffers.integers.data(), 0);
        case 50:
            return core.getRgbLut(row.id, 4096, buffers.doubles.data(), LutOrderPlanar);
        default:
            return core.getLut(row.id, 4096, buffers.doubles.data());
        }
    case Quor3SdkNodeClass::RgbGain: {
        RgbGain gain;
        return core.getRgbGain(row.id, gain);
    }
    case Quor3SdkNodeClass::GainOffset:
        return core.getRgbGainOffset(row.id, buffers.doubles.data());
    case Quor3SdkNodeClass::RgbMatrix:
        return core.getMatrix(row.id, matrix);
    case Quor3SdkNodeClass::Tbcc: {
        std::vector<std::vector<float>> first;
        std::vector<std::vector<float>> second;
        LumaCorrectionCoefficientsSw luma;
        return core.getTbcc(row.id, first, second, luma);
    }
    case Quor3SdkNodeClass::YcbcrNoiseLut:
        return core.getYcbCrNoiseLutNode(row.id, 16, buffers.doubles.data(), buffers.cb.data(), buffers.cr.data());
    case Quor3SdkNodeClass::ScalerAFA: {
        const FilterT<double>* texture = nullptr;
        const FilterT<double>* smooth = nullptr;
        const int luma = core.getScalerNode(row.id, texture, smooth, ColorSpaceChannelLuma);
        return luma != 0 ? luma : core.getScalerNode(row.id, texture, smooth, ColorSpaceChannelChroma);
    }
    case Quor3SdkNodeClass::ScalerLIFA: {
        const FilterT<double>* bank = nullptr;
        return core.getScalerNode(row.id, bank);
    }
    case Quor3SdkNodeClass::Lut3D:
        return core.get3dLut(row.id, 33, buffers.doubles.data(), LutOrderPlanar);
    }
    return -1;
}

// The fastest of kRepetitions runs of work, in milliseconds.
double fastest(const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < kRepetitions; ++i) {
        const Clock::time_point start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return best;
}

void report(const char* what, double milliseconds)
{
    std::printf("%-48s %8.3f ms  %5.1f %% of a 60 fps frame%s\n", what, milliseconds,
                100.0 * milliseconds / kFrameMilliseconds, milliseconds > kFrameMilliseconds ? "  OVER" : "");
}

std::map<unsigned, int> counters(Quor3SDKImageCore& core)
{
    std::map<unsigned, int> counts;
    for (const Quor3SdkNodeRow& row : quor3SdkNodeRows()) {
        counts[row.id] = core.getNodeChangeCount(row.id);
    }
    return counts;
}

} // namespace

int main()
{
    setLoggingCallback(&discardLog);
    Buffers buffers;
    std::vector<Quor3SdkNodeRow> served;
    const auto readChain = [&](Quor3SDKImageCore& core) {
        for (const Quor3SdkNodeRow& row : served) {
            readNode(core, row, buffers);
        }
    };

    // The first read of the process, on a core of its own: every failing node is found here.
    {
        Quor3SDKImageCore core(kCameraType);
        const Clock::time_point start = Clock::now();
        std::vector<std::pair<const Quor3SdkNodeRow*, double>> firstReads;
        for (const Quor3SdkNodeRow& row : quor3SdkNodeRows()) {
            const Clock::time_point nodeStart = Clock::now();
            const int code = readNode(core, row, buffers);
            firstReads.emplace_back(&row, std::chrono::duration<double, std::milli>(Clock::now() - nodeStart).count());
            if (code == 0) {
                served.push_back(row);
            } else {
                std::printf("node %u (%s) not read: code %d\n", row.id, row.name, code);
            }
        }
        report("first chain read (fresh process, new core)",
               std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        for (const auto& [row, milliseconds] : firstReads) {
            char label[96];
            std::snprintf(label, sizeof label, "  first read of node %u %s", row->id, row->name);
            report(label, milliseconds);
        }
    }
    {
        std::vector<std::unique_ptr<Quor3SDKImageCore>> cores;
        for (int i = 0; i < kRepetitions; ++i) {
            cores.push_back(std::make_unique<Quor3SDKImageCore>(kCameraType));
        }
        size_t next = 0;
        report("chain read (new core)", fastest([&] { readChain(*cores[next++]); }));
    }

    Quor3SDKImageCore core(kCameraType);
    readChain(core);
    for (const Quor3SdkNodeRow& row : served) {
        char label[96];
        std::snprintf(label, sizeof label, "  node %u %s", row.id, row.name);
        report(label, fastest([&] { readNode(core, row, buffers); }));
    }
    double slowest = 0;
    for (const auto& parameter : core.getParameters()) {
        if (parameter->readOnly || !(parameter->max > parameter->min) || parameter->max > 1e300) {
            continue;
        }
        const unsigned id = static_cast<unsigned>(parameter->id);
        const double values[2] = {parameter->min + 0.25 * (parameter->max - parameter->min),
                                  parameter->min + 0.75 * (parameter->max - parameter->min)};
        int toggle = 0;
        const double milliseconds = fastest([&] {
            const std::map<unsigned, int> before = counters(core);
            core.setParam(id, values[toggle ^= 1]);
            const std::map<unsigned, int> after = counters(core);
            for (const Quor3SdkNodeRow& row : served) {
                if (before.at(row.id) != after.at(row.id)) {
                    readNode(core, row, buffers);
                }
            }
        });
        char label[96];
        std::snprintf(label, sizeof label, "change %u %s", id, parameter->name);
        report(label, milliseconds);
        slowest = std::max(slowest, milliseconds);
    }
    report("slowest change", slowest);
    return 0;
}
