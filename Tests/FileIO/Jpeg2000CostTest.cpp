/*
 * Checks the cost estimate for JPEG 2000 files in two ways. Random layouts go both through the
 * library's tile count and through a plain recount that visits each precinct, code-block grid and
 * packet position one by one, and the totals have to agree. Fixture files, and files altered on
 * disk, then go through the header reader and the packet reader, whose claims are compared with
 * known totals or with the budget for a file. In both helpers that open files, the size has to be
 * read before the tiles, and the layout is used only after that.
 */
#include "FileIO/Codecs/Jpeg2000Cost.h"
#include "Support/TemporaryFolder.h"
#include "Support/TerminatedPassesJpeg2000.h"
#include "Support/Testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

using namespace Velnor::FileIO;

namespace
{

// Divides by a power of two, rounding up: adding one less than the divisor carries a remainder
// into the next whole unit. CeilPow2(9, 2) is (9 + 3) >> 2 = 3, and CeilPow2(8, 2) is 11 >> 2 = 2.
// An exponent of 0 returns the value unchanged.
std::int64_t CeilPow2(std::int64_t value, int exponent)
{
    return (value + (std::int64_t{1} << exponent) - 1) >> exponent;
}

// Adds up the levels of a tag tree, halving both sides and rounding up until one node is left.
// Leaves of 3 by 2 give 6, then 2 by 1 gives 2, then the root gives 1: 9 nodes in all. If either
// side is 0, the first pass returns 0.
std::int64_t CountNodesSlowly(std::int64_t width, std::int64_t height)
{
    std::int64_t numNodes = 0;
    for (;;)
    {
        numNodes += width * height;
        if (width * height <= 1)
            return numNodes;
        width = (width + 1) / 2;
        height = (height + 1) / 2;
    }
}

// A half-open rectangle: x1 and y1 lie just outside it, so x0 == x1 means it is empty.
// Intersections may leave x1 below x0, which users of the area have to allow for.
struct SArea
{
    std::int64_t x0, y0, x1, y1;
};

/// The precincts of one band, one after the other.
void CountBandSlowly(SJpeg2000TileCounts& counts, const SArea& band, std::int64_t across, std::int64_t down,
                     std::int64_t originX, std::int64_t originY, int cellWidth, int cellHeight, int blockWidth,
                     int blockHeight)
{
    // If across is 0 the loop does not run, so the modulo and the division below never see a zero
    // divisor.
    for (std::int64_t precinct = 0; precinct < across * down; ++precinct)
    {
        // The remainder and the quotient bind tighter than the shift, so the column or row is
        // found first and then scaled to samples. With 3 precincts across, precinct 4 is column 1
        // of row 1.
        const auto x = originX + (precinct % across << cellWidth);
        const auto y = originY + (precinct / across << cellHeight);
        const SArea cell{std::max(x, band.x0), std::max(y, band.y0),
                         std::min(x + (std::int64_t{1} << cellWidth), band.x1),
                         std::min(y + (std::int64_t{1} << cellHeight), band.y1)};
        // The block grid is anchored at 0, not at the cell, so a cell cut off-grid touches partial
        // blocks at both ends. Samples 5 to 9 with blocks of 4 give 3 - 1 = 2 blocks. The clamp to
        // 0 catches cells that lie wholly outside the band, whose far edge comes before their near
        // one.
        const auto blocksAcross = std::max<std::int64_t>(CeilPow2(cell.x1, blockWidth) - (cell.x0 >> blockWidth), 0);
        const auto blocksDown = std::max<std::int64_t>(CeilPow2(cell.y1, blockHeight) - (cell.y0 >> blockHeight), 0);
        // A precinct counts even when it holds no block, as it still has a packet.
        ++counts.numPrecincts;
        counts.numBlocks += blocksAcross * blocksDown;
        // Each precinct of a band has two tag trees of the same shape, one for the inclusion of
        // blocks and one for their missing bit-planes.
        counts.numTreeNodes += 2 * CountNodesSlowly(blocksAcross, blocksDown);
    }
}

/// Every band of one resolution of a tile-component, as OpenJPEG sets them up.
void CountResolutionSlowly(SJpeg2000TileCounts& counts, const SArea& area, const SJpeg2000Coding& coding, int r)
{
    // Resolution 0 is the smallest, so it is halved most often. With 6 resolutions, r = 0 gives
    // level 5 and r = 5 gives level 0, the full size.
    const int level = coding.numResolutions - 1 - r;
    const SArea resolution{CeilPow2(area.x0, level), CeilPow2(area.y0, level), CeilPow2(area.x1, level),
                           CeilPow2(area.y1, level)};
    const int pdx = coding.precinctWidths[r];
    const int pdy = coding.precinctHeights[r];
    // Precincts are anchored at 0 too, so the area is widened to whole precincts before counting.
    // From 10 to 20 with precincts of 8, left is 8 and the far edge becomes 24, which makes 2. An
    // empty side has to be tested apart, because widening an empty off-grid range would give 1.
    const auto left = (resolution.x0 >> pdx) << pdx;
    const auto top = (resolution.y0 >> pdy) << pdy;
    const auto across = resolution.x0 == resolution.x1 ? 0 : ((CeilPow2(resolution.x1, pdx) << pdx) - left) >> pdx;
    const auto down = resolution.y0 == resolution.y1 ? 0 : ((CeilPow2(resolution.y1, pdy) << pdy) - top) >> pdy;
    // Above resolution 0 the bands have half the resolution's sampling, so a precinct covers half
    // as many samples of a band each way. The exponent must be at least 1 there, or the shifts in
    // CountBandSlowly would be negative.
    const int cellWidth = r == 0 ? pdx : pdx - 1;
    const int cellHeight = r == 0 ? pdy : pdy - 1;
    for (int band = r == 0 ? 0 : 1; band <= (r == 0 ? 0 : 3); ++band)
    {
        // Bit 0 of the band number marks high-pass across and bit 1 high-pass down; such a band
        // takes the odd positions, hence the offset of half its sampling distance. For 0 to 5 at
        // level 0, band 1 spans ceil(-1 / 2) = 0 to ceil(4 / 2) = 2 across and band 2 spans 0 to
        // 3, together the 5 samples.
        const std::int64_t shiftX = r == 0 ? 0 : (band & 1) << level;
        const std::int64_t shiftY = r == 0 ? 0 : (band >> 1) << level;
        const int shift = r == 0 ? level : level + 1;
        const SArea extent{CeilPow2(area.x0 - shiftX, shift), CeilPow2(area.y0 - shiftY, shift),
                           CeilPow2(area.x1 - shiftX, shift), CeilPow2(area.y1 - shiftY, shift)};
        // Left and top are multiples of the precinct size, so halving them is exact. A code-block
        // may not be larger than its precinct's share of the band, hence the smaller of the two
        // exponents.
        CountBandSlowly(counts, extent, across, down, r == 0 ? left : CeilPow2(left, 1),
                        r == 0 ? top : CeilPow2(top, 1), cellWidth, cellHeight, std::min(coding.blockWidth, cellWidth),
                        std::min(coding.blockHeight, cellHeight));
    }
}

/// The slow, obvious twin of the count.
SJpeg2000TileCounts CountSlowly(const SJpeg2000Layout& layout, std::int64_t tile)
{
    SJpeg2000TileCounts counts;
    const auto area = layout.GetTile(tile);
    for (std::size_t c = 0; c < layout.components.size(); ++c)
    {
        const auto& coding = layout.GetCoding(tile, static_cast<int>(c));
        const auto& component = layout.components[c];
        // Maps the tile from the image's grid to the component's own samples, rounding both edges
        // up, so neighbouring tiles meet without a gap or an overlap.
        const SArea tileComponent{
            (area.x0 + component.stepX - 1) / component.stepX, (area.y0 + component.stepY - 1) / component.stepY,
            (area.x1 + component.stepX - 1) / component.stepX, (area.y1 + component.stepY - 1) / component.stepY};
        for (int r = 0; r < coding.numResolutions; ++r)
            CountResolutionSlowly(counts, tileComponent, coding, r);
    }
    return counts;
}

/// OpenJPEG's packet iterator through one progression, loop by loop: a step for each component, resolution or
/// precinct that a loop passes, and for each layer of a precinct that the position loops meet.
class CSlowWalk
{
public:
    // Caps the progression's last layer at what the tile has, so a change that names more layers
    // adds no steps for them.
    CSlowWalk(const SJpeg2000Layout& layout, std::int64_t tile, const SJpeg2000Progression& progression)
        : layout_(layout), tile_(tile), area_(layout.GetTile(tile)), p_(progression),
          numLayers_(std::clamp(progression.endLayer, 0, layout.GetTileCoding(tile).numLayers))
    {}

