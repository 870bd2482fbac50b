/*
 * Allocates the zeroed byte block that copies share and records how it was packed; the packing
 * note belongs to each copy, so setting it on one leaves the others unchanged.
 */
#include "Template/PackedTemplate.h"

#include <boost/make_shared.hpp>

#include <utility>

namespace Velnor::Template
{

CPackedTemplate::CPackedTemplate(int numRotations, int numBitPlanes, int bytesPerPlane)
    : bytes_(boost::make_shared<boost::multi_array<unsigned char, 3>>(
          boost::extents[numRotations][numBitPlanes + 1][bytesPerPlane]))
{}

void CPackedTemplate::SetPackingInfo(int packingBits, std::string direction, std::string masterMaskName)
{
    packingBits_ = packingBits;
    packingDirection_ = std::move(direction);
    masterMaskName_ = std::move(masterMaskName);
    hasPackingInfo_ = true;
}

} // namespace Velnor::Template
