/** @file
 *  The plain values of the object interface. Hosts include Velnor.hpp instead.
 */
#ifndef VELNOR_RECORDS_HPP
#define VELNOR_RECORDS_HPP

namespace VEL
{

/** What an image shows, which decides how it is segmented. */
enum EImageType : int
{
    kEyeImage = 0,        ///< a whole eye, as a camera delivers it
    kOtherEyeImage = 1,   ///< treated exactly as kEyeImage
    kIsoCroppedImage = 2, ///< cropped about the iris (ISO kind 3); at most 640 by 480
    kIsoMaskedImage = 3   ///< cropped, with eyelids and sclera painted over (ISO kind 7); at most 640 by 480
};

/** The camera of an eye image. It is not consulted for the ISO types. */
enum ECaptureDevice : int
{
    kAnyCamera = 0, ///< any size; an image larger than 640 by 480 is searched on a shrunken copy
    kKV3TCamera = 1 ///< exactly 640 by 480, with a reflection of the camera's light in the pupil
};

/** A label for the host's own use, such as left and right. It is stored in the template and affects nothing else. */
enum EEyeType : int
{
    kEyeType0 = 0,
    kEyeType1 = 1,
    kEyeType2 = 2
};

/** How many turned copies of the iris a match template holds. From 5 on they span 8.4 degrees to either side, so more
 *  rotations give finer steps, not a wider range.
 */
enum ENumRotations : int
{
    kRotations1 = 1,
    kRotations5 = 5,
    kRotations7 = 7,
    kRotations9 = 9,
    kRotations13 = 13,
    kRotations25 = 25
};

/** A rectangle of an image, in pixels. A width or height of 0 stands for the whole image. */
struct SROI
{
    int x = 0; ///< left column
    int y = 0; ///< top row
    int width = 0;
    int height = 0;
};

/** What a segmentation found, in pixels truncated towards zero; x is the column and y the row.
 *  The values of a part that was not found are 0.
 */
struct SSegmentationResult
{
    bool pupilFound = false;
    bool irisFound = false;
    int pupilX = 0;
    int pupilY = 0;
    int pupilRadius = 0;
    int irisX = 0;
    int irisY = 0;
    int irisRadius = 0;
    double irisAreaPercentage = 0.0; ///< share of the iris ring that eyelids and highlights leave visible
};

/** The outcome of one comparison. */
struct SComparisonResult
{
    bool valid = false;              ///< some cell was usable in both templates; else the rest means nothing
    double maskedPercentage = 100.0; ///< share of the 920 cells that were not; the higher, the less the score proves
    double score = 1.0;              ///< 0 for identical templates, near 0.5 for unrelated eyes, at most 8
};

namespace ISO
{

/** The kinds of standard iris image. */
enum EIrisImageType : int
{
    kCropped = 3,         ///< gives an image of type kIsoCroppedImage
    kCroppedAndMasked = 7 ///< gives an image of type kIsoMaskedImage
};

/** The quality of an image region. A measure that was not computed is -1. */
struct SImageQualityMetric
{
    double focus = -1.0;    ///< sharpness, from 0 to 100
    double contrast = -1.0; ///< standard deviation of the grey levels, in percent of the brightest; 0 for black
    double entropy = -1.0;  ///< sum of p log2(p) over the grey levels: from -8 (all equally frequent) to 0 (one)
};

} // namespace ISO
} // namespace VEL

#endif