    // Orders 2 to 4 add to steps_, so an object is good for one call; the test makes a new one for
    // each progression. An order outside 0 to 4 counts nothing.
    double Count()
    {
        if (p_.firstComponent >= static_cast<int>(layout_.components.size()))
            return 0;
        switch (p_.order)
        {
        case 0:
        case 1: // the nesting of layers and resolutions makes no difference to the count
            return CountLayers();
        case 2:
            // The positions come from the grid of all components, even those outside the
            // progression's range. A component without resolution r still costs its one step; with
            // 3 layers, one whose precinct starts here costs 1 + 3 = 4.
            for (int r = p_.firstResolution; r < p_.endResolution; ++r)
                Walk(0, static_cast<int>(layout_.components.size()), [&](std::int64_t x, std::int64_t y) {
                    for (int c = p_.firstComponent; c < p_.endComponent; ++c)
                        steps_ += 1 + (r < GetCoding(c).numResolutions && StartsPrecinct(c, r, x, y) ? numLayers_ : 0);
                });
            return steps_;
        case 3:
            Walk(0, static_cast<int>(layout_.components.size()), [&](std::int64_t x, std::int64_t y) {
                for (int c = p_.firstComponent; c < p_.endComponent; ++c)
                    steps_ += 1 + CountResolutionsAt(c, x, y);
            });
            return steps_;
        case 4:
            // Here each component is walked on its own grid, unlike the two orders above, so the
            // positions differ from component to component.
            for (int c = p_.firstComponent; c < p_.endComponent; ++c)
                Walk(c, c + 1, [&](std::int64_t x, std::int64_t y) { steps_ += 1 + CountResolutionsAt(c, x, y); });
            return steps_;
        default:
            return 0;
        }
    }

private:
    static std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return (a + b - 1) / b; }

