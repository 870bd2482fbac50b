// Writes the files that Reference.h describes into the working folder.

#include "Reference.h"
#include "Support/SyntheticEye.h"

#include <Velnor/Velnor.hpp>

#include <fstream>

using namespace VEL;

namespace
{

// The identity selects the eye and the number one capture of it. The gallery uses capture 0 and
// the roads captures 1 to 4, so no road is compared with its own image.
CImage MakeEye(unsigned identity, unsigned number, double scale = 1.0)
{
    const auto eye = Synthetic::Render(Synthetic::MakeCapture(identity, number), scale);
    return {eye.pixels.data(), eye.width, eye.height};
}

CImage MakeIrisImage(ISO::EIrisImageType kind)
{
    CImage iris;
    SSegmentationResult result;
    CHECK(ISO::CreateIrisImage(iris, result, kind, MakeEye(0, 4)));
    return iris;
}

} // namespace

int main()
{
    CEnrolTemplateContainer gallery(kGallerySize);
    for (int eye = 0; eye < kGallerySize; ++eye)
        CHECK(GetTemplate(gallery[eye], MakeEye(eye, 0)) && SaveTemplate(gallery[eye], kGallery[eye]));

    CHECK(SaveImage(MakeEye(1, 1), "stranger.png")); // for Scripts/check-package

    // The order must be that of kRoads: the image at scale 1.5, for example, becomes large.bmp.
    CImage images[kNumRoads] = {MakeEye(0, 1), MakeEye(0, 2, 1.5), MakeEye(0, 3), MakeIrisImage(ISO::kCropped),
                                MakeIrisImage(ISO::kCroppedAndMasked)};
    std::ofstream scores(kScoresFile, std::ios::binary);
    for (int road = 0; road < kNumRoads; ++road)
    {
        auto& image = images[road];
        // The image is read back so that the template comes from the pixels a host will load,
        // which matters where the format is lossy.
        CHECK(SaveImage(image, kRoads[road].image) && LoadImage(image, kRoads[road].image));
        image.SetCaptureDevice(static_cast<ECaptureDevice>(kRoads[road].device));
        image.SetImageType(static_cast<EImageType>(kRoads[road].type));

        CMatchTemplate match;
        CComparisonResultContainer results;
        CHECK(GetTemplate(match, image) && SaveTemplate(match, kRoads[road].match));
        CHECK(CompareTemplates(results, gallery, match));
        for (int eye = 0; eye < kGallerySize; ++eye)
        {
            // Lower scores mean closer eyes. Only eye 0, which every road shows, may score below
            // 0.15.
            CHECK((results[eye].score < 0.15) == (eye == 0));
            scores.write(reinterpret_cast<const char*>(&results[eye].score), sizeof(double));
        }
    }
    // An earlier failed write leaves the stream in a failed state, so this check covers them all.
    CHECK(scores.flush());
    return Conclude();
}
