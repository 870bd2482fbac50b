/*
 * Finds a pupil and its iris by starting from the reflections of light in the eye. Each starting
 * reflection is tried with two pupil searches, the results that are dark and even enough are kept
 * under their mean grey, and irises are then sought around them. The first pair supplies the
 * contours, to which Fourier boundaries are fitted. The limit for the mean grey is a member that
 * is set anew for each image before its candidates are judged, so concurrent calls must not share
 * one segmenter.
 */
#include "Segmentation/Reflection/SpecRefSegmenter.h"

#include "Image/VigraImageFunctions/VigraImageFunctions.h"
#include "Segmentation/BoundProbes.h"
#include "Segmentation/Reflection/VelnorSegmenter.h"
#include "Segmentation/StandardImageSize.h"
#include "Utils/BasicException.h"
#include "Utils/Rasterise.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

using namespace Velnor;
using namespace Velnor::Utils;
namespace Bounds = Velnor::Segmentation::Bounds;

namespace
{

constexpr int kEyeImageType = 0;
constexpr int kBoundaryOrder = 3;

/// Lets pupils be refined from a radius of 11 on.
constexpr double kPupilRefineFactor = 0.5;

/// Only the first reflections, the evenest, start pupil searches; all still count as reflections in a pupil. Of 1,198
/// real eyes of 640 by 480 with a painted highlight, none had more than 5 reflections. Rows of highlights give
/// hundreds, each the start of two pupil searches and of as many iris searches: with this bound their request costs at
/// most about 6 times that of a real eye, and not 80 times.
constexpr std::size_t kMaxStartingReflections = 16;

SpecRefSegmenter MakeKV3TSegmenter()
{
    SpecRefSegmenter segmenter;
    segmenter.SetGradientThresholdFactor(0.42);
    segmenter.SetMinCircularity(0.7);
    segmenter.SetRadiusRange(4.0, 64.0);
    segmenter.SetReflectionInPupilTest(true);
    segmenter.SetBrightnessFraction(0.2);
    segmenter.SetMaxGreyDeviation(30.0);
    return segmenter;
}

// The centre has to be computed first, because the boundary is fitted around it. The area and the
// compactness are by-products that are dropped.
void FitAboutCentreOfMass(SPoint2D<double>& centre, CFourierRep<double>& boundary, const CContour<double>& contour)
{
    double area = 0.0;
    double compactness = 0.0;
    contour.GetCentreOfMass(centre, area, compactness);
    boundary.Fit(contour, centre, kBoundaryOrder);
}

} // namespace

// Pupil and iris are reported together or not at all: if either contour is empty, the result stays
// at its reset defaults. A wrong image size throws before the result is touched.
bool Segmentation::SegmentKV3TImage(SSegmentationInfo& info, const GreyView& image)
{
    if (!HasStandardSize(image))
        throw std::invalid_argument("Input image size invalid: not 640 x 480");
    info = {};

    // The record borrows the pixels and is given no stride, so the rows must follow each other
    // without gaps and outlive the search.
    const VelnorImage record{kStandardWidth, kStandardHeight, GetWritableRow(image, 0)};
    CContour<double> pupil;
    CContour<double> iris;
    MakeKV3TSegmenter().FindPupilAndIris(pupil, iris, &record);
    if (pupil.IsEmpty() || iris.IsEmpty())
        return false;

    FitAboutCentreOfMass(info.pupilCentre, info.pupilBoundary, pupil);
    FitAboutCentreOfMass(info.irisCentre, info.irisBoundary, iris);
    info.pupilFound = true;
    info.irisFound = true;
    return true;
}

void SpecRefSegmenter::FindPupilAndIris(CContour<double>& pupil, CContour<double>& iris, const VelnorImage* image)
{
    std::list<PairStats> pairs;
    // Without a pair, a default one supplies empty contours, so both outputs are overwritten in
    // either case.
    const auto best = FindEyePairs(image, pairs) ? pairs.front() : PairStats();
    pupil = best.pupil_.contour_;
    iris = best.iris_.contour_;
}

bool SpecRefSegmenter::FindEyePairs(const VelnorImage* image, std::list<PairStats>& pairs)
{
    // Must come before the steps below, which dereference the pointer.
    VelnorSegmenter::CheckImage(image);
    Reflections reflections;
    FindReflections(reflections, image);
    return FindPairs(pairs, reflections, image);
}

void SpecRefSegmenter::FindReflections(Reflections& reflections, const VelnorImage* image) const
{
    reflectionFinder_.Find(reflections, Image::ViewOf(*image));
}

bool SpecRefSegmenter::FindPairs(std::list<PairStats>& pairs, const Reflections& reflections, const VelnorImage* image)
{
    std::list<EyeComponent> eyes;
    if (FindPupils(eyes, reflections, image))
        VelnorSegmenter().FindIris(image, kEyeImageType, eyes, pairs);
    // Judged by the list alone, which is not cleared here, so callers should pass an empty one.
    return !pairs.empty();
}

