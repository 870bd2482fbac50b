/*
 * Checks a normalised image, then builds its packed template by computing bits and mask for each
 * offset and handing them to the packer. The patches are measured once before the loop and serve
 * all offsets. Rotations stand in the order of the offsets, and a repeated offset gives a repeated
 * rotation.
 */
#include "Template/TemplateGenerator.h"

#include "Template/TemplateError.h"
#include "Template/TemplatePacker.h"

#include <algorithm>

namespace Velnor::Template
{
namespace
{

/// A single unusable pixel masks its patch.
constexpr int kZeroPixelLimit = 1;

/// Whether a 1 stands in the mask plane of any rotation.
bool HasUsableCell(const CPackedTemplate& packed)
{
    for (int rotation = 0; rotation < packed.GetNumRotations(); ++rotation)
    {
        const unsigned char* const mask = packed.GetRotationData(rotation) + kMaskPlane * kBytesPerPlane;
        if (std::any_of(mask, mask + kBytesPerPlane, [](unsigned char cells) { return cells != 0; }))
            return true;
    }
    return false;
}

} // namespace

CPackedTemplate GenerateTemplate(const GreyImage& normalised, const std::vector<int>& offsets)
{
    if (offsets.empty())
        VELNOR_THROW(CTemplateError, "Cannot create template without knowing what template to calculate");
    if (!HasNonZeroPixel(normalised))
        VELNOR_THROW(CTemplateError, "Normalised image is not valid");
    // SPatches runs over fixed dimensions without looking at the image's size, so this test has to
    // come before it.
    if (normalised.width() != kNormalisedWidth || normalised.height() != kNormalisedHeight)
        VELNOR_THROW(CTemplateError, "Normalised image has a different size than expected");

    CTemplatePacker packer(static_cast<int>(offsets.size()));
    // Reused for all offsets, since each pass overwrites every cell of both.
    FeatureBits bits;
    CellMask mask;
    const SPatches patches(normalised);
    for (const int offset : offsets)
    {
        ComputeBinarisedFeatures(bits, mask, patches, offset, kZeroPixelLimit);
        packer.AddRotation(bits, mask);
    }
    // Such a template would not even compare with itself.
    if (!HasUsableCell(packer.GetPackedTemplate()))
        VELNOR_THROW(CTemplateError, "Normalised image leaves no usable cell");
    // The returned copy shares the packer's bytes and keeps them alive after the packer is gone.
    return packer.GetPackedTemplate();
}

CPackedTemplate GenerateUnshiftedTemplate(const GreyImage& normalised)
{
    return GenerateTemplate(normalised, {0});
}

bool HasNonZeroPixel(const GreyImage& image)
{
    return std::any_of(image.begin(), image.end(), [](unsigned char pixel) { return pixel != 0; });
}

} // namespace Velnor::Template
