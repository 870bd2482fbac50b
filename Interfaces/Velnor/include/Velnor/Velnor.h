/** @file
 *  The C interface of Velnor: eye image in, template out, one template against many.
 *
 *  Ownership. The caller owns every record and buffer. The library allocates nothing for the caller, keeps no pointer
 *  after a call, and cannot know a buffer's size: each must be as large as its function says.
 *
 *  Threads. The library needs no initialisation and keeps no state. Any function may run on several threads at once,
 *  as long as nothing that one call writes is used by another.
 *
 *  Errors are return codes; no exception leaves a function. An image's size is "not acceptable" when a side is below 1
 *  or the number of pixels does not fit an int.
 */
#ifndef VELNOR_VELNOR_H
#define VELNOR_VELNOR_H

#include <Velnor/Export.h>

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** The return codes. Each function lists its own. */
enum
{
    VEL_OK = 0,
    VEL_ERROR_FAILED = -1,       /**< the operation ran and failed */
    VEL_ERROR_NULL_POINTER = -3, /**< a record, a buffer or a file name is null */
    VEL_ERROR_SEGMENTATION = -4, /**< no pupil and iris were found */
    VEL_ERROR_ROTATIONS = -5,    /**< the rotation count is not 1, 5, 7, 9, 13 or 25 */
    VEL_ERROR_READ = -6,         /**< reading a file failed */
    VEL_ERROR_WRITE = -7,        /**< writing a file failed */
    VEL_ERROR_IMAGE = -8         /**< an image, its size, its file or an argument about it is not acceptable */
};

/** An 8-bit grey image. */
typedef struct VEL_Image
{
    /** 0: any camera and any size. 1: the KV3T camera, exactly 640 by 480. Not consulted for the ISO types. */
    int32_t captureDevice;
    /** 2: an ISO cropped iris image. 3: an ISO cropped and masked one. Both at most 640 by 480. Else a whole eye. */
    int32_t imageType;
    int32_t width;
    int32_t height;
    /** width times height bytes, row after row from the top, with no gap between rows. */
    unsigned char* data;
} VEL_Image;

/** A template: a header of 4 bytes, then 575 for each rotation. The same bytes on every platform, and in a file.
 *  The header announces the rotation count, and every function trusts the buffer to be that large.
 */
typedef struct VEL_Template
{
    unsigned char* data;
} VEL_Template;

/** What a segmentation found, in pixels truncated towards zero; x is the column and y the row. */
typedef struct VEL_SegResult
{
    uint8_t found; /**< 1 if both pupil and iris were found, else 0 */
    int32_t pupilX;
    int32_t pupilY;
    int32_t pupilRadius;
    int32_t irisX;
    int32_t irisY;
    int32_t irisRadius;
    VEL_ALIGNED_DOUBLE irisAreaPercentage; /**< share of the iris ring that eyelids and highlights leave visible */
} VEL_SegResult;

/** The outcome of one comparison; 100 and 1 if there was none. */
typedef struct VEL_ComparisonResult
{
    double maskedPercentage; /**< share of the 920 cells not usable in both; the higher, the less the score proves */
    double score;            /**< 0 for identical templates, near 0.5 for unrelated eyes, at most 8 */
} VEL_ComparisonResult;

/** The quality of an image. A measure that was not computed is -1. */
typedef struct VEL_QualityMetric
{
    double focus;    /**< sharpness, from 0 to 100 */
    double contrast; /**< standard deviation of the grey levels, in percent of the brightest; 0 for black */
    double entropy;  /**< sum of p log2(p) over the grey levels: from -8 (all equally frequent) to 0 (one) */
} VEL_QualityMetric;

/** Sets the device and the type, unchecked, and clears the size and the pointer. A null record is ignored. */
VEL_API void VEL_CALL VEL_InitImage(VEL_Image* image, int captureDevice, int imageType);

/** Reads the size of an image file, the first step of loading it: then allocate, set `data`, and call VEL_LoadImage.
 *
 *  The file is named .png, .bmp, .jpg, .jpeg, .jp2, .pgm or .pmn, and holds at most 2^26 pixels of 8-bit grey. The
 *  whole image is decoded, as VEL_LoadImage decodes it again. No file costs that more time, or more than a quarter
 *  more memory, than an honest file of as many samples: a JPEG 2000 file whose headers claim more is refused at once.
 *  @param[out] image  its size and its pointer are cleared first (nothing is freed); on success, device and type too
 *  @retval VEL_OK                  width and height are set
 *  @retval VEL_ERROR_NULL_POINTER  an argument is null
 *  @retval VEL_ERROR_IMAGE         another extension, a file that does not open, or an image of 512 by 72
 *  @retval VEL_ERROR_FAILED        a JPEG, JPEG 2000 or PNM file with colour; a JPEG 2000 file of two components or
 *                                  more than three, which is not decoded
 *  @retval VEL_ERROR_READ          a damaged file, deeper samples, too many pixels, a JPEG 2000 file that claims more
 *                                  than an honest one of its size would cost, or a PNG or BMP file with colour.
 *                                  A folder named like an image counts as a damaged file where the system opens a
 *                                  folder as a file, as POSIX systems do; elsewhere it does not open.
 */
