// What a bring-up sweep's child reports when its outcome is one that no host may see.
#pragma once

#include "ChildProcess.h"
#include "QuorImageSdk/Types/Result.h"

#include <exception>
#include <string>

namespace RoadTest {

// A refusal's outcome that no host may see, thrown inside a sweep's child.
struct WrongOutcome {
    std::string what;
};

// A child's exit status when its outcome is wrong; its report says how.
inline constexpr int kWrongOutcome = 1;

// Called within a catch of a sweep's child: reports the exception being handled (a wrong outcome, a
// Result thrown out of the SDK, another exception that left it) and returns kWrongOutcome. An
// exception of any other type goes on.
inline int reportWrongOutcome(int report)
{
    try {
        throw;
    } catch (const WrongOutcome& wrong) {
        tell(report, wrong.what);
    } catch (const QuorImageSdk::Result& failed) {
        tell(report, std::string("a Result was thrown: ") + failed.getMessage());
    } catch (const std::exception& failed) {
        tell(report, std::string("an exception left the SDK: ") + failed.what());
    }
    return kWrongOutcome;
}

} // namespace RoadTest
