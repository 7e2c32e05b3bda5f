// The picture that develop_clip writes of a clip, developed through the loaded module: the rows of
// 16-bit RGB pixels that the last stage delivers, without what pads each row to its pitch.
#pragma once

#include "../road/ClipFolder.h"
#include "../road/CudaSession.h"
#include "../road/DevelopmentRoad.h"
#include "../road/RoadBuilder.h"
#include "../road/RoadParameters.h"
#include "../road/TransformStage.h"
#include "RawPictures.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace RoadTest {

// Throws the Result of a failed stage. Empty when the buffer does not hold the picture's rows.
inline std::vector<uint8_t> developedPicture(const Road::Clip& clip)
{
    Road::CudaSession session;
    Road::DevelopmentRoad road(session, [&](int64_t position) {
        return Road::makeSample(position, clip.frame->clone(nullptr), session.upload(clip.raw));
    });
    Road::addRawStages(road, clip, {});
    Road::PictureStageOptions picture;
    picture.curve = Road::viewingCurve;
    Road::addPictureStages(road, picture);
    const Road::SamplePtr developed = road.develop(0).back();
    const size_t pitch = developed->getMetadata()->getRequiredPropertyAs<uint32_t>("pitch");
    const size_t rowBytes = 6 * size_t{road.output()->getRequiredPropertyAs<uint32_t>("storedWidth")};
    const size_t height = road.output()->getRequiredPropertyAs<uint32_t>("storedHeight");
    return pictureRows(session.download(*developed), pitch, rowBytes, height);
}

} // namespace RoadTest
