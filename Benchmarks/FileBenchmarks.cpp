// The cost of reading image files that claim far more than they hold, beside that of the costliest honest files of
// as many pixels. Each is read once, as a host reads it: the header, then the pixels.

#include "Benchmarks.h"
#include "FormatFiles.h"
#include "Support/ColourTableBmp.h"
#include "Support/TemporaryFolder.h"
#include "Support/TerminatedPassesJpeg2000.h"

#include <Velnor/Velnor.h>

#include <benchmark/benchmark.h>
#include <openjpeg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

constexpr int kHonestSide = 8192;

/// Where the files made here stay until the process ends.
const CTemporaryFolder& GetFolder()
{
    static const CTemporaryFolder folder;
    return folder;
}

/// Options of OpenJPEG's encoder, as opj_compress takes them.
struct SNoiseCoding
{
    int blockSize = 64;    ///< -b
    int precinctSize = 0;  ///< -c, of the highest resolution; 0 for none
    int numLayers = 1;     ///< -r 100,80,60,40,20,10,5,3,2,1 for ten, the last without loss
    bool isIrreversible{}; ///< -I
    int guardBits = 2;     ///< -GuardBits
    int regionShift = 0;   ///< -ROI c=0,U=
    int blockStyle = 0;    ///< -M
};

void EncodeNoise(const std::string& path, const SNoiseCoding& coding)
{
    opj_image_cmptparm_t component{};
    component.dx = component.dy = 1;
    component.w = component.h = kHonestSide;
    component.prec = 8;
    const std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)> image(
        opj_image_create(1, &component, OPJ_CLRSPC_GRAY), opj_image_destroy);
    image->x1 = image->y1 = kHonestSide;
    std::mt19937 random(1);
    std::generate_n(image->comps[0].data, std::size_t{kHonestSide} * kHonestSide, [&] { return random() % 256; });

    opj_cparameters_t options;
    opj_set_default_encoder_parameters(&options);
    options.cblockw_init = options.cblockh_init = coding.blockSize;
    if (coding.precinctSize > 0) // halved for each lower resolution
    {
        options.csty |= 0x01;
        options.res_spec = 1;
        options.prcw_init[0] = options.prch_init[0] = coding.precinctSize;
    }
    constexpr float kTenRates[] = {100, 80, 60, 40, 20, 10, 5, 3, 2, 1};
    options.tcp_numlayers = coding.numLayers;
    std::copy_n(coding.numLayers == 10 ? kTenRates : kTenRates + 9, coding.numLayers, options.tcp_rates);
    options.cp_disto_alloc = 1;
    options.irreversible = coding.isIrreversible;
    options.roi_compno = coding.regionShift > 0 ? 0 : -1;
    options.roi_shift = coding.regionShift;
    options.mode = coding.blockStyle;
    const std::string guardBits = "GUARD_BITS=" + std::to_string(coding.guardBits);
    const char* const extraOptions[] = {guardBits.c_str(), nullptr};
    const std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)> codec(opj_create_compress(OPJ_CODEC_J2K),
                                                                           opj_destroy_codec);
    const std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)> stream(
        opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE), opj_stream_destroy);
    if (!opj_setup_encoder(codec.get(), &options, image.get()) ||
        !opj_encoder_set_extra_options(codec.get(), extraOptions) ||
        !opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        throw std::runtime_error("OpenJPEG could not write " + path);
}

/// Writes a large file in a child process, since the writer's large blocks would change how the allocator serves the
/// reading.
std::string WriteInChild(const char* name, const std::function<void(const std::string&)>& write)
{
    auto path = GetFolder().Name(name);
    if (const pid_t child = fork(); child == 0)
    {
        write(path);
        _exit(0);
    }
    else if (int status = 0; child < 0 || waitpid(child, &status, 0) != child || status != 0)
        throw std::runtime_error("Could not write " + path);
    return path;
}

/// Noise coded without loss by OpenJPEG, as a bare code stream: the costliest kind of honest file.
std::string WriteHonestNoise(const char* name, const SNoiseCoding& coding)
{
    return WriteInChild(name, [=](const std::string& path) { EncodeNoise(path, coding); });
}

