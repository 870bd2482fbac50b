#include "FileIO/Codecs/JpegCodec.h"

#include "FileIO/JumpPoint.h"

#include <cstdio> // jpeglib.h needs it first

#include <jpeglib.h>

#include <jerror.h>

#include <algorithm>
#include <climits>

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

/// Markers before the frame, and bytes that fill before them, each of which costs a seek to follow. An ICC profile
/// takes at most 255 segments, and Exif, XMP and a thumbnail a few.
constexpr int kMaxMarkersBeforeFrame = 4096;

constexpr std::size_t kBlockSize = 1 << 16;

// libjpeg's arithmetic decoding takes a time that its decisions bound, and not its bytes: a coefficient that a scan
// codes first takes up to 32 decisions, of which only the sign costs a bit, for the others may be all but certain; a
// refinement takes up to 3. So each scan counts the most that its coefficients may take, and each byte what it takes
// when no decision can be foreseen. In nanoseconds, as the reading budget counts them, measured on files whose
// coefficients are all as large as the decoder takes them, with certain and with random bits.
constexpr double kFirstCodedNs = 103.0;
constexpr double kRefinedNs = 6.0;
constexpr double kArithmeticByteNs = 74.0;
constexpr double kScanBlockNs = 12.0; ///< of a scan's passing over a block
constexpr double kSampleNs = 2.0;     ///< of the inverse transform of blocks without coefficients, and of the copies

constexpr const char* kTooMuchBeforeFrame = "JPEG file holds more before its frame header than an honest file";
constexpr const char* kTooCostly = "JPEG file claims more than an honest file of its size costs";

constexpr int kMarkerStart = 0xFF;
constexpr int kStartOfImage = 0xD8;

enum class EMarker
{
    kFrame,
    kNoSegment,   ///< restart and TEM: libjpeg passes over them
    kReadSegment, ///< tables, and JFIF's and Adobe's segments, which libjpeg reads
    kSkipSegment, ///< application data and comments, which libjpeg skips
    kNoFrame      ///< start or end of image, a scan, or a marker that libjpeg refuses: no frame can follow
};

EMarker Classify(int code)
{
    if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC)
        return EMarker::kFrame; // of any process: libjpeg refuses those it does not decode
    if ((code >= 0xD0 && code <= 0xD7) || code == 0x01)
        return EMarker::kNoSegment;
    if (code == 0xC4 || code == 0xCC || code == 0xDB || code == 0xDD || code == 0xE0 || code == 0xEE)
        return EMarker::kReadSegment;
    if ((code >= 0xE0 && code <= 0xEF) || code == 0xFE || code == 0xDC)
        return EMarker::kSkipSegment;
    return EMarker::kNoFrame;
}

/// False if the file ends first.
bool ReadAt(std::FILE* file, std::int64_t position, unsigned char* bytes, std::size_t count)
{
    return position <= LONG_MAX && std::fseek(file, static_cast<long>(position), SEEK_SET) == 0 &&
           std::fread(bytes, 1, count, file) == count;
}

int GetBigEndian(const unsigned char* bytes)
{
    return bytes[0] << 8 | bytes[1];
}

/// The start of a file up to its frame header, as libjpeg needs it.
struct SFrame
{
    /// The start of image, and the segments before the frame that libjpeg reads.
    Bytes head{kMarkerStart, kStartOfImage};
    std::int64_t position = 0;   ///< of the frame header's marker
    std::int64_t numSamples = 0; ///< that the frame declares
};

/// libjpeg refuses a frame of height 0, for it does not take the height from a later segment, as it refuses one
/// without width or components.
/// @throws CFileIoError if the frame claims too many pixels
bool ReadFrameHeader(std::FILE* file, SFrame& frame, std::int64_t position)
{
    unsigned char header[8] = {}; // length, sample precision, height, width, number of components
    if (!ReadAt(file, position + 2, header, sizeof header))
        return false;
    const int height = GetBigEndian(&header[3]);
    const int width = GetBigEndian(&header[5]);
    const int numComponents = header[7];
    if (height == 0 || width == 0 || numComponents == 0)
        return false;
    CheckClaimedSize(width, height);
    frame.position = position;
    frame.numSamples = std::int64_t{width} * height * numComponents;
    return true;
}

