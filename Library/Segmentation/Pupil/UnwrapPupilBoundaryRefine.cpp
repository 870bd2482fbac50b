#include "Segmentation/Pupil/UnwrapPupilBoundaryRefine.h"

#include "Segmentation/BoundProbes.h"
#include "Segmentation/PolarImage.h"
#include "Segmentation/SegmentationInfo.h"
#include "Segmentation/StandardImageSize.h"
#include "Utils/BoundingBox.h"
#include "Utils/CircleFitting.h"
#include "Utils/Signal.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>

namespace Velnor::Segmentation
{

using namespace Utils;

namespace
{

constexpr int kPlainOrder = 2;
constexpr int kFullOrder = 3; ///< only when every sector agrees

constexpr double kMinRadiusToRefine = 25.0;
constexpr double kMinRefinedRadius = 10.0;
constexpr double kMaxDeviationFromCandidate = 20.0;
constexpr int kNumDeviationPoints = 100;

constexpr int kNumSectors = 16;
constexpr int kSectorWidth = kPolarWidth / kNumSectors;
constexpr int kReflectionLevel = 230; ///< brighter pixels are reflections
constexpr double kPeakFraction = 0.1;

constexpr int kMinEdgePoints = 3;
constexpr int kNumFitSamples = 256;
constexpr double kOutlierMargin = 4.0;

/// `numRows` rows of a sector from `firstRow` on; those from `endRow` on are 0.
GreyImage CutBand(const GreyImage& polar, int sector, int firstRow, int endRow, int numRows)
{
    GreyImage band(kSectorWidth, numRows);
    for (int row = firstRow; row < endRow; ++row)
        std::copy_n(polar[row] + sector * kSectorWidth, kSectorWidth, band[row - firstRow]);
    return band;
}

struct SSectorProfile
{
    std::vector<SPeak> peaks; ///< of the outward rise in brightness, by band row
    int numCleanColumns;      ///< without a reflection
};

/// A rise, from one grey level to the next, lies in [-kMaxRise, kMaxRise]; its key for CMedianKeys is the rise plus
/// kMaxRise, so that keys sort as rises do.
constexpr int kMaxRise = 255;
constexpr int kLeastRiseKey = 0;
constexpr int kGreatestRiseKey = 2 * kMaxRise;

/// The median rises of rows, taken by counting keys, CMedianKeys::kNumSets rows at a time. A row's rises are padded to
/// a fixed count with as many of the least key as of the greatest, which moves neither middle value: padding comes in
/// pairs, so that rows with odd and with even numbers of rises are batched apart.
class CRowMedians
{
public:
    explicit CRowMedians(std::vector<double>& profile) : profile_(profile) {}

    /// Sets the median of the rises from `inner` to `outer` of the row's kSectorWidth columns, now or by Finish, but
    /// leaves out the columns whose bits are set in `reflections`, of which at least one must be clear.
    void Add(int row, const unsigned char* inner, const unsigned char* outer, std::uint32_t reflections)
    {
        if (reflections == 0)
        {
            AddWhole(row, inner, outer);
            return;
        }
        // The keys of the clean columns are gathered without a branch, as reflections may lie anywhere, and followed
        // by the greatest key; the least go before them. A row's keys are then a window of the line.
        std::array<std::int16_t, kSectorWidth> keys;
        GetRiseKeys(keys.data(), inner, outer);
        std::array<std::int16_t, 3 * kSectorWidth> line;
        std::fill_n(line.begin(), kSectorWidth, static_cast<std::int16_t>(kLeastRiseKey));
        std::fill(line.begin() + kSectorWidth, line.end(), static_cast<std::int16_t>(kGreatestRiseKey));
        std::int16_t* const rises = line.data() + kSectorWidth;
        int numRises = 0;
        for (int column = 0; column < kSectorWidth; ++column)
        {
            rises[numRises] = keys[column];
            numRises += static_cast<int>(~reflections >> column & 1U);
        }
        rises[numRises] = kGreatestRiseKey; // where a left out column may have been written

        auto& batch = batches_[numRises % 2];
        const int set = batch.numRows;
        const int numPads = (batch.count - numRises) / 2;
        std::copy_n(rises - numPads, batch.count, &batch.keys(set, 0));
        batch.rows[set] = row;
        if (++batch.numRows == CMedianKeys::kNumSets)
            Take(batch);
    }

