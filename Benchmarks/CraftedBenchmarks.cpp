// What a picture made to be hard costs each whole-eye request, beside the same request on a synthetic eye of its size.
// The two are timed in turn within one benchmark, and the counter "eyes" is the ratio of their fastest runs, so that it
// holds whatever the load of the machine. "MB" is how far one request on the picture raises the resident memory, and
// "eye_MB" the same for the eye.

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

/// How far one request raises the resident memory of the process, in MB.
double PeakMemoryOf(const SRequest& request, SPicture& picture, SPictureKind kind)
{
    const double before = StartMeasuringMemory();
    request.run(picture, kind);
    return GetPeakMemory() - before;
}

/// The crafted picture's time is the benchmark's; its code is the label, since it may give a template or not.
void CostBesideEye(benchmark::State& state, const SRequest& request, SPictureKind kind, SPicture eye, SPicture crafted)
{
    state.counters["eye_MB"] = PeakMemoryOf(request, eye, kind);
    state.counters["MB"] = PeakMemoryOf(request, crafted, kind);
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

/// Tiles of 100 pixels, each a dark core of radius 8 in five dark rings of period 10. At every edge threshold the
/// nested arcs of a target lie near each other, so that nearly every pair of them is merged into a candidate.
SPicture MakeTargets(int width, int height, int scale = 1)
{
    return Synthetic::MakeLatticeOfTargets(width, height, 100 * scale, 8 * scale, 5, 10 * scale);
}

/// An eye as a camera of 320 by 280 sees it: near, and at the scale of a frame of 640 by 480.
SPicture MakeNearEye()
{
    auto capture = Synthetic::MakeCapture(1, 1);
    capture.x = 160.0;
    capture.y = 140.0;
    return Synthetic::Render(capture, 320, 280);
}

/// Flat grey, as thin as a picture may be and still be searched: the pupil search matches the height of its working
/// size, so the working image of its last stage is stretched to 1,920 by 480, three frames.
SPicture MakeThinGrey()
{
    constexpr int kWidth = 624;
    constexpr int kHeight = 156;
    constexpr unsigned char kGrey = 128;
    return {kWidth, kHeight, std::vector<unsigned char>(static_cast<std::size_t>(kWidth) * kHeight, kGrey)};
}

} // namespace

void RegisterCraftedBenchmarks()
{
    using Synthetic::MakeLatticeOfPupils;
    const SPictureKind eyeImage{kAnyCamera, kEyeImage};
    const SPictureKind kv3tImage{kKV3TCamera, kEyeImage};
    const SPictureKind croppedImage{kAnyCamera, kIsoCroppedImage};
    const SPictureKind maskedImage{kAnyCamera, kIsoMaskedImage};
    const std::vector<SRequest> eyeRequests{kEnrolTemplate, kMatchTemplate, kCroppedImage, kMaskedImage};
    const std::vector<SRequest> irisRequests{kEnrolTemplate, kMatchTemplate};
    const auto eye = Synthetic::MakeEye(1, 1);
    const auto nearEye = MakeNearEye();
    const auto largeEye = Synthetic::Render(Synthetic::MakeCapture(1, 1), 2.0);
    const auto cropped = MakeIrisImage(eye, kIsoCroppedKind);
    const auto masked = MakeIrisImage(eye, kIsoMaskedKind);
    const auto latticeLike = [](const SPicture& iris) { return MakeLatticeOfPupils(iris.width, iris.height, 64, 24); };
    const auto targetsLike = [](const SPicture& iris) { return MakeTargets(iris.width, iris.height); };
    const struct
    {
        const char* name;
        SPictureKind kind;
        SPicture eye;
        SPicture crafted;
        std::vector<SRequest> requests;
    } roads[] = {
        {"LatticeOfPupils640x480", eyeImage, eye, MakeLatticeOfPupils(640, 480, 40, 18), eyeRequests},
        {"LatticeOfTargets640x480", eyeImage, eye, MakeTargets(640, 480), eyeRequests},
        {"LatticeOfPupils320x280", eyeImage, nearEye, MakeLatticeOfPupils(320, 280, 36, 14), eyeRequests},
        {"LatticeOfTargets320x280", eyeImage, nearEye, MakeTargets(320, 280), eyeRequests},
        {"LatticeOfPupils1280x960", eyeImage, largeEye, MakeLatticeOfPupils(1280, 960, 80, 36), eyeRequests},
        {"LatticeOfTargets1280x960", eyeImage, largeEye, MakeTargets(1280, 960, 2), eyeRequests},
        {"ThinGrey624x156", eyeImage, eye, MakeThinGrey(), eyeRequests},
        {"RowsOfHighlightsKV3T", kv3tImage, eye, Synthetic::MakeRowsOfHighlights(40, 16, 6), eyeRequests},
        {"LatticeOfTargetsKV3T", kv3tImage, eye, MakeTargets(640, 480), eyeRequests},
        {"LatticeOfPupilsAsIsoCropped", croppedImage, cropped, latticeLike(cropped), irisRequests},
        {"LatticeOfTargetsAsIsoCropped", croppedImage, cropped, targetsLike(cropped), irisRequests},
        {"LatticeOfPupilsAsIsoMasked", maskedImage, masked, latticeLike(masked), irisRequests},
        {"LatticeOfTargetsAsIsoMasked", maskedImage, masked, targetsLike(masked), irisRequests},
    };
    for (const auto& road : roads)
        for (const auto& request : road.requests)
            benchmark::RegisterBenchmark(("Crafted/" + std::string(road.name) + "/" + request.name).c_str(),
                                         CostBesideEye, request, road.kind, road.eye, road.crafted)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
}
