/*
 * Writes the selected cells of each rotation as bit planes. The constructor lists those cells row
 * by row, and AddRotation walks the same list for the subbands and the mask, so a bit position
 * means the same cell in every plane.
 */
#include "Template/TemplatePacker.h"

#include "Template/VelnorV2MasterMask.h"

namespace Velnor::Template
{

CTemplatePacker::CTemplatePacker(int numRotations) : packed_(numRotations, kNumSubbands, kBytesPerPlane)
{
    const CVelnorV2MasterMask<SCStorageOrder> masterMask;
    packed_.SetPackingInfo(kPackingBits, kPackingDirection, masterMask.GetName());
    for (int row = 0; row < masterMask.GetNumRows(); ++row)
        for (int col = 0; col < masterMask.GetNumCols(); ++col)
            if (masterMask.At(row, col))
                selectedCells_.push_back({row, col});
}

void CTemplatePacker::AddRotation(const FeatureBits& bits, const CellMask& mask)
{
    for (int subband = 0; subband < kNumSubbands; ++subband)
        PackPlane(subband, bits.GetSubband(subband));
    PackMaskPlane(mask);
    // Counted last, because PackPlane writes to the rotation that numPacked_ indexes.
    ++numPacked_;
}

template <typename View>
void CTemplatePacker::PackPlane(int plane, const View& cells)
{
    unsigned char* const bytes = packed_.GetRotationData(numPacked_) + plane * kBytesPerPlane;
    auto cell = selectedCells_.cbegin();
    for (int i = 0; i < kBytesPerPlane; ++i)
    {
        unsigned byte = 0;
        // The first cell ends up in the highest bit: cells 1, 0, 1 make the value 1, then 2, then
        // 5.
        for (int bit = 0; bit < kPackingBits; ++bit, ++cell)
            byte = (byte << 1) | static_cast<unsigned>(cells[cell->row][cell->col]);
        bytes[i] = static_cast<unsigned char>(byte);
    }
}

void CTemplatePacker::PackMaskPlane(const CellMask& mask)
{
    PackPlane(kMaskPlane, mask.GetView());
}

} // namespace Velnor::Template
