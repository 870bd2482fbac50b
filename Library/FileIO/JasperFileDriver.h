#pragma once

#include "Utils/ImageTypes.h"

#include <string>
#include <utility>

namespace Velnor::FileIO
{

/// Writes JPEG 2000 (JP2) files of about a tenth of the uncompressed size, which is lossy.
class CJasperFileDriver
{
public:
    explicit CJasperFileDriver(std::string fileName) : fileName_(std::move(fileName)) {}

    /// @throws CFileIoError for an empty image, and if the file is not written completely
    void Write(const GreyView& image) const;

private:
    double rate_ = 0.1;
    std::string fileName_;
};

} // namespace Velnor::FileIO