    const SJpeg2000Coding& GetCoding(int c) const { return layout_.GetCoding(tile_, c); }

    // Precincts across and down for one resolution, by the same rule as CountResolutionSlowly,
    // reached straight from the tile's area. Rounding up twice, by the component's step and then
    // by the level, equals rounding up once by their product, which StartsPrecinct relies on.
    std::pair<std::int64_t, std::int64_t> CountPrecincts(int c, int r) const
    {
        const auto& coding = GetCoding(c);
        const auto& component = layout_.components[c];
        const int level = coding.numResolutions - 1 - r;
        const auto x0 = CeilDiv(CeilDiv(area_.x0, component.stepX), std::int64_t{1} << level);
        const auto x1 = CeilDiv(CeilDiv(area_.x1, component.stepX), std::int64_t{1} << level);
        const auto y0 = CeilDiv(CeilDiv(area_.y0, component.stepY), std::int64_t{1} << level);
        const auto y1 = CeilDiv(CeilDiv(area_.y1, component.stepY), std::int64_t{1} << level);
        const int pdx = coding.precinctWidths[r], pdy = coding.precinctHeights[r];
        return {x0 == x1 ? 0 : CeilPow2(x1, pdx) - (x0 >> pdx), y0 == y1 ? 0 : CeilPow2(y1, pdy) - (y0 >> pdy)};
    }