bool SpecRefSegmenter::FindPupils(std::list<EyeComponent>& eyes, const Reflections& reflections,
                                  const VelnorImage* image)
{
    Entries entries;
    EvaluateCandidates(entries, reflections, image);
    for (const auto& entry : entries)
        eyes.push_back(entry.second);
    return !eyes.empty();
}

void SpecRefSegmenter::EvaluateCandidates(Entries& entries, const Reflections& reflections, const VelnorImage* image)
{
    const auto range = Image::GetGreyRange(Image::ViewOf(*image));
    // The fraction applies to the maximum, not to the span: with levels from 10 to 250 and a
    // fraction of 0.2 the limit is 10 + 50 = 60.
    maxMeanGrey_ = Round(range.min + brightnessFraction_ * range.max);

    Bounds::Note(Bounds::EBound::kStartingReflections, Image::ViewOf(*image).size(), kMaxStartingReflections,
                 [&] { return reflections.size(); });
    // The minimum keeps the iterator within the list: with 3 reflections, all 3 are starts.
    const auto starts =
        std::next(reflections.begin(), std::min(reflections.size(), Bounds::Lift(kMaxStartingReflections)));
    // A success does not end the search, so both methods may find the same pupil from one start.
    for (auto start = reflections.begin(); start != starts; ++start)
        for (const int method : {VelnorSegmenter::kByThreshold, VelnorSegmenter::kByProfile})
        {
            // Exceptions of other types still end the whole search.
            try
            {
                EvaluateCandidate(entries, reflections, *start, image, method);
            }
            catch (const CBasicException&)
            {
                continue; // a start on the border or a degenerate contour spoils only this candidate
            }
        }
}

// The entry is added in the last step, so an early return or an exception leaves the entries as
// they were.
void SpecRefSegmenter::EvaluateCandidate(Entries& entries, const Reflections& reflections, const CCircle<double>& start,
                                         const VelnorImage* image, int pupilMethod) const
{
    VelnorSegmenter segmenter;
    segmenter.SetPupilRefineFactor(kPupilRefineFactor);
    CCircle<int> rough;
    segmenter.FindPupil(rough, image, kEyeImageType, TruncatePoint(start.GetCentre()), pupilMethod);
    if (rough.GetRadius() <= 0)
        return;

    CFourierRep<double> boundary;
    CContour<double> contour;
    segmenter.RefinePupil(boundary, contour, image, kEyeImageType, rough);
    if (contour.IsEmpty())
        return;

    // The tests below use the circle of the refined contour, cut to whole pixels; the entry keeps
    // the exact one.
    const CCircle<double> pupil(contour);
    const auto disc = TruncateCircle(pupil);
    if (reflectionInPupilTest_ && !ContainsReflection(disc, reflections))
        return;
    double mean = 0.0;
    double deviation = 0.0;
    GetPupilGreyStatistics(mean, deviation, disc, reflections, image);
    if (IsDarkAndUniform(mean, deviation))
        entries.emplace(mean, EyeComponent(pupil, std::move(contour)));
}

/// Over the disc without any of the reflections. If nothing is left, the deviation is not a number.
void SpecRefSegmenter::GetPupilGreyStatistics(double& mean, double& deviation, const CCircle<int>& circle,
                                              const Reflections& reflections, const VelnorImage* image)
{
    const auto view = Image::ViewOf(*image);
    CDiscMask mask(circle, view.size());
    // A highlight would spoil both figures: 900 pixels of 30 and 100 of 250 give a mean of 52 and
    // a deviation of 66, although the pupil itself is even.
    for (const auto& reflection : reflections)
        mask.Erase(TruncateCircle(reflection));

    vigra::FindAverageAndVariance<unsigned char> grey;
    mask.ForEachPixel([&](int x, int y) { grey(view(x, y)); });
    mean = grey.average();
    deviation = std::sqrt(grey.variance());
}

bool SpecRefSegmenter::IsDarkAndUniform(double mean, double deviation) const
{
    // Both values are rounded before the comparison, so a deviation of 30.4 still passes a limit
    // of 30.
    return Round(mean) <= maxMeanGrey_ && Round(deviation) <= maxGreyDeviation_;
}

bool SpecRefSegmenter::ContainsReflection(const CCircle<int>& circle, const Reflections& reflections)
{
    return std::any_of(reflections.begin(), reflections.end(), [&](const CCircle<double>& reflection) {
        const auto spot = TruncateCircle(reflection);
        // The spot must lie wholly inside: in a circle of radius 40, a spot of radius 5 counts at
        // a distance of 34, but not at 35, where it touches the edge.
        return GetDistance(circle.GetCentre(), spot.GetCentre()) + spot.GetRadius() < circle.GetRadius();
    });
}
