#include "FileIO/Codecs/Jpeg2000Codec.h"

#include "FileIO/Codecs/Jpeg2000Cost.h"

#include <openjpeg.h>

#include <cstring>
#include <memory>

namespace Velnor::FileIO
{
namespace
{

using namespace std::string_view_literals;

constexpr auto kJp2Signature = "\0\0\0\x0CjP  \r\n\x87\n"sv;
constexpr auto kCodeStreamSignature = "\xFF\x4F\xFF\x51"sv;
constexpr OPJ_SIZE_T kStreamBufferSize = 1 << 16;
constexpr auto kStreamFailure = static_cast<OPJ_SIZE_T>(-1);

using CodecPtr = std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)>;
using ImagePtr = std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)>;
using StreamPtr = std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)>;

/// Serves an open file to OpenJPEG.
StreamPtr OpenSource(const SInputFile& input)
{
    StreamPtr stream(opj_stream_create(kStreamBufferSize, OPJ_TRUE), opj_stream_destroy);
    if (!stream)
        return stream;
    opj_stream_set_user_data(stream.get(), input.file, nullptr);
    opj_stream_set_user_data_length(stream.get(), static_cast<OPJ_UINT64>(input.size));
    opj_stream_set_read_function(stream.get(), [](void* buffer, OPJ_SIZE_T size, void* data) {
        const auto count = std::fread(buffer, 1, size, static_cast<std::FILE*>(data));
        return count > 0 ? count : kStreamFailure;
    });
    opj_stream_set_skip_function(stream.get(), [](OPJ_OFF_T distance, void* data) -> OPJ_OFF_T {
        return std::fseek(static_cast<std::FILE*>(data), static_cast<long>(distance), SEEK_CUR) == 0 ? distance : -1;
    });
    opj_stream_set_seek_function(stream.get(), [](OPJ_OFF_T position, void* data) -> OPJ_BOOL {
        return std::fseek(static_cast<std::FILE*>(data), static_cast<long>(position), SEEK_SET) == 0;
    });
    return stream;
}

/// OpenJPEG could open the file itself, but would not tell whether closing it succeeded.
StreamPtr OpenSink(std::FILE* file)
{
    StreamPtr stream(opj_stream_create(kStreamBufferSize, OPJ_FALSE), opj_stream_destroy);
    if (!stream)
        return stream;
    opj_stream_set_user_data(stream.get(), file, nullptr);
    opj_stream_set_write_function(stream.get(), [](void* buffer, OPJ_SIZE_T size, void* data) {
        return std::fwrite(buffer, 1, size, static_cast<std::FILE*>(data)) == size ? size : kStreamFailure;
    });
    opj_stream_set_skip_function(stream.get(), [](OPJ_OFF_T distance, void* data) -> OPJ_OFF_T {
        return std::fseek(static_cast<std::FILE*>(data), static_cast<long>(distance), SEEK_CUR) == 0 ? distance : -1;
    });
    opj_stream_set_seek_function(stream.get(), [](OPJ_OFF_T position, void* data) -> OPJ_BOOL {
        return std::fseek(static_cast<std::FILE*>(data), static_cast<long>(position), SEEK_SET) == 0;
    });
    return stream;
}

/// OpenJPEG numbers the five progression orders as the markers do, and any other as unknown.
int GetOpenJpegOrder(int order)
{
    return order <= kComponentPositionResolutionLayer ? order : OPJ_PROG_UNKNOWN;
}

/// Of a field of OpenJPEG's, whatever its type, and one of the count's.
bool IsSame(std::int64_t read, std::int64_t counted)
{
    return read == counted;
}

