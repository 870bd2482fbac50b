// The two pupil methods are in PupilByThreshold.cpp and PupilByProfile.cpp.

#include "Segmentation/Reflection/VelnorSegmenter.h"

#include "Segmentation/Iris/UnwrapIrisBoundaryFinder.h"
#include "Segmentation/PolarImage.h"
#include "Segmentation/Pupil/UnwrapPupilBoundaryRefine.h"
#include "Segmentation/Reflection/BoundaryFit.h"
#include "Segmentation/SegmentationError.h"
#include "Segmentation/SegmentationInfo.h"
#include "Segmentation/StandardImageSize.h"
#include "Utils/BoundingBox.h"

using namespace Velnor;
using namespace Velnor::Segmentation;
using namespace Velnor::Utils;

namespace
{

constexpr int kMaskedImageType = 3;
constexpr int kPupilBoundaryOrder = 2;

/// Sides that differ by more than this are searched again from the middle between them, and more strictly.
constexpr int kMaxCentredSideDifference = 5;
constexpr int kRecentredMaxSideDifference = 50;

// Column 0 and row 0 are refused too, although they belong to the image.
void CheckCentre(const SPoint2D<int>& centre)
{
    if (centre.x < 1 || centre.x >= kStandardWidth || centre.y < 1 || centre.y >= kStandardHeight)
        VELNOR_THROW(CSegmentationError, "Got pupil centre outside image");
}

// This limit bounds the search in FindSideRadii and the test in ReplaceSideOutOfRange, so both
// must ask here for the same image type.
int GetMaxIrisRadius(int imageType)
{
    switch (imageType)
    {
    case 2:
        return 250;
    case 8:
        return 300;
    default:
        return kIrisMaxRadius;
    }
}

/// Nothing is found about a centre left of the image or above it.
SSideRadii FindSideRadii(const GreyView& image, const SPoint2D<int>& centre, const CCircle<int>& pupil, int imageType,
                         int maxSideDifference)
{
    SSideRadii radii;
    if (centre.x < 0 || centre.y < 0)
        return radii;
    CUnwrapIrisBoundaryFinder finder(kIrisMinOffset, GetMaxIrisRadius(imageType), maxSideDifference);
    finder.SetVariant(imageType);
    finder.Find(radii, MakeView(UnwrapAbout(image, centre)), pupil);
    return radii;
}

/// A side that is out of range takes the other's radius. False if both are.
bool ReplaceSideOutOfRange(SSideRadii& radii, int imageType)
{
    const auto isInRange = [=](int radius) {
        return radius >= kIrisMinOffset && radius <= GetMaxIrisRadius(imageType);
    };
    // With right 0 and left 120, both become 120. If neither is in range, right takes left's bad
    // radius and left then keeps or takes the same one, so the test of right alone decides for
    // both.
    if (!isInRange(radii.right))
        radii.right = radii.left;
    if (!isInRange(radii.left))
        radii.left = radii.right;
    return isInRange(radii.right);
}

/// An iris may reach about one image size beyond each edge.
bool IsNearImage(const CContour<double>& contour)
{
    // In a width of 640, truncated columns from -638 to 1277 pass; in a height of 480, rows from
    // -478 to 957.
    const auto isNear = [](double position, int size) {
        return Truncate(position) >= 2 - size && Truncate(position) < 2 * size - 2;
    };
    return std::all_of(contour.begin(), contour.end(), [&](const SPoint2D<double>& point) {
        return isNear(point.x, kStandardWidth) && isNear(point.y, kStandardHeight);
    });
}

} // namespace

void VelnorSegmenter::CheckImage(const VelnorImage* image)
{
    // Null is tested first, because taking the view dereferences the pointer.
    if (!image)
        VELNOR_THROW(CSegmentationError, "Got null input image");
    if (!HasStandardSize(Image::ViewOf(*image)))
        VELNOR_THROW(CSegmentationError, "Input image has to be of size 640x480, but isn't");
}

// The size is not tested, since a reduced image is by design smaller than 640 by 480.
GreyView VelnorSegmenter::ViewOfReduced(const VelnorImage* reduced)
{
    if (!reduced)
        VELNOR_THROW(CSegmentationError, "Got NULL downsampled image");
    return Image::ViewOf(*reduced);
}

void VelnorSegmenter::FindPupil(Circle& circle, const VelnorImage* image, int imageType, const Point& start,
                                int method) const
{
    CheckImage(image);
    CheckCentre(start);
    if (imageType == kMaskedImageType && method == kByThreshold)
        VELNOR_THROW(CSegmentationError,
                     "For the specified image type the selected method to find the pupil is not supported");

    const Image::VelnorImagePtr reduced(
        Image::CreateVelnorImage(kStandardWidth / downsampleFactor_, kStandardHeight / downsampleFactor_, true));
    Image::SubsampleVelnorImage(image, downsampleFactor_, reduced.get());
    // With a factor of 4 the copy is 160 by 120, and a start at (322, 241) becomes (80, 60). A
    // checked start stays inside the copy: column 639 becomes 159 and row 479 becomes 119.
    const Point reducedStart{start.x / downsampleFactor_, start.y / downsampleFactor_};

    const bool found = (method == kByThreshold && FindPupilByThreshold(reduced.get(), reducedStart, circle)) ||
                       (method == kByProfile && FindPupilByProfile(reduced.get(), reducedStart, circle));
    // A pupil method leaves the circle untouched when it fails, so it is cleared here; otherwise
    // the caller would take its old value for a result. A circle that does not pass the test
    // against the full-size frame is dropped in the same way.
    if (!found || !IsCircleInRect(circle, {0, 0, kStandardWidth, kStandardHeight}))
        circle = {};
}

