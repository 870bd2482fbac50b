#pragma once

// For the tests of the two interfaces.

#include "Support/ObjectBytes.h"
#include "Support/Testing.h"

#include <Velnor/Velnor.h>
#include <Velnor/Velnor.hpp>

#include <cmath>

/// Synthetic captures of one eye score below the first, those of different eyes above the second.
constexpr double kSameEyeScore = 0.1;
constexpr double kOtherEyeScore = 0.2;

inline VEL::CImage ToObject(const Synthetic::SPicture& picture, VEL::ECaptureDevice device = VEL::kAnyCamera)
{
    VEL::CImage image(picture.pixels.data(), picture.width, picture.height);
    image.SetCaptureDevice(device);
    return image;
}

inline VEL_Image ToRecord(Synthetic::SPicture& picture, int device = 0, int type = 0)
{
    return {device, type, picture.width, picture.height, picture.pixels.data()};
}

/// An eye whose pupil and iris are found, but whose iris is all highlight but for a ring too thin for a patch.
inline Synthetic::SPicture MakeGlaredEye()
{
    const auto capture = Synthetic::MakeCapture(1, 1);
    auto eye = Synthetic::Render(capture);
    for (int y = 0; y < eye.height; ++y)
        for (int x = 0; x < eye.width; ++x)
            if (const double distance = std::hypot(x - capture.x, y - capture.y);
                distance > capture.pupilRadius + 1 && distance < capture.irisRadius - 6)
                eye.pixels[static_cast<std::size_t>(y) * eye.width + x] = 250;
    return eye;
}

template <typename TTemplate>
TTemplate TemplateOf(const VEL::CImage& image)
{
    TTemplate made;
    EXPECT_TRUE(VEL::GetTemplate(made, image));
    return made;
}

inline double Score(const VEL::CImage& enrolled, const VEL::CImage& seen)
{
    VEL::SComparisonResult result;
    EXPECT_TRUE(VEL::CompareTemplates(result, TemplateOf<VEL::CEnrolTemplate>(enrolled),
                                      TemplateOf<VEL::CMatchTemplate>(seen)));
    return result.score;
}

/// A buffer that is ready for VEL_GetTemplate.
struct STemplateBuffer
{
    explicit STemplateBuffer(unsigned char rotations = 13) : bytes(VEL_GetMatchTemplateSize(rotations), 0x55)
    {
        VEL_InitialiseMatchTemplate(&record, 0, rotations);
    }

    Bytes bytes;
    VEL_Template record{bytes.data()};
};
