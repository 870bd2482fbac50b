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

} // namespace

bool IsPnm(const Bytes& start)
{
    return FindKind(start) != nullptr;
}

std::optional<SDecodedImage> DecodePnm(const Bytes& file)
{
    const auto* kind = FindKind(file);
    CTextScanner scanner(file);
    if (!kind || !scanner.Accept(kind->signature))
        return std::nullopt;
    const auto width = scanner.ReadNumber();
    const auto height = scanner.ReadNumber();
    const auto maximum = scanner.ReadNumber();
    if (!width || !height || !maximum || *maximum == 0 || !scanner.EndHeader())
        return std::nullopt;

    CheckClaimedSize(*width, *height);
    CheckSampleFormat(*maximum <= 255);
    if (scanner.GetNumRemaining() < std::int64_t{*width} * *height * kind->numComponents)
        return std::nullopt;

    SDecodedImage image(*width, *height, kind->numComponents,
                        kind->numComponents == 1 ? EColourSpace::kGrey : EColourSpace::kRgb);
    if (!ReadSamples(image, scanner, kind->isText, *maximum))
        return std::nullopt;
    return image;
}

} // namespace Velnor::FileIO
