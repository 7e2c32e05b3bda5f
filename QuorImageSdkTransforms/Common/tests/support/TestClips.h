#pragma once

#include <string>

// Clip descriptors and frame capture sets as metadata XML, for the tests of the image-core bridge
// and of the transforms that use it.

namespace TestSupport {

// "<tag>body</tag>".
std::string element(const std::string& tag, const std::string& body);

// The lower-case hexadecimal text of bytes.
std::string hexOf(const std::string& bytes);

// A "textureGen1" element with the given sharpness and detail.
std::string textureGen1(const std::string& sharpness, const std::string& detail);

// A second-generation clip of the P3W data set with the given extra members.
std::string gen2Clip(const std::string& extra = "", const std::string& texture = textureGen1("0", "0"));

// A "textureGen2" element naming the default filter banks of the embedded filterbank dataset.
const std::string& textureGen2();

// A third-generation clip with members and a textureGen2.
std::string gen3Clip(const std::string& members, const std::string& tag = "quorRawPictureTrackDescriptor");

// The members naming the P4M1-MXND data set, or the camera-specific one of the PIRL III P3W sensor.
std::string p4m1Mxnd(const std::string& extra = "");
std::string pirl3P3W(const std::string& extra = "");

// A "quorRawFrameCaptureSet" with the four values the bridge reads.
std::string frame(const std::string& ndFilter, const std::string& exposureIndex, const std::string& temperature,
                  const std::string& tint);

} // namespace TestSupport
