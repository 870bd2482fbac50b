// The input chooses a synthetic eye, a frame of any size, the damage done to it, and what is asked of the library.
// Random pixels alone would never get past the search for the pupil.

#include "Fuzzing.h"
#include "Support/SyntheticEye.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>

using Synthetic::SPicture;

namespace
{

constexpr int kMaxDamages = 12;

class CChoices : public FuzzedDataProvider
{
public:
    using FuzzedDataProvider::FuzzedDataProvider;

    int Between(int low, int high) { return ConsumeIntegralInRange(low, high); }

    /// An input that has run out gives 0, which leaves a good eye.
    int Offset(int reach)
    {
        const int choice = Between(0, 2 * reach);
        return choice <= reach ? choice : reach - choice;
    }
};

Synthetic::SCapture ChooseCapture(CChoices& choose)
{
    Synthetic::SCapture capture;
    capture.identity = choose.Between(0, 255);
    capture.x += choose.Offset(340);
    capture.y += choose.Offset(260);
    capture.pupilRadius += choose.Offset(40) + choose.Between(0, 60);
    capture.irisRadius += choose.Offset(120);
    capture.noise = choose.Between(0, 40);
    capture.upperLid -= choose.Between(0, 160);
    capture.lowerLid -= choose.Between(0, 160);
    capture.reflectionX += choose.Offset(60);
    capture.reflectionY += choose.Offset(60);
    capture.reflectionRadius += choose.Offset(20);
    return capture;
}

/// Keeps the picture, or cuts, stretches or pads it to another size about its middle.
SPicture ChooseFrame(CChoices& choose, const SPicture& eye)
{
    if (choose.Between(0, 3) < 2)
        return eye;
    SPicture frame{choose.Between(1, 900), choose.Between(1, 700), {}};
    const double zoom = 1.0 + choose.Offset(60) / 100.0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            const auto source = [=](int position, int from, int to) {
                return std::clamp(static_cast<int>((position - from / 2.0) / zoom + to / 2.0), 0, to - 1);
            };
            frame.pixels.push_back(
                eye.pixels[source(y, frame.height, eye.height) * eye.width + source(x, frame.width, eye.width)]);
        }
    return frame;
}

/// Paints a box or an ellipse with a level, with stripes, or with its own pixels shifted in brightness.
void Damage(CChoices& choose, SPicture& picture)
{
    const int centreX = picture.width / 2 + choose.Offset(picture.width / 2);
    const int centreY = picture.height / 2 + choose.Offset(picture.height / 2);
    const int reachX = 1 + choose.Between(0, 255) * choose.Between(0, 3);
    const int reachY = choose.ConsumeBool() ? reachX : 1 + choose.Between(0, 255);
    const bool isRound = choose.ConsumeBool();
    const int style = choose.Between(0, 7);
    const int level = choose.Between(0, 255);

    for (int y = std::max(centreY - reachY, 0); y < std::min(centreY + reachY, picture.height); ++y)
        for (int x = std::max(centreX - reachX, 0); x < std::min(centreX + reachX, picture.width); ++x)
        {
            const double u = (x - centreX) / static_cast<double>(reachX);
            const double v = (y - centreY) / static_cast<double>(reachY);
            auto& pixel = picture.pixels[y * picture.width + x];
            if (isRound && u * u + v * v > 1.0)
                continue;
            if (style == 7)
                pixel = static_cast<unsigned char>(std::clamp(pixel + level - 128, 0, 255));
            else if (style < 3 || (x / (style - 2) + y / (style - 2) * (level % 3)) % 2 == 0)
                pixel = static_cast<unsigned char>(level);
        }
}

/// Returns the code of the request, after checking what the caller is promised about its buffer.
int RequestTemplate(const VEL_Image& image, VEL_SegResult& found)
{
    Bytes bytes(VEL_GetMatchTemplateSize(5));
    VEL_Template record{bytes.data()};
    VEL_InitialiseMatchTemplate(&record, 0, 5);
    const Bytes before = bytes;
    const int code = VEL_GetTemplateSegResult(&record, &found, &image);
    REQUIRE(IsOneOf(code, {VEL_OK, VEL_ERROR_SEGMENTATION, VEL_ERROR_IMAGE, VEL_ERROR_FAILED}));
    if (code == VEL_OK)
        REQUIRE(found.found == 1 && found.irisAreaPercentage >= 0 && found.irisAreaPercentage <= 100);
    else
        REQUIRE(found.found == 0 && bytes == before);
    return code;
}

void UseCInterface(CChoices& choose, VEL_Image image)
{
    VEL_SegResult found{};
    if (choose.ConsumeBool())
    {
        const int numPixels = image.width * image.height;
        if (VEL_CreateIrisImage(&image, &found, choose.Between(0, 1), &image) != VEL_OK)
            return;
        REQUIRE(image.width > 0 && image.height > 0 && image.width * image.height <= numPixels);
    }
    if (RequestTemplate(image, found) == VEL_OK)
        REQUIRE(VEL_VisualiseSegResult(&image, &found) == VEL_OK);
}

void UseObjectInterface(CChoices& choose, const VEL_Image& record)
{
    VEL::CImage image(record.data, record.width, record.height);
    image.SetCaptureDevice(static_cast<VEL::ECaptureDevice>(record.captureDevice));
    image.SetImageType(static_cast<VEL::EImageType>(record.imageType));

    VEL::SSegmentationResult found;
    const auto kind = choose.ConsumeBool() ? VEL::ISO::kCropped : VEL::ISO::kCroppedAndMasked;
    VEL::ISO::CreateIrisImage(image, found, kind, image);
    REQUIRE(image.IsValid());
    VEL::CEnrolTemplate enrol;
    try
    {
        REQUIRE(VEL::GetTemplate(enrol, found, image) == enrol.IsValid());
    }
    catch (const std::exception&)
    {
        REQUIRE(!enrol.IsValid()); // documented for a remembered segmentation, which this image may have
    }
}

void MeasureAndDraw(CChoices& choose, const VEL_Image& record)
{
    VEL::CImageView view(record.data, record.width, record.height);
    const auto any = [&] { return choose.ConsumeBool() ? choose.ConsumeIntegral<int>() : choose.Offset(400); };
    VEL::VisualiseSegmentation(view, {true, true, any(), any(), any(), any(), any(), any()});

    VEL::ISO::SImageQualityMetric metric;
    if (VEL::ISO::GetQualityMetric(metric, view, {any(), any(), any(), any()}))
        REQUIRE(metric.focus >= 0 && metric.focus <= 100 && metric.contrast >= 0 && metric.contrast <= 100 &&
                metric.entropy <= 0 && metric.entropy > -8.001);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CChoices choose(data, size);
    const int use = choose.Between(0, 4);
    const int device = choose.Between(0, 8) / 4; // 2 is no device
    const int type = choose.Between(0, 4);
    auto picture = ChooseFrame(choose, Synthetic::Render(ChooseCapture(choose)));
    for (int numDamages = choose.Between(0, kMaxDamages); numDamages > 0; --numDamages)
        Damage(choose, picture);

    // A copy of exactly the right size, so that a read past its end is caught.
    Bytes pixels = picture.pixels;
    const VEL_Image image{device, type, picture.width, picture.height, pixels.data()};
    Succeeds([&] {
        if (use < 3)
            UseCInterface(choose, image);
        else if (use == 3)
            UseObjectInterface(choose, image);
        else
            MeasureAndDraw(choose, image);
        return true;
    });
    return 0;
}
