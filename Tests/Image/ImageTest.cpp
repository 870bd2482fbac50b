/*
 * Checks creating, copying, subsampling and freeing plain images, the refusal to resize a view,
 * and resampling against a direct call of vigra. The first test takes one image through all its
 * steps, so their order matters: subsampling needs the 2 by 1 size the image was created with, and
 * the copy then changes that size.
 */
#include "Image/ImageError.h"
#include "Image/VelnorImage.h"
#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "Support/TestImages.h"

#include <vigra/resizeimage.hxx>

using namespace Velnor;
using namespace Velnor::Image;

TEST(PlainImage, IsCreatedCopiedSubsampledAndFreed)
{
    Bytes pixels{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    const VelnorImage source{5, 3, pixels.data()};
    VelnorImage* image = CreateVelnorImage(2, 1, true);
    EXPECT_EQ(PixelsOf(ViewOf(*image)), (Bytes{0, 0}));

    // A step of 3 leaves 1 by 1 of the 5 by 3 source, which does not match the image. A step of 2
    // leaves 2 by 1 and takes columns 0 and 2 of row 0.
    EXPECT_FALSE(SubsampleVelnorImage(&source, 3, image));
    EXPECT_TRUE(SubsampleVelnorImage(&source, 2, image));
    EXPECT_EQ(PixelsOf(ViewOf(*image)), (Bytes{1, 3}));

    EXPECT_FALSE(CopyVelnorImage(nullptr, image));
    EXPECT_TRUE(CopyVelnorImage(&source, image));
    EXPECT_EQ(image->width, 5U);
    EXPECT_EQ(PixelsOf(ViewOf(*image)), pixels);

    FreeVelnorImage(&image);
    EXPECT_EQ(image, nullptr);
    // The pointer is null by now, and freeing it again must do no harm.
    FreeVelnorImage(&image);
    EXPECT_ERROR(CImageError, "size (r,c): (4294967294, 4294967295)", CreateVelnorImage(~0U, ~0U - 1, false));
}

TEST(ImageFunctions, AViewCannotBeResized)
{
    GreyView view;
    EXPECT_ERROR(CImageError, "Cannot resize a view to an image", ResizeImage(view, 1, 1));
}

TEST(ImageFunctions, ResamplingEqualsOnePlainCallOfVigra)
{
    const std::pair<vigra::Size2D, vigra::Size2D> cases[] = {
        {{640, 480}, {160, 120}}, {{101, 77}, {33, 50}}, {{35, 21}, {80, 64}}, {{50, 9}, {7, 9}}, {{2, 2}, {3, 5}}};
    for (const auto& [from, to] : cases)
    {
        const auto source = ToImage(Synthetic::MakeNoise(from.x, from.y, 1));
        GreyImage expected(to);
        vigra::resizeImageLinearInterpolation(vigra::srcImageRange(source), vigra::destImageRange(expected));
        GreyImage resampled;
        ResampleImage(resampled, MakeView(source), to);
        EXPECT_EQ(PixelsOf(resampled), PixelsOf(expected)) << from << " to " << to;
    }
}
