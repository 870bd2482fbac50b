/*
 * Copies the content of a library object into a byte vector that tests can compare.
 */
#pragma once

#include "Support/TemporaryFolder.h"

#include <Velnor/Velnor.hpp>

template <typename TTemplate>
Bytes BytesOf(const TTemplate& object)
{
    Bytes bytes(object.GetSize());
    object.GetData(bytes.data());
    return bytes;
}

/* Chosen over the template for images; one byte per pixel. */
inline Bytes BytesOf(const VEL::CImage& image)
{
    Bytes bytes(static_cast<std::size_t>(image.GetWidth()) * image.GetHeight());
    image.GetData(bytes.data());
    return bytes;
}
