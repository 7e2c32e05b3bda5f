// The development road of the example host on the CPU stand-in, stage by stage, and the example host
// as a whole. For each synthetic clip size (1024 x 576 and 4096 x 2160 by default) it reports:
//   - the CPU time (all threads of the process) that each stage takes per frame, and the total,
//     over several frames developed in this process through the loaded module after one frame
//     that warms up (the first frame also runs the Denoise stream's precharge);
//   - the wall time (and the CPU time) of whole develop_clip runs that write the picture, on every
//     CPU this process may use and on the first two of them, as `taskset -c` would restrict it;
//   - the peak resident size of a process of its own (this program, run with --play-backwards, then
//     with --play-forwards) that plays 64 frames of a stream of 64 backwards (forwards) through every
//     stage, against its resident size before the first frame and the most that the road keeps (32 of
//     Denoise's outputs), and its resident size once the road is destroyed, before and after
//     malloc_trim(0).
// Then, on a second-generation clip of 160 x 96 (whose Denoise carries its state from frame to frame)
// with a Denoise stream of 10,000 frames, the cost of requests as an editor makes them: a step back
// (frame k - 1 asked again after frames 0 to k in order) at k = 30, 300 and 3,000, 100 frames
// played in order from frame 0, every second and every third frame of 0 to 63 (a shuttle at 2x and
// 3x), and frames 63 down to 0 (played backwards), each as CPU time and as the frames the RAW stages
// took, in all and per request. Last, the CPU time and wall time of reading 96 MiB through a FIFO
// that a thread feeds in writes of 4 KiB, as develop_clip reads a clip file fed so (each byte is
// cleared once however little a read returns: clearing the rest of the buffer at every read took
// over half a minute).
// Clips are written by make_synthetic_clip into a work folder that is removed afterwards.
//
// road_benchmark [--frames N] [--runs N] [--sizes WxH[,WxH...]] [--work FOLDER]
// road_benchmark --play-backwards CLIP | --play-forwards CLIP (a resident-size row of one clip, printed alone)
//
// CPU time rather than wall time makes the per-stage figures comparable while other work runs on
// the machine; the develop_clip figures take the best of --runs runs.
#include "../road/ClipFolder.h"
#include "../road/CudaSession.h"
#include "../road/DevelopmentRoad.h"
#include "../road/RoadBuilder.h"
#include "../road/RoadParameters.h"
#include "../road/TransformStage.h"
#include "QuorImageSdk/Platform/PlatformIds.h"
#include "QuorImageSdk/QuorImageSdkInstance.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using QuorImageSdk::Result;
using QuorImageSdk::SharedPtr;

struct Size {
    unsigned width;
    unsigned height;
    std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }
};

struct Options {
    int frames = 3;
    int runs = 2;
    std::vector<Size> sizes = {{1024, 576}, {4096, 2160}};
    std::filesystem::path work;
    // The clip of a resident-size row, when this process is to play it alone, and in which direction.
    std::filesystem::path play;
    bool backwards = true;
};

int usage(std::ostream& out, int status)
{
    out << "usage: road_benchmark [--frames N] [--runs N] [--sizes WxH[,WxH...]] [--work FOLDER]\n"
           "       road_benchmark --play-backwards CLIP | --play-forwards CLIP\n";
    return status;
}

bool parseCount(const char* text, int& value)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 1 || v > 1000) {
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

bool parseSizes(const std::string& text, std::vector<Size>& sizes)
{
    sizes.clear();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        unsigned w = 0;
        unsigned h = 0;
        char x = 0;
        char rest = 0;
        if (std::sscanf(text.substr(start, comma - start).c_str(), "%u%c%u%c", &w, &x, &h, &rest) != 3 || x != 'x') {
            return false;
        }
        sizes.push_back({w, h});
        start = comma + 1;
    }
    return !sizes.empty();
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The first `count` CPUs of this process's affinity mask (all of them for count 0).
cpu_set_t firstCpus(int count)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    if (count == 0) {
        return allowed;
    }
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    }
    return chosen;
}

struct ChildRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

// Runs a program with its output discarded (or shown), on the given CPUs; throws unless it exits
// with 0.
ChildRun runProgram(const std::vector<std::string>& arguments, const cpu_set_t& cpus, bool showOutput = false)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::cout.flush();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    if (child == 0) {
        const int null = showOutput ? -1 : open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
        }
        sched_setaffinity(0, sizeof cpus, &cpus);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(arguments[0] + " failed");
    }
    ChildRun run;
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return run;
}

