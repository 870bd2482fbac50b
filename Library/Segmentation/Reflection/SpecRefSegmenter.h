#pragma once

#include "Image/VelnorImage.h"
#include "Segmentation/Reflection/EyeComponent.h"
#include "Segmentation/Reflection/GradientCircleFinder.h"
#include "Segmentation/SegmentationInfo.h"

#include <list>
#include <map>

namespace Velnor::Segmentation
{

/// Segments an image of the KV3T camera; true if pupil and iris were found.
/// The record is reset, and its method and size stay empty.
/// @throws std::invalid_argument, with the record untouched, unless the image is 640 by 480
bool SegmentKV3TImage(SSegmentationInfo& info, const GreyView& image);

} // namespace Velnor::Segmentation

/// Segments an eye from the reflection that the camera's light leaves in the pupil.
///
/// Each of the evenest reflections is the start of two pupil searches. Of the pupils that are dark and even enough, the
/// darkest that has an iris around it wins.
class SpecRefSegmenter
{
public:
    virtual ~SpecRefSegmenter() = default;

    // For the search of the reflections; see CGradientCircleFinder.
    void SetGradientThresholdFactor(double factor) { reflectionFinder_.SetThresholdFactor(factor); }
    void SetMinCircularity(double circularity) { reflectionFinder_.SetMinCircularity(circularity); }
    void SetRadiusRange(double minimum, double maximum) { reflectionFinder_.SetRadiusRange(minimum, maximum); }

    /// A pupil's mean may exceed the image's darkest level by this fraction of its brightest (not of the range).
    void SetBrightnessFraction(double fraction) { brightnessFraction_ = fraction; }
    void SetMaxGreyDeviation(double deviation) { maxGreyDeviation_ = deviation; }

    /// Whether a pupil must contain a whole reflection.
    void SetReflectionInPupilTest(bool test) { reflectionInPupilTest_ = test; }

    /// Both contours get 512 points, or none.
    /// @throws CSegmentationError if the image is null or not 640 by 480
    void FindPupilAndIris(Velnor::Utils::CContour<double>& pupil, Velnor::Utils::CContour<double>& iris,
                          const VelnorImage* image);

private:
    using Reflections = Velnor::Segmentation::CGradientCircleFinder::Circles;

    /// By mean grey level; equal ones keep the order in which they came.
    using Entries = std::multimap<double, EyeComponent>;

    bool FindEyePairs(const VelnorImage* image, std::list<PairStats>& pairs);
    void FindReflections(Reflections& reflections, const VelnorImage* image) const;
    bool FindPairs(std::list<PairStats>& pairs, const Reflections& reflections, const VelnorImage* image);
    bool FindPupils(std::list<EyeComponent>& eyes, const Reflections& reflections, const VelnorImage* image);
    void EvaluateCandidates(Entries& entries, const Reflections& reflections, const VelnorImage* image);
    void EvaluateCandidate(Entries& entries, const Reflections& reflections,
                           const Velnor::Utils::CCircle<double>& start, const VelnorImage* image,
                           int pupilMethod) const;
    static void GetPupilGreyStatistics(double& mean, double& deviation, const Velnor::Utils::CCircle<int>& circle,
                                       const Reflections& reflections, const VelnorImage* image);
    bool IsDarkAndUniform(double mean, double deviation) const;
    static bool ContainsReflection(const Velnor::Utils::CCircle<int>& circle, const Reflections& reflections);

    Velnor::Segmentation::CGradientCircleFinder reflectionFinder_;
    double brightnessFraction_ = 0.2;
    double maxGreyDeviation_ = 30.0;
    double maxMeanGrey_ = 51.0; ///< set anew for each image
    bool reflectionInPupilTest_ = true;
};
