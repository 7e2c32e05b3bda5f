// Names the clip's own value behind a refusal of the module that does not name it: a value or data
// the image core refuses is named by the core's step and code ("setParam exposureIndex Camera image
// core error code: 3", "loadImagingParameterData failed. ..."), a value a stage reads under another
// type by the element the road gave it ("uncompressedFrameCaptureSet"), a maxSampleValue that does
// not develop by the value a later stage was given, and the descriptor's exposureIndex and colour
// tables by LuMaTaLu's and the bridge's messages about them.
#pragma once

#include "QuorImageSdk/Types/Result.h"
#include "road/ClipFolder.h"

#include <string>
#include <string_view>

namespace Examples {

// The module's `refusal` while `clip` (read from `clipFolder`) was developed, named with the file
// and the member that hold the value it refuses, the value, and what is taken: "CLIP/frame.xml:
// Property 'exposureIndex' is 100, outside the 160 to 6400 that the image core takes: setParam
// exposureIndex Camera image core error code: 3". Another refusal is returned as it is.
QuorImageSdk::Result namedClipValue(const QuorImageSdk::Result& refusal, const std::string& clipFolder,
                                    const Road::Clip& clip);

// Whether `message` starts with the path of one of the clip's files in `clipFolder` and a colon, as
// the lines above that name a file do ("CLIP/frame.xml: ..."): the folder matched as the path it is,
// so that a module's own line that starts with the folder's name ("Cic setNDFilter ..." for a
// folder "C") is not taken for one.
bool namesClipFile(std::string_view message, const std::string& clipFolder);

// The module's `refusal` of the clip's metadata while the road's stages are made (a value of the
// wrong kind or out of range: codes INVALID_ARGUMENT to INVALID_STATE), named with the file that the
// stage was given, `file` in `clipFolder`, and for the picture's geometry with the descriptor's
// members the message names and their values: "CLIP/descriptor.xml: 'sampledWidth' is 210,
// 'storedWidth' is 208: SampledWidth shall be positive and not greater than StoredWidth." Another
// refusal, a shortage's or one that names a file already, is returned as it is.
QuorImageSdk::Result namedStageRefusal(const QuorImageSdk::Result& refusal, const std::string& clipFolder,
                                       const char* file, const Road::Clip& clip);

} // namespace Examples
