// A host in C++. Run it in the folder that WriteReference filled.

// <windows.h> makes LoadImage a macro, which must do no harm in either order.
#ifdef WINDOWS_HEADER_FIRST
#include <windows.h>
#endif

#include <Velnor/Velnor.hpp>

#ifdef _WIN32
#include <windows.h>
#endif

#include "Reference.h"

// No <stdexcept>: the exceptions that Velnor.hpp documents must be caught with what it includes.
#include <cstring>
#include <vector>

namespace
{

std::vector<unsigned char> LoadPixels(const char* fileName)
{
    VEL::CImage image;
    CHECK(VEL::LoadImage(image, fileName));
    // Widening the width first makes the product a size_t.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(image.GetWidth()) * image.GetHeight());
    image.GetData(pixels.data());
    return pixels;
}

void CheckRoad(int road, const VEL::CEnrolTemplateContainer& gallery, const double* expectedScores)
{
    VEL::CMatchTemplate stored;
    VEL::CComparisonResultContainer results;
    // A single call compares the whole gallery, and its results come in gallery order, which is
    // also the order of the expected scores.
    CHECK(VEL::LoadTemplate(stored, kRoads[road].match) && VEL::CompareTemplates(results, gallery, stored));
    for (int eye = 0; eye < kGallerySize; ++eye)
        CHECK(results[eye].score == expectedScores[eye]);

    VEL::CImage image;
    CHECK(VEL::LoadImage(image, kRoads[road].image));
    image.SetCaptureDevice(static_cast<VEL::ECaptureDevice>(kRoads[road].device));
    image.SetImageType(static_cast<VEL::EImageType>(kRoads[road].type));
    // This host makes an enrol template, where the C host makes a match template. Either must
    // score below kSameImageScore against the stored one.
    VEL::CEnrolTemplate made;
    VEL::SComparisonResult result;
    CHECK(VEL::GetTemplate(made, image) && VEL::CompareTemplates(result, made, stored));
    CHECK(result.score < kSameImageScore);
}

void CheckImageFiles()
{
    for (const char* const name : kFixtures)
    {
        const auto pixels = LoadPixels(name);
        // The size is tested first because IsRamp reads 561 pixels whatever it is given.
        CHECK(pixels.size() == std::size_t{33} * 17 && IsRamp(pixels.data()));
    }

    const auto eye = LoadPixels(kRoads[0].image);
    for (int i = 0; i < kNumWrittenFormats; ++i)
    {
        // LoadPixels returns no dimensions, so they are fixed here: the image of the first road
        // must have 640 by 480 pixels, which is 307200 bytes.
        CHECK(VEL::SaveImage(VEL::CImageView(eye.data(), 640, 480), kWrittenFiles[i]));
        const auto again = LoadPixels(kWrittenFiles[i]);
        // The lossy format comes last and need only return as many pixels; the others must return
        // the same ones.
        CHECK(i == kNumWrittenFormats - 1 ? again.size() == eye.size() : again == eye);
    }
}

// A missing file must raise the exception, so reaching the return after LoadImage is a failure
// whatever that call returned. The text is compared too, so rewording it in the library breaks
// this check.
bool CatchesAnExceptionOfTheLibrary()
{
    try
    {
        VEL::CImage image;
        VEL::LoadImage(image, "missing.png");
        return false;
    }
    catch (const std::invalid_argument& error)
    {
        return std::strcmp(error.what(), "File is either of unknown type or does not exist") == 0;
    }
}

} // namespace

int main()
{
    double scores[kNumRoads][kGallerySize] = {};
    ReadScores(scores);
    // The gallery is loaded once and then shared, unchanged, by all roads.
    VEL::CEnrolTemplateContainer gallery(kGallerySize);
    for (int eye = 0; eye < kGallerySize; ++eye)
        CHECK(VEL::LoadTemplate(gallery[eye], kGallery[eye]));

    for (int road = 0; road < kNumRoads; ++road)
        CheckRoad(road, gallery, scores[road]);
    CheckImageFiles();
    CHECK(CatchesAnExceptionOfTheLibrary());
    return Conclude();
}
