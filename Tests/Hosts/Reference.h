/* What WriteReference leaves in the working folder, and the checks of the hosts that read it. Valid C and C++. */
#ifndef VELNOR_TESTS_REFERENCE_H
#define VELNOR_TESTS_REFERENCE_H

#include <stdio.h>

enum
{
    kNumRoads = 5,
    kGallerySize = 3,
    kNumFixtures = 7,
    kNumWrittenFormats = 4
};

/* An image of eye 0 for each road, and its match template. */
static const struct
{
    const char* image;
    const char* match;
    int device;
    int type;
} kRoads[kNumRoads] = {{"plain.png", "plain.tpl", 0, 0},
                       {"large.bmp", "large.tpl", 0, 0},
                       {"kv3t.pgm", "kv3t.tpl", 1, 0},
                       {"cropped.jp2", "cropped.tpl", 0, 2},
                       {"masked.png", "masked.tpl", 0, 3}};

/* Enrol templates of the eyes 0, 1 and 2. */
static const char* const kGallery[kGallerySize] = {"eye0.tpl", "eye1.tpl", "eye2.tpl"};

/* The score of each road's template against each of the gallery, as raw doubles. */
static const char* const kScoresFile = "scores.bin";

/* Files of other programs. Each has the level 4 x + 5 y, give or take one, at 33 by 17 pixels. */
static const char* const kFixtures[kNumFixtures] = {"Fixtures/ramp.png",
                                                    "Fixtures/ramp.bmp",
                                                    "Fixtures/text.pgm",
                                                    "Fixtures/pgx.pgm",
                                                    "Fixtures/ramp.jpg",
                                                    "Fixtures/ramp.jp2",
                                                    "Fixtures/tiled-code-stream.jp2"};

/* The last one is lossy. */
static const char* const kWrittenFiles[kNumWrittenFormats] = {"out.png", "out.bmp", "out.pgm", "out.jp2"};

/* Templates of one image made on two platforms score below this; their sines differ in the last bit. */
static const double kSameImageScore = 0.001;

static int g_numChecks = 0;
static int g_numFailures = 0;

#define CHECK(condition) Check((condition) ? 1 : 0, #condition, __LINE__)

static inline void Check(int holds, const char* condition, int line)
{
    ++g_numChecks;
    if (!holds)
    {
        ++g_numFailures;
        printf("Line %d: %s does not hold\n", line, condition);
    }
}

/* The exit code of a host. */
static inline int Conclude(void)
{
    if (g_numFailures == 0)
        printf("All %d checks hold\n", g_numChecks);
    return g_numFailures == 0 ? 0 : 1;
}

static inline void ReadScores(double scores[kNumRoads][kGallerySize])
{
    FILE* const file = fopen(kScoresFile, "rb");
    CHECK(file && fread(scores, sizeof scores[0], kNumRoads, file) == kNumRoads);
    if (file)
        fclose(file);
}

static inline int IsRamp(const unsigned char* pixels)
{
    for (int i = 0; i < 33 * 17; ++i)
    {
        const int error = pixels[i] - (4 * (i % 33) + 5 * (i / 33));
        if (error < -1 || error > 1)
            return 0;
    }
    return 1;
}

#endif
