#include "FileIO/Codecs/PnmCodec.h"

#include "FileIO/Codecs/TextScanner.h"

#include <array>

namespace Velnor::FileIO
{
namespace
{

struct SKind
{
    const char* signature;
    bool isText;
    int numComponents;
};

constexpr SKind kKinds[] = {{"P2", true, 1}, {"P3", true, 3}, {"P5", false, 1}, {"P6", false, 3}};

/// The header, comments and all, lies in this much of the file's start.
constexpr std::int64_t kMaxHeaderBytes = 1 << 16;

/// Room for "255" and a blank, and then some: a text sample of 8 bits that takes more is not honest.
constexpr std::int64_t kMaxTextBytesPerSample = 8;

constexpr int kFullMaximum = 255;

const SKind* FindKind(const Bytes& start)
{
    for (const auto& kind : kKinds)
        if (StartsWith(start, kind.signature))
            return &kind;
    return nullptr;
}

struct SHeader
{
    const SKind* kind;
    int width;
    int height;
    int maximum;

    std::size_t GetNumRowSamples() const { return static_cast<std::size_t>(width) * kind->numComponents; }
};

/// Leaves the scanner at the samples.
std::optional<SHeader> ReadHeader(CTextScanner& scanner)
{
    const SKind* kind = nullptr;
    for (const auto& candidate : kKinds)
        if (!kind && scanner.Accept(candidate.signature))
            kind = &candidate;
    if (!kind)
        return std::nullopt;
    const auto width = scanner.ReadNumber();
    const auto height = scanner.ReadNumber();
    const auto maximum = scanner.ReadNumber();
    if (!width || !height || !maximum || *maximum == 0 || !scanner.EndHeader())
        return std::nullopt;
    return SHeader{kind, *width, *height, *maximum};
}

/// A row's samples, pixel by pixel. False if one is missing or above the maximum.
bool ReadRow(std::vector<unsigned char>& row, CTextScanner& scanner, const SHeader& header)
{
    if (!header.kind->isText && !scanner.Read(row.data(), row.size()))
        return false;
    for (auto& sample : row)
    {
        const auto value = header.kind->isText ? scanner.ReadNumber() : std::optional<int>(sample);
        if (!value || *value > header.maximum)
            return false;
        sample = static_cast<unsigned char>(*value);
    }
    return true;
}

/// As other programs read them: a sample s of maximum m below 255 becomes round(255 s / m), halves up.
void ScaleToFullRange(SDecodedImage& image, int maximum)
{
    if (maximum == kFullMaximum)
        return;
    std::array<unsigned char, kFullMaximum + 1> scaled{};
    for (int sample = 0; sample <= maximum; ++sample)
        scaled[sample] = static_cast<unsigned char>((2 * kFullMaximum * sample + maximum) / (2 * maximum));
    for (auto& component : image.components)
        for (auto& sample : component)
            sample = scaled[sample];
}

} // namespace

bool IsPnm(const Bytes& start)
{
    return FindKind(start) != nullptr;
}

std::optional<SDecodedImage> DecodePnm(const SInputFile& input)
{
    CTextScanner scanner(input.file, kMaxHeaderBytes);
    const auto header = ReadHeader(scanner);
    if (!header)
        return std::nullopt;

    CheckClaimedSize(header->width, header->height);
    CheckSampleFormat(header->maximum <= kFullMaximum);
    // Every sample takes a byte at least, and a text one no more than an honest file gives it.
    const auto numSamples = static_cast<std::int64_t>(header->GetNumRowSamples()) * header->height;
    const auto headerSize = scanner.GetNumPassed();
    if (input.size - headerSize < numSamples)
        return std::nullopt;
    scanner.LimitTo(headerSize + numSamples * (header->kind->isText ? kMaxTextBytesPerSample : 1));

    const int numComponents = header->kind->numComponents;
    SDecodedImage image(header->width, header->height, numComponents,
                        numComponents == 1 ? EColourSpace::kGrey : EColourSpace::kRgb);
    std::vector<unsigned char> row(header->GetNumRowSamples());
    for (int y = 0; y < header->height; ++y)
    {
        if (!ReadRow(row, scanner, *header))
            return std::nullopt;
        image.StoreRow(y, row.data());
    }
    ScaleToFullRange(image, header->maximum);
    return image;
}

} // namespace Velnor::FileIO