    double CountLayers() const
    {
        double steps = 0;
        for (int l = 0; l < numLayers_; ++l)
            for (int r = p_.firstResolution; r < p_.endResolution; ++r)
                for (int c = p_.firstComponent; c < p_.endComponent; ++c)
                {
                    // A component with fewer resolutions gets zero precincts, but the loop still
                    // passes it, so it adds 1. With 2 layers and a single resolution of 2 by 3
                    // precincts, the sum is 2 * (1 + 6) = 14.
                    const auto [across, down] = r < GetCoding(c).numResolutions
                                                    ? CountPrecincts(c, r)
                                                    : std::pair<std::int64_t, std::int64_t>();
                    steps += 1 + static_cast<double>(across * down);
                }
        return steps;
    }

    // Stops at the component's own resolutions, so missing ones add no step here, unlike in order
    // 2. Two resolutions that both start a precinct with 3 layers give 2 * (1 + 3) = 8; the caller
    // adds 1 for the component.
    double CountResolutionsAt(int c, std::int64_t x, std::int64_t y) const
    {
        double steps = 0;
        for (int r = p_.firstResolution; r < std::min(p_.endResolution, GetCoding(c).numResolutions); ++r)
            steps += 1 + (StartsPrecinct(c, r, x, y) ? numLayers_ : 0);
        return steps;
    }

    /// Whether a position starts a precinct of a resolution of a component, as OpenJPEG decides it.
    bool StartsPrecinct(int c, int r, std::int64_t x, std::int64_t y) const
    {
        const auto& coding = GetCoding(c);
        const std::int64_t dx = layout_.components[c].stepX, dy = layout_.components[c].stepY;
        const int level = coding.numResolutions - 1 - r;
        // The precinct's exponent as measured at full size. From 31 on the position is passed
        // over, so such precincts add no layers in the position orders.
        const int rpx = coding.precinctWidths[r] + level, rpy = coding.precinctHeights[r] + level;
        if (rpx >= 31 || rpy >= 31)
            return false;
        const auto trx0 = CeilDiv(area_.x0, dx << level), try0 = CeilDiv(area_.y0, dy << level);
        const auto [across, down] = CountPrecincts(c, r);
        // A precinct starts on its grid, or at the tile's edge if that edge cuts through one. With
        // step 1, level 1 and a width exponent of 7, the grid is 256; a tile from x = 10 has trx0
        // = 5, and 5 << 1 = 10 is off the grid, so x = 10 starts one too.
        return (y % (dy << rpy) == 0 || (y == area_.y0 && ((try0 << level) % (std::int64_t{1} << rpy)) != 0)) &&
               (x % (dx << rpx) == 0 || (x == area_.x0 && ((trx0 << level) % (std::int64_t{1} << rpx)) != 0)) &&
               across != 0 && down != 0 && trx0 != CeilDiv(area_.x1, dx << level) &&
               try0 != CeilDiv(area_.y1, dy << level);
    }

    // Visits the tile's positions on the finest precinct spacing among the given components. Each
    // needs at least one resolution, or the spacing stays 0 and the remainder below divides by
    // zero.
    template <typename Visit>
    void Walk(int firstC, int endC, const Visit& visit) const
    {
        std::int64_t stepX = 0, stepY = 0;
        for (int c = firstC; c < endC; ++c)
            for (int r = 0; r < GetCoding(c).numResolutions; ++r)
            {
                const int level = GetCoding(c).numResolutions - 1 - r;
                const auto sx = std::int64_t{layout_.components[c].stepX} << (GetCoding(c).precinctWidths[r] + level);
                const auto sy = std::int64_t{layout_.components[c].stepY} << (GetCoding(c).precinctHeights[r] + level);
                stepX = stepX == 0 ? sx : std::min(stepX, sx);
                stepY = stepY == 0 ? sy : std::min(stepY, sy);
            }
        // The first step goes only as far as the next multiple of the spacing, and later ones are
        // whole. From 10 with a spacing of 8, the positions are 10, 16, 24.
        for (auto y = area_.y0; y < area_.y1; y += stepY - y % stepY)
            for (auto x = area_.x0; x < area_.x1; x += stepX - x % stepX)
                visit(x, y);
    }