    void Finish()
    {
        for (auto& batch : batches_)
            if (batch.numRows > 0)
                Take(batch);
    }

private:
    /// The keys of the kSectorWidth rises from `inner` to `outer`.
    static void GetRiseKeys(std::int16_t* keys, const unsigned char* inner, const unsigned char* outer)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i offset = _mm_set1_epi16(kMaxRise);
        constexpr int kBlockSize = 16;
        for (int column = 0; column < kSectorWidth; column += kBlockSize)
        {
            const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(inner + column));
            const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(outer + column));
            const __m128i low = _mm_sub_epi16(_mm_unpacklo_epi8(to, zero), _mm_unpacklo_epi8(from, zero));
            const __m128i high = _mm_sub_epi16(_mm_unpackhi_epi8(to, zero), _mm_unpackhi_epi8(from, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + column), _mm_add_epi16(low, offset));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + column + kBlockSize / 2), _mm_add_epi16(high, offset));
        }
    }

    /// A row of kSectorWidth rises, none left out, whose keys go straight to the batch of even counts.
    void AddWhole(int row, const unsigned char* inner, const unsigned char* outer)
    {
        auto& batch = batches_[0];
        const int set = batch.numRows;
        GetRiseKeys(&batch.keys(set, 0), inner, outer);
        batch.rows[set] = row;
        if (++batch.numRows == CMedianKeys::kNumSets)
            Take(batch);
    }

    struct SBatch
    {
        explicit SBatch(int numKeys) : count(numKeys), keys(numKeys, kGreatestRiseKey + 1) {}

        int count;
        CMedianKeys keys;
        std::array<int, CMedianKeys::kNumSets> rows{};
        int numRows = 0;
    };

    /// The mean of the two middle rises, as SelectMedian forms it: their sum is exact, and so is the mean of one rise
    /// with itself.
    void Take(SBatch& batch)
    {
        const auto middles = batch.keys.SelectMiddle(batch.numRows);
        for (int set = 0; set < batch.numRows; ++set)
        {
            const double lower = batch.keys(set, middles[set].first) - kMaxRise;
            const double upper = batch.keys(set, middles[set].second) - kMaxRise;
            profile_[batch.rows[set]] = (lower + upper) * 0.5;
        }
        batch.numRows = 0;
    }

    std::vector<double>& profile_;
    std::array<SBatch, 2> batches_{SBatch(kSectorWidth), SBatch(kSectorWidth - 1)}; ///< by the parity of the rises
};
static_assert(kSectorWidth == 32, "a row is two blocks of 16 pixels, and the batch of even rows holds all of them");
/// Every column of a sector, as the bits of FindReflections.
constexpr std::uint32_t kAllColumns = 0xFFFFFFFFU;

/// The columns of the kSectorWidth pixels that are brighter than kReflectionLevel, as bits.
std::uint32_t FindReflections(const unsigned char* pixels)
{
    const __m128i level = _mm_set1_epi8(static_cast<char>(kReflectionLevel));
    const auto findInBlock = [&](const unsigned char* block) {
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        const auto isAtMostLevel = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(values, level), level));
        return ~static_cast<std::uint32_t>(isAtMostLevel) & 0xFFFFU;
    };
    return findInBlock(pixels) | findInBlock(pixels + kSectorWidth / 2) << kSectorWidth / 2;
}

SSectorProfile MeasureSector(const GreyImage& band)
{
    std::uint32_t hasReflection = 0;
    std::vector<double> profile(band.height() - 1);
    CRowMedians medians(profile);
    int numSearchedRows = band.height() - 3;
    for (int row = 0; row < band.height() - 1; ++row)
    {
        const std::uint32_t reflections = FindReflections(band[row]);
        hasReflection |= reflections;
        if (reflections == kAllColumns)
            --numSearchedRows;
        else
            medians.Add(row, band[row], band[row + 1], reflections);
    }
    medians.Finish();

    profile.front() = 0.0;
    SmoothMovingAverage(profile, 3);
    return {FindPeaks(profile.data(), numSearchedRows, kPeakFraction),
            kSectorWidth - static_cast<int>(std::bitset<kSectorWidth>(hasReflection).count())};
}

// The first peak of a profile is the pupil edge unless it lies early in the band, where it may be the rim of a
// reflection, or a later one is clearly stronger. The limits below are band rows and grey levels per row, and were
// found by experiment.

