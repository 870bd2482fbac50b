/*
 * Searches a polar image for the iris edge to the right and left of a pupil and turns the two
 * radii into a contour and a Fourier boundary. The pupil radius sets a band of rows, in which each
 * side is reduced to a profile of median brightness rises that yields its candidates. Sides that
 * each agree on a radius settle the matter; otherwise grey windows score the candidates, and sides
 * still far apart are reconciled. Candidates are rows of the whole polar image, and one is added
 * when they become final radii.
 */
#include "Segmentation/Iris/UnwrapIrisBoundaryFinder.h"

#include "Segmentation/Iris/RadialEdgeCandidates.h"
#include "Segmentation/Iris/WindowEdgeLocator.h"
#include "Segmentation/PolarImage.h"
#include "Segmentation/StandardImageSize.h"
#include "Utils/Signal.h"

#include <algorithm>

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

constexpr int kFarStartVariant = 1;
constexpr int kMediumStartVariant = 3;
constexpr int kTolerantClusterVariant = 5;

// The band, in pupil radii.
constexpr double kBandStart = 1.2;
constexpr double kMediumBandStart = 1.5;
constexpr double kFarBandStart = 1.9;
constexpr double kBandEnd = 9.5;

// The far start keeps a further distance from a small pupil.
constexpr int kSmallPupilRadius = 25;
constexpr int kSmallPupilExtraOffset = 20;

/// The weight of a side fades out over this many columns towards the lower eyelid.
constexpr int kFadeColumns = 30;

// With 512 columns the right window covers 502 to 511 and then 0 to 49, while the left one covers
// 206 to 265 without wrapping.
constexpr int kWindowWidth = 60;
constexpr int kRightWindowColumn = 502;
constexpr int kLeftWindowColumn = 206;

// The windows lie within the sides, so that the search reads the sides' columns alone.
static_assert(kRightWindowColumn >= kRightSide.first &&
              (kRightWindowColumn + kWindowWidth - 1) % kPolarWidth <= kRightSide.last);
static_assert(kLeftWindowColumn >= kLeftSide.first && kLeftWindowColumn + kWindowWidth - 1 <= kLeftSide.last);

// Applies on either side of the median: 98, 100 and 102 agree on 100, but 99, 100 and 103 do not
// agree.
constexpr int kMaxCandidateSpread = 2;
// In effect this tells candidates with an edge in their window from those without. The window
// reaches at most about half the radius either way, so an edge found there scores above 0.5, while
// no edge gives only 1 / (radius + 1).
constexpr double kGoodScore = 0.5;
constexpr int kMaxUnpairedDifference = 20;
constexpr int kBoundaryOrder = 3;

/// Rows `firstRow` to `endRow` of the window from `firstColumn`, which lies below kPolarWidth; a window that passes the
/// last column goes on from column 0.
GreyImage CutWindow(const GreyView& polar, int firstColumn, int firstRow, int endRow)
{
    // For the right window this is min(60, 512 - 502) = 10, so the other 50 columns come from the
    // start of the row. For the left window it is 60, and the second copy takes nothing.
    const int numBeforeWrap = std::min(kWindowWidth, kPolarWidth - firstColumn);
    GreyImage window(kWindowWidth, std::max(endRow - firstRow, 0));
    for (int y = 0; y < window.height(); ++y)
    {
        const unsigned char* const row = polar[firstRow + y];
        unsigned char* const rest = std::copy_n(row + firstColumn, numBeforeWrap, window[y]);
        std::copy_n(row, kWindowWidth - numBeforeWrap, rest);
    }
    return window;
}

/// Whether less than half a pupil radius lies between the pupil and the image's border.
bool IsNearBorder(int distanceOfCentre, int pupilRadius)
{
    // The same as a centre closer than 1.5 radii: with radius 30, a distance of 44 is near (14 <
    // 15) and one of 50 is not.
    return distanceOfCentre - pupilRadius < 0.5 * pupilRadius;
}

} // namespace

