#include "Template/TemplateMatcher.h"

#include "Template/BitCount.h"
#include "Template/Processor.h"
#include "Template/TemplateInfo.h"
#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"

#include <cstring>

namespace Velnor::Template
{
namespace
{

using Word = std::uint64_t;
constexpr int kWordSize = sizeof(Word);
constexpr int kWordsPerPlane = (kBytesPerPlane + kWordSize - 1) / kWordSize;
using PlaneWords = std::array<Word, kWordsPerPlane>;

/// The plane whose distance alone chooses the rotation in the first pass.
constexpr int kGuidePlane = 2;

/// Only a pair that scores below this is worth the search over all planes of all rotations.
constexpr double kCloseScore = 0.25;

/// Brings unrelated eyes, which differ in half the bits of each plane, to 0.5.
constexpr double kScoreScale = 8.0;

Word Load(const unsigned char* bytes)
{
    Word word = 0;
    std::memcpy(&word, bytes, kWordSize);
    return word;
}

/// A plane is neither aligned nor a whole number of words. Its last word is read so that it ends with the plane, and
/// so repeats five bytes of the word before it; the combined mask leaves those out.
Word LoadWord(const unsigned char* rotation, int plane, int index)
{
    const int offset = index < kWordsPerPlane - 1 ? index * kWordSize : kBytesPerPlane - kWordSize;
    return Load(rotation + plane * kBytesPerPlane + offset);
}

constexpr unsigned char kFreshBytesOfLastWord[kWordSize] = {0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF};
static_assert(kBytesPerPlane % kWordSize == 3);

struct SMatch
{
    double score = 1.0;
    int numCells = 0; ///< usable in both rotations
};

/// All rotations of one template.
struct SRotations
{
    const unsigned char* operator[](int index) const { return data + kHeaderSize + index * kBytesPerRotation; }

    const unsigned char* data;
    int count;
};

template <typename BitCount>
class CTemplateMatcher
{
public:
    bool Compare(const unsigned char* a, const unsigned char* b, VEL::SComparisonResult& result)
    {
        result = {};
        SRotations probes{a, CTemplateInfo(a).GetNumRotations()};
        SRotations gallery{b, CTemplateInfo(b).GetNumRotations()};
        if (probes.count < 1 || gallery.count < 1)
            return false;
        if (probes.count > gallery.count)
            std::swap(probes, gallery);
        const unsigned char* const probe = probes[probes.count / 2];

        auto match = FindBestRotation(probe, gallery);
        if (match.score < kCloseScore)
            match = FindBestScore(probe, gallery);
        if (match.numCells > 0)
            result = {true, (kNumSelectedCells - match.numCells) * 100.0 / kNumSelectedCells, match.score};
        return result.valid;
    }

private:
    /// Sets the combined mask, and returns its number of cells.
    int CombineMasks(const unsigned char* probe, const unsigned char* rotation)
    {
        int count = 0;
        for (int i = 0; i < kWordsPerPlane; ++i)
        {
            mask_[i] = LoadWord(probe, kMaskPlane, i) & LoadWord(rotation, kMaskPlane, i);
            if (i == kWordsPerPlane - 1)
                mask_[i] &= Load(kFreshBytesOfLastWord);
            count += BitCount::Count(mask_[i]);
        }
        return count;
    }

    /// The Hamming distance of one plane under the combined mask.
    int CountDifferences(const unsigned char* probe, const unsigned char* rotation, int plane) const
    {
        int count = 0;
        for (int i = 0; i < kWordsPerPlane; ++i)
            count += BitCount::Count((LoadWord(probe, plane, i) ^ LoadWord(rotation, plane, i)) & mask_[i]);
        return count;
    }

    // The two passes form the score in different orders, which round differently; each is the reported one.

    /// The score at the first rotation whose guide plane differs in the least fraction of the common cells.
    SMatch FindBestRotation(const unsigned char* probe, const SRotations& gallery)
    {
        // Fractions are compared crosswise, which is exact, and never chooses a rotation without common cells.
        int bestIndex = 0;
        int bestDifferences = 1;
        int bestCells = 1;
        for (int i = 0; i < gallery.count; ++i)
        {
            const int cells = CombineMasks(probe, gallery[i]);
            const int differences = CountDifferences(probe, gallery[i], kGuidePlane);
            const bool isBetter = differences * bestCells < bestDifferences * cells;
            bestIndex = isBetter ? i : bestIndex;
            bestDifferences = isBetter ? differences : bestDifferences;
            bestCells = isBetter ? cells : bestCells;
        }

        const unsigned char* const best = gallery[bestIndex];
        const double cells = CombineMasks(probe, best);
        double product = 1.0;
        for (int plane = 0; plane < kNumSubbands; ++plane)
            product *= CountDifferences(probe, best, plane);
        return {product / (cells * cells * cells * cells) * kScoreScale, static_cast<int>(cells)};
    }

    /// The least score of all rotations. One without common cells gives 0 / 0, which never compares as less.
    SMatch FindBestScore(const unsigned char* probe, const SRotations& gallery)
    {
        SMatch best;
        for (int i = 0; i < gallery.count; ++i)
        {
            const double cells = CombineMasks(probe, gallery[i]);
            double score = kScoreScale;
            for (int plane = 0; plane < kNumSubbands; ++plane)
                score *= CountDifferences(probe, gallery[i], plane) / cells;
            if (score < best.score)
                best = {score, static_cast<int>(cells)};
        }
        return best;
    }

    PlaneWords mask_{};
};

} // namespace

bool CompareTemplateData(const unsigned char* a, const unsigned char* b, VEL::SComparisonResult& result)
{
    return g_cpuHasPopcnt ? CompareWithInstruction(a, b, result) : CompareWithTable(a, b, result);
}

VELNOR_WITH_POPCNT bool CompareWithInstruction(const unsigned char* a, const unsigned char* b,
                                               VEL::SComparisonResult& result)
{
    return CTemplateMatcher<SInstructionBitCount>().Compare(a, b, result);
}

bool CompareWithTable(const unsigned char* a, const unsigned char* b, VEL::SComparisonResult& result)
{
    return CTemplateMatcher<STableBitCount>().Compare(a, b, result);
}

} // namespace Velnor::Template