bool IsComponentReadAsCounted(const opj_tccp_info_t& read, const SJpeg2000Coding& counted)
{
    const auto numResolutions = static_cast<std::size_t>(counted.numResolutions);
    // Of a quantisation derived from the lowest band, OpenJPEG tells that band's alone.
    constexpr OPJ_UINT32 kDerivedQuantisation = 1;
    const std::size_t numBands = read.qntsty == kDerivedQuantisation ? 1 : 3 * numResolutions - 2;
    // OpenJPEG 2.5 copies as many bytes of its precinct sizes as there are resolutions, and leaves the rest 0: the
    // first of every four sizes, whose values are below 256.
    const std::size_t numPrecinctSizes = (numResolutions + 3) / 4;
    return read.numresolutions == numResolutions && IsSame(read.cblkw, counted.blockWidth) &&
           IsSame(read.cblkh, counted.blockHeight) && IsSame(read.cblksty, counted.blockStyle) &&
           read.qmfbid == (counted.isReversible ? 1U : 0U) && IsSame(read.numgbits, counted.guardBits) &&
           read.roishift == counted.roiShift &&
           std::equal(read.prcw, read.prcw + numPrecinctSizes, counted.precinctWidths.begin()) &&
           std::equal(read.prch, read.prch + numPrecinctSizes, counted.precinctHeights.begin()) &&
           std::equal(read.stepsizes_expn, read.stepsizes_expn + numBands, counted.exponents.begin());
}

/// Once OpenJPEG has read the main header, and before it decodes anything, what it holds must be what was counted:
/// a reading that went otherwise may cost anything.
/// @throws CFileIoError where the readings differ
void CheckReadAsCounted(opj_codec_t* codec, const CJpeg2000HeaderReader& header)
{
    using InfoPtr = std::unique_ptr<opj_codestream_info_v2_t, void (*)(opj_codestream_info_v2_t*)>;
    const InfoPtr info(opj_get_cstr_info(codec), [](opj_codestream_info_v2_t* read) { opj_destroy_cstr_info(&read); });
    if (!info)
        VELNOR_THROW(CFileIoError, "Unable to decode image");
    const auto& layout = header.GetLayout();
    const auto& tile = header.GetMainTileCoding();
    const auto& read = info->m_default_tile_info;
    bool isAsCounted = info->tx0 == layout.firstTile.x0 && info->ty0 == layout.firstTile.y0 &&
                       info->tdx == layout.firstTile.GetWidth() && info->tdy == layout.firstTile.GetHeight() &&
                       info->tw == layout.numTilesAcross && info->th == layout.numTilesDown &&
                       info->nbcomps == layout.components.size() && IsSame(read.csty, tile.style) &&
                       read.prg == GetOpenJpegOrder(tile.order) && IsSame(read.numlayers, tile.numLayers);
    for (std::size_t component = 0; isAsCounted && component < layout.components.size(); ++component)
        isAsCounted = IsComponentReadAsCounted(read.tccp_info[component], header.GetMainCoding()[component]);
    if (!isAsCounted)
        VELNOR_THROW(CFileIoError, "OpenJPEG reads the JPEG 2000 header otherwise than it was counted");
}

ImagePtr RunDecoder(const SInputFile& input, OPJ_CODEC_FORMAT format, const CJpeg2000HeaderReader& counted)
{
    std::rewind(input.file);
    const auto stream = OpenSource(input);
    const CodecPtr codec(opj_create_decompress(format), opj_destroy_codec);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);

    opj_image_t* header = nullptr;
    const bool hasHeader = stream && codec && opj_setup_decoder(codec.get(), &parameters) &&
                           opj_decoder_set_strict_mode(codec.get(), OPJ_TRUE) &&
                           opj_read_header(stream.get(), codec.get(), &header);
    ImagePtr image(header, opj_image_destroy);
    if (hasHeader)
        CheckReadAsCounted(codec.get(), counted);
    if (!hasHeader || !opj_decode(codec.get(), stream.get(), header) || !opj_end_decompress(codec.get(), stream.get()))
        image.reset();
    return image;
}

/// A bare code stream names no colour space, and a profile none that OpenJPEG knows.
EColourSpace GetColourSpace(const opj_image_t& image)
{
    switch (image.color_space)
    {
    case OPJ_CLRSPC_GRAY:
        return EColourSpace::kGrey;
    case OPJ_CLRSPC_SRGB:
        return EColourSpace::kRgb;
    case OPJ_CLRSPC_UNKNOWN:
    case OPJ_CLRSPC_UNSPECIFIED:
        return image.numcomps < 3 ? EColourSpace::kGrey : EColourSpace::kRgb;
    default:
        return EColourSpace::kOther;
    }
}