void CUnwrapIrisBoundaryFinder::Find(CContour<double>& contour, CFourierRep<double>& boundary, SPoint2D<double>& centre,
                                     const GreyImage& polar, const CCircle<int>& pupil) const
{
    CheckPolarWidth(polar.width());
    // The results are emptied before the search, so that a failed one leaves nothing of an earlier
    // call behind.
    contour.Clear();
    boundary = {};
    centre = {};
    SSideRadii radii;
    if (!FindRadii(MakeView(polar), pupil, radii))
        return;
    // This call also sets the centre, which the fit then needs, so the two cannot change places.
    contour = RadiiToPoints(centre, radii, pupil);
    FitBoundary(contour, boundary, centre);
}

void CUnwrapIrisBoundaryFinder::Find(SSideRadii& radii, const GreyView& polar, const CCircle<int>& pupil) const
{
    CheckPolarWidth(polar.width());
    // FindRadii may fail after it has written radii that are out of range, so they are reset here.
    if (!FindRadii(polar, pupil, radii))
        radii = {};
}

bool CUnwrapIrisBoundaryFinder::FindRadii(const GreyView& polar, const CCircle<int>& pupil, SSideRadii& radii) const
{
    const int pupilRadius = pupil.GetRadius();
    const auto band = CropBand(polar, pupilRadius);
    // A rise compares a row with the one step_ further out; without more than step_ rows there is
    // not a single pair.
    if (band.end <= band.begin + step_)
        return false;

    const bool needsDistance = variant_ == kFarStartVariant && pupilRadius < kSmallPupilRadius;
    // With an offset of 13, variant 1 and a pupil of radius 20, this gives 33.
    const int minOffset = minOffset_ + (needsDistance ? kSmallPupilExtraOffset : 0);
    auto right = SearchSide(band, kRightSide, minOffset);
    auto left = SearchSide(band, kLeftSide, minOffset);
    // An empty side takes over the other's whole selection, its agreed value included. If that
    // value is not 0, the two sides then differ by 0 and pass the first test below. If both are
    // empty, the copies change nothing and the search ends.
    if (left.radii.empty())
        left = right;
    if (right.radii.empty())
        right = left;
    if (right.radii.empty())
        return false;

    // These keep score 0 when the agreed values settle the radii. ReconcileSides then sees equal
    // scores and can only pair candidates.
    SBestCandidate bestRight;
    SBestCandidate bestLeft;
    if (right.value != 0 && left.value != 0 && std::abs(right.value - left.value) < maxSideDifference_)
        radii = {right.value + 1, left.value + 1};
    else
    {
        // A side at the border borrows the other side's candidates. The right border is that of the standard frame,
        // also in a narrower image; stored templates depend on this.
        const auto& forRight = IsNearBorder(kStandardWidth - pupil.GetX(), pupilRadius) ? left : right;
        const auto& forLeft = IsNearBorder(pupil.GetX(), pupilRadius) ? right : left;
        // Only the candidates are borrowed; the window that scores them is still cut on the side's
        // own columns.
        bestRight = ScoreCandidates(band, kRightWindowColumn, forRight.radii, pupilRadius);
        bestLeft = ScoreCandidates(band, kLeftWindowColumn, forLeft.radii, pupilRadius);
        // A side without a good score takes the other side's radius.
        radii = {(bestRight.score > kGoodScore ? bestRight : bestLeft).radius + 1,
                 (bestLeft.score > kGoodScore ? bestLeft : bestRight).radius + 1};
    }

    // The one is already added here, so with a limit of 200 the largest candidate that passes is
    // 199.
    if (std::min(radii.right, radii.left) < minOffset || std::max(radii.right, radii.left) > maxRadius_)
        return false;
    // Agreed values may differ by up to maxSideDifference_, so they can arrive here too: 100 and
    // 130 pass the first test, yet are 30 apart.
    if (std::abs(radii.right - radii.left) > kMaxUnpairedDifference)
        radii = ReconcileSides(right, left, bestRight, bestLeft);
    // ReconcileSides gives either two positive radii or two zeros, so one side tells whether the
    // search succeeded.
    return radii.right != 0;
}

