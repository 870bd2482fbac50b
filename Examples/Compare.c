/* Tells whether two image files show the same eye. */

#include <Velnor/Velnor.h>

#include <stdio.h>
#include <stdlib.h>

/* The README says how to choose these. */
static const double kMaxScore = 0.15;
/* The test is "greater than", so a pair with exactly 50 % masked is still judged. */
static const double kMaxMaskedPercentage = 50.0;

/* Covers the codes of every call in MakeTemplate. A code without a case of its own, such as
   VEL_ERROR_FAILED for a file with several channels, gets the default text. */
static const char* Explain(int code)
{
    switch (code)
    {
    case VEL_ERROR_IMAGE:
        return "File does not exist, or its type or size is not supported";
    case VEL_ERROR_SEGMENTATION:
        return "No iris found";
    case VEL_ERROR_NULL_POINTER:
        return "Out of memory";
    default:
        return "File is damaged, or is no 8-bit grey image";
    }
}

/* Returns 0 after it has said what is wrong. The caller frees the template's data either way. */
static int MakeTemplate(VEL_Template* made, unsigned char rotations, const char* fileName)
{
    VEL_Image image;
    made->data = malloc((size_t)VEL_GetMatchTemplateSize(rotations));

    int code = VEL_ReadImageHeader(&image, fileName);
    if (code == VEL_OK)
    {
        /* One byte per pixel, so 640 x 480 takes 307200 bytes. If malloc gives null, VEL_LoadImage
           answers VEL_ERROR_NULL_POINTER, which Explain words as lack of memory. */
        image.data = malloc((size_t)image.width * (size_t)image.height);
        code = VEL_LoadImage(&image, fileName);
    }
    /* The header must be in the buffer before VEL_GetTemplate, which reads the number of rotations
       from it. */
    if (code == VEL_OK)
        code = VEL_InitialiseMatchTemplate(made, 0, rotations);
    if (code == VEL_OK)
        code = VEL_GetTemplate(made, &image);
    /* Null if the header could not be read, since VEL_ReadImageHeader clears the pointer before it
       opens the file. */
    free(image.data);

    if (code != VEL_OK)
        fprintf(stderr, "%s: %s\n", fileName, Explain(code));
    return code == VEL_OK;
}

static int Compare(const VEL_Template* enrol, const VEL_Template* match)
{
    VEL_ComparisonResult result;
    if (VEL_CompareTemplates(&result, enrol, match) != VEL_OK || result.maskedPercentage > kMaxMaskedPercentage)
    {
        fprintf(stderr, "The two images show too little of the iris in common\n");
        return 0;
    }
    printf("score %.3f, %.0f %% masked: %s\n", result.score, result.maskedPercentage,
           result.score < kMaxScore ? "same eye" : "different eyes");
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "Give two image files\n");
        return 1;
    }
    VEL_Template enrol = {NULL};
    VEL_Template match = {NULL};
    /* Stops at the first failure. The data pointers start as null, so both can be freed even if
       the second template was never begun. */
    const int done = MakeTemplate(&enrol, 1, argv[1]) && MakeTemplate(&match, 13, argv[2]) && Compare(&enrol, &match);
    free(enrol.data);
    free(match.data);
    return done ? 0 : 1;
}