void VelnorSegmenter::RefinePupil(CFourierRep<double>& boundary, Contour& contour, const VelnorImage* image,
                                  int imageType, const Circle& pupil) const
{
    CheckImage(image);
    CheckCentre(pupil.GetCentre());
    CUnwrapPupilBoundaryRefine refine;
    refine.SetVariant(imageType);
    // Only as many rows are unwrapped as the refinement says it reads for a pupil of this radius.
    const auto polar = UnwrapAbout(Image::ViewOf(*image), pupil.GetCentre(), refine.GetNumRowsRead(pupil.GetRadius()));
    refine.RefineToContour(contour, boundary, pupil, polar, kPupilBoundaryOrder, pupilRefineFactor_);
}

bool VelnorSegmenter::FindIris(const VelnorImage* image, int imageType, const std::list<EyeComponent>& eyes,
                               std::list<PairStats>& pairs) const
{
    // Without eyes there is nothing to search, and the image is not looked at.
    if (eyes.empty())
        return false;
    const auto found = FindIrises(image, imageType, eyes);
    // Pupils whose refinement left no contour are dropped only here, after the iris search. The
    // result counts them all the same, so true does not promise that a pair was appended.
    std::copy_if(found.begin(), found.end(), std::back_inserter(pairs),
                 [](const PairStats& pair) { return pair.pupil_.contour_.GetNumPoints() == kNumBoundaryPoints; });
    return !found.empty();
}

std::list<PairStats> VelnorSegmenter::FindIrises(const VelnorImage* image, int imageType,
                                                 const std::list<EyeComponent>& eyes) const
{
    CheckImage(image);
    std::list<PairStats> pairs;
    for (const auto& eye : eyes)
    {
        // The search works on whole pixels, and the pair gets this rounded circle, while the
        // pupil's contour is passed on as it was.
        const auto pupil = CircleToInt(eye.circle_);
        Circle iris;
        Contour contour;
        if (iFindIris(Image::ViewOf(*image), imageType, pupil, iris, contour))
            pairs.emplace_back(CircleToDouble(pupil), eye.contour_, CircleToDouble(iris), contour);
    }
    return pairs;
}

bool VelnorSegmenter::iFindIris(const GreyView& image, int imageType, const Circle& pupil, Circle& iris,
                                Contour& contour) const
{
    if (!HasStandardSize(image))
        VELNOR_THROW(CSegmentationError, "iFindIris::Bad image size");
    Point centre;
    // The order matters: the first step makes the ring and moves the centre, the second smooths
    // the ring about that centre, and the last judges the smoothed points. A failure may leave the
    // contour and the iris unusable, so callers must heed the result.
    if (!FindIrisContour(image, pupil, contour, centre, imageType) || !FitIrisContour(contour, centre) ||
        !IsNearImage(contour))
        return false;
    // Points 0 and 256 of the 512 lie half a turn apart, so their distance in columns is the width
    // of the iris. Columns 420 and 181 give 239, and a radius of 119 after truncation.
    const double diameter = std::abs(contour[0].x - contour[contour.GetNumPoints() / 2].x);
    iris = {centre, Truncate(diameter * 0.5)};
    return true;
}

// Searches the left and right sides about the pupil's centre, and once more from a moved centre if
// they are too unequal. Only the column of the centre ever changes; the iris keeps the pupil's
// row.
bool VelnorSegmenter::FindIrisContour(const GreyView& image, const Circle& pupil, Contour& contour, Point& centre,
                                      int imageType)
{
    centre = pupil.GetCentre();
    auto radii = FindSideRadii(image, centre, pupil, imageType, kIrisMaxSideDifference);
    if (!ReplaceSideOutOfRange(radii, imageType))
        return false;

    if (std::abs(radii.right - radii.left) > kMaxCentredSideDifference)
    {
        // From column 300 with left 100 and right 120, the centre moves by 1 - 100 + 110 = 11 to
        // column 311.
        centre.x += 1 - radii.left + (radii.right + radii.left) / 2;
        // FindSideRadii finds nothing from a negative column, and the first radii would then be
        // used about a centre outside the image.
        if (centre.x < 0)
            return false;
        const auto recentred = FindSideRadii(image, centre, pupil, imageType, kRecentredMaxSideDifference);
        // A second search that finds neither side leaves the first radii in use.
        if (recentred.right != 0 || recentred.left != 0)
            radii = recentred;
    }
    // A left radius of 110 about column 90 would end at column -20, so the right radius serves for
    // both sides.
    if (centre.x < radii.left)
        radii.left = radii.right; // the left side lies outside the image

    contour = MakeIrisRing(radii, centre, Truncate);
    CBoundingBox box({kStandardWidth, kStandardHeight});
    for (const auto& point : contour)
        box.Add(TruncatePoint(point));
    // The two sides may have different radii, so the middle of the ring need not be the centre it
    // was drawn about. The later fit and the iris circle use this new column.
    centre.x = box.GetCentre().x;
    return true;
}

bool VelnorSegmenter::FitIrisContour(Contour& contour, const Point& centre) const
{
    // The fitted coefficients are needed only during the call; the caller gets the smoothed
    // contour.
    CFourierRep<double> boundary;
    return FitIrisSides(contour, boundary, PointToDouble(centre), irisBoundaryOrder_);
}