int ChooseRowAmongReflections(const std::vector<SPeak>& peaks)
{
    const auto [p0, v0] = peaks[0];
    const auto [p1, v1] = peaks[1];
    if (p0 <= 5)
        return peaks.size() > 2 && v1 < peaks[2].value ? peaks[2].index : p1;
    const bool takeSecond =
        (p0 <= 14 && 2 * v0 < v1 && p1 - p0 < 20) || (p0 <= 10 && 2 * v1 < v0) || (p0 <= 9 && p1 - p0 < 25);
    return takeSecond ? p1 : p0;
}

bool PrefersSecondPeak(const SPeak& first, const SPeak& second)
{
    const auto [p0, v0] = first;
    const auto [p1, v1] = second;
    if (p0 <= 4)
        return v1 > v0 && p1 < 35;
    if (p0 <= 6)
        return v1 > v0 && p1 < 30;
    if (p0 <= 14)
        return 2 * v0 < v1 && p1 - p0 < 15;
    if (p0 <= 15)
        return 1.5 * v0 < v1 && p1 < 34;
    if (p0 <= 18)
        return (2.5 * v0 < v1 && p1 < 34) || (v0 + 3.0 < v1 && p1 <= 30);
    return false;
}

int ChooseRowInCleanSector(const std::vector<SPeak>& peaks)
{
    // Whether peak i stands out after two that are about level.
    const auto standsOut = [&](std::size_t i, int endRow) {
        return peaks.size() > i && peaks[i - 1].value - peaks[i - 2].value <= 2.0 &&
               peaks[i].value > 2 * peaks[i - 1].value && peaks[i].index < endRow;
    };
    if (peaks[1].value - peaks[0].value <= 2.0 && standsOut(3, 25))
        return peaks[3].index;
    if (standsOut(2, 24))
        return peaks[2].index;
    return peaks[PrefersSecondPeak(peaks[0], peaks[1]) ? 1 : 0].index;
}

/// The point at this distance along a sector's middle column, whose direction has four decimals.
SPoint2D<int> GetSectorPoint(int sector, int distance, const SPoint2D<double>& centre)
{
    constexpr double kDecimals = 1e4;
    const int column = sector * kSectorWidth + kSectorWidth / 2 - 1;
    const double angle = column * 2 * kPi / kPolarWidth;
    return TruncatePoint({std::ceil(distance * (Round(std::cos(angle) * kDecimals) / kDecimals) + centre.x),
                          std::ceil(distance * (Round(std::sin(angle) * kDecimals) / kDecimals) + centre.y)});
}

/// Fits the points, drops those that disagree with the fit, and fits the rest. Returns the centre of the last fit.
std::optional<SPoint2D<double>> FitAgreeingPoints(CFourierRep<double>& boundary, const CContour<int>& points,
                                                  SPoint2D<double> centre, int order)
{
    if (points.GetNumPoints() < kMinEdgePoints)
        return std::nullopt;
    boundary.Fit(points, centre, order);
    CContour<double> samples;
    std::vector<double> radii;
    boundary.Evaluate(samples, radii, kNumFitSamples, centre);

    const auto kept = KeepPointsNearBoundary(points, centre, radii, kOutlierMargin);
    if (kept.GetNumPoints() < kMinEdgePoints)
        return std::nullopt;
    if (kept.GetNumPoints() < points.GetNumPoints())
    {
        CBoundingBox box({kStandardWidth - 1, kStandardHeight - 1});
        for (const auto& sample : samples)
            box.AddMaximumFirst(TruncatePoint(sample));
        centre = PointToDouble(box.GetCentre());
    }
    boundary.Fit(kept, centre, kept.GetNumPoints() == kNumSectors ? kFullOrder : kPlainOrder);
    return centre;
}

} // namespace

const CPolarRefinements::SBoundary* CPolarRefinements::Find(const CCircle<int>& circle, const GreyView& image)
{
    const std::tuple key{circle.GetX(), circle.GetY(), circle.GetRadius()};
    if (const auto known = known_.find(key); known != known_.end())
        return &known->second;
    if (known_.size() == Bounds::Lift(kMaxCircles))
        return nullptr;

    const CUnwrapPupilBoundaryRefine refine;
    SBoundary found;
    refine.Refine(found.boundary, found.centre, CircleToDouble(circle),
                  UnwrapAbout(image, circle.GetCentre(), refine.GetNumRowsRead(circle.GetRadius())));
    return &known_.emplace(key, std::move(found)).first->second;
}

