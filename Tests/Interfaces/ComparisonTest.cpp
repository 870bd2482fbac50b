// Template objects, their containers and their comparison.

#include "Comparisons.h"
#include "Support/TestObjects.h"

using namespace VEL;

namespace
{

auto ValuesOf(const SComparisonResult& result)
{
    return std::tuple(result.valid, result.maskedPercentage, result.score);
}

} // namespace

TEST(TemplateObjects, KnowTheirKindBeforeAndFromTheirBytes)
{
    EXPECT_FALSE(CEnrolTemplate(0).IsValid());
    EXPECT_EQ(CMatchTemplate().GetSize(), 7479);
    EXPECT_EQ(CMatchTemplate(0, 25).GetSize(), 14379);

    const auto bytes = MakeRandomTemplate(0x98, 5, 1);
    CMatchTemplate match;
    match = CMatchTemplate(bytes.data());
    EXPECT_EQ(std::tuple(match.IsValid(), match.GetEyeType(), match.GetRotations()),
              std::tuple(true, kEyeType1, kRotations5));
    EXPECT_EQ(BytesOf(match), bytes);
}

TEST(TemplateObjects, RefuseWrongArguments)
{
    const auto five = MakeRandomTemplate(0x90, 5, 1);
    const Bytes empty(4);
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[] { CEnrolTemplate(-1); }, "Invalid eye type"},
        {[] { CMatchTemplate(3, 6); }, "Invalid eye type"},
        {[] { CMatchTemplate(0, 6); }, "Invalid number of rotations"},
        {[] { CEnrolTemplate{nullptr}; }, "Got null pointer as template data"},
        {[&] { CMatchTemplate{empty.data()}; }, "Given data is not a valid template"},
        {[&] { CEnrolTemplate{five.data()}; }, "Template data is not a valid enrol template"},
        {[] { CEnrolTemplate().GetData(nullptr); }, "since template is not valid"},
        {[&] { CMatchTemplate(five.data()).GetData(nullptr); }, "Destination pointer is NULL"},
    };
    for (const auto& test : cases)
        EXPECT_ERROR(std::invalid_argument, test.second, test.first());
}

TEST(Containers, HoldCopiesAndCheckTheirIndex)
{
    const auto bytes = MakeRandomTemplate(0x12, 1, 1);
    CEnrolTemplate enrol(bytes.data());
    CEnrolTemplateContainer gallery(1);
    gallery.push_back(enrol);
    const auto copy = gallery;
    ASSERT_TRUE(GetTemplate(enrol, ToObject(Synthetic::MakeEye(1, 1))));
    gallery[1] = enrol;
    EXPECT_EQ(BytesOf(copy[1]), bytes);

    for (const int index : {-1, 2})
    {
        EXPECT_ERROR(std::out_of_range, "invalid vector<T> subscript", copy[index]);
        EXPECT_ERROR(std::out_of_range, "invalid vector<T> subscript", CComparisonResultContainer(2)[index]);
    }
    EXPECT_THROW(CEnrolTemplateContainer(-1), std::length_error);
}

TEST(Search, GivesThePairResultsWithAnyNumberOfThreads)
{
    const CMatchTemplate match(MakeRandomTemplate(0x92, 13, 0).data());
    CEnrolTemplateContainer gallery;
    for (unsigned seed = 1; seed <= 500; ++seed)
        gallery.push_back(CEnrolTemplate(MakeRandomTemplate(0x12, 1, seed).data()));
    CComparisonResultContainer results(1000);
    EXPECT_TRUE(CompareTemplates(results, gallery, match));

    gallery[77] = {};
    for (const int threads : {1, 8})
    {
        CComparisonResultContainer fresh;
        for (auto* container : {&results, &fresh})
        {
            EXPECT_FALSE(VELImpl::CompareTemplatesParallel(*container, gallery, match, threads));
            ASSERT_EQ(container->size(), 500);
            for (int i = 0; i < 500; ++i)
            {
                SComparisonResult expected{true, 7, 7};
                ASSERT_EQ(CompareTemplates(expected, gallery[i], match), i != 77);
                ASSERT_EQ(ValuesOf((*container)[i]), ValuesOf(expected)) << i << " on " << threads << " threads";
            }
        }
    }
    EXPECT_EQ(ValuesOf(results[77]), std::tuple(false, 100, 1));

    EXPECT_TRUE(CompareTemplates(results, CEnrolTemplateContainer(), match));
    EXPECT_EQ(results.size(), 0);
}
