/** @file
 *  The object interface of Velnor: eye image in, template out, one template against many.
 *
 *  Errors. A wrong argument raises std::invalid_argument; work that fails returns false. Any function that allocates
 *  may also raise std::bad_alloc.
 *
 *  Threads. The library needs no initialisation and keeps no state of its own. Distinct objects may be used on distinct
 *  threads at once, also when they are copies of each other. An object that is being changed belongs to one thread,
 *  and GetTemplate and ISO::CreateIrisImage change their input image: it remembers its segmentation.
 *
 *  Pixels are 8-bit grey, row after row from the top, with no gap between rows. An image "has no pixels" when it is not
 *  valid, or is a view whose width or height is below 1 or whose number of pixels does not fit an int.
 */
#ifndef VELNOR_VELNOR_HPP
#define VELNOR_VELNOR_HPP

#include <Velnor/Export.h>
#include <Velnor/Records.hpp>

#include <memory>
#include <stdexcept>

namespace VELImpl
{
struct SAccess;
} // namespace VELImpl

namespace VEL
{

class CImageImpl;
struct CImageViewImpl;
class CEnrolTemplateImpl;
class CMatchTemplateImpl;
class CEnrolTemplateContainerImpl;
class CComparisonResultContainerImpl;

/** An image that owns its pixels; copying it copies them.
 *
 *  It remembers its last segmentation, so a second template from it is cheaper. Setting its type or device forgets
 *  that, even when the value stays the same; assigning to it takes over the other image's.
 */
class VEL_API CImage
{
public:
    /** An image that is not valid, of size 0 by 0, of type kEyeImage and from kAnyCamera. */
    CImage();

    /** Copies width times height bytes, and does not keep the pointer.
     *  The image is not valid if the pointer is null, a side is below 1, or the product does not fit an int.
     */
    CImage(const unsigned char* data, int width, int height);

    CImage(const CImage& other);
    CImage& operator=(const CImage& other);
    ~CImage();

    /** Whether the image has pixels. */
    bool IsValid() const;
    int GetWidth() const;
    int GetHeight() const;

    /** Copies the pixels into a buffer of GetWidth() times GetHeight() bytes.
     *  @throws std::invalid_argument if the image is not valid or the destination is null
     */
    void GetData(unsigned char* destination) const;

    EImageType GetImageType() const;
    ECaptureDevice GetCaptureDevice() const;

    /** @throws std::invalid_argument, with nothing changed, for a value that is no enumerator */
    void SetImageType(EImageType type);

    /** @throws std::invalid_argument, with nothing changed, for a value that is no enumerator */
    void SetCaptureDevice(ECaptureDevice device);

private:
    friend struct VELImpl::SAccess;
    std::unique_ptr<CImageImpl> impl_;
};

/** An image over the host's pixels, which it never copies or frees. They must outlive every use of it and its copies.
 *
 *  It remembers its last segmentation as CImage does, and cannot see that the pixels have changed:
 *  make a new view for each new frame in the same buffer.
 */
class VEL_API CImageView
{
public:
    /** A view that is not valid, of type kEyeImage and from kAnyCamera. */
    CImageView();

    /** A view of width times height bytes. */
    CImageView(const unsigned char* data, int width, int height);

    CImageView(const CImageView& other);
    CImageView& operator=(const CImageView& other);
    ~CImageView();

    /** Whether the pointer is not null. The size is tested only when the view is used. */
    bool IsValid() const;

    EImageType GetImageType() const;
    ECaptureDevice GetCaptureDevice() const;

    /** @throws std::invalid_argument, with nothing changed, for a value that is no enumerator */
    void SetImageType(EImageType type);

    /** @throws std::invalid_argument, with nothing changed, for a value that is no enumerator */
    void SetCaptureDevice(ECaptureDevice device);

private:
    friend struct VELImpl::SAccess;
    std::unique_ptr<CImageViewImpl> impl_;
};

/** The template that is stored at enrolment: one rotation, 579 bytes.
 *  Copies share the bytes, which never change: filling a template gives new bytes to that one object.
 */
class VEL_API CEnrolTemplate
{
public:
    /** A template that is not valid until GetTemplate or LoadTemplate fills it.
     *  @throws std::invalid_argument for an eye type that is no enumerator
     */
    CEnrolTemplate(EEyeType eyeType = kEyeType0);

