// Also run under ThreadSanitizer, so it must not enter the OpenMP runtime, whose own locking that cannot see.

#include "Support/TestObjects.h"

#include <future>

using namespace VEL;

TEST(Concurrency, ThreadsWithTheirOwnObjectsGetTheResultsOfOne)
{
    const CTemporaryFolder folder;
    const auto eye = Synthetic::MakeEye(1, 1);
    const auto remembering = ToObject(eye);
    const auto shared = TemplateOf<CEnrolTemplate>(remembering);

    const auto work = [&](int worker) {
        std::vector<double> results;
        CImage masked;
        SSegmentationResult found;
        EXPECT_TRUE(ISO::CreateIrisImage(masked, found, ISO::kCroppedAndMasked, CImage(remembering)));
        masked.SetImageType(kIsoMaskedImage);
        for (const auto& image : {ToObject(eye), ToObject(eye, kKV3TCamera), remembering, masked})
        {
            SComparisonResult result;
            EXPECT_TRUE(CompareTemplates(result, shared, TemplateOf<CMatchTemplate>(image)));
            results.push_back(result.score);
        }

        const auto written = folder.Name(std::to_string(worker) + ".jp2");
        EXPECT_TRUE(SaveImage(masked, written.c_str()));
        for (const auto& name : {written, Fixture("ramp.png"), Fixture("ramp.jpg"), Fixture("ramp.bmp")})
        {
            CImage image;
            ISO::SImageQualityMetric metric;
            EXPECT_TRUE(LoadImage(image, name.c_str()) && ISO::GetQualityMetric(metric, image, {}));
            results.push_back(metric.contrast);
        }
        return results;
    };

    std::vector<std::future<std::vector<double>>> workers(6);
    for (std::size_t i = 0; i < workers.size(); ++i)
        workers[i] = std::async(std::launch::async, work, static_cast<int>(i));
    for (auto& worker : workers)
        worker.wait();
    const auto alone = work(-1);
    for (auto& worker : workers)
        EXPECT_EQ(worker.get(), alone);
}
