/*
 * Takes snapshots of node change counters and compares two of them, so a test can see which nodes
 * a call touched and by how much.
 */
#include "Quor3SdkTestCore.h"

namespace TestSupport {

std::map<int, int> Quor3SdkTestCore::changeCounts() const
{
    std::map<int, int> counts;
    for (const auto& node : getNodes()) {
        counts[node->id] = node->changeCount;
    }
    return counts;
}

std::map<int, int> countersMoved(const std::map<int, int>& before, const std::map<int, int>& after)
{
    std::map<int, int> moved;
    for (const auto& [id, count] : after) {
        const auto previous = before.find(id);
        // An id missing from before counts from zero, and ids found only in before are ignored:
        // before {2:1} and after {2:3, 5:1} give {2:2, 5:1}.
        const int difference = count - (previous == before.end() ? 0 : previous->second);
        if (difference != 0) {
            moved[id] = difference;
        }
    }
    return moved;
}

} // namespace TestSupport
