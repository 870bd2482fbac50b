#pragma once

#include "Utils/ImageTypes.h"

#include <string>
#include <utility>

namespace Velnor::FileIO
{

/// Writes 8-bit grey PNG files.
class CPngFileWriter
{
public:
    explicit CPngFileWriter(std::string fileName) : fileName_(std::move(fileName)) {}

    /// @throws CFileIoError for an empty image, and if the file is not written completely
    void Write(const GreyView& image) const;

private:
    std::string fileName_;
};

} // namespace Velnor::FileIO