SDecodedImage CopyComponents(const opj_image_t& source)
{
    SDecodedImage image(source.x1 - source.x0, source.y1 - source.y0, source.numcomps, GetColourSpace(source));
    for (std::size_t i = 0; i < image.components.size(); ++i)
    {
        const auto& component = source.comps[i];
        if (!component.data || component.w != source.x1 - source.x0 || component.h != source.y1 - source.y0)
            VELNOR_THROW(CFileIoError, "Unable to read component");
        CheckSampleFormat(component.prec <= 8); // a palette has a depth of its own
        // A signed sample keeps its bits: -1 becomes 255.
        std::transform(component.data, component.data + image.components[i].size(), image.components[i].begin(),
                       [](OPJ_INT32 sample) { return static_cast<unsigned char>(sample); });
    }
    return image;
}

opj_image_cmptparm_t GetComponentParameters(const GreyView& image)
{
    opj_image_cmptparm_t component{};
    component.dx = 1;
    component.dy = 1;
    component.w = image.width();
    component.h = image.height();
    component.prec = 8;
    return component;
}

opj_cparameters_t GetEncoderOptions(const GreyView& image, double rate)
{
    opj_cparameters_t options;
    opj_set_default_encoder_parameters(&options);
    options.tcp_numlayers = 1;
    options.tcp_rates[0] = static_cast<float>(1.0 / rate);
    options.cp_disto_alloc = 1;

    // Each further resolution halves the image, and must leave a pixel.
    while (std::min(image.width(), image.height()) >> (options.numresolution - 1) == 0)
        --options.numresolution;
    return options;
}

} // namespace

bool IsJpeg2000(const Bytes& start)
{
    return StartsWith(start, kJp2Signature) || StartsWith(start, kCodeStreamSignature);
}

std::optional<SDecodedImage> DecodeJpeg2000(const SInputFile& input)
{
    Bytes start(kCodeStreamSignature.size());
    start.resize(std::fread(start.data(), 1, start.size(), input.file));
    const bool isCodeStream = StartsWith(start, kCodeStreamSignature);

    CJpeg2000HeaderReader header(input.file, input.size, isCodeStream);
    if (!header.ReadSize())
        return std::nullopt;
    const auto& layout = header.GetLayout();
    const int numComponents = layout.GetNumOutputComponents();
    if (!SDecodedImage::CanBecomeGrey(numComponents))
        return SDecodedImage::MakeUndecoded(static_cast<int>(layout.image.GetWidth()),
                                            static_cast<int>(layout.image.GetHeight()), numComponents);
    // A component with fewer samples than the image has pixels is refused by the copy, so it is not decoded.
    if (!layout.HasWholeComponents())
        VELNOR_THROW(CFileIoError, "Unable to read component");
    CheckJpeg2000Tiles(layout);
    if (!header.ReadTiles())
        return std::nullopt;
    CheckJpeg2000Cost(layout, input.file);

    const auto image = RunDecoder(input, isCodeStream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2, header);
    if (!image)
        return std::nullopt;
    return CopyComponents(*image);
}

bool EncodeJp2(std::FILE* file, const GreyView& image, double rate)
{
    auto component = GetComponentParameters(image);
    const ImagePtr source(opj_image_create(1, &component, OPJ_CLRSPC_GRAY), opj_image_destroy);
    if (!source)
        VELNOR_THROW(CFileIoError, "Unable to create Jasper image");
    source->x1 = component.w;
    source->y1 = component.h;
    std::copy_n(image.data(), GetNumPixels(image), source->comps[0].data);

    auto options = GetEncoderOptions(image, rate);
    const auto stream = OpenSink(file);
    const CodecPtr codec(opj_create_compress(OPJ_CODEC_JP2), opj_destroy_codec);
    return stream && codec && opj_setup_encoder(codec.get(), &options, source.get()) &&
           opj_start_compress(codec.get(), source.get(), stream.get()) && opj_encode(codec.get(), stream.get()) &&
           opj_end_compress(codec.get(), stream.get());
}

} // namespace Velnor::FileIO