struct RoadFigures {
    std::vector<std::string> stages;
    std::map<std::string, double> cpuMsPerFrame;
    double totalCpuMsPerFrame = 0;
    double wallMsPerFrame = 0;
};

// Develops frames + 1 frames of the clip in this process; the first is not counted.
RoadFigures measureRoad(const std::filesystem::path& folder, int frames)
{
    const Road::Clip clip = Road::readClip(folder);
    Road::CudaSession session;
    Road::DevelopmentRoad road(session, [&](int64_t position) {
        return Road::makeSample(position, clip.frame->clone(nullptr), session.upload(clip.raw));
    });
    Road::RawStageOptions raw;
    raw.frames = static_cast<uint64_t>(frames) + 1;
    Road::addRawStages(road, clip, raw);
    Road::PictureStageOptions picture;
    picture.curve = Road::viewingCurve;
    Road::addPictureStages(road, picture);

    RoadFigures figures;
    for (const auto& stage : road.stages()) {
        figures.stages.push_back(stage->name());
    }
    std::chrono::steady_clock::time_point wallStart;
    double cpuStart = 0;
    for (int64_t position = 0; position <= frames; ++position) {
        if (position == 1) {
            wallStart = std::chrono::steady_clock::now();
            cpuStart = cpuSeconds();
        }
        double last = cpuSeconds();
        road.develop(position, [&](const Road::TransformStage& stage, const Road::SamplePtr&) {
            const double now = cpuSeconds();
            if (position > 0) {
                figures.cpuMsPerFrame[stage.name()] += (now - last) * 1e3 / frames;
            }
            last = now;
        });
    }
    figures.totalCpuMsPerFrame = (cpuSeconds() - cpuStart) * 1e3 / frames;
    figures.wallMsPerFrame =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallStart).count() / frames;
    return figures;
}

// A road over every stage whose source counts the frames it hands out: each is a frame that the
// RAW stages take.
struct CountingRoad {
    static constexpr uint64_t kStreamFrames = 10000;

    explicit CountingRoad(const Road::Clip& clip)
        : road(session, [this, &clip](int64_t position) {
            ++rawFrames;
            return Road::makeSample(position, clip.frame->clone(nullptr), session.upload(clip.raw));
        })
    {
        Road::RawStageOptions raw;
        raw.frames = kStreamFrames;
        Road::addRawStages(road, clip, raw);
        Road::addPictureStages(road, Road::PictureStageOptions());
    }

    Road::CudaSession session;
    int64_t rawFrames = 0;
    Road::DevelopmentRoad road;
};

struct RequestCost {
    double cpuMs = 0;
    int64_t rawFrames = 0;
    int64_t requests = 0;
};

// Develops the frames from first towards last, step by step (last included when a step meets it), and
// says what that cost.
RequestCost developFrames(CountingRoad& counting, int64_t first, int64_t last, int64_t step = 1)
{
    const double cpuStart = cpuSeconds();
    const int64_t framesBefore = counting.rawFrames;
    RequestCost cost;
    for (int64_t position = first; step > 0 ? position <= last : position >= last; position += step) {
        counting.road.develop(position);
        ++cost.requests;
    }
    cost.cpuMs = (cpuSeconds() - cpuStart) * 1e3;
    cost.rawFrames = counting.rawFrames - framesBefore;
    return cost;
}

void printCost(const std::string& request, const RequestCost& cost)
{
    std::cout << "  " << std::left << std::setw(28) << request << std::right << std::setw(10) << std::fixed
              << std::setprecision(1) << cost.cpuMs << " ms CPU " << std::setw(6) << cost.rawFrames
              << " RAW-stage frames (" << std::setprecision(2)
              << static_cast<double>(cost.rawFrames) / static_cast<double>(cost.requests) << " a request)\n";
}

void measureRequests(const std::filesystem::path& folder)
{
    const Road::Clip clip = Road::readClip(folder);
    std::cout << "\n160 x 96 gen2, a stream of " << CountingRoad::kStreamFrames << " frames: cost of a request\n";
    for (const int64_t k : {30, 300, 3000}) {
        CountingRoad counting(clip);
        developFrames(counting, 0, k);
        printCost("step back at k = " + std::to_string(k), developFrames(counting, k - 1, k - 1));
    }
    const struct {
        const char* request;
        int64_t first;
        int64_t last;
        int64_t step;
    } walks[] = {
        {"100 frames in order", 0, 99, 1},
        {"every 2nd frame of 0 to 63", 0, 63, 2},
        {"every 3rd frame of 0 to 63", 0, 63, 3},
        {"frames 63 down to 0", 63, 0, -1},
    };
    for (const auto& walk : walks) {
        CountingRoad counting(clip);
        printCost(walk.request, developFrames(counting, walk.first, walk.last, walk.step));
    }
}