/// Noise coded in code-blocks of high throughput by OpenJPH's program, given its options. It names the bare code stream
/// that it writes .j2c, which the library reads named .jp2.
std::string WriteHighThroughputNoise(const char* name, const std::vector<std::string>& options)
{
    const auto noise = WriteInChild("noise-source.pgm", [](auto& path) { WriteNoisePgm(path, EPgmForm::kBinary); });
    const auto stream = WriteInChild("noise.j2c", [&](const std::string& path) {
        std::vector<const char*> arguments{"ojph_compress", "-i", noise.c_str(), "-o", path.c_str()};
        for (const auto& option : options)
            arguments.push_back(option.c_str());
        arguments.push_back(nullptr);
        if (std::freopen("/dev/null", "w", stdout) != nullptr)
            execvp(arguments[0], const_cast<char* const*>(arguments.data()));
        _exit(1); // not installed
    });
    auto path = GetFolder().Name(name);
    std::filesystem::rename(stream, path);
    std::filesystem::remove(noise);
    return path;
}

/// Each of the 16 layers of its 16,384 code-blocks of 64 by 64 gives each 164 passes, each ending a segment: 16.8 MB
/// of packets, for which OpenJPEG keeps 8 KB each.
std::string WriteTerminatedPasses()
{
    auto path = GetFolder().Name("terminated-passes.jp2");
    WriteTerminatedPassesCodeStream(path, kHonestSide, kHonestSide, 6, 16);
    return path;
}

/// Appends big-endian fields to a JPEG 2000 code stream.
class CCodeStream
{
public:
    CCodeStream& Put(std::uint64_t value, int numBytes)
    {
        for (int shift = 8 * (numBytes - 1); shift >= 0; shift -= 8)
            bytes_.push_back(static_cast<unsigned char>(value >> shift));
        return *this;
    }

    /// The start, and the size marker of one unsigned component of 8 bits, in one tile.
    CCodeStream& Start(std::uint32_t side)
    {
        Put(0xFF4F, 2).Put(0xFF51, 2).Put(41, 2).Put(0, 2).Put(side, 4).Put(side, 4).Put(0, 8).Put(side, 4);
        return Put(side, 4).Put(0, 8).Put(1, 2).Put(0x070101, 3);
    }

    /// A coding style of one resolution and precincts of 2^`precinctExponent`, and no quantisation.
    CCodeStream& Style(int blockExponent, int numLayers, int precinctExponent)
    {
        Put(0xFF52, 2).Put(13, 2).Put(1, 1).Put(0, 1).Put(static_cast<std::uint32_t>(numLayers), 2).Put(0, 1).Put(0, 1);
        Put(static_cast<std::uint32_t>(blockExponent - 2), 1).Put(static_cast<std::uint32_t>(blockExponent - 2), 1);
        Put(0, 1).Put(1, 1).Put(static_cast<std::uint32_t>(precinctExponent * 17), 1);
        return Put(0xFF5C, 2).Put(4, 2).Put(0x40, 1).Put(8 << 3, 1);
    }

    /// One tile-part holding all that follows it, up to the end.
    CCodeStream& TilePart() { return Put(0xFF90, 2).Put(10, 2).Put(0, 2).Put(0, 4).Put(0, 1).Put(1, 1).Put(0xFF93, 2); }

    void End(const std::string& path)
    {
        Put(0xFFD9, 2);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    }

    std::vector<unsigned char>& GetBytes() { return bytes_; }

private:
    std::vector<unsigned char> bytes_;
};

/// What costs OpenJPEG most for each byte of a file: packets that bring nothing, one byte each, here 4.2 million of
/// them in the 256 layers of 16,384 precincts of 2048 by 2048 pixels.
std::string WriteEmptyPackets()
{
    auto path = GetFolder().Name("empty-packets.jp2");
    constexpr int kSide = 2048;
    constexpr int kPrecinctExponent = 4;
    constexpr int kNumLayers = 256;
    CCodeStream stream;
    stream.Start(kSide).Style(kPrecinctExponent, kNumLayers, kPrecinctExponent).TilePart();
    stream.GetBytes().resize(stream.GetBytes().size() +
                             std::size_t{kSide >> kPrecinctExponent} * (kSide >> kPrecinctExponent) * kNumLayers);
    stream.End(path);
    return path;
}

