#include "FileIO/Codecs/JpegCodec.h"

#include "FileIO/JumpPoint.h"

#include <cstdio> // jpeglib.h needs it first

#include <jpeglib.h>

#include <jerror.h>

#include <limits>

namespace Velnor::FileIO
{
namespace
{

/// Each scan of a progressive file costs a pass over the image, and may be a few bytes long. Encoders write about ten.
constexpr int kMaxScans = 100;

/// More than a baseline file can take, with its longest codes for every coefficient: 208 bytes for 64 samples.
constexpr std::int64_t kMaxBytesPerSample = 4;
/// For tables, scan headers and restart markers.
constexpr std::int64_t kMaxOverheadBytes = 1 << 20;

/// Owns a libjpeg decompressor whose errors, and whose warnings of damage, end the call in progress.
class CDecompressor
{
public:
    CDecompressor()
    {
        state_.err = jpeg_std_error(&errors_);
        state_.client_data = this;
        errors_.error_exit = OnError;
        errors_.emit_message = OnMessage;
        progress_.progress_monitor = OnProgress;
    }

    CDecompressor(const CDecompressor&) = delete;
    CDecompressor& operator=(const CDecompressor&) = delete;
    ~CDecompressor() { jpeg_destroy_decompress(&state_); }

    const jpeg_decompress_struct& GetState() const { return state_; }

    bool ReadHeader(const Bytes& file)
    {
        return RunWithJumpPoint(jumpPoint_, [&] {
            jpeg_create_decompress(&state_);
            state_.progress = &progress_;
            jpeg_mem_src(&state_, file.data(), static_cast<unsigned long>(file.size()));
            jpeg_read_header(&state_, TRUE);
        });
    }

    bool ReadPixels(SDecodedImage& image)
    {
        Bytes row(image.width * image.components.size());
        return RunWithJumpPoint(jumpPoint_, [&] {
            jpeg_start_decompress(&state_);
            for (std::size_t y = 0; y < state_.output_height; ++y)
            {
                JSAMPROW samples = row.data();
                jpeg_read_scanlines(&state_, &samples, 1);
                image.StoreRow(y, samples);
            }
            jpeg_finish_decompress(&state_);
        });
    }

private:
    static CDecompressor& GetOwner(j_common_ptr state) { return *static_cast<CDecompressor*>(state->client_data); }

    [[noreturn]] static void OnError(j_common_ptr state) { std::longjmp(GetOwner(state).jumpPoint_, 1); }

    /// libjpeg only warns of a cut or corrupt file, and makes up the missing pixels.
    static void OnMessage(j_common_ptr state, int level)
    {
        const bool isWarning = level < 0;
        if (isWarning && state->err->msg_code != JWRN_JFIF_MAJOR && state->err->msg_code != JWRN_ADOBE_XFORM)
            OnError(state);
    }

    static void OnProgress(j_common_ptr state)
    {
        if (GetOwner(state).state_.input_scan_number > kMaxScans)
            OnError(state);
    }

    jpeg_decompress_struct state_{};
    jpeg_error_mgr errors_{};
    jpeg_progress_mgr progress_{};
    std::jmp_buf jumpPoint_{};
};

} // namespace

bool IsJpeg(const Bytes& start)
{
    return StartsWith(start, "\xFF\xD8");
}

std::int64_t GetMostJpegBytes(const Bytes& start)
{
    // From marker to marker up to the frame header; segments other than the frame's carry their length.
    const auto read = [&](std::size_t position) { return position < start.size() ? start[position] : 0; };
    for (std::size_t position = 2; position + 4 <= start.size();)
    {
        while (read(position + 1) == 0xFF && position + 4 < start.size()) // bytes that fill before a marker
            ++position;
        const int marker = read(position + 1);
        if (read(position) != 0xFF || marker == 0xD9 || marker == 0xDA)
            break;
        const bool isFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame)
        {
            const std::int64_t height = read(position + 5) * 256 + read(position + 6);
            const std::int64_t width = read(position + 7) * 256 + read(position + 8);
            const std::int64_t numComponents = read(position + 9);
            if (height == 0) // given later, after the first scan
                break;
            return static_cast<std::int64_t>(position) + kMaxOverheadBytes +
                   kMaxBytesPerSample * width * height * numComponents;
        }
        position += 2 + read(position + 2) * 256 + read(position + 3);
    }
    return std::numeric_limits<std::int64_t>::max(); // the frame is further on, or damaged: the decoder will see
}

std::optional<SDecodedImage> DecodeJpeg(const Bytes& file)
{
    CDecompressor decompressor;
    const auto& header = decompressor.GetState();
    const bool hasHeader = decompressor.ReadHeader(file);
    CheckSampleFormat(header.data_precision <= 8);
    if (!hasHeader)
        return std::nullopt;
    if (header.out_color_space != JCS_GRAYSCALE && header.out_color_space != JCS_RGB)
        return SDecodedImage(header.image_width, header.image_height, 0, EColourSpace::kOther);

    SDecodedImage image(header.image_width, header.image_height, header.num_components,
                        header.out_color_space == JCS_RGB ? EColourSpace::kRgb : EColourSpace::kGrey);
    if (!decompressor.ReadPixels(image))
        return std::nullopt;
    return image;
}

} // namespace Velnor::FileIO