    /** The same. It makes a plain 0 mean the eye type, and not a null pointer. */
    explicit CEnrolTemplate(int eyeType) : CEnrolTemplate(static_cast<EEyeType>(eyeType)) {}

    /** Copies bytes that GetData gave. Only the header is checked: the buffer must hold as much as that announces.
     *  @throws std::invalid_argument if the pointer is null, or the header is not that of a template of one rotation
     */
    explicit CEnrolTemplate(const unsigned char* data);

    CEnrolTemplate(const CEnrolTemplate& other);
    CEnrolTemplate& operator=(const CEnrolTemplate& other);
    ~CEnrolTemplate();

    /** Whether the object holds a template. */
    bool IsValid() const;
    EEyeType GetEyeType() const;

    /** 579 bytes, whether or not the object is valid. */
    int GetSize() const;

    /** Copies the template into a buffer of GetSize() bytes. They are the same on every platform, and in a file.
     *  @throws std::invalid_argument if the template is not valid or the destination is null
     */
    void GetData(unsigned char* destination) const;

private:
    friend struct VELImpl::SAccess;
    std::unique_ptr<CEnrolTemplateImpl> impl_;
};

/** The template that is searched for among enrolled ones. Its rotations allow for a tilted head.
 *  Copies share the bytes, as those of CEnrolTemplate do.
 */
class VEL_API CMatchTemplate
{
public:
    /** A template that is not valid until GetTemplate or LoadTemplate fills it.
     *  @throws std::invalid_argument for an eye type or a rotation count that is no enumerator
     */
    CMatchTemplate(EEyeType eyeType = kEyeType0, ENumRotations rotations = kRotations13);

    /** The same. It makes a plain 0 mean the eye type, and not a null pointer. */
    explicit CMatchTemplate(int eyeType, int rotations = kRotations13)
        : CMatchTemplate(static_cast<EEyeType>(eyeType), static_cast<ENumRotations>(rotations))
    {}

    /** Copies bytes that GetData of either class gave. Only the header is checked: the buffer must hold as much as that
     *  announces, which is at most 14379 bytes.
     *  @throws std::invalid_argument if the pointer is null, or the header is not that of a template
     */
    explicit CMatchTemplate(const unsigned char* data);

    CMatchTemplate(const CMatchTemplate& other);
    CMatchTemplate& operator=(const CMatchTemplate& other);
    ~CMatchTemplate();

    /** Whether the object holds a template. */
    bool IsValid() const;
    EEyeType GetEyeType() const;
    ENumRotations GetRotations() const;

    /** 4 bytes and 575 for each rotation, whether or not the object is valid. */
    int GetSize() const;

    /** Copies the template into a buffer of GetSize() bytes. They are the same on every platform, and in a file.
     *  @throws std::invalid_argument if the template is not valid or the destination is null
     */
    void GetData(unsigned char* destination) const;

private:
    friend struct VELImpl::SAccess;
    std::unique_ptr<CMatchTemplateImpl> impl_;
};

/** A gallery of enrol templates. Its elements share their bytes with the templates they were copied from. */
class VEL_API CEnrolTemplateContainer
{
public:
    /** n templates that are not valid yet. @throws std::length_error if n is negative */
    explicit CEnrolTemplateContainer(int n = 0);

    CEnrolTemplateContainer(const CEnrolTemplateContainer& other);
    CEnrolTemplateContainer& operator=(const CEnrolTemplateContainer& other);
    ~CEnrolTemplateContainer();

    int size() const;

    /** The reference holds until the next push_back or assignment. @throws std::out_of_range unless 0 <= i < size() */
    CEnrolTemplate& operator[](int i);
    const CEnrolTemplate& operator[](int i) const;

    void push_back(const CEnrolTemplate& enrol);

private:
    friend struct VELImpl::SAccess;
    std::unique_ptr<CEnrolTemplateContainerImpl> impl_;
};

/** The results of comparing one template with a gallery. */
class VEL_API CComparisonResultContainer
{
public:
    /** n default results. @throws std::length_error if n is negative */
    explicit CComparisonResultContainer(int n = 0);