/// Its colour table claims 2^30 - 16 entries: the file takes 4 GB, but no room on a disk.
std::string WriteBmpWithHugeTable()
{
    auto path = GetFolder().Name("huge-table.bmp");
    WriteColourTableBmp(path, (1u << 30) - 16, 0);
    return path;
}

/// A PGM of one pixel, followed by a gigabyte that no reader needs; the file takes no room on a disk.
std::string WritePgmWithTrailingGigabyte()
{
    auto path = GetFolder().Write("trailing.pgm", {'P', '5', ' ', '1', ' ', '1', ' ', '2', '5', '5', ' ', 7});
    std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
    return path;
}

/// Reads a file as a host does; `expected` is the code of the call that ends the reading.
void ReadFile(benchmark::State& state, const std::function<std::string()>& makeFile, int expected)
{
    const auto path = makeFile();
    for ([[maybe_unused]] auto run : state)
    {
        state.PauseTiming(); // giving back what earlier benchmarks left is no part of the reading
        const double before = StartMeasuringMemory();
        state.ResumeTiming();
        VEL_Image image;
        int code = VEL_ReadImageHeader(&image, path.c_str());
        if (code == VEL_OK)
        {
            std::vector<unsigned char> pixels(static_cast<std::size_t>(image.width) * image.height);
            image.data = pixels.data();
            code = VEL_LoadImage(&image, path.c_str());
        }
        Expect(code, expected);
        state.counters["MB"] = GetPeakMemory() - before;
    }
}

struct SFileCase
{
    const char* name;
    std::function<std::string()> file;
    int expected; ///< of the call that ends the reading
};

std::function<std::string()> Fixture(const std::string& name)
{
    return [name] { return VELNOR_FIXTURES + name; };
}

std::function<std::string()> BenchmarkFile(const std::string& name)
{
    return [name] { return VELNOR_BENCHMARK_FILES + name; };
}

std::function<std::string()> Written(const char* name, void (*write)(const std::string&))
{
    return [=] { return WriteInChild(name, write); };
}

std::function<std::string()> Noise(const char* name, const SNoiseCoding& coding)
{
    return [name, coding] { return WriteHonestNoise(name, coding); };
}

std::function<std::string()> HighThroughputNoise(const char* name, const std::vector<std::string>& options)
{
    return [name, options] { return WriteHighThroughputNoise(name, options); };
}

template <std::size_t Size>
void Register(const SFileCase (&files)[Size])
{
    for (const auto& [name, file, expected] : files)
        benchmark::RegisterBenchmark((std::string("ReadFile/") + name).c_str(), ReadFile, file, expected)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}