// Both the search and GetPixelsRead take their rows from here, which keeps the reported pixels in
// step with those read. For a pupil of radius 32 the default band is rows 38 to 303; a low image
// cuts both ends to its height, which can leave the band empty.
std::pair<int, int> CUnwrapIrisBoundaryFinder::GetRowsRead(int pupilRadius, int height) const
{
    double start = kBandStart;
    if (variant_ == kFarStartVariant)
        start = kFarBandStart;
    else if (variant_ == kMediumStartVariant)
        start = kMediumBandStart;
    return {std::min<int>(Truncate(start * pupilRadius), height),
            std::min<int>(Truncate(kBandEnd * pupilRadius), height)};
}

ImageFilter::SPixelSelection CUnwrapIrisBoundaryFinder::GetPixelsRead(int pupilRadius, int height) const
{
    // The right side wraps round column 0.
    static_assert(kRightSide.last < kLeftSide.first && kLeftSide.last < kRightSide.first);
    const auto [firstRow, endRow] = GetRowsRead(pupilRadius, height);
    // The ends are exclusive, hence the added ones. Any new read outside the band or the two sides
    // must be added here as well.
    return {firstRow,
            endRow,
            {{0, kRightSide.last + 1}, {kLeftSide.first, kLeftSide.last + 1}, {kRightSide.first, kPolarWidth}}};
}

CUnwrapIrisBoundaryFinder::SBand CUnwrapIrisBoundaryFinder::CropBand(const GreyView& polar, int pupilRadius) const
{
    const auto [begin, end] = GetRowsRead(pupilRadius, polar.height());
    // Rows keep their numbers in the whole polar image, so a row of the band serves directly as a
    // radius.
    return {polar, begin, end};
}

std::vector<CUnwrapIrisBoundaryFinder::SWeightedColumn> CUnwrapIrisBoundaryFinder::GetSideColumns(const SSector& side)
{
    constexpr int kRightFadeStart = kRightSide.last + 1 - kFadeColumns;
    constexpr double kFadeLength = kFadeColumns;

    std::vector<SWeightedColumn> columns;
    columns.reserve((side.last - side.first + kPolarWidth) % kPolarWidth + 1);
    // The column wraps to 0 after the last one, so a side must end before column 511: its end
    // would otherwise be 512, which the column never reaches.
    for (int column = side.first; column != side.last + 1; column = (column + 1) % kPolarWidth)
    {
        double weight = 1.0;
        // The right side falls from 1 to 1/30 at its last column, and the left side rises from
        // 1/30 at its first to 1. In exact arithmetic both have the same 30 weights; rounding
        // makes some of them differ.
        if (column >= kRightFadeStart && column <= kRightSide.last)
            weight = 1.0 - (column - kRightFadeStart) / kFadeLength;
        else if (column >= kLeftSide.first && column < kLeftSide.first + kFadeColumns)
            weight = (column - kLeftSide.first + 1) / kFadeLength;
        columns.push_back({column, weight});
    }
    return columns;
}

/// Made once from the weights of both sides: 44 different weights, so 44 * 511 keys of 2 bytes, 45 KB.
const CWeightedDifferenceKeys& CUnwrapIrisBoundaryFinder::GetRiseKeys()
{
    static const CWeightedDifferenceKeys keys = [] {
        std::vector<double> weights;
        // The weights come from the same function that the profile uses, so each later look-up
        // finds exactly the value entered here.
        for (const auto& side : {kRightSide, kLeftSide})
            for (const auto& column : GetSideColumns(side))
                weights.push_back(column.weight);
        return CWeightedDifferenceKeys(std::move(weights));
    }();
    return keys;
}

