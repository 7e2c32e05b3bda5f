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

// The road of develop_clip over a clip, on a session of its own: a road that fails a frame can be
// asked for it again.
class ClipRoad {
public:
    explicit ClipRoad(const Road::Clip& clip)
        : m_road(m_session, [this, &clip](int64_t position) {
            return Road::makeSample(position, clip.frame->clone(nullptr), m_session.upload(clip.raw));
        })
    {
        Road::addRawStages(m_road, clip, {});
        Road::PictureStageOptions picture;
        picture.curve = Road::viewingCurve;
        Road::addPictureStages(m_road, picture);
    }

    // The developed first frame; throws the Result of a failed stage. Empty when the buffer does
    // not hold the picture's rows.
    std::vector<uint8_t> develop()
    {
        const Road::SamplePtr developed = m_road.develop(0).back();
        const size_t pitch = developed->getMetadata()->getRequiredPropertyAs<uint32_t>("pitch");
        const size_t rowBytes = 6 * size_t{m_road.output()->getRequiredPropertyAs<uint32_t>("storedWidth")};
        const size_t height = m_road.output()->getRequiredPropertyAs<uint32_t>("storedHeight");
        return pictureRows(m_session.download(*developed), pitch, rowBytes, height);
    }

private:
    Road::CudaSession m_session;
    Road::DevelopmentRoad m_road;
};

// Throws the Result of a failed stage. Empty when the buffer does not hold the picture's rows.
inline std::vector<uint8_t> developedPicture(const Road::Clip& clip)
{
    return ClipRoad(clip).develop();
}

} // namespace RoadTest