void RegisterHonestJpeg2000Files()
{
    const SFileCase files[] = {
        // Noise of 8192 by 8192 from OpenJPEG, and eyes of 640 by 480 from Pillow and opj_compress.
        {"HonestNoise", Noise("noise.jp2", {}), VEL_OK},
        {"HonestNoiseInBlocksOf16", Noise("noise-16.jp2", {16}), VEL_OK},
        // The costliest honest files that are read, in memory and in time, and two whose headers allow far more.
        {"HonestNoiseInPrecinctsOf64", Noise("noise-p64.jp2", {64, 64}), VEL_OK},
        {"HonestNoiseInBlocksOf16TenLayers97", Noise("noise-16-10-97.jp2", {16, 0, 10, true}), VEL_OK},
        {"HonestNoiseWith7GuardBits", Noise("noise-g7.jp2", {64, 0, 1, false, 7}), VEL_OK},
        {"HonestNoiseWithAShiftedRegion", Noise("noise-roi.jp2", {64, 0, 1, false, 2, 5}), VEL_OK},
        // Code-blocks of high throughput from OpenJPH: without loss, with the 9-7, and the costliest in memory.
        {"HonestHighThroughputNoise", HighThroughputNoise("noise-ht.jp2", {"-reversible", "true"}), VEL_OK},
        {"HonestHighThroughputNoise97", HighThroughputNoise("noise-ht-97.jp2", {}), VEL_OK},
        {"HonestHighThroughputNoiseInPrecinctsOf32",
         HighThroughputNoise("noise-ht-p32.jp2",
                             {"-reversible", "true", "-precincts", "{32,32}", "-block_size", "{32,32}"}),
         VEL_OK},
        // Honest options that cost more than the budget, refused.
        {"HonestNoiseInBlocksOf8", Noise("noise-8.jp2", {8}), VEL_ERROR_READ},
        {"HonestNoiseInPrecinctsOf32", Noise("noise-p32.jp2", {64, 32}), VEL_ERROR_READ},
        {"HonestNoiseInBlocksOf16EveryStyle", Noise("noise-16-m63.jp2", {16, 0, 1, false, 2, 0, 63}), VEL_ERROR_READ},
        {"HonestNoiseInBlocksOf16TenLayersEachPassEnded", Noise("noise-16-10-m4.jp2", {16, 0, 10, false, 2, 0, 4}),
         VEL_ERROR_READ},
        // The smallest tiles, precincts and code-blocks of Pillow and opj_compress.
        {"Honest640PillowTilesOf16", Fixture("640-pillow-tiles-16.jp2"), VEL_OK},
        {"Honest640PillowTilesOf32", Fixture("640-pillow-tiles-32.jp2"), VEL_OK},
        {"Honest640PillowPrecinctsOf16", Fixture("640-pillow-precincts-16.jp2"), VEL_OK},
        {"Honest640PillowPrecinctsOf32", Fixture("640-pillow-precincts-32.jp2"), VEL_OK},
        {"Honest640PillowBlocksOf4By4", Fixture("640-pillow-blocks-4x4.jp2"), VEL_OK},
        {"Honest640PillowBlocksOf4By8", Fixture("640-pillow-blocks-4x8.jp2"), VEL_OK},
        {"Honest640TilesOf16", Fixture("640-tiles-16.jp2"), VEL_OK},
        {"Honest640PrecinctsOf32", Fixture("640-precincts-32.jp2"), VEL_OK},
    };
    Register(files);
}

void RegisterHostileFiles()
{
    const SFileCase files[] = {
        // Files that claim more than they hold, or cost more than an honest file of their size once.
        {"CodeBlocksOf4", Fixture("blocks-4x4.jp2"), VEL_ERROR_READ},
        {"FourComponents", Fixture("four-components.jp2"), VEL_ERROR_FAILED},
        {"NarrowResolution", Fixture("narrow-resolution.jp2"), VEL_ERROR_READ},
        {"ManyPasses", Fixture("many-passes.jp2"), VEL_ERROR_READ},
        {"CodeBlocksOfATilePart", Fixture("tile-part-blocks.jp2"), VEL_ERROR_READ},
        {"CodeBlocksOfAComponent", Fixture("component-blocks.jp2"), VEL_ERROR_READ},
        {"BitPlanesOfAComponent", Fixture("component-exponents.jp2"), VEL_ERROR_READ},
        {"ShiftedRegion", Fixture("region-shift.jp2"), VEL_ERROR_READ},
        {"PaletteWithoutMapping", Fixture("palette-unmapped.jp2"), VEL_ERROR_READ},
        {"PaletteBeforeTheHeaderBox", Fixture("palette-before-header.jp2"), VEL_ERROR_READ},
        {"CodeStreamInTheHeaderBox", Fixture("code-stream-in-header.jp2"), VEL_ERROR_READ},
        {"SubSampledComponents", Fixture("sub-sampled.jp2"), VEL_ERROR_READ},
        {"ProgressionChanges", Fixture("progression-changes.jp2"), VEL_ERROR_READ},
        {"TerminatedPasses", WriteTerminatedPasses, VEL_ERROR_READ},
        // Coding styles inside a marker segment that OpenJPEG does not know, where it finds them, and a reader that
        // follows the lengths does not.
        {"HiddenLayers256", Fixture("hidden-layers-256.jp2"), VEL_ERROR_READ},
        {"HiddenLayers2048", Fixture("hidden-layers-2048.jp2"), VEL_ERROR_READ},
        {"HiddenCodeBlocksOf4", Fixture("hidden-blocks-4x4.jp2"), VEL_ERROR_READ},
        {"BmpWithAHugeColourTable", WriteBmpWithHugeTable, VEL_OK},
        {"PgmWithATrailingGigabyte", WritePgmWithTrailingGigabyte, VEL_OK},
        // Within what an honest file of their size may cost, and so read.
        {"CodeBlocksOf16By8", BenchmarkFile("blocks-16x8.jp2"), VEL_OK},
        {"26PassesOnOneByte", BenchmarkFile("passes-26.jp2"), VEL_OK},
        {"EmptyPackets", WriteEmptyPackets, VEL_OK},
    };
    Register(files);
}