    // Only referred to, so the layout has to outlive the walk; the area and the progression are
    // copies.
    const SJpeg2000Layout& layout_;
    std::int64_t tile_;
    SJpeg2000Area area_;
    SJpeg2000Progression p_;
    int numLayers_;
    double steps_ = 0;
};

// Draws sizes as exponents, so blocks are 4 to 64 samples a side. A precinct exponent of 0 is
// drawn for resolution 0 alone, since the higher ones lose 1 when split into bands.
SJpeg2000Coding MakeRandomCoding(std::mt19937& random)
{
    const auto draw = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    SJpeg2000Coding coding;
    coding.numResolutions = draw(1, 6);
    coding.blockWidth = draw(2, 6);
    coding.blockHeight = draw(2, 6);
    for (int r = 0; r < coding.numResolutions; ++r)
    {
        coding.precinctWidths[r] = static_cast<std::uint8_t>(draw(r == 0 ? 0 : 1, 7));
        coding.precinctHeights[r] = static_cast<std::uint8_t>(draw(r == 0 ? 0 : 1, 7));
    }
    return coding;
}

} // namespace

TEST(Jpeg2000Cost, CountsPrecinctsAndCodeBlocksAsTheSlowWay)
{
    // The fixed seed repeats the same trials on each run with a given standard library, so the
    // trial and tile numbers in a failure lead back to its layout.
    std::mt19937 random(7);
    const auto draw = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    for (int trial = 0; trial < 300; ++trial)
    {
        SJpeg2000Layout layout;
        layout.image = {draw(0, 40), draw(0, 40), 0, 0};
        layout.image.x1 = layout.image.x0 + draw(1, 400);
        layout.image.y1 = layout.image.y0 + draw(1, 400);
        const auto tileWidth = draw(1, 300), tileHeight = draw(1, 300);
        // The first tile starts at or before the image but has to reach into it, and not start
        // below 0. With the image at 10 and a width of 4, the start is 7 to 10 and the end 11 to
        // 14.
        const auto tileX = layout.image.x0 - draw(0, std::min<int>(tileWidth - 1, layout.image.x0));
        const auto tileY = layout.image.y0 - draw(0, std::min<int>(tileHeight - 1, layout.image.y0));
        layout.firstTile = {tileX, tileY, tileX + tileWidth, tileY + tileHeight};
        // Rounds up so that the last, partial tile counts. With x1 = 100, tileX = 7 and a width of
        // 30, (93 + 29) / 30 = 4 tiles, starting at 7, 37, 67 and 97. The grid has to be set
        // before the tiles and codings are made, as their number follows from it.
        layout.numTilesAcross = (layout.image.x1 - tileX + tileWidth - 1) / tileWidth;
        layout.numTilesDown = (layout.image.y1 - tileY + tileHeight - 1) / tileHeight;
        layout.components.resize(static_cast<std::size_t>(draw(1, 3)));
        // Three in four steps are 1, so both the exact comparison of steps and the looser one
        // below get layouts to work on.
        const auto drawStep = [&] { return draw(0, 3) == 0 ? draw(2, 3) : 1; };
        for (auto& component : layout.components)
            component = {drawStep(), drawStep(), 8, false};
        layout.tiles.resize(static_cast<std::size_t>(layout.GetNumTiles()));
        for (auto& tileCoding : layout.tiles)
        {
            tileCoding.numLayers = draw(1, 3);
            // Order 5 matches no case in CSlowWalk and counts no steps there, which tests how the
            // fast count treats an unknown order.
            tileCoding.order = draw(0, 5);
            tileCoding.numProgressionChanges = draw(0, 2) == 0 ? draw(1, 3) : 0;
            for (int i = 0; i < tileCoding.numProgressionChanges; ++i)
                tileCoding.progressionChanges[i] = {
                    draw(0, 5), draw(0, 3),
                    draw(0, 3), draw(0, 4),
                    draw(0, 8), draw(0, static_cast<int>(layout.components.size()))}; // as the reader caps it
        }
        for (std::int64_t i = 0; i < layout.GetNumTiles() * static_cast<std::int64_t>(layout.components.size()); ++i)
            layout.coding.push_back(MakeRandomCoding(random));

        for (std::int64_t tile = 0; tile < layout.GetNumTiles(); ++tile)
        {
            const auto fast = CountJpeg2000Tile(layout, tile);
            const auto slow = CountSlowly(layout, tile);
            ASSERT_EQ(fast.numPrecincts, slow.numPrecincts) << trial << " " << tile;
            ASSERT_EQ(fast.numBlocks, slow.numBlocks) << trial << " " << tile;
            ASSERT_EQ(fast.numTreeNodes, slow.numTreeNodes) << trial << " " << tile;
            // Sums whole numbers in a double, which stays exact up to 2^53, so comparing for
            // equality is sound.
            double numSteps = 0;
            for (const auto& progression : layout.GetProgressions(tile))
                numSteps += CSlowWalk(layout, tile, progression).Count();
            // Sparser components may have precincts where the position loops never stop; the count takes them all.
            if (layout.HasWholeComponents())
                ASSERT_EQ(fast.numProgressionSteps, numSteps) << trial << " " << tile;
            else
                ASSERT_GE(fast.numProgressionSteps, numSteps) << trial << " " << tile;
        }
    }
}

