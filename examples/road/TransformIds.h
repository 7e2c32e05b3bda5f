// The transforms of the module: their identifiers and the names they go by.
#pragma once

namespace Road {

namespace TransformIds {
// Each identifier is handed to UUID() by createFactory and isRegistered in TransformStage.cpp; one
// that the loaded module did not register makes createFactory throw ResultCodeNotFound with the
// string in the message.
inline constexpr const char* kAfaScaler = "d1941b1a-1373-11eb-adc1-0242ac120002";
inline constexpr const char* kBufferConversion = "884c5ba5-1374-11eb-adc1-0242ac120002";
inline constexpr const char* kBufferScaler = "68676518-1374-11eb-adc1-0242ac120002";
inline constexpr const char* kDebayer = "19dafec0-1374-11eb-adc1-0242ac120002";
inline constexpr const char* kDenoise = "1d8e82f8-1374-11eb-adc1-0242ac120002";
inline constexpr const char* kImageInput = "23e42716-1374-11eb-adc1-0242ac120002";
inline constexpr const char* kLuMa3d = "f321a3e0-5bfa-4b7a-99e1-7b940492e3ce";
inline constexpr const char* kLuMaTaLu = "2da91e32-1374-11eb-adc1-0242ac120002";
inline constexpr const char* kPrepDebayer = "32c584aa-1374-11eb-adc1-0242ac120002";
inline constexpr const char* kUserDeadPixel = "3e4f3744-1374-11eb-adc1-0242ac120002";
inline constexpr const char* kQuorcoreReconstruction = "446f5638-9ff4-478e-b15f-d1e6299b6530";
} // namespace TransformIds

// Pairs an identifier with the name it goes by; both members point at string literals, which live
// for the whole program.
struct NamedTransform {
    const char* id;
    const char* name;
};

// Eleven entries, one for each constant of TransformIds and in the same order, so a new transform
// needs both a constant and an entry here.
inline constexpr NamedTransform kNamedTransforms[] = {
    {TransformIds::kAfaScaler, "AfaScaler"},
    {TransformIds::kBufferConversion, "BufferConversion"},
    {TransformIds::kBufferScaler, "BufferScaler"},
    {TransformIds::kDebayer, "Debayer"},
    {TransformIds::kDenoise, "Denoise"},
    {TransformIds::kImageInput, "ImageInput"},
    {TransformIds::kLuMa3d, "LuMa3d"},
    {TransformIds::kLuMaTaLu, "LuMaTaLu"},
    {TransformIds::kPrepDebayer, "PrepDebayer"},
    {TransformIds::kUserDeadPixel, "UserDeadPixel"},
    {TransformIds::kQuorcoreReconstruction, "QuorcoreReconstruction"},
};

} // namespace Road
