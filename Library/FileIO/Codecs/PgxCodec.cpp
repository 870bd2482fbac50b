#include "FileIO/Codecs/PgxCodec.h"

#include "FileIO/Codecs/TextScanner.h"

namespace Velnor::FileIO
{

bool IsPgx(const Bytes& start)
{
    return StartsWith(start, "PG");
}

namespace
{

struct SHeader
{
    int depth;
    int width;
    int height;
};

/// Leaves the scanner at the samples.
std::optional<SHeader> ReadHeader(CTextScanner& scanner)
{
    // "PG", the byte order, an optional sign, the depth in bits, the width and the height.
    if (!scanner.Accept("PG") || !(scanner.Accept("ML") || scanner.Accept("LM")))
        return std::nullopt;
    // A sign changes nothing: a signed sample of 8 bits keeps its bits, so -1 becomes 255.
    if (!scanner.Accept("+"))
        scanner.Accept("-");
    const auto depth = scanner.ReadNumber();
    const auto width = scanner.ReadNumber();
    const auto height = scanner.ReadNumber();
    if (!depth || *depth == 0 || !width || !height)
        return std::nullopt;
    const bool endsWithReturn = scanner.Peek() == '\r';
    if (!scanner.EndHeader() || (endsWithReturn && !scanner.EndHeader()))
        return std::nullopt;
    return SHeader{*depth, *width, *height};
}

} // namespace

std::int64_t GetMostPgxBytes(const Bytes& start)
{
    CTextScanner scanner(start);
    const auto header = ReadHeader(scanner);
    if (!header)
        return static_cast<std::int64_t>(start.size());
    return scanner.GetNumPassed() + std::int64_t{header->width} * header->height;
}

std::optional<SDecodedImage> DecodePgx(const Bytes& file)
{
    CTextScanner scanner(file);
    const auto header = ReadHeader(scanner);
    if (!header)
        return std::nullopt;
    CheckClaimedSize(header->width, header->height);
    CheckSampleFormat(header->depth <= 8);
    if (static_cast<std::int64_t>(file.size()) - scanner.GetNumPassed() < std::int64_t{header->width} * header->height)
        return std::nullopt;

    SDecodedImage image(header->width, header->height, 1, EColourSpace::kGrey);
    scanner.Read(image.components[0].data(), image.components[0].size());
    return image;
}

} // namespace Velnor::FileIO
