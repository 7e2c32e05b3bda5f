// The ids of the module's eleven transforms, in the order the module registers them; written out
// here so that the tests compare the module's table with fixed values.
#pragma once

#include <string>
#include <vector>

namespace TestSupport {

inline const std::vector<std::string> kModuleTransformIds = {
    "d1941b1a-1373-11eb-adc1-0242ac120002", // AfaScaler
    "884c5ba5-1374-11eb-adc1-0242ac120002", // BufferConversion
    "68676518-1374-11eb-adc1-0242ac120002", // BufferScaler
    "19dafec0-1374-11eb-adc1-0242ac120002", // Debayer
    "1d8e82f8-1374-11eb-adc1-0242ac120002", // Denoise
    "23e42716-1374-11eb-adc1-0242ac120002", // ImageInput
    "f321a3e0-5bfa-4b7a-99e1-7b940492e3ce", // LuMa3d
    "2da91e32-1374-11eb-adc1-0242ac120002", // LuMaTaLu
    "32c584aa-1374-11eb-adc1-0242ac120002", // PrepDebayer
    "3e4f3744-1374-11eb-adc1-0242ac120002", // UserDeadPixel
    "446f5638-9ff4-478e-b15f-d1e6299b6530", // QuorcoreReconstruction
};

} // namespace TestSupport
