// A program of its own, since it replaces the global allocation functions.

#include "Support/TestObjects.h"

#include <cstdlib>
#include <new>

namespace
{

constexpr long kUnlimited = -1;
long g_allocationsLeft = kUnlimited;

/// Lets ever more allocations succeed until the request does. Until then it must fail with a code, not an exception.
void ExpectFailureUntilMemorySuffices(const char* what, const std::function<int()>& request)
{
    for (long allowed = 0; allowed < 1000000; allowed += 1 + allowed / 16)
    {
        g_allocationsLeft = allowed;
        const int code = request();
        g_allocationsLeft = kUnlimited;
        if (code >= VEL_OK)
        {
            EXPECT_GT(allowed, 0) << what << " never ran out of memory";
            return;
        }
    }
    ADD_FAILURE() << what << " never succeeded";
}

} // namespace

// A VIGRA image takes its pixels and then its row pointers, and loses the first if the second cannot be had.
// That is beyond our reach, since VIGRA's algorithms make such images too. Every other leak still counts.
extern "C" [[gnu::visibility("default")]] const char*
__lsan_default_suppressions() // NOLINT(bugprone-reserved-identifier)
{
    return "leak:vigra::BasicImage*::resizeImpl\nleak:vigra::BasicImage*::resizeCopy\n";
}

[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    if (g_allocationsLeft == 0)
        return nullptr;
    if (g_allocationsLeft != kUnlimited)
        --g_allocationsLeft;
    return std::malloc(std::max<std::size_t>(size, 1));
}

void* operator new(std::size_t size)
{
    if (void* const memory = operator new(size, std::nothrow))
        return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

// Kept out of line, or the compiler takes them for a mismatch of new and free.
[[gnu::noinline]] void operator delete(void* memory) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

[[gnu::noinline]] void operator delete[](void* memory, std::size_t /*size*/) noexcept
{
    std::free(memory);
}

// NOLINTBEGIN(clang-analyzer-unix.Malloc): the analyser follows the new above, but not the delete
TEST(OutOfMemory, RequestsFailWithACode)
{
    auto eye = Synthetic::MakeEye(1, 1);
    auto irisPixels = eye;
    auto iris = ToRecord(irisPixels);
    const VEL_Image images[] = {ToRecord(eye), ToRecord(eye, 1)};
    STemplateBuffer buffer(1);
    VEL_SegResult found{};
    VEL_QualityMetric metric{};

    for (const auto& image : images)
        ExpectFailureUntilMemorySuffices("a template", [&] { return VEL_GetTemplate(&buffer.record, &image); });
    ExpectFailureUntilMemorySuffices("an iris image", [&] { return VEL_CreateIrisImage(&iris, &found, 1, images); });
    ExpectFailureUntilMemorySuffices("a masked template", [&] { return VEL_GetTemplate(&buffer.record, &iris); });
    ExpectFailureUntilMemorySuffices("the quality", [&] { return VEL_GetQualityMetric(&metric, &iris); });
    ExpectFailureUntilMemorySuffices("drawing", [&] { return VEL_VisualiseSegResult(&iris, &found); });
}

TEST(OutOfMemory, FileFunctionsFailWithACode)
{
    const CTemporaryFolder folder;
    auto picture = Synthetic::MakeNoise(33, 17, 1);
    auto image = ToRecord(picture);
    for (const std::string extension : {".png", ".bmp", ".pgm", ".jp2", ".jpg"})
    {
        const auto source = Fixture("ramp" + extension);
        const auto target = folder.Name("eye" + extension);
        VEL_Image header{};
        VEL::CImage object;
        ExpectFailureUntilMemorySuffices("a header", [&] { return VEL_ReadImageHeader(&header, source.c_str()); });
        ExpectFailureUntilMemorySuffices("loading", [&] { return VEL_LoadImage(&image, source.c_str()); });
        ExpectFailureUntilMemorySuffices("an object", [&] { return VEL::LoadImage(object, source.c_str()) ? 0 : -1; });
        if (extension != ".jpg")
            ExpectFailureUntilMemorySuffices("saving", [&] { return VEL_SaveImage(&image, target.c_str()); });
    }

    STemplateBuffer buffer;
    const auto name = folder.Name("template");
    ExpectFailureUntilMemorySuffices("saving bits", [&] { return VEL_SaveTemplate(&buffer.record, name.c_str()); });
    ExpectFailureUntilMemorySuffices("a size", [&] { return VEL_ReadTemplateSize(name.c_str()); });
    ExpectFailureUntilMemorySuffices("loading bits", [&] { return VEL_LoadTemplate(&buffer.record, name.c_str()); });
}

TEST(OutOfMemory, ASearchNeedsNone)
{
    STemplateBuffer buffer;
    const std::vector<VEL_Template> gallery(1000, buffer.record);
    std::vector<VEL_ComparisonResult> results(gallery.size());
    g_allocationsLeft = 0;
    const int code = VEL_CompareMultiTemplates(results.data(), 1000, gallery.data(), &buffer.record);
    g_allocationsLeft = kUnlimited;
    EXPECT_EQ(code, VEL_OK);
}
// NOLINTEND(clang-analyzer-unix.Malloc)
