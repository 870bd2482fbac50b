// What a host can measure, through the C interface of the shared library. Times are never asserted.

#include "Benchmarks.h"
#include "Support/SyntheticEye.h"

#include <Velnor/Velnor.h>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <omp.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string>

namespace
{

// Takes `field` as the file spells it, colon included, since words are split at white space and
// compared whole. The number after it is in kB, so "VmRSS: 204800 kB" gives 200.
double ReadMemoryStatusInMegabytes(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string word; status >> word;)
        if (double kilobytes = 0.0; word == field && status >> kilobytes)
            return kilobytes / 1024.0;
    throw std::runtime_error("The system does not report " + field);
}

} // namespace

// Nothing here catches the exception, so an unexpected code ends the whole run instead of leaving
// a time beside it.
void Expect(int code, int expected)
{
    if (code != expected)
        throw std::runtime_error("The library returned " + std::to_string(code));
}

double StartMeasuringMemory()
{
    // Freed heap goes back to the system first. Otherwise a request could reuse pages already
    // counted in the baseline, and its rise would come out too small.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5"; // forgets the earlier peak
    return ReadMemoryStatusInMegabytes("VmRSS:");
}

double GetPeakMemory()
{
    return ReadMemoryStatusInMegabytes("VmHWM:");
}

namespace
{

using Bytes = std::vector<unsigned char>;
using Synthetic::SPicture;

constexpr int kGallerySize = 1000000;
constexpr int kNumEnrolledEyes = 64;

// The record borrows the picture's pixels, so the picture must outlive it.
VEL_Image ToRecord(SPicture& picture, int device = 0)
{
    return {device, 0, picture.width, picture.height, picture.pixels.data()};
}

// `expected` applies to the extraction alone; preparing the record must always succeed. The
// returned bytes own the template, while the record that pointed at them ends here.
Bytes MakeTemplate(SPicture& picture, unsigned char rotations, int device = 0, int expected = VEL_OK)
{
    Bytes bytes(VEL_GetMatchTemplateSize(rotations));
    VEL_Template record{bytes.data()};
    const auto image = ToRecord(picture, device);
    Expect(VEL_InitialiseMatchTemplate(&record, 0, rotations));
    Expect(VEL_GetTemplate(&record, &image), expected);
    return bytes;
}

/// Its pupil is too small for the first stage of the search.
SPicture MakeEyeForLaterStages()
{
    auto capture = Synthetic::MakeCapture(1, 1);
    capture.pupilRadius = 15.0;
    capture.reflectionRadius = 0.0;
    return Synthetic::Render(capture);
}

/// A million enrol templates, each in memory of its own, and the match template of an eye that is not among them.
struct SSearch
{
    SSearch()
    {
        // Enrolled eyes are numbered 0 to 63, so number 64 is the first one outside the gallery.
        auto stranger = Synthetic::MakeEye(kNumEnrolledEyes, 0);
        matchBytes = MakeTemplate(stranger, 13);
        match.data = matchBytes.data();

        const std::size_t size = VEL_GetEnrolTemplateSize();
        galleryBytes.resize(size * kGallerySize);
        // These pointers lead into `galleryBytes`, which must not be resized from here on.
        for (std::size_t i = 0; i < kGallerySize; ++i)
            gallery.push_back({&galleryBytes[i * size]});
        for (std::size_t eye = 0; eye < kNumEnrolledEyes; ++eye)
        {
            auto picture = Synthetic::MakeEye(static_cast<unsigned>(eye), 0);
            const auto enrol = MakeTemplate(picture, 1);
            // Eye 3 fills entries 3, 67, 131 and so on, which gives each eye 15,625 of the
            // million. The copy is as long as a match template of one rotation, which must
            // therefore fit in an enrol template's slot.
            for (std::size_t i = eye; i < kGallerySize; i += kNumEnrolledEyes)
                std::copy(enrol.begin(), enrol.end(), gallery[i].data);
        }
    }