namespace
{

constexpr double kNoLimit = 1e18;

/// The claims of each tile of a file, read as the codec reads them.
std::vector<SJpeg2000Claims> ReadClaims(const std::string& name, double maxWork = kNoLimit)
{
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(name.c_str(), "rb"), std::fclose);
    unsigned char start[2] = {};
    EXPECT_EQ(std::fread(start, 1, 2, file.get()), 2u) << name;
    // A bare code stream begins with the bytes FF 4F, its start marker, while a JP2 file begins
    // with a box; the last argument tells the reader which it has.
    CJpeg2000HeaderReader header(file.get(), static_cast<std::int64_t>(std::filesystem::file_size(name)),
                                 start[0] == 0xFF && start[1] == 0x4F);
    EXPECT_TRUE(header.ReadSize() && header.ReadTiles()) << name;
    std::vector<SJpeg2000Claims> claims;
    for (std::int64_t tile = 0; tile < header.GetLayout().GetNumTiles(); ++tile)
        claims.push_back(ReadJpeg2000Packets(file.get(), header.GetLayout(), tile, maxWork));
    return claims;
}

} // namespace

TEST(Jpeg2000Packets, FollowEveryPacketThatOtherProgramsWrite)
{
    // Their packets end where their tiles' data ends only if every length and every bit was read as written.
    for (const char* name :
         {"ramp.jp2", "tiled-code-stream.jp2", "tile-parts-code-stream.jp2", "blocks-16-layers.jp2",
          "one-resolution.jp2", "irreversible.jp2", "pillow.jp2", "pillow-irreversible-code-stream.jp2", "magick.jp2",
          "styles.jp2", "noise-bypass.jp2", "noise-styles.jp2", "changed-progression.jp2", "guard-bits-and-region.jp2",
          "640-pillow-tiles-16.jp2", "640-pillow-precincts-16.jp2", "640-pillow-blocks-4x8.jp2",
          "640-precincts-32.jp2"})
        for (const auto& claims : ReadClaims(Fixture(name)))
            EXPECT_TRUE(claims.isKnown) << name;
    // Code-blocks of high throughput, whose passes fall to segments otherwise.
    for (const char* name :
         {"high-throughput-code-stream.jp2", "high-throughput-tiles.jp2", "high-throughput-grok.jp2"})
        for (const auto& claims : ReadClaims(Fixture(name)))
            EXPECT_TRUE(claims.isKnown) << name;
}

