/* A host in C99. Run it in the folder that WriteReference filled. */

#include "Reference.h"

#include <Velnor/Velnor.h>

#include <stdlib.h>
#include <string.h>

enum
{
    kEnrolSize = 579,
    kMatchSize = 7479,
    kLargeGallerySize = 3000
};

/* The caller frees the pixels. */
static VEL_Image Load(const char* fileName)
{
    /* The header comes first because it gives the width and height that size the buffer for the
       second call. CHECK only counts a failure and goes on. */
    VEL_Image image;
    VEL_InitImage(&image, 0, 0);
    CHECK(VEL_ReadImageHeader(&image, fileName) == VEL_OK);
    /* The cast makes the product a size_t rather than an int. The extra byte keeps the request
       above zero even for an image without pixels. */
    image.data = calloc((size_t)image.width * image.height + 1, 1);
    CHECK(VEL_LoadImage(&image, fileName) == VEL_OK);
    return image;
}

static void CheckSearch(const VEL_Template* match, const double* expectedScores)
{
    /* Static storage keeps the 3000 entries and results off the stack. */
    static unsigned char bytes[kGallerySize][kEnrolSize];
    static VEL_Template gallery[kLargeGallerySize];
    static VEL_ComparisonResult results[kLargeGallerySize];
    /* The entries share three buffers, so loading the first three templates below fills the whole
       gallery: entry 4 points to the bytes of eye 1. */
    for (int i = 0; i < kLargeGallerySize; ++i)
        gallery[i].data = bytes[i % kGallerySize];
    /* The size is checked first, so a file of another size is never loaded into a row of
       kEnrolSize bytes. */
    for (int eye = 0; eye < kGallerySize; ++eye)
        CHECK(VEL_ReadTemplateSize(kGallery[eye]) == kEnrolSize &&
              VEL_LoadTemplate(&gallery[eye], kGallery[eye]) == VEL_OK);

    CHECK(VEL_CompareMultiTemplates(results, kLargeGallerySize, gallery, match) == VEL_OK);
    /* One check covers all 3000 scores. They must equal the stored doubles exactly, entry 4 that
       of eye 1. */
    int numEqual = 0;
    for (int i = 0; i < kLargeGallerySize; ++i)
        numEqual += results[i].score == expectedScores[i % kGallerySize];
    CHECK(numEqual == kLargeGallerySize);
}

/* The stored template must reproduce the reference scores exactly. The one made here from the
   image need only come close to it, so whether their bytes are identical is printed but not
   checked. */
static void CheckRoad(int road, const double* expectedScores)
{
    static unsigned char bytes[2][kMatchSize];
    VEL_Template stored = {bytes[0]};
    CHECK(VEL_LoadTemplate(&stored, kRoads[road].match) == VEL_OK);
    CheckSearch(&stored, expectedScores);

    VEL_Image image = Load(kRoads[road].image);
    /* WriteReference set the same device and type before it made the stored template, so both must
       be set before the call that makes this one. */
    image.captureDevice = kRoads[road].device;
    image.imageType = kRoads[road].type;
    VEL_Template made = {bytes[1]};
    VEL_SegResult found;
    VEL_ComparisonResult result;
    /* Thirteen rotations go with the kMatchSize bytes behind the record, which must be initialised
       before the template is made. */
    CHECK(VEL_InitialiseMatchTemplate(&made, 0, 13) == VEL_OK);
    CHECK(VEL_GetTemplateSegResult(&made, &found, &image) == VEL_OK && found.irisAreaPercentage > 50.0);
    CHECK(VEL_CompareTemplates(&result, &made, &stored) == VEL_OK && result.score < kSameImageScore);
    printf("%s: score %g against the reference, bytes %s\n", kRoads[road].image, result.score,
           memcmp(bytes[0], bytes[1], kMatchSize) == 0 ? "identical" : "not identical");
    free(image.data);
}

static void CheckImageFiles(void)
{
    for (int i = 0; i < kNumFixtures; ++i)
    {
        const VEL_Image ramp = Load(kFixtures[i]);
        CHECK(ramp.width == 33 && ramp.height == 17 && IsRamp(ramp.data));
        free(ramp.data);
    }

    VEL_Image eye = Load(kRoads[0].image);
    for (int i = 0; i < kNumWrittenFormats; ++i)
    {
        CHECK(VEL_SaveImage(&eye, kWrittenFiles[i]) == VEL_OK);
        const VEL_Image again = Load(kWrittenFiles[i]);
        CHECK(again.width == eye.width && again.height == eye.height);
        /* The last format is lossy, so only its dimensions are compared. */
        CHECK(i == kNumWrittenFormats - 1 || memcmp(again.data, eye.data, (size_t)again.width * again.height) == 0);
        free(again.data);
    }
    free(eye.data);

    /* Both codecs leave by a long jump. */
    CHECK(VEL_ReadImageHeader(&eye, "Fixtures/cut.png") == VEL_ERROR_READ);
    CHECK(VEL_ReadImageHeader(&eye, "Fixtures/cut.jpg") == VEL_ERROR_READ);
}

int main(void)
{
    double scores[kNumRoads][kGallerySize] = {{0}};
    ReadScores(scores);
    CHECK(strcmp(VEL_GetVersion(), "2.32.0") == 0);
    /* A compiled host relies on these layouts. With pointers of eight bytes an image takes 24. */
    CHECK(sizeof(VEL_Image) == 16 + sizeof(void*) && sizeof(VEL_SegResult) == 40);
    for (int road = 0; road < kNumRoads; ++road)
        CheckRoad(road, scores[road]);
    CheckImageFiles();
    return Conclude();
}