bool RefinePupilBoundary(SPoint2D<double>& centre, CFourierRep<double>& boundary, const SCircleCandidate& candidate,
                         const GreyView& image, CPolarRefinements& refinements)
{
    if (candidate.circle.GetRadius() >= kMinRadiusToRefine)
    {
        const auto* const refined = refinements.Find(CircleToInt(candidate.circle), image);
        if (!refined)
            return false;
        centre = refined->centre;
        boundary = refined->boundary;
        if (boundary.GetMeanRadius() >= kMinRefinedRadius &&
            boundary.GetContour(kNumDeviationPoints, centre).GetRmsDistance(candidate.circle) <=
                kMaxDeviationFromCandidate)
            return true;
    }
    boundary.Fit(candidate.contour, candidate.circle.GetCentre(), kPlainOrder);
    centre = candidate.circle.GetCentre();
    return true;
}

void CUnwrapPupilBoundaryRefine::Refine(CFourierRep<double>& boundary, SPoint2D<double>& centre,
                                        const CCircle<double>& circle, const GreyImage& polar) const
{
    centre = {};
    CheckPolarWidth(polar.width());
    auto refined = circle;
    FindBoundary(boundary, refined, polar, kPlainOrder);
    if (refined.GetRadius() > 0.0)
        centre = refined.GetCentre();
}

void CUnwrapPupilBoundaryRefine::RefineToContour(CContour<double>& contour, CFourierRep<double>& boundary,
                                                 const CCircle<int>& circle, const GreyImage& polar, int order,
                                                 double factor) const
{
    contour.Clear();
    CheckPolarWidth(polar.width());
    if (!(halfWidth_ * factor < circle.GetRadius()))
        return;

    auto refined = CircleToDouble(circle);
    FindBoundary(boundary, refined, polar, order);
    if (!(refined.GetRadius() > 0.0))
        return;
    contour = boundary.GetContour(kNumBoundaryPoints, refined.GetCentre());
    for (auto& point : contour)
        point.x -= 1.0; // stored templates depend on this shift
}

void CUnwrapPupilBoundaryRefine::FindBoundary(CFourierRep<double>& boundary, CCircle<double>& circle,
                                              const GreyImage& polar, int order) const
{
    std::optional<SPoint2D<double>> centre;
    try
    {
        centre = FitAgreeingPoints(boundary, FindEdgePoints(circle, polar), circle.GetCentre(), order);
    }
    catch (...)
    {
        centre.reset(); // such as an edge point on the centre
    }

    if (!centre)
        boundary = {};
    circle = {centre.value_or(SPoint2D<double>()), boundary.GetMeanRadius()};
}

CContour<int> CUnwrapPupilBoundaryRefine::FindEdgePoints(const CCircle<double>& circle, const GreyImage& polar) const
{
    const int radius = RoundToInt(circle.GetRadius());
    const int firstRow = std::max(radius - GetBandHalfWidth(), 0);
    const int endRow = std::min<int>(GetNumRowsRead(radius), polar.height());

    CContour<int> points;
    for (int sector = 0; sector < kNumSectors; ++sector)
    {
        const auto profile = MeasureSector(CutBand(polar, sector, firstRow, endRow, 2 * GetBandHalfWidth()));
        if (const auto row = ChooseEdgeRow(profile.peaks, profile.numCleanColumns))
            points.Append(GetSectorPoint(sector, firstRow + *row, circle.GetCentre()));
    }
    return points;
}

std::optional<int> CUnwrapPupilBoundaryRefine::ChooseEdgeRow(const std::vector<SPeak>& peaks, int numCleanColumns) const
{
    constexpr int kMinUsableColumns = 16;
    constexpr int kMinCleanColumns = 30;
    const int lastRowOfFalseLonePeak = IsNarrow() ? 2 : 5;

    if (peaks.size() == 1 && peaks[0].index > lastRowOfFalseLonePeak)
        return peaks[0].index;
    if (peaks.size() < 2 || numCleanColumns < kMinUsableColumns)
        return std::nullopt;
    return numCleanColumns < kMinCleanColumns ? ChooseRowAmongReflections(peaks) : ChooseRowInCleanSector(peaks);
}

} // namespace Velnor::Segmentation