/// For each row of the band, the median weighted increase in brightness from there outwards.
std::vector<double> CUnwrapIrisBoundaryFinder::GetRadialProfile(const SBand& band,
                                                                const std::vector<SWeightedColumn>& columns) const
{
    const auto& riseKeys = GetRiseKeys();
    const int numColumns = static_cast<int>(columns.size());
    std::vector<const std::int16_t*> keysOfColumns(numColumns);
    std::transform(columns.begin(), columns.end(), keysOfColumns.begin(),
                   [&](const SWeightedColumn& at) { return riseKeys.GetKeysOfWeight(at.weight); });

    // The columns run in spans of consecutive ones, two on the right side, which wraps round column 0. A span's rises
    // are taken at once, eight or sixteen to an instruction.
    std::vector<std::pair<int, int>> spans; // first column, number of columns
    for (int i = 0; i < numColumns; ++i)
    {
        if (i == 0 || columns[i].column != columns[i - 1].column + 1)
            spans.emplace_back(columns[i].column, 0);
        ++spans.back().second;
    }

    // The medians of several rows are taken together.
    constexpr int kNumSets = CMedianKeys::kNumSets;
    // Kept beside the keys because a key only gives the order; the median's value is worked out
    // again from its rise and weight.
    std::vector<std::int16_t> rises(static_cast<std::size_t>(kNumSets) * numColumns); // a row after the other
    CMedianKeys keys(numColumns, riseKeys.GetKeyLimit());
    const auto takeRow = [&](int set, int row) {
        const unsigned char* const inner = band.polar[row];
        const unsigned char* const outer = band.polar[row + step_];
        std::int16_t* const risesOfRow = rises.data() + set * numColumns;
        std::int16_t* rise = risesOfRow;
        for (const auto& [first, length] : spans)
            for (int column = first; column < first + length; ++column)
                *rise++ = static_cast<std::int16_t>(outer[column] - inner[column]);
        for (int i = 0; i < numColumns; ++i)
            keys(set, i) = keysOfColumns[i][risesOfRow[i]];
    };
    const auto getWeightedRise = [&](int set, int i) { return rises[set * numColumns + i] * columns[i].weight; };

    std::vector<double> profile;
    profile.reserve(std::max(band.end - step_ - band.begin, 0));
    for (int firstRow = band.begin; firstRow + step_ < band.end; firstRow += kNumSets)
    {
        // The last group may be smaller; the sets beyond numRows still hold keys of the group
        // before and must not be selected from.
        const int numRows = std::min(kNumSets, band.end - step_ - firstRow);
        for (int set = 0; set < numRows; ++set)
            takeRow(set, firstRow + set);
        const auto middles = keys.SelectMiddle(numRows);
        for (int set = 0; set < numRows; ++set)
        {
            // These are positions in `columns`, not grey values.
            const auto [lower, upper] = middles[set];
            profile.push_back((getWeightedRise(set, lower) + getWeightedRise(set, upper)) * 0.5);
        }
    }
    return profile;
}

CUnwrapIrisBoundaryFinder::SSelection CUnwrapIrisBoundaryFinder::SearchSide(const SBand& band, const SSector& side,
                                                                            int minOffset) const
{
    auto candidates =
        FindEdgeCandidates(GetRadialProfile(band, GetSideColumns(side)), step_, variant_ == kTolerantClusterVariant);
    for (int& candidate : candidates)
        if (candidate > 0)
            candidate += band.begin + 1;
    // Both sides of this comparison contain band.begin + 1, so in effect the position must exceed
    // minOffset: with 13, position 14 is the first to pass.
    return SelectRadius(candidates, band.begin + minOffset + 1);
}

CUnwrapIrisBoundaryFinder::SSelection CUnwrapIrisBoundaryFinder::SelectRadius(const std::array<int, 3>& candidates,
                                                                              int minimum) const
{
    SSelection selection;
    auto& radii = selection.radii;
    radii.reserve(candidates.size());
    bool anyTooSmall = false;
    for (const int candidate : candidates)
    {
        if (candidate == 0 || candidate > maxRadius_)
            continue;
        if (candidate > minimum)
            radii.push_back(candidate);
        else
            anyTooSmall = true;
    }
    // A lone survivor beside a candidate that was too small stays in the radii but gives no agreed
    // value, so it has to be scored. One beside candidates that are 0 or too large does become the
    // value.
    if (radii.empty() || (radii.size() == 1 && anyTooSmall))
        return selection;

    const int median = Median(radii.data(), static_cast<int>(radii.size())); // sorts them
    if (median - radii.front() <= kMaxCandidateSpread && radii.back() - median <= kMaxCandidateSpread)
        selection.value = median;
    return selection;
}