std::function<std::string()> PngBehindEmptyBlocks(const char* name, std::uint32_t width, std::uint32_t height,
                                                  std::size_t numBlockPairs)
{
    return [=] {
        return WriteInChild(name, [=](auto& path) { WritePngBehindEmptyBlocks(path, width, height, numBlockPairs); });
    };
}

std::function<std::string()> PngBehindChunks(const char* name, const char* chunkName, const Bytes& body, int count)
{
    return [=] { return WriteInChild(name, [=](auto& path) { WritePngBehindChunks(path, chunkName, body, count); }); };
}

// The costliest honest files of the other formats, each format's costliest kind of byte, and the files that cost
// more than an honest one of their size once.

void RegisterPnmPgxAndBmpFiles()
{
    const SFileCase files[] = {
        {"HonestPgmNoise", Written("noise.pgm", [](auto& path) { WriteNoisePgm(path, EPgmForm::kBinary); }), VEL_OK},
        {"PgmOfOneSampleARow", Written("column.pgm", [](auto& path) { WriteNoisePgm(path, EPgmForm::kOneSampleARow); }),
         VEL_OK},
        {"HonestTextPgmNoise", Written("noise-text.pgm", [](auto& path) { WriteNoisePgm(path, EPgmForm::kText); }),
         VEL_OK},
        {"TextPgmOf8BytesASample",
         Written("noise-wide.pgm", [](auto& path) { WriteNoisePgm(path, EPgmForm::kWideText); }), VEL_OK},
        {"TextPgmOfCommentsBetweenSamples",
         Written("comments.pgm", [](auto& path) { WriteNoisePgm(path, EPgmForm::kCommentedText); }), VEL_OK},
        {"HonestPgxNoise", Written("noise-pgx.pgm", WriteNoisePgx), VEL_OK},
        {"BmpOfOnePixelARow", Written("column.bmp", WriteBmpOfOnePixelARow), VEL_OK},
    };
    Register(files);
}

