// What a picture made to be hard costs each whole-eye request, beside the same request on a synthetic eye of its size.
// The two are timed in turn within one benchmark, and the counter "eyes" is the ratio of their fastest runs, so that it
// holds whatever the load of the machine.

#include "Benchmarks.h"
#include "Support/SyntheticEye.h"

#include <Velnor/Velnor.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace
{

using Synthetic::SPicture;

constexpr int kAnyCamera = 0;
constexpr int kKV3TCamera = 1;
constexpr int kEyeImage = 0;
constexpr int kIsoCroppedImage = 2;
constexpr int kIsoMaskedImage = 3;
constexpr int kIsoCroppedKind = 0;
constexpr int kIsoMaskedKind = 1;

/// The eye is fast enough to be timed several times for each run of the crafted picture.
constexpr int kEyeRunsPerIteration = 5;

struct SPictureKind
{
    int device;
    int imageType;
};

/// A whole-eye request on a picture; it returns the library's code.
struct SRequest
{
    const char* name;
    int (*run)(SPicture& picture, SPictureKind kind);
};

VEL_Image ToRecord(SPicture& picture, SPictureKind kind)
{
    return {kind.device, kind.imageType, picture.width, picture.height, picture.pixels.data()};
}

int RequestTemplate(SPicture& picture, SPictureKind kind, unsigned char rotations)
{
    std::vector<unsigned char> bytes(VEL_GetMatchTemplateSize(rotations));
    VEL_Template target{bytes.data()};
    Expect(VEL_InitialiseMatchTemplate(&target, 0, rotations));
    const auto image = ToRecord(picture, kind);
    return VEL_GetTemplate(&target, &image);
}

int RequestIrisImage(SPicture& picture, SPictureKind kind, int isoKind)
{
    std::vector<unsigned char> pixels(picture.pixels.size());
    VEL_Image out{0, 0, picture.width, picture.height, pixels.data()};
    VEL_SegResult result;
    const auto image = ToRecord(picture, kind);
    return VEL_CreateIrisImage(&out, &result, isoKind, &image);
}

const SRequest kEnrolTemplate{"EnrolTemplate",
                              [](SPicture& picture, SPictureKind kind) { return RequestTemplate(picture, kind, 1); }};
const SRequest kMatchTemplate{"MatchTemplate",
                              [](SPicture& picture, SPictureKind kind) { return RequestTemplate(picture, kind, 13); }};
const SRequest kCroppedImage{"IsoCroppedImage", [](SPicture& picture, SPictureKind kind) {
                                 return RequestIrisImage(picture, kind, kIsoCroppedKind);
                             }};
const SRequest kMaskedImage{"IsoMaskedImage", [](SPicture& picture, SPictureKind kind) {
                                return RequestIrisImage(picture, kind, kIsoMaskedKind);
                            }};

double MillisecondsOf(const SRequest& request, SPicture& picture, SPictureKind kind, int& code)
{
    const auto start = std::chrono::steady_clock::now();
    code = request.run(picture, kind);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

/// The crafted picture's time is the benchmark's; its code is the label, since it may give a template or not.
void CostBesideEye(benchmark::State& state, const SRequest& request, SPictureKind kind, SPicture eye, SPicture crafted)
{
    double craftedMilliseconds = 1e300;
    double eyeMilliseconds = 1e300;
    int code = VEL_OK;
    for ([[maybe_unused]] auto run : state)
    {
        const double milliseconds = MillisecondsOf(request, crafted, kind, code);
        state.SetIterationTime(milliseconds / 1000.0);
        craftedMilliseconds = std::min(craftedMilliseconds, milliseconds);
        for (int i = 0; i < kEyeRunsPerIteration; ++i)
        {
            int eyeCode = VEL_OK;
            eyeMilliseconds = std::min(eyeMilliseconds, MillisecondsOf(request, eye, kind, eyeCode));
            Expect(eyeCode);
        }
    }
    state.counters["eye_ms"] = eyeMilliseconds;
    state.counters["eyes"] = craftedMilliseconds / eyeMilliseconds;
    state.SetLabel("code " + std::to_string(code));
}

/// The eye's ISO image of a kind, to be recognised as an image of the matching type.
SPicture MakeIrisImage(SPicture eye, int isoKind)
{
    SPicture iris{0, 0, std::vector<unsigned char>(eye.pixels.size())};
    VEL_Image out{0, 0, eye.width, eye.height, iris.pixels.data()};
    VEL_SegResult result;
    const auto image = ToRecord(eye, {kAnyCamera, kEyeImage});
    Expect(VEL_CreateIrisImage(&out, &result, isoKind, &image));
    iris.width = out.width;
    iris.height = out.height;
    iris.pixels.resize(static_cast<std::size_t>(iris.width) * iris.height);
    return iris;
}

/// An eye as a camera of 320 by 280 sees it: near, and at the scale of a frame of 640 by 480.
SPicture MakeNearEye()
{
    auto capture = Synthetic::MakeCapture(1, 1);
    capture.x = 160.0;
    capture.y = 140.0;
    return Synthetic::Render(capture, 320, 280);
}

} // namespace

void RegisterCraftedBenchmarks()
{
    const auto eye = Synthetic::MakeEye(1, 1);
    const auto croppedEye = MakeIrisImage(eye, kIsoCroppedKind);
    const auto maskedEye = MakeIrisImage(eye, kIsoMaskedKind);
    const struct
    {
        const char* name;
        SPictureKind kind;
        SPicture eye;
        SPicture crafted;
        std::vector<SRequest> requests;
    } roads[] = {
        {"LatticeOfPupils640x480",
         {kAnyCamera, kEyeImage},
         eye,
         Synthetic::MakeLatticeOfPupils(640, 480, 40, 18),
         {kEnrolTemplate, kMatchTemplate, kCroppedImage, kMaskedImage}},
        {"LatticeOfPupils320x280",
         {kAnyCamera, kEyeImage},
         MakeNearEye(),
         Synthetic::MakeLatticeOfPupils(320, 280, 36, 14),
         {kEnrolTemplate, kMatchTemplate, kCroppedImage, kMaskedImage}},
        {"LatticeOfPupils1280x960",
         {kAnyCamera, kEyeImage},
         Synthetic::Render(Synthetic::MakeCapture(1, 1), 2.0),
         Synthetic::MakeLatticeOfPupils(1280, 960, 80, 36),
         {kEnrolTemplate, kMatchTemplate, kCroppedImage, kMaskedImage}},
        {"RowsOfHighlightsKV3T",
         {kKV3TCamera, kEyeImage},
         eye,
         Synthetic::MakeRowsOfHighlights(40, 16, 6),
         {kEnrolTemplate, kMatchTemplate, kCroppedImage, kMaskedImage}},
        {"LatticeOfPupilsAsIsoCropped",
         {kAnyCamera, kIsoCroppedImage},
         croppedEye,
         Synthetic::MakeLatticeOfPupils(croppedEye.width, croppedEye.height, 64, 24),
         {kEnrolTemplate, kMatchTemplate}},
        {"LatticeOfPupilsAsIsoMasked",
         {kAnyCamera, kIsoMaskedImage},
         maskedEye,
         Synthetic::MakeLatticeOfPupils(maskedEye.width, maskedEye.height, 64, 24),
         {kEnrolTemplate, kMatchTemplate}},
    };
    for (const auto& road : roads)
        for (const auto& request : road.requests)
            benchmark::RegisterBenchmark(("Crafted/" + std::string(road.name) + "/" + request.name).c_str(),
                                         CostBesideEye, request, road.kind, road.eye, road.crafted)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
}
