#include "FileIO/Codecs/PgxCodec.h"

#include "FileIO/Codecs/TextScanner.h"

namespace Velnor::FileIO
{

bool IsPgx(const Bytes& start)
{
    return StartsWith(start, "PG");
}

std::optional<SDecodedImage> DecodePgx(const Bytes& file)
{
    // "PG", the byte order, an optional sign, the depth in bits, the width and the height.
    CTextScanner scanner(file);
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
    const bool endsWithReturn = scanner.GetNumRemaining() > 0 && *scanner.GetPosition() == '\r';
    if (!scanner.EndHeader() || (endsWithReturn && !scanner.EndHeader()))
        return std::nullopt;

    CheckClaimedSize(*width, *height);
    CheckSampleFormat(*depth <= 8);
    if (scanner.GetNumRemaining() < std::int64_t{*width} * *height)
        return std::nullopt;

    SDecodedImage image(*width, *height, 1, EColourSpace::kGrey);
    std::copy_n(scanner.GetPosition(), image.components[0].size(), image.components[0].begin());
    return image;
}

} // namespace Velnor::FileIO
