#pragma once

#include <optional>
#include <vector>

// The constants of the V2 template format. A template is the same bytes in memory and in a file:
// a header of four bytes, then for each rotation four feature planes and a mask plane.
namespace Velnor::Template
{

// The grid of cells. A cell lies between two neighbouring patches of a strip.
constexpr int kNumStrips = 17;
constexpr int kNumPatches = 87;
constexpr int kNumCellColumns = kNumPatches - 1;
constexpr int kNumSubbands = 4;

// A plane holds one bit for each cell of the master mask, row by row, most significant bit first.
constexpr int kNumSelectedCells = 920;
constexpr int kPackingBits = 8;
constexpr int kBytesPerPlane = kNumSelectedCells / kPackingBits;
constexpr int kMaskPlane = kNumSubbands;
constexpr int kBytesPerRotation = (kNumSubbands + 1) * kBytesPerPlane;
constexpr const char* kPackingDirection = "horizontal";
constexpr const char* kMasterMaskName = "VelnorV2MasterMask";

constexpr int kHeaderSize = 4;
constexpr int kKindByte = 0; ///< family, eye type and rotation code; 0 in the empty template
constexpr int kMasterMaskByte = 1;
constexpr int kCameraByte = 2;
constexpr int kExtraByte = 3;

constexpr int kFamilyBits = 0x70;
constexpr int kEyeTypeBits = 0x0C;
constexpr int kRotationBits = 0x83;
constexpr int kV2Family = 0x10;
constexpr int kV2MasterMaskId = 1;

/// The bits of the kind byte for the eye types 0, 1 and 2.
inline constexpr int kEyeTypeCodes[] = {0x00, 0x08, 0x04};

struct SRotationKind
{
    int count;
    int code;    ///< bits of the kind byte
    int spacing; ///< columns of the normalised image between two rotations
};

inline constexpr SRotationKind kRotationKinds[] = {{1, 0x02, 0}, {5, 0x80, 6},  {7, 0x01, 4},
                                                   {9, 0x81, 3}, {13, 0x82, 2}, {25, 0x83, 1}};

/// Null for a count that the format does not have.
constexpr const SRotationKind* FindRotationKind(int count)
{
    for (const auto& kind : kRotationKinds)
        if (kind.count == count)
            return &kind;
    return nullptr;
}

constexpr bool IsValidRotationCount(int count)
{
    return FindRotationKind(count) != nullptr;
}

constexpr std::optional<int> DecodeNumRotations(unsigned char kindByte)
{
    for (const auto& kind : kRotationKinds)
        if (kind.code == (kindByte & kRotationBits))
            return kind.count;
    return std::nullopt;
}

constexpr std::optional<int> DecodeEyeType(unsigned char kindByte)
{
    for (int eyeType = 0; eyeType < static_cast<int>(std::size(kEyeTypeCodes)); ++eyeType)
        if (kEyeTypeCodes[eyeType] == (kindByte & kEyeTypeBits))
            return eyeType;
    return std::nullopt;
}

/// @throws CTemplateError for a count that the format does not have
int GetPixelSpacing(int rotations);

/// The column shift of each rotation: evenly from -12 to 12, or just 0.
/// @throws CTemplateError for a count that the format does not have
std::vector<int> GetRotationOffsets(int rotations);

} // namespace Velnor::Template
