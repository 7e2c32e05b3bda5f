// Names the clip's own value behind a refusal of the module that does not name it: a value the
// image core refuses is named by the core's step and code ("setParam exposureIndex Camera image core
// error code: 3"), a value a stage reads under another type by the element the road gave it
// ("uncompressedFrameCaptureSet"), and a maxSampleValue too small to develop by the value a later
// stage was given.
#pragma once

#include "QuorImageSdk/Types/Result.h"
#include "road/ClipFolder.h"

#include <string>

namespace Examples {

// The module's `refusal` while `clip` (read from `clipFolder`) was developed, named with the file
// and the member that hold the value it refuses, the value, and what is taken: "CLIP/frame.xml:
// Property 'exposureIndex' is 100, outside the 160 to 6400 that the image core takes: setParam
// exposureIndex Camera image core error code: 3". Another refusal is returned as it is.
QuorImageSdk::Result namedClipValue(const QuorImageSdk::Result& refusal, const std::string& clipFolder,
                                    const Road::Clip& clip);

} // namespace Examples