/// Follows the segments through the file by seeking, up to the frame header. The segments that libjpeg would only
/// pass over are left in the file, so that what comes before the frame costs a seek for each segment.
/// @throws CFileIoError if more comes before the frame than an honest file has, or the frame claims too many pixels
std::optional<SFrame> FindFrame(std::FILE* file)
{
    SFrame frame;
    std::int64_t position = 2;
    for (int numMarkers = 0; numMarkers < kMaxMarkersBeforeFrame; ++numMarkers)
    {
        unsigned char marker[4] = {};
        if (!ReadAt(file, position, marker, 2) || marker[0] != kMarkerStart)
            return std::nullopt; // libjpeg would refuse what does not start with a marker
        if (marker[1] == kMarkerStart)
        {
            ++position; // a byte that fills before a marker
            continue;
        }
        const auto kind = Classify(marker[1]);
        if (kind == EMarker::kNoFrame)
            return std::nullopt;
        if (kind == EMarker::kNoSegment)
        {
            position += 2;
            continue;
        }
        if (!ReadAt(file, position + 2, &marker[2], 2))
            return std::nullopt;
        // libjpeg takes a length below 2, which would end inside the segment's own length, as 2.
        const std::int64_t end = position + 2 + std::max(GetBigEndian(&marker[2]), 2);
        if (kind == EMarker::kFrame)
        {
            if (!ReadFrameHeader(file, frame, position))
                return std::nullopt;
            return frame;
        }
        if (kind == EMarker::kReadSegment)
        {
            const auto start = frame.head.size();
            if (end - position > kMaxOverheadBytes - static_cast<std::int64_t>(start))
                VELNOR_THROW(CFileIoError, kTooMuchBeforeFrame);
            frame.head.resize(start + static_cast<std::size_t>(end - position));
            if (!ReadAt(file, position, &frame.head[start], frame.head.size() - start))
                return std::nullopt;
        }
        position = end;
    }
    VELNOR_THROW(CFileIoError, kTooMuchBeforeFrame);
}

/// Gives libjpeg the start of the file that FindFrame kept, then the file from the frame on, a block at a time and no
/// further than the image that the frame declares may need. What libjpeg passes over is passed over with a seek.
class CSource : public jpeg_source_mgr
{
public:
    CSource(std::FILE* file, const SFrame& frame)
        : jpeg_source_mgr(), file_(file), head_(frame.head), position_(frame.position),
          end_(frame.position + kMaxOverheadBytes + kMaxBytesPerSample * frame.numSamples), block_(kBlockSize)
    {
        init_source = [](j_decompress_ptr) {};
        fill_input_buffer = Fill;
        skip_input_data = Skip;
        resync_to_restart = jpeg_resync_to_restart;
        term_source = [](j_decompress_ptr) {};
    }

    /// Of the bytes that libjpeg was given, those that it has taken.
    std::int64_t GetNumTaken() const { return numGiven_ - static_cast<std::int64_t>(bytes_in_buffer); }

private:
    static CSource& Get(j_decompress_ptr state) { return *static_cast<CSource*>(state->src); }

    static boolean Fill(j_decompress_ptr state)
    {
        auto& source = Get(state);
        std::size_t numRead = 0;
        if (source.numGiven_ == 0)
        {
            source.next_input_byte = source.head_.data();
            numRead = source.head_.size();
        }
        else
        {
            const auto count =
                std::min<std::int64_t>(static_cast<std::int64_t>(kBlockSize), source.end_ - source.position_);
            if (count > 0 && source.position_ <= LONG_MAX &&
                std::fseek(source.file_, static_cast<long>(source.position_), SEEK_SET) == 0)
                numRead = std::fread(source.block_.data(), 1, static_cast<std::size_t>(count), source.file_);
            source.position_ += static_cast<std::int64_t>(numRead);
            source.next_input_byte = source.block_.data();
        }
        source.numGiven_ += static_cast<std::int64_t>(numRead);
        source.bytes_in_buffer = numRead;
        if (numRead == 0)
        {
            // As libjpeg's own sources end a file that is cut: a warning, and the end of the image.
            WARNMS(state, JWRN_JPEG_EOF);
            source.block_[0] = kMarkerStart;
            source.block_[1] = JPEG_EOI;
            source.next_input_byte = source.block_.data();
            source.bytes_in_buffer = 2;
        }
        return TRUE;
    }