// A line of /proc/self/status in MiB ("VmRSS", "VmHWM"); 0 when it cannot be read.
double statusMiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key + ":")) {
            return std::strtod(line.c_str() + key.size() + 1, nullptr) / 1024.0;
        }
    }
    return 0.0;
}

// Plays 64 frames backwards (63 down to 0) or forwards through the road of a clip in this process, a
// stream of 64 frames, and prints the process's resident size before the first frame, its peak while
// playing and the most the road keeps (M of Denoise's outputs), then its resident size once the road
// is destroyed, and after malloc_trim(0) gave the C library's free memory back.
int play(const std::filesystem::path& folder, bool backwards)
{
    constexpr int64_t kPlayed = 2 * Road::DevelopmentRoad::kStreamStartInterval;
    const QuorImageSdk::Types::UUID platforms[] = {QuorImageSdk::Platform::cudaPlatformId()};
    const Result loading =
        QuorImageSdk::initialize(platforms, 1, SharedPtr<QuorImageSdk::ILogger>(), QIS_PLUGIN_FOLDER);
    if (!loading.isSuccess()) {
        throw loading;
    }
    {
        const Road::Clip clip = Road::readClip(folder);
        Road::CudaSession session;
        Road::DevelopmentRoad road(session, [&](int64_t position) {
            return Road::makeSample(position, clip.frame->clone(nullptr), session.upload(clip.raw));
        });
        Road::RawStageOptions raw;
        raw.frames = kPlayed;
        Road::addRawStages(road, clip, raw);
        Road::PictureStageOptions picture;
        picture.curve = Road::viewingCurve;
        Road::addPictureStages(road, picture);
        // The size of the buffer of a streaming stage's output: what the road keeps of a frame.
        uint64_t keptOutput = 0;
        const auto measure = [&](const Road::TransformStage& stage, const Road::SamplePtr& output) {
            if (stage.streamLength() > 0) {
                keptOutput = std::max(keptOutput, output->getBuffer()->getSize());
            }
        };
        const double before = statusMiB("VmRSS");
        for (int64_t played = 0; played < kPlayed; ++played) {
            road.develop(backwards ? kPlayed - 1 - played : played, measure);
        }
        const double peak = statusMiB("VmHWM");
        const double output = static_cast<double>(keptOutput) / (1024.0 * 1024.0);
        const double kept = output * static_cast<double>(Road::DevelopmentRoad::kStreamStartInterval);
        std::cout << "  " << kPlayed << (backwards ? " frames backwards" : " frames forwards ") << ": resident "
                  << std::fixed << std::setprecision(1) << before << " MiB before, peak " << peak << " MiB ("
                  << peak - before << " MiB more, " << std::setprecision(2) << (peak - before) / kept
                  << " x what the road keeps at most: " << std::setprecision(1) << kept << " MiB, "
                  << Road::DevelopmentRoad::kStreamStartInterval << " outputs of " << std::setprecision(3) << output
                  << " MiB)\n";
    }
    const double left = statusMiB("VmRSS");
    malloc_trim(0);
    std::cout << "    the road and its session destroyed: resident " << std::setprecision(1) << left << " MiB, "
              << statusMiB("VmRSS") << " MiB after malloc_trim(0)\n";
    QuorImageSdk::uninitialize();
    return 0;
}