VEL_API int VEL_CALL VEL_ReadImageHeader(VEL_Image* image, const char* fileName);

/** Reads the pixels of an image file into the record's buffer.
 *  @param[in,out] image  holds the file's size and a buffer of that size; on success, device and type become 0
 *  @retval VEL_OK                  the buffer is filled
 *  @retval VEL_ERROR_NULL_POINTER  an argument or the buffer is null
 *  @retval VEL_ERROR_IMAGE         the record's size is not acceptable; an unknown extension or a file that does not
 *                                  open; a JPEG, JPEG 2000 or PNM file with colour; an image 512 wide or 72 high
 *  @retval VEL_ERROR_FAILED        the file's size is not the record's
 *  @retval VEL_ERROR_READ          as for VEL_ReadImageHeader, a folder named like an image included; part of the
 *                                  buffer may have been written
 */
VEL_API int VEL_CALL VEL_LoadImage(VEL_Image* image, const char* fileName);

/** Writes a file named .png, .bmp, .pgm or .jp2; the last is lossy, at a tenth of the size. Type and device are not
 *  stored. The file is written in place, so a failure can leave part of it.
 *  @retval VEL_OK                  the file is complete
 *  @retval VEL_ERROR_NULL_POINTER  an argument or the pixels are null
 *  @retval VEL_ERROR_IMAGE         the size is not acceptable
 *  @retval VEL_ERROR_WRITE         another extension, or the file was not written completely
 */
VEL_API int VEL_CALL VEL_SaveImage(const VEL_Image* image, const char* fileName);

/** Draws the two circles into the pixels, in white and as far as they lie inside the image.
 *  @retval VEL_OK                  they are drawn
 *  @retval VEL_ERROR_NULL_POINTER  an argument or the pixels are null
 *  @retval VEL_ERROR_IMAGE         the size is not acceptable, or `found` is 0
 *  @retval VEL_ERROR_FAILED        no memory
 */
VEL_API int VEL_CALL VEL_VisualiseSegResult(VEL_Image* image, const VEL_SegResult* result);

/** The size of an enrol template, which has one rotation: 579 bytes. */
VEL_API int VEL_CALL VEL_GetEnrolTemplateSize(void);

/** The size in bytes of a template of 1, 5, 7, 9, 13 or 25 rotations, or VEL_ERROR_ROTATIONS.
 *  From 5 on the rotations span 8.4 degrees to either side; 13 is the usual choice.
 */
VEL_API int VEL_CALL VEL_GetMatchTemplateSize(unsigned char rotations);

/** Prepares a buffer of VEL_GetEnrolTemplateSize() bytes for VEL_GetTemplate, by writing its header.
 *  @param eyeType  a label for the caller's own use: 0, 1 or 2; any other value is stored as 0
 *  @retval VEL_OK                  the header is written
 *  @retval VEL_ERROR_NULL_POINTER  the record or its buffer is null
 */
VEL_API int VEL_CALL VEL_InitialiseEnrolTemplate(VEL_Template* target, int eyeType);

/** The same for a buffer of VEL_GetMatchTemplateSize(rotations) bytes.
 *  @retval VEL_OK                  the header is written
 *  @retval VEL_ERROR_NULL_POINTER  the record or its buffer is null
 *  @retval VEL_ERROR_ROTATIONS     the count is not 1, 5, 7, 9, 13 or 25
 */
VEL_API int VEL_CALL VEL_InitialiseMatchTemplate(VEL_Template* target, int eyeType, unsigned char rotations);

/** The size in bytes of the template that a file's header announces: from 579 to 14379, or a negative code.
 *  @retval VEL_ERROR_NULL_POINTER  the name is null
 *  @retval VEL_ERROR_READ          the file does not open, or does not begin with a template's header
 */
VEL_API int VEL_CALL VEL_ReadTemplateSize(const char* fileName);

/** Reads a template file into a buffer of VEL_ReadTemplateSize(fileName) bytes. After a failure that is untouched.
 *  If the file can change between the two calls, give a buffer of the largest size, 14379 bytes.
 *  @retval VEL_OK                  the buffer is filled
 *  @retval VEL_ERROR_NULL_POINTER  an argument or the buffer is null
 *  @retval VEL_ERROR_READ          the file does not open, or holds no whole template; also when its header has a
 *                                  camera byte other than 0 or the eye bits 0x0C, which VEL_SaveTemplate writes
 */
VEL_API int VEL_CALL VEL_LoadTemplate(VEL_Template* target, const char* fileName);

/** Writes a template's bytes to a file, unencrypted and in place. Of a buffer that begins with 0 it writes four bytes.
 *
 *  The header is checked only as far as the object interface reads it: a camera byte other than 0 (byte 2), and the
 *  eye bits 0x0C of byte 0 (taken for eye type 0), are written as they are, and VEL_ReadTemplateSize and
 *  VEL_LoadTemplate then refuse the file.
 *  @retval VEL_OK                  the file is complete
 *  @retval VEL_ERROR_NULL_POINTER  an argument or the buffer is null
 *  @retval VEL_ERROR_FAILED        the header is no template's, or the file does not open; nothing was written
 *  @retval VEL_ERROR_WRITE         the file was not written completely
 */