    /// What lies beyond the bytes given is passed over in the file.
    static void Skip(j_decompress_ptr state, long count)
    {
        auto& source = Get(state);
        if (count <= 0)
            return;
        const auto numInBuffer = std::min(static_cast<std::size_t>(count), source.bytes_in_buffer);
        source.next_input_byte += numInBuffer;
        source.bytes_in_buffer -= numInBuffer;
        source.position_ += count - static_cast<long>(numInBuffer);
    }

    std::FILE* file_;
    const Bytes& head_;
    std::int64_t position_; ///< in the file, of the byte after the last one given
    std::int64_t end_;
    Bytes block_;
    std::int64_t numGiven_ = 0;
};

/// Owns a libjpeg decompressor whose errors, and whose warnings of damage, end the call in progress. An arithmetic
/// decoding that would cost more than the budget ends too.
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

    /// Whether the decoding ended because it would have cost too much.
    bool IsTooCostly() const { return isTooCostly_; }

    bool ReadHeader(CSource& source)
    {
        return RunWithJumpPoint(jumpPoint_, [&] {
            jpeg_create_decompress(&state_);
            state_.progress = &progress_;
            state_.src = &source;
            jpeg_read_header(&state_, TRUE);
        });
    }

    bool ReadPixels(SDecodedImage& image)
    {
        const double numSamples = static_cast<double>(image.width) * image.height * image.GetNumComponents();
        mostWork_ = GetMostReadingNs(numSamples);
        work_ = kSampleNs * numSamples;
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

    /// Called before each row that libjpeg decodes, of every scan, and so before each scan.
    static void OnProgress(j_common_ptr state)
    {
        auto& owner = GetOwner(state);
        if (owner.state_.input_scan_number > kMaxScans)
            OnError(state);
        if (owner.state_.arith_code && owner.CountArithmeticWork() > owner.mostWork_)
        {
            owner.isTooCostly_ = true;
            OnError(state);
        }
    }

    /// A scan is counted when it starts, and the bytes as they are taken.
    double CountArithmeticWork()
    {
        if (state_.input_scan_number != numCountedScans_)
        {
            numCountedScans_ = state_.input_scan_number;
            const int numCoefficients = state_.progressive_mode ? state_.Se - state_.Ss + 1 : DCTSIZE2;
            const double numBlocks =
                static_cast<double>(state_.MCUs_per_row) * state_.MCU_rows_in_scan * state_.blocks_in_MCU;
            work_ += numBlocks * (kScanBlockNs + numCoefficients * (state_.Ah == 0 ? kFirstCodedNs : kRefinedNs));
        }
        const auto numBytes = static_cast<const CSource*>(state_.src)->GetNumTaken();
        return work_ + kArithmeticByteNs * static_cast<double>(numBytes);
    }

    jpeg_decompress_struct state_{};
    jpeg_error_mgr errors_{};
    jpeg_progress_mgr progress_{};
    std::jmp_buf jumpPoint_{};
    double mostWork_ = 0;
    double work_ = 0; ///< of the samples and of the scans counted so far
    int numCountedScans_ = 0;
    bool isTooCostly_ = false;
};

} // namespace

bool IsJpeg(const Bytes& start)
{
    return StartsWith(start, "\xFF\xD8");
}

std::optional<SDecodedImage> DecodeJpeg(const SInputFile& input)
{
    const auto frame = FindFrame(input.file);
    if (!frame)
        return std::nullopt;
    CSource source(input.file, *frame);
    CDecompressor decompressor;
    const auto& header = decompressor.GetState();
    const bool hasHeader = decompressor.ReadHeader(source);
    CheckSampleFormat(header.data_precision <= 8);
    if (!hasHeader)
        return std::nullopt;
    if (header.out_color_space != JCS_GRAYSCALE && header.out_color_space != JCS_RGB)
        return SDecodedImage(header.image_width, header.image_height, 0, EColourSpace::kOther);

    SDecodedImage image(header.image_width, header.image_height, header.num_components,
                        header.out_color_space == JCS_RGB ? EColourSpace::kRgb : EColourSpace::kGrey);
    if (!decompressor.ReadPixels(image))
    {
        if (decompressor.IsTooCostly())
            VELNOR_THROW(CFileIoError, kTooCostly);
        return std::nullopt;
    }
    return image;
}

} // namespace Velnor::FileIO