// Reads 96 MiB through a FIFO in `work` that a thread feeds in writes of 4 KiB; prints the CPU time
// of the process and the wall time.
void measureFifoRead(const std::filesystem::path& work)
{
    const std::filesystem::path fifo = work / "fifo";
    if (::mkfifo(fifo.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make " + fifo.string());
    }
    constexpr size_t kBytes = size_t{96} << 20;
    std::thread writer([&] {
        const std::vector<uint8_t> piece(4096, 7);
        const int descriptor = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        for (size_t at = 0; descriptor >= 0 && at < kBytes; at += piece.size()) {
            if (::write(descriptor, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
                break;
            }
        }
        ::close(descriptor);
    });
    const double cpuStart = cpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    const size_t read = Road::readFileBytes(fifo, kBytes).size();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    const double cpu = cpuSeconds() - cpuStart;
    writer.join();
    std::filesystem::remove(fifo);
    std::cout << "\n96 MiB through a FIFO fed in 4 KiB writes: " << read << " bytes read, CPU " << std::fixed
              << std::setprecision(3) << cpu << " s, wall " << wall.count() << " s\n";
}

int run(const Options& options)
{
    const std::filesystem::path work =
        options.work.empty() ? std::filesystem::temp_directory_path() / ("road_benchmark." + std::to_string(getpid()))
                             : options.work;
    std::filesystem::create_directories(work);
    const cpu_set_t all = firstCpus(0);
    const cpu_set_t two = firstCpus(2);
    std::cout << "road_benchmark: " << options.frames << " frames per size after a warm-up frame, " << CPU_COUNT(&all)
              << " usable CPUs\n";

    const QuorImageSdk::Types::UUID platforms[] = {QuorImageSdk::Platform::cudaPlatformId()};
    const Result loading =
        QuorImageSdk::initialize(platforms, 1, SharedPtr<QuorImageSdk::ILogger>(), QIS_PLUGIN_FOLDER);
    if (!loading.isSuccess()) {
        throw loading;
    }
    for (const Size& size : options.sizes) {
        const std::filesystem::path clip = work / size.text();
        runProgram(
            {QIS_MAKE_SYNTHETIC_CLIP, clip.string(), "gen3", std::to_string(size.width), std::to_string(size.height)},
            all);
        const RoadFigures road = measureRoad(clip, options.frames);
        std::cout << "\n" << size.width << " x " << size.height << ": CPU ms per frame\n";
        for (const std::string& stage : road.stages) {
            std::cout << "  " << std::left << std::setw(18) << stage << std::right << std::setw(10) << std::fixed
                      << std::setprecision(1) << road.cpuMsPerFrame.at(stage) << '\n';
        }
        std::cout << "  " << std::left << std::setw(18) << "total" << std::right << std::setw(10)
                  << road.totalCpuMsPerFrame << "   (wall " << road.wallMsPerFrame << " ms per frame)\n";

        const std::string picture = (work / (size.text() + ".png")).string();
        for (const auto& [label, cpus] : {std::pair{"all CPUs", all}, std::pair{"2 CPUs", two}}) {
            ChildRun best;
            for (int r = 0; r < options.runs; ++r) {
                const ChildRun child = runProgram({QIS_DEVELOP_CLIP, clip.string(), picture}, cpus);
                if (r == 0 || child.wallSeconds < best.wallSeconds) {
                    best = child;
                }
            }
            std::cout << "  develop_clip on " << std::left << std::setw(9) << label << std::right << "wall "
                      << std::setw(8) << std::setprecision(3) << best.wallSeconds << " s, CPU " << std::setw(8)
                      << best.cpuSeconds << " s\n";
        }
        for (const char* direction : {"--play-backwards", "--play-forwards"}) {
            runProgram({std::filesystem::read_symlink("/proc/self/exe").string(), direction, clip.string()}, all, true);
        }
    }
    const std::filesystem::path requests = work / "160x96-gen2";
    runProgram({QIS_MAKE_SYNTHETIC_CLIP, requests.string(), "gen2", "160", "96"}, all);
    measureRequests(requests);
    measureFifoRead(work);
    QuorImageSdk::uninitialize();
    if (options.work.empty()) {
        std::filesystem::remove_all(work);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            return usage(std::cout, 0);
        }
        if ((arg == "--play-backwards" || arg == "--play-forwards") && argc == 3) {
            options.backwards = arg == "--play-backwards";
            options.play = argv[++i];
            break;
        }
        if (arg == "--frames" && hasValue && parseCount(argv[i + 1], options.frames)) {
            ++i;
        } else if (arg == "--runs" && hasValue && parseCount(argv[i + 1], options.runs)) {
            ++i;
        } else if (arg == "--sizes" && hasValue && parseSizes(argv[i + 1], options.sizes)) {
            ++i;
        } else if (arg == "--work" && hasValue) {
            options.work = argv[++i];
        } else {
            return usage(std::cerr, 2);
        }
    }
    try {
        return options.play.empty() ? run(options) : play(options.play, options.backwards);
    } catch (const Result& failure) {
        std::cerr << "road_benchmark: " << failure << '\n';
    } catch (const std::exception& failure) {
        std::cerr << "road_benchmark: " << failure.what() << '\n';
    }
    return 1;
}
