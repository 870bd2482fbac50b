#pragma once

#include "Support/SyntheticEye.h"
#include "Support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

/// Expects that the statement, given last, throws this class of error with this text in its message.
#define EXPECT_ERROR(Error, text, ...)                                                                                 \
    EXPECT_THAT([&] { __VA_ARGS__; }, ::testing::ThrowsMessage<Error>(::testing::HasSubstr(text)))

inline Bytes ToBytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

inline Bytes Cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

inline std::string Fixture(const std::string& name)
{
    return VELNOR_FIXTURES + name;
}

/// The first header byte, then master mask 1, and random planes.
inline Bytes MakeRandomTemplate(unsigned char kindByte, int rotations, unsigned seed)
{
    auto bytes = Synthetic::MakeNoise(4 + 575 * rotations, 1, seed).pixels;
    bytes[0] = kindByte;
    bytes[1] = 1;
    bytes[2] = bytes[3] = 0;
    return bytes;
}
