// Without arguments: enrols a few synthetic eyes, identifies a new capture of one, and rejects a stranger.
// With two image files: tells whether they show the same eye.

#include "SyntheticEye.h"

#include <Velnor/Velnor.hpp>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace
{

// The README says how to choose these.
constexpr double kMaxScore = 0.15;
constexpr double kMaxMaskedPercentage = 50.0;

// A score of exactly 0.15 is no match, while a masked share of exactly 50 % is still accepted. A
// comparison that failed is never a match, whatever its score.
bool IsSameEye(const VEL::SComparisonResult& result)
{
    return result.valid && result.score < kMaxScore && result.maskedPercentage <= kMaxMaskedPercentage;
}

template <typename Template>
Template MakeTemplate(const VEL::CImage& image)
{
    Template made;
    if (!VEL::GetTemplate(made, image))
        throw std::runtime_error("No iris found");
    return made;
}

// LoadImage returns false for some failures and throws for others. Both end in the handler below,
// which puts the file name before the message, so that the user knows which of the two files is
// meant.
template <typename Template>
Template MakeTemplateFromFile(const char* fileName)
{
    try
    {
        VEL::CImage image;
        if (!VEL::LoadImage(image, fileName))
            throw std::runtime_error("File is damaged, or is no 8-bit grey image");
        return MakeTemplate<Template>(image);
    }
    catch (const std::exception& error)
    {
        throw std::runtime_error(std::string(fileName) + ": " + error.what());
    }
}

void CompareFiles(const char* first, const char* second)
{
    const auto enrol = MakeTemplateFromFile<VEL::CEnrolTemplate>(first);
    const auto match = MakeTemplateFromFile<VEL::CMatchTemplate>(second);
    VEL::SComparisonResult result;
    // Too little common iris is an error and not "different eyes". Past this test the masked share
    // is within the limit, so the score decides in IsSameEye.
    if (!VEL::CompareTemplates(result, enrol, match) || result.maskedPercentage > kMaxMaskedPercentage)
        throw std::runtime_error("The two images show too little of the iris in common");
    std::printf("score %.3f, %.0f %% masked: %s\n", result.score, result.maskedPercentage,
                IsSameEye(result) ? "same eye" : "different eyes");
}

/// Stands in for a camera.
VEL::CImage Capture(unsigned eye, unsigned number)
{
    const auto picture = Synthetic::MakeEye(eye, number);
    // The image copies the pixels, so the picture may go out of scope here.
    return {picture.pixels.data(), picture.width, picture.height};
}

// Compares one capture with the whole gallery and prints every score. The gallery must not be
// empty, because the best result is read even if the loop never ran.
void Identify(const char* name, const VEL::CImage& image, const VEL::CEnrolTemplateContainer& gallery)
{
    VEL::CComparisonResultContainer results;
    VEL::CompareTemplates(results, gallery, MakeTemplate<VEL::CMatchTemplate>(image));

    std::printf("%-12s", name);
    int best = 0;
    for (int i = 0; i < results.size(); ++i)
    {
        std::printf("%8.3f", results[i].score);
        // Results stand in gallery order, so the index is also the number of the eye. With scores
        // 0.41, 0.38, 0.09 and 0.40, best goes from 0 to 1 to 2 and stays there. On a tie the
        // earlier eye is kept.
        if (results[i].score < results[best].score)
            best = i;
    }
    // A stranger has a nearest eye too, so the best score must still pass the limits.
    if (IsSameEye(results[best]))
        std::printf("   is eye %d\n", best);
    else
        std::printf("   is not enrolled\n");
}

// Takes the image by value, because the circles are drawn into its pixels and the caller's image
// must stay as it was.
void SaveSegmentation(VEL::CImage image, const char* fileName)
{
    VEL::CEnrolTemplate enrol;
    VEL::SSegmentationResult found;
    if (!VEL::GetTemplate(enrol, found, image) || !VEL::VisualiseSegmentation(image, found) ||
        !VEL::SaveImage(image, fileName))
        throw std::runtime_error(std::string("Cannot write ") + fileName);
    std::printf("\nThe visitor's pupil and iris are drawn in %s\n", fileName);
}

void Demonstrate()
{
    VEL::CEnrolTemplateContainer gallery;
    std::printf("%-12s", "score");
    for (unsigned eye = 0; eye < 4; ++eye)
    {
        // Eyes are added in counting order, which is what lets Identify print a gallery index as
        // an eye number.
        gallery.push_back(MakeTemplate<VEL::CEnrolTemplate>(Capture(eye, 0)));
        std::printf("   eye %u", eye);
    }
    std::printf("\n");

    const auto visitor = Capture(2, 1);
    Identify("visitor", visitor, gallery);
    Identify("stranger", Capture(9, 1), gallery);
    SaveSegmentation(visitor, "segmented.png");
}

} // namespace

int main(int argc, char** argv)
{
    try
    {
        // argc counts the program name as well, so 1 means no files and 3 means two.
        if (argc == 1)
            Demonstrate();
        else if (argc == 3)
            CompareFiles(argv[1], argv[2]);
        else
            throw std::runtime_error("Give two image files, or none");
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
