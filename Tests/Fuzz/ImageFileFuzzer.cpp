// The input is an image file. It is read under each extension through both interfaces, which must agree.

#include "Fuzzing.h"

#include <boost/crc.hpp>

namespace
{

/// Larger images take long to write, and show nothing new.
constexpr int kMaxPixelsToSave = 1 << 12;

/// Without this nearly every change to a PNG file would end at the checksum of its chunk.
Bytes RepairPngChecksums(Bytes file)
{
    for (std::size_t chunk = 8; chunk + 12 <= file.size();)
    {
        std::size_t length = 0;
        for (int i = 0; i < 4; ++i)
            length = length * 256 + file[chunk + i];
        if (length > file.size() - chunk - 12)
            break;
        boost::crc_32_type checksum;
        checksum.process_bytes(&file[chunk + 4], length + 4);
        chunk += length + 12;
        for (int i = 0; i < 4; ++i)
            file[chunk - 1 - i] = static_cast<unsigned char>(checksum() >> (8 * i));
    }
    return file;
}

void SaveAndLoadAgain(const VEL_Image& image, const Bytes& pixels)
{
    for (const std::string name : {"out.png", "out.bmp", "out.pgm", "out.jp2"})
    {
        const auto path = GetFolder().Name(name);
        Bytes again(pixels.size());
        VEL_Image loaded{0, 0, image.width, image.height, again.data()};
        REQUIRE(VEL_SaveImage(&image, path.c_str()) == VEL_OK);
        REQUIRE(VEL_LoadImage(&loaded, path.c_str()) == VEL_OK);
        REQUIRE(name == "out.jp2" || again == pixels);
    }
}

void Read(const std::string& name, const Bytes& content)
{
    const auto path = GetFolder().Write(name, content);
    VEL::CImage object;
    const bool isLoaded = VEL::LoadImage(object, path.c_str());
    REQUIRE(object.IsValid() == isLoaded);

    VEL_Image image;
    int code = VEL_ReadImageHeader(&image, path.c_str());
    REQUIRE(IsOneOf(code, {VEL_OK, VEL_ERROR_FAILED, VEL_ERROR_READ, VEL_ERROR_IMAGE}));
    REQUIRE(code == VEL_OK || !isLoaded);
    if (code != VEL_OK)
        return;

    Bytes pixels(static_cast<std::size_t>(image.width) * image.height);
    image.data = pixels.data();
    code = VEL_LoadImage(&image, path.c_str());
    if (image.width == 512 || image.height == 72)
        return REQUIRE(code == VEL_ERROR_IMAGE);
    REQUIRE(code == (isLoaded ? VEL_OK : VEL_ERROR_READ));
    REQUIRE(!isLoaded || BytesOf(object) == pixels);
    if (isLoaded && pixels.size() <= kMaxPixelsToSave)
        SaveAndLoadAgain(image, pixels);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes content(data, data + size);
    Read("in.png", RepairPngChecksums(content));
    Read("in.bmp", content);

    // These all lead to the reader that goes by the content.
    const char* const names[] = {"in.jpg", "in.jpeg", "in.jp2", "in.pgm", "in.pmn"};
    Read(names[size % std::size(names)], content);
    return 0;
}
