/*
 * Encodes an 8-bit grey image row by row through libpng into a newly opened file. The size check
 * and the encoder come before the file, so a failure there leaves an existing file untouched. An
 * error in libpng jumps out of the encoding step and ends, like a failed FinishWriting, in the
 * same CFileIoError.
 */
#include "FileIO/PngFileWriter.h"

#include "FileIO/File.h"
#include "FileIO/FileIoError.h"
#include "FileIO/ImageLimits.h"
#include "FileIO/JumpPoint.h"
#include "FileIO/PngHandlers.h"

namespace Velnor::FileIO
{
namespace
{

struct SEncoder
{
    SEncoder() = default;
    SEncoder(const SEncoder&) = delete;
    SEncoder& operator=(const SEncoder&) = delete;
    ~SEncoder() { png_destroy_write_struct(&png, &info); }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    // Declared after png because members are initialised in this order; libpng returns null here
    // for a null png.
    png_infop info = png_create_info_struct(png);
};

} // namespace

void CPngFileWriter::Write(const GreyView& image) const
{
    CheckSizeToWrite(image);
    const SEncoder encoder;
    if (!encoder.png)
        VELNOR_THROW(CFileIoError, "Unable to create PNG write struct");
    if (!encoder.info)
        VELNOR_THROW(CFileIoError, "Unable to create PNG info struct");
    auto file = OpenFile(fileName_, "wb");
    if (!file)
        VELNOR_THROW(CFileIoError, "Unable to open file " + fileName_);

    // A jump runs no destructors, so the file and the encoder live outside the lambda.
    const bool encoded = RunWithJumpPoint(png_jmpbuf(encoder.png), [&] {
        png_init_io(encoder.png, file.get());
        png_set_IHDR(encoder.png, encoder.info, image.width(), image.height(), 8, PNG_COLOR_TYPE_GRAY,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(encoder.png, encoder.info);
        for (int y = 0; y < image.height(); ++y)
            png_write_row(encoder.png, image[y]);
        png_write_end(encoder.png, encoder.info);
    });
    if (!encoded || !FinishWriting(std::move(file)))
        VELNOR_THROW(CFileIoError, "Error saving image to disk (" + fileName_ + ")");
}

} // namespace Velnor::FileIO