TEST(Jpeg2000Packets, CountWhatTheHeadersClaimAndWhatDecodingRuns)
{
    // 16 code-blocks of 64 by 64, given 164 passes in each of 2 layers, each pass a segment; their bit-planes end
    // decoding after 25.
    const CTemporaryFolder folder;
    const auto name = folder.Name("passes.jp2");
    WriteTerminatedPassesCodeStream(name, 256, 256, 6, 2);
    const auto claims = ReadClaims(name).at(0);
    ASSERT_TRUE(claims.isKnown);
    // The 16 blocks cover all 256 by 256 samples, and each sample is charged for the 25 passes
    // that run, not for the 328 that the two layers claim.
    EXPECT_EQ(claims.numSamplePasses, 256 * 256 * 25);
    EXPECT_EQ(claims.numPieceLists, 16);
    EXPECT_EQ(claims.numPieceRecords, 16 * 511);
    EXPECT_EQ(claims.numExtraSegmentRecords, 16 * (330 - 10));

    // A length past the tile's data, or a reading that would take too long, leaves only what the markers allow.
    auto bytes = ReadBytes(name);
    bytes[bytes.size() - 10] = 0x40; // among the last packet's lengths
    EXPECT_FALSE(ReadClaims(folder.Write("long.jp2", bytes)).at(0).isKnown);
    // Half the work that the full reading took is too little to finish, so the reader has to give
    // up. The work it reports is still above the limit, so a caller can tell that the limit was
    // passed.
    const auto stopped = ReadClaims(name, claims.work / 2).at(0);
    EXPECT_FALSE(stopped.isKnown);
    EXPECT_GT(stopped.work, claims.work / 2);
}

namespace
{

/// A bare code stream, open, and its headers read as the codec reads them.
struct SCodeStream
{
    // Takes bare code streams only, whatever the file's extension, since the last argument is
    // fixed instead of being found from the first bytes as in ReadClaims.
    explicit SCodeStream(const std::string& name)
        : file(std::fopen(name.c_str(), "rb"), std::fclose),
          header(file.get(), static_cast<std::int64_t>(std::filesystem::file_size(name)), true)
    {
        EXPECT_TRUE(header.ReadSize() && header.ReadTiles()) << name;
    }

    // Must stay declared before the header, which is built from its pointer; members are made in
    // this order and destroyed in reverse, so the file closes last.
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file;
    CJpeg2000HeaderReader header;
};

} // namespace

TEST(Jpeg2000Cost, CountsHighThroughputCodeBlocksAsOpenJpegDecodesThem)
{
    // OpenJPH's headers of 8192 by 8192 without loss: OpenJPEG decodes such a code-block in three passes at most,
    // whatever its bit-planes, and keeps a segment for each layer and one. Counted so, they claim less than an honest
    // file of their size costs; counted by their bit-planes, more.
    const auto name = Fixture("high-throughput-8192-header.jp2");
    const SCodeStream honest(name);
    // A copy, so that clearing the block style below leaves the header's own layout as it was
    // read.
    auto layout = honest.header.GetLayout();
    const auto budget = GetJpeg2000Budget(layout);
    const auto cost = EstimateJpeg2000Cost(layout);
    EXPECT_LT(cost.work, budget.work);
    EXPECT_LT(cost.peakBytes, budget.peakBytes);
    // Without the style flag the same blocks are costed by their bit-planes. The budget is still
    // the one taken from the unchanged layout.
    for (auto& coding : layout.coding)
        coding.blockStyle = 0;
    EXPECT_GT(EstimateJpeg2000Cost(layout).work, budget.work);

    // In code-blocks of 4 by 4, they claim more than such a file can cost, and are refused before any is decoded.
    const CTemporaryFolder folder;
    auto bytes = ReadBytes(name);
    const Bytes codingStyle{0xFF, 0x52};
    // In the coding style segment, the marker, length, style, progression order, layers, component
    // transform and number of decompositions take 2 + 2 + 1 + 1 + 2 + 1 + 1 = 10 bytes, so this
    // points at the block's width, with its height next.
    const auto blockSize = std::search(bytes.begin(), bytes.end(), codingStyle.begin(), codingStyle.end()) + 10;
    // The fields hold the exponent less 2, so 0 stands for 4 samples.
    blockSize[0] = blockSize[1] = 0;
    const SCodeStream small(folder.Write("small.jp2", bytes));
    EXPECT_ERROR(CFileIoError, "claims more than an honest file of its size costs",
                 CheckJpeg2000Cost(small.header.GetLayout(), small.file.get()));
}