    Bytes matchBytes;
    VEL_Template match{};
    Bytes galleryBytes;
    std::vector<VEL_Template> gallery;
    std::vector<VEL_ComparisonResult> results{kGallerySize};
};

// Built on the first call and then shared by the search benchmarks, which call it before their
// timed loops so that filling the gallery is not measured.
SSearch& GetSearch()
{
    static SSearch search;
    return search;
}

void Template(benchmark::State& state, SPicture picture, int device, int expected)
{
    for ([[maybe_unused]] auto run : state)
        MakeTemplate(picture, 13, device, expected);
}

/// How far one request raises the resident memory of the process.
void PeakMemory(benchmark::State& state, SPicture picture, int device, int expected)
{
    for ([[maybe_unused]] auto run : state)
    {
        // The baseline is taken anew for each request, and the template's own buffer counts
        // towards the rise.
        const double before = StartMeasuringMemory();
        MakeTemplate(picture, 13, device, expected);
        state.counters["MB"] = GetPeakMemory() - before;
    }
}

void Quality(benchmark::State& state)
{
    auto picture = Synthetic::MakeEye(1, 1);
    const auto image = ToRecord(picture);
    VEL_QualityMetric metric;
    for ([[maybe_unused]] auto run : state)
        Expect(VEL_GetQualityMetric(&metric, &image));
}

void ComparePair(benchmark::State& state)
{
    auto& search = GetSearch();
    // The first 64 entries hold one template of each enrolled eye, so an iteration covers them
    // all.
    for ([[maybe_unused]] auto run : state)
        for (int i = 0; i < kNumEnrolledEyes; ++i)
            Expect(VEL_CompareTemplates(&search.results[i], &search.gallery[i], &search.match));
    state.SetItemsProcessed(state.iterations() * kNumEnrolledEyes);
}

void SearchByLibrary(benchmark::State& state)
{
    auto& search = GetSearch();
    // The setting outlasts this benchmark, so each search sets its own thread count before timing.
    omp_set_num_threads(static_cast<int>(state.range()));
    for ([[maybe_unused]] auto run : state)
        Expect(VEL_CompareMultiTemplates(search.results.data(), kGallerySize, search.gallery.data(), &search.match));
    state.SetItemsProcessed(state.iterations() * kGallerySize);
}

/// Each of the host's threads takes one stretch of the gallery.
void SearchByHostThreads(benchmark::State& state)
{
    auto& search = GetSearch();
    omp_set_num_threads(static_cast<int>(state.range()));
    for ([[maybe_unused]] auto run : state)
    {
        // The minimum keeps a failure only if its code is below VEL_OK. The check waits until the
        // loop is over because an exception must not leave a parallel region.
        int worstCode = VEL_OK;
#pragma omp parallel for schedule(static) reduction(min : worstCode)
        for (int i = 0; i < kGallerySize; ++i)
            worstCode =
                std::min(worstCode, VEL_CompareTemplates(&search.results[i], &search.gallery[i], &search.match));
        Expect(worstCode);
    }
    state.SetItemsProcessed(state.iterations() * kGallerySize);
}

void Register()
{
    // Pictures are rendered once, outside any timing. The benchmarks run after this array is gone,
    // on the copies that RegisterBenchmark keeps.
    const struct
    {
        std::string name;
        SPicture picture;
        int device;
        int expected;
    } requests[] = {
        {"AnyCamera", Synthetic::MakeEye(1, 1), 0, VEL_OK},
        {"KV3T", Synthetic::MakeEye(1, 1), 1, VEL_OK},
        {"LaterStages", MakeEyeForLaterStages(), 0, VEL_OK},
        {"GridOfPupils", Synthetic::MakeGridOfPupils(), 0, VEL_ERROR_SEGMENTATION},
    };
    using benchmark::RegisterBenchmark;
    for (const auto& [name, picture, device, expected] : requests)
        RegisterBenchmark(("Template/" + name).c_str(), Template, picture, device, expected)
            ->Unit(benchmark::kMillisecond);
    for (const auto& [name, picture, device, expected] : requests)
        RegisterBenchmark(("PeakMemory/" + name).c_str(), PeakMemory, picture, device, expected)->Iterations(1);

    RegisterBenchmark("Quality", Quality)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("ComparePair", ComparePair);
    // Runs with 1, 2, 4 and 8 threads. Wall time is used because the default, the main thread's
    // CPU time, would miss the work of the others.
    for (auto* search : {RegisterBenchmark("SearchByLibrary", SearchByLibrary),
                         RegisterBenchmark("SearchByHostThreads", SearchByHostThreads)})
        search->ArgName("threads")->RangeMultiplier(2)->Range(1, 8)->UseRealTime()->Unit(benchmark::kMillisecond);
    // This already calls the library to make its ISO images, so a failure there ends the program
    // before any benchmark runs.
    RegisterCraftedBenchmarks();
    RegisterFileBenchmarks();
}

} // namespace

int main(int argc, char** argv)
{
    // Removes the flags it knows from `argv`, so whatever is left is an error, found before any
    // picture is rendered.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
