// What the sweeps of the example hosts share: the CPUs their runs are held to, reading back what a
// run wrote, and the failure that lists the refusals that went wrong.
#pragma once

#include <gtest/gtest.h>
#include <sched.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace RoadTest {

// The first `count` of the CPUs in `usable`: the stand-in starts a worker per usable CPU, so what a
// run allocates, and the limits at which it fails, would otherwise move with the machine.
inline cpu_set_t firstCpus(const cpu_set_t& usable, int count)
{
    cpu_set_t first;
    CPU_ZERO(&first);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu) {
        if (CPU_ISSET(cpu, &usable)) {
            CPU_SET(cpu, &first);
            ++taken;
        }
    }
    return first;
}

// The whole file, or nothing when it cannot be read.
inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One failure for each call whose refusals went wrong, listing them: `what` names the sweep's case.
inline void reportWrongRefusals(const std::string& what, const std::map<std::string, std::vector<std::string>>& wrong)
{
    for (const auto& [call, outcomes] : wrong) {
        std::ostringstream listed;
        for (const std::string& outcome : outcomes)
            listed << "\n  " << outcome;
        ADD_FAILURE() << what << call << ": " << outcomes.size() << " refusals went wrong:" << listed.str();
    }
}

} // namespace RoadTest
