#include "FileIO/Codecs/PnmCodec.h"

#include "FileIO/Codecs/TextScanner.h"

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

/// Room for "255" and a blank, and then some: a text sample of 8 bits that takes more is not honest.
constexpr std::int64_t kMaxTextBytesPerSample = 8;

const SKind* FindKind(const Bytes& start)
{
    for (const auto& kind : kKinds)
        if (StartsWith(start, kind.signature))
            return &kind;
    return nullptr;
}

/// The samples come pixel by pixel. False if one is missing or above the maximum.
bool ReadSamples(SDecodedImage& image, CTextScanner& scanner, bool isText, int maximum)
{
    const unsigned char* binary = scanner.GetPosition();
    for (std::size_t pixel = 0; pixel < image.components[0].size(); ++pixel)
        for (auto& component : image.components)
        {
            const auto sample = isText ? scanner.ReadNumber() : std::optional<int>(*binary++);
            if (!sample || *sample > maximum)
                return false;
            component[pixel] = static_cast<unsigned char>(*sample);
        }
    return true;
}

struct SHeader
{
    const SKind* kind;
    int width;
    int height;
    int maximum;

    std::int64_t GetNumSamples() const { return std::int64_t{width} * height * kind->numComponents; }
};

/// Leaves the scanner at the samples.
std::optional<SHeader> ReadHeader(CTextScanner& scanner, const Bytes& file)
{
    const auto* kind = FindKind(file);
    if (!kind || !scanner.Accept(kind->signature))
        return std::nullopt;
    const auto width = scanner.ReadNumber();
    const auto height = scanner.ReadNumber();
    const auto maximum = scanner.ReadNumber();
    if (!width || !height || !maximum || *maximum == 0 || !scanner.EndHeader())
        return std::nullopt;
    return SHeader{kind, *width, *height, *maximum};
}

} // namespace

bool IsPnm(const Bytes& start)
{
    return FindKind(start) != nullptr;
}

std::int64_t GetMostPnmBytes(const Bytes& start)
{
    CTextScanner scanner(start);
    const auto header = ReadHeader(scanner, start);
    if (!header)
        return static_cast<std::int64_t>(start.size());
    const auto headerSize = static_cast<std::int64_t>(start.size()) - scanner.GetNumRemaining();
    return headerSize + header->GetNumSamples() * (header->kind->isText ? kMaxTextBytesPerSample : 1);
}

std::optional<SDecodedImage> DecodePnm(const Bytes& file)
{
    CTextScanner scanner(file);
    const auto header = ReadHeader(scanner, file);
    if (!header)
        return std::nullopt;

    CheckClaimedSize(header->width, header->height);
    CheckSampleFormat(header->maximum <= 255);
    if (scanner.GetNumRemaining() < header->GetNumSamples())
        return std::nullopt;

    const int numComponents = header->kind->numComponents;
    SDecodedImage image(header->width, header->height, numComponents,
                        numComponents == 1 ? EColourSpace::kGrey : EColourSpace::kRgb);
    if (!ReadSamples(image, scanner, header->kind->isText, header->maximum))
        return std::nullopt;
    return image;
}

} // namespace Velnor::FileIO