void RegisterPngFiles()
{
    // Pairs of empty dynamic blocks: 151 MB, 300 MB and 2.35 GB; then as many as an honest file of 8192 by 8192 may
    // hold, 75.4 MB, and as many as the count lets an image of one pixel a row hold, 9.1 MB.
    constexpr std::size_t kPairsOf151Mb = 6'565'000;
    constexpr std::size_t kPairsOf300Mb = 13'043'000;
    constexpr std::size_t kPairsOf2350Mb = 102'174'000;
    constexpr std::size_t kMostPairsOfAnHonestSize = 3'280'000;
    constexpr std::size_t kMostPairsOfOnePixelARow = 395'000;
    const SFileCase files[] = {
        {"HonestPngNoiseInAPaletteWithTransparency",
         Written("noise.png", [](auto& path) { WriteHonestPngNoise(path, EPngForm::kPaletteWithTransparency); }),
         VEL_OK},
        {"HonestPngOfOnePixelARowFlushedAfterEach",
         Written("column.png", [](auto& path) { WriteHonestPngNoise(path, EPngForm::kOnePixelARowFlushed); }), VEL_OK},
        {"PngWithCompressedText", Written("text.png", WritePngWithCompressedText), VEL_OK},
        {"PngBehindUnusedChunks", Written("unused.png", WritePngBehindUnusedChunks), VEL_ERROR_READ},
        {"PngBehindEmptyDynamicBlocks", PngBehindEmptyBlocks("blocks.png", 1, 1, kPairsOf151Mb), VEL_ERROR_READ},
        {"Png2048By2048BehindEmptyDynamicBlocks", PngBehindEmptyBlocks("blocks-2048.png", 2048, 2048, kPairsOf300Mb),
         VEL_ERROR_READ},
        {"Png8192By8192BehindEmptyDynamicBlocks", PngBehindEmptyBlocks("blocks-8192.png", 8192, 8192, kPairsOf2350Mb),
         VEL_ERROR_READ},
        {"Png8192By8192OfEmptyBlocksAsManyAsAnHonestSize",
         PngBehindEmptyBlocks("honest-blocks.png", 8192, 8192, kMostPairsOfAnHonestSize), VEL_OK},
        {"PngOfOnePixelARowOfEmptyBlocksAsManyAsCounted",
         PngBehindEmptyBlocks("column-blocks.png", 1, kMostPngSide, kMostPairsOfOnePixelARow), VEL_OK},
        {"PngBehindEmptyImageDataChunks", PngBehindChunks("empty-chunks.png", "IDAT", {}, 13'000'000), VEL_ERROR_READ},
        {"PngBehindARepeatedTransparencyChunk", PngBehindChunks("repeated-chunks.png", "tRNS", {0, 0}, 12'000'000),
         VEL_ERROR_READ},
    };
    Register(files);
}

void RegisterJpegFiles()
{
    const SFileCase files[] = {
        {"JpegFrameBehindApplicationData", Written("behind.jpg", WriteJpegBehindApplicationData), VEL_OK},
        {"JpegOfHeight0", Written("no-height.jpg", WriteJpegOfHeight0), VEL_ERROR_READ},
        {"JpegOfLongestCodesAndRestarts", Written("longest.jpg", WriteBaselineJpegOfLongestCodes), VEL_OK},
        {"ProgressiveJpegOf100ScansOfEndOfBandRuns",
         Written("runs.jpg", [](auto& path) { WriteProgressiveJpegOfEndOfBandRuns(path, false); }), VEL_OK},
        {"ProgressiveJpegOfEndOfBandRunsAndRestarts",
         Written("runs-restarts.jpg", [](auto& path) { WriteProgressiveJpegOfEndOfBandRuns(path, true); }), VEL_OK},
        {"HonestArithmeticJpegNoise", Written("noise.jpg", [](auto& path) { WriteArithmeticJpegNoise(path, false); }),
         VEL_OK},
        {"ArithmeticJpegOf99Scans", Written("noise-99.jpg", [](auto& path) { WriteArithmeticJpegNoise(path, true); }),
         VEL_ERROR_READ},
        {"ArithmeticJpegOfMostDecisions",
         Written("decisions.jpg", [](auto& path) { WriteArithmeticJpegOfMostDecisions(path, false); }), VEL_ERROR_READ},
        {"ArithmeticJpegOfRandomDecisions",
         Written("random.jpg", [](auto& path) { WriteArithmeticJpegOfMostDecisions(path, true); }), VEL_ERROR_READ},
        {"ArithmeticJpegOf100ScansOfThinBands", Written("thin.jpg", WriteArithmeticJpegOfThinBands), VEL_OK},
    };
    Register(files);
}

} // namespace

void RegisterFileBenchmarks()
{
    RegisterHonestJpeg2000Files();
    RegisterHostileFiles();
    RegisterPnmPgxAndBmpFiles();
    RegisterPngFiles();
    RegisterJpegFiles();
}