    CComparisonResultContainer(const CComparisonResultContainer& other);
    CComparisonResultContainer& operator=(const CComparisonResultContainer& other);
    ~CComparisonResultContainer();

    int size() const;

    /** The reference holds until the container is filled anew. @throws std::out_of_range unless 0 <= i < size() */
    SComparisonResult& operator[](int i);
    const SComparisonResult& operator[](int i) const;

private:
    friend struct VELImpl::SAccess;
    std::unique_ptr<CComparisonResultContainerImpl> impl_;
};

/** @name Templates from images
 *  Each fills the template, whose eye type and rotation count stay as they are, from an image of an eye.
 *
 *  The image remembers its segmentation. One that it remembers already is used instead of a new search, and always with
 *  the ordinary eyelid search, also for kIsoMaskedImage. So the template of an image that came straight from
 *  ISO::CreateIrisImage differs somewhat from that of the same pixels loaded from a file.
 *
 *  @param[out] result  what was found; the defaults if nothing was
 *  @return false, with the template unchanged, if no pupil and iris were found, or if no rotation would have a usable
 *          cell, as when eyelids or highlights leave only a thin ring of the iris. The forms with a result also return
 *          false, and leave that untouched, for an image that is 512 wide or 72 high.
 *  @throws std::invalid_argument if the image has no pixels; if it is an eye image from kKV3TCamera and not 640 by 480;
 *          in the forms without a result, if it is 512 by 72, the size of an unwrapped iris
 *  @throws std::exception if a remembered segmentation no longer fits the pixels at all, as when they were blanked
 *  @{
 */
VEL_API bool GetTemplate(CEnrolTemplate& target, const CImage& image);
VEL_API bool GetTemplate(CEnrolTemplate& target, const CImageView& image);
VEL_API bool GetTemplate(CEnrolTemplate& target, SSegmentationResult& result, const CImage& image);
VEL_API bool GetTemplate(CEnrolTemplate& target, SSegmentationResult& result, const CImageView& image);
VEL_API bool GetTemplate(CMatchTemplate& target, const CImage& image);
VEL_API bool GetTemplate(CMatchTemplate& target, const CImageView& image);
VEL_API bool GetTemplate(CMatchTemplate& target, SSegmentationResult& result, const CImage& image);
VEL_API bool GetTemplate(CMatchTemplate& target, SSegmentationResult& result, const CImageView& image);
/** @} */

/** Compares two templates. Only reads them, so several threads may use the same ones. Never throws.
 *  @return result.valid: false, with the default result, if a template is not valid or no cell is usable in both
 */
VEL_API bool CompareTemplates(SComparisonResult& result, const CEnrolTemplate& enrol, const CMatchTemplate& match);

/** Compares one template with a gallery, on as many threads as OpenMP offers (see OMP_NUM_THREADS).
 *  @param[out] results  replaced by one result for each enrol template, in their order
 *  @return whether every result is valid; the valid ones hold either way
 */
VEL_API bool CompareTemplates(CComparisonResultContainer& results, const CEnrolTemplateContainer& enrols,
                              const CMatchTemplate& match);

// <windows.h> makes LoadImage a macro for LoadImageA or LoadImageW. The call works whichever header comes first.
#pragma push_macro("LoadImage")
#undef LoadImage

/** Reads an 8-bit grey image of at most 2^26 pixels from a file named .png, .bmp, .jpg, .jpeg, .jp2, .pgm or .pmn.
 *  The image is reset first, type and device included, and stays empty after any failure.
 *  @return false for a null name, a damaged file, one with colour or deeper samples, one of 512 by 72, or no memory.
 *          A folder named like an image counts as a damaged file where the system opens a folder as a file, as POSIX
 *          systems do; elsewhere it does not open.
 *  @throws std::invalid_argument if the extension is none of those, or the file does not open
 */
VEL_API bool LoadImage(CImage& image, const char* fileName);

#ifdef _WIN32
inline bool LoadImageA(CImage& image, const char* fileName)
{
    return LoadImage(image, fileName);
}

inline bool LoadImageW(CImage& image, const char* fileName)
{
    return LoadImage(image, fileName);
}
#endif

#pragma pop_macro("LoadImage")

/** @name Saving images
 *  Each writes a file named .png, .bmp, .pgm or .jp2; the last is lossy, at a tenth of the size. Type and device are
 *  not stored. The file is written in place, so a failure can leave part of it.
 *  @return false for a null name, another extension, or a file that was not written completely
 *  @throws std::invalid_argument if the image has no pixels
 *  @{
 */
VEL_API bool SaveImage(const CImage& image, const char* fileName);
VEL_API bool SaveImage(const CImageView& image, const char* fileName);
/** @} */

/** @name Loading templates
 *  Each takes the bytes, the eye type and the rotation count from a file. After a failure the object is unchanged.
 *  The header is read as leniently as by the constructors from bytes: a camera byte other than 0, and the eye bits
 *  0x0C (taken for eye type 0), pass here but not in VEL_LoadTemplate.
 *  @return false for a null name, or a file that does not open or holds no whole template
 *  @throws std::invalid_argument if the file for an enrol template holds more than one rotation
 *  @{
 */
VEL_API bool LoadTemplate(CEnrolTemplate& target, const char* fileName);
VEL_API bool LoadTemplate(CMatchTemplate& target, const char* fileName);
/** @} */

/** @name Saving templates
 *  Each writes the bytes of GetData, unencrypted and in place. A header that came from bytes or a file is written as
 *  it is, so one with a camera byte other than 0 or the eye bits 0x0C gives a file that VEL_LoadTemplate refuses.
 *  @return false for a null name, or a file that was not written completely
 *  @throws std::invalid_argument if the template is not valid
 *  @{
 */
VEL_API bool SaveTemplate(const CEnrolTemplate& source, const char* fileName);
VEL_API bool SaveTemplate(const CMatchTemplate& source, const char* fileName);
/** @} */

/** @name Drawing
 *  Each draws the circles that were found, in white and as far as they lie inside the image. The form for a view
 *  writes into the host's pixels, which must allow that. Draw on a copy if the image is still to give a template.
 *  @return true
 *  @throws std::invalid_argument if the image has no pixels
 *  @{
 */
VEL_API bool VisualiseSegmentation(CImage& image, const SSegmentationResult& result);
VEL_API bool VisualiseSegmentation(CImageView& image, const SSegmentationResult& result);
/** @} */

namespace ISO
{

/** @name Standard iris images
 *  Each segments the input, unless that remembers a segmentation, and cuts an iris image out of it. The output gets
 *  its ISO image type, the input's device, and the segmentation.
 *
 *  The output is reset first. If it is the input itself, or the input is a view of its pixels, it changes only on
 *  success, and such a view must then not be used again.
 *
 *  @param[out] result  the circles in the coordinates of the output (VEL_CreateIrisImage gives those of the input),
 *                      with an area percentage of 0; the defaults after a failure
 *  @return false if no pupil and iris were found, or the iris is too near the border: 1.45 radii must fit to each side
 *          of its centre and 1.15 above and below. An input that is 512 wide or 72 high is not segmented.
 *  @throws std::invalid_argument if the input has no pixels or is of type kIsoMaskedImage, or the kind is unknown
 *  @{
 */
VEL_API bool CreateIrisImage(CImage& out, SSegmentationResult& result, EIrisImageType kind, const CImage& in);
VEL_API bool CreateIrisImage(CImage& out, SSegmentationResult& result, EIrisImageType kind, const CImageView& in);
/** @} */

/** @name Image quality
 *  Each measures a region. It only reads the image, so several threads may use the same one.
 *  @return false, with all measures -1, if the region is smaller than 9 by 9
 *  @throws std::invalid_argument, with the metric untouched, if the image has no pixels or the region leaves it; and if
 *          no region is given for a kIsoMaskedImage, whose paint would be measured
 *  @{
 */
VEL_API bool GetQualityMetric(SImageQualityMetric& metric, const CImage& image, SROI roi);
VEL_API bool GetQualityMetric(SImageQualityMetric& metric, const CImageView& image, SROI roi);
/** @} */

} // namespace ISO

namespace Config
{

/** Such as "2.32.0". The library owns the text until it is unloaded. */
VEL_API const char* GetVersion();

/** Such as "Jan  5 2027". The library owns the text until it is unloaded. */
VEL_API const char* GetBuildDate();

} // namespace Config
} // namespace VEL

#endif