VEL_API int VEL_CALL VEL_SaveTemplate(const VEL_Template* source, const char* fileName);

/** Segments an image of an eye, and fills a buffer with the kind of template that its header announces.
 *  @param[in,out] target  prepared by one of the two initialising functions; untouched after a failure
 *  @retval VEL_OK                  the template is written
 *  @retval VEL_ERROR_NULL_POINTER  an argument, the buffer or the pixels are null
 *  @retval VEL_ERROR_IMAGE         the size is not acceptable, or is 512 by 72 (that of an unwrapped iris); for a whole
 *                                  eye, an unknown device, or the KV3T camera with a size other than 640 by 480
 *  @retval VEL_ERROR_SEGMENTATION  no pupil and iris were found, or memory ran out during the search
 *  @retval VEL_ERROR_FAILED        the buffer has no valid header; no rotation would have a usable cell, as when
 *                                  eyelids or highlights leave only a thin ring of the iris; or no memory
 */
VEL_API int VEL_CALL VEL_GetTemplate(VEL_Template* target, const VEL_Image* image);

/** VEL_GetTemplate, with the same codes, that also tells what was found.
 *  @param[out] result  after a failure 0 for `found` and -1 for all else; untouched on VEL_ERROR_NULL_POINTER
 */
VEL_API int VEL_CALL VEL_GetTemplateSegResult(VEL_Template* target, VEL_SegResult* result, const VEL_Image* image);

/** Compares two templates; either may have any number of rotations.
 *
 *  The middle rotation of the one with fewer (of equal ones, the first) is compared with all those of the other.
 *  @param[out] result  written also on VEL_ERROR_FAILED
 *  @retval VEL_OK                  the result is valid
 *  @retval VEL_ERROR_FAILED        no cell is usable in both templates, or a header announces no rotation count
 *  @retval VEL_ERROR_NULL_POINTER  an argument or a template's data is null
 */
VEL_API int VEL_CALL VEL_CompareTemplates(VEL_ComparisonResult* result, const VEL_Template* first,
                                          const VEL_Template* second);

/** Compares `one`, as the first template, with each of n others, on as many threads as OpenMP offers (see
 *  OMP_NUM_THREADS). Needs no memory that grows with n.
 *  @param[out] results  n records, in the order of the templates; that of a failed comparison holds 100 and 1
 *  @retval VEL_OK                  every result is valid, or n is 0 or less
 *  @retval VEL_ERROR_FAILED        some comparison failed, also for null data; the other results hold
 *  @retval VEL_ERROR_NULL_POINTER  an argument is null
 */
VEL_API int VEL_CALL VEL_CompareMultiTemplates(VEL_ComparisonResult* results, int n, const VEL_Template* templates,
                                               const VEL_Template* one);

/** Segments an image of an eye, and cuts a standard iris image out of it.
 *
 *  A template of the output is made from a new segmentation of it, in which a masked image's eyelids are taken from
 *  its paint.
 *  @param[in,out] out  its buffer, which may be the input's, holds as many bytes as the input has pixels; on success
 *                      it gets its size, the input's device, and image type 2 or 3
 *  @param[out] result  the circles in the coordinates of the input (VEL::ISO::CreateIrisImage gives those of the
 *                      output); written as soon as they are found, and else untouched
 *  @param kind         0 for the cropped image (ISO kind 3), 1 for the cropped and masked one (ISO kind 7)
 *  @retval VEL_OK                  the iris image is written
 *  @retval VEL_ERROR_NULL_POINTER  an argument or a buffer is null
 *  @retval VEL_ERROR_IMAGE         another kind, an input of type 3, or an input whose size is not acceptable
 *  @retval VEL_ERROR_SEGMENTATION  no pupil and iris were found
 *  @retval VEL_ERROR_FAILED        the iris is too near the border (1.45 radii must fit to each side of its centre and
 *                                  1.15 above and below), the device is unknown or does not fit the size, or no memory
 */
VEL_API int VEL_CALL VEL_CreateIrisImage(VEL_Image* out, VEL_SegResult* result, int kind, const VEL_Image* in);

/** Measures the whole image, whatever its type.
 *  @param[out] metric  unless it is null itself, all its measures are set to -1 first
 *  @retval VEL_OK                  all are measured
 *  @retval VEL_ERROR_NULL_POINTER  an argument or the pixels are null
 *  @retval VEL_ERROR_FAILED        the size is not acceptable or smaller than 9 by 9, or no memory
 */
VEL_API int VEL_CALL VEL_GetQualityMetric(VEL_QualityMetric* metric, const VEL_Image* image);

/** Such as "2.32.0". The library owns the text until it is unloaded. */
VEL_API const char* VEL_CALL VEL_GetVersion(void);

/** Such as "Jan  5 2027". The library owns the text until it is unloaded. */
VEL_API const char* VEL_CALL VEL_GetBuildDate(void);

#ifdef __cplusplus
}
#endif

#endif