CUnwrapIrisBoundaryFinder::SBestCandidate CUnwrapIrisBoundaryFinder::ScoreCandidates(const SBand& band, int firstColumn,
                                                                                     const std::vector<int>& radii,
                                                                                     int pupilRadius)
{
    SBestCandidate best;
    for (auto candidate = radii.begin(); candidate != radii.end(); ++candidate)
    {
        // An equal radius cuts the same window again, whose score cannot beat the first.
        const int radius = *candidate;
        if (std::find(radii.begin(), candidate, radius) != candidate)
            continue;
        // The candidate lies in the middle row unless the band cuts the window: radius 99 and
        // pupil 32 give 34, hence rows 65 to 133.
        const int halfHeight = Truncate(std::ceil((radius - pupilRadius) / 2.0));
        const int firstRow = std::max(radius - halfHeight, band.begin);
        const int endRow = std::min(radius + halfHeight + 1, band.end);
        const int row = FindEdgeInWindow(CutWindow(band.polar, firstColumn, firstRow, endRow));
        // Row 0 means that no edge was found and must not be shifted into a real row.
        const int edge = row == 0 ? 0 : firstRow + row;
        // Radius 99 with its edge at 89 scores 1 - 10 / 100 = 0.9; without an edge it scores 0.01.
        const double score = 1.0 - std::abs(radius - edge) / (std::max(radius, edge) + 1.0);
        // On equal scores the earlier candidate stays, which is the smaller, as SelectRadius
        // sorted them.
        if (score > best.score)
            best = {radius, score};
    }
    return best;
}

/// For sides that are far apart: two candidates that belong together, or else the one better side for both.
SSideRadii CUnwrapIrisBoundaryFinder::ReconcileSides(const SSelection& right, const SSelection& left,
                                                     const SBestCandidate& bestRight,
                                                     const SBestCandidate& bestLeft) const
{
    const auto pair = PairCandidates(right.radii, left.radii);
    const auto& better = bestRight.score > bestLeft.score ? bestRight : bestLeft;
    // A pair takes precedence over any score. Without one, equal scores prefer neither side, and
    // the zeros of the empty pair report failure.
    if (pair.right == 0 && better.score > kGoodScore && bestRight.score != bestLeft.score)
        return {better.radius + 1, better.radius + 1};
    return pair;
}

SSideRadii CUnwrapIrisBoundaryFinder::PairCandidates(const std::vector<int>& right, const std::vector<int>& left) const
{
    SSideRadii closest;
    // Starting at the limit excludes pairs that differ by exactly that much. Right 90 and 120 with
    // left 118 and 170 give differences of 28, 80, 2 and 50, so the result is 121 and 119.
    int leastDifference = maxSideDifference_;
    for (const int a : right)
        for (const int b : left)
            if (std::abs(a - b) < leastDifference)
            {
                leastDifference = std::abs(a - b);
                closest = {a + 1, b + 1};
            }
    return closest;
}

CContour<double> CUnwrapIrisBoundaryFinder::RadiiToPoints(SPoint2D<double>& centre, const SSideRadii& radii,
                                                          const CCircle<int>& pupil)
{
    auto ring = MakeIrisRing(radii, pupil.GetCentre(), RoundToInt);
    const auto extent = ring.GetExtent();
    // The two radii may differ, so the middle of the ring need not be the pupil's column; the
    // height stays that of the pupil.
    centre = {(extent.min.x + extent.max.x) / 2, static_cast<double>(pupil.GetY())};
    return ring;
}

void CUnwrapIrisBoundaryFinder::FitBoundary(CContour<double>& contour, CFourierRep<double>& boundary,
                                            const SPoint2D<double>& centre)
{
    FitIrisSides(contour, boundary, centre, kBoundaryOrder);
}

} // namespace Velnor::Segmentation
