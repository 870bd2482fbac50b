#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

/// Bits of a JPEG 2000 packet header: after a byte 0xFF, the next holds only seven.
class CPacketHeaderBits
{
public:
    void Put(std::uint32_t value, int numBits)
    {
        for (int shift = numBits - 1; shift >= 0; --shift)
        {
            byte_ = byte_ << 1 | (value >> shift & 1);
            if (++numBits_ == (bytes_.empty() || bytes_.back() != 0xFF ? 8 : 7))
                Flush();
        }
    }

    std::vector<std::uint8_t> End()
    {
        if (numBits_ > 0)
            Put(0, (bytes_.empty() || bytes_.back() != 0xFF ? 8 : 7) - numBits_);
        if (!bytes_.empty() && bytes_.back() == 0xFF)
            bytes_.push_back(0);
        return std::move(bytes_);
    }

private:
    void Flush()
    {
        bytes_.push_back(static_cast<std::uint8_t>(byte_));
        byte_ = 0;
        numBits_ = 0;
    }

    std::vector<std::uint8_t> bytes_;
    std::uint32_t byte_ = 0;
    int numBits_ = 0;
};

/// Writes a JPEG 2000 code stream of `width` by `height` pixels, multiples of the side of its code-blocks, each in a
/// precinct of its own, whose style ends a segment after every coding pass. In each of its layers, each packet gives
/// its code-block 164 passes without data, in 64 bytes: OpenJPEG keeps a segment and a piece of data for each pass,
/// some 8 KB.
inline void WriteTerminatedPassesCodeStream(const std::string& name, std::uint32_t width, std::uint32_t height,
                                            int blockExponent, std::uint32_t numLayers)
{
    std::vector<std::uint8_t> stream;
    const auto put = [&](std::uint64_t value, int numBytes) {
        for (int shift = 8 * (numBytes - 1); shift >= 0; shift -= 8)
            stream.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    const auto blockField = static_cast<std::uint32_t>(blockExponent - 2);
    const auto precinctField = static_cast<std::uint32_t>(blockExponent * 17);
    put(0xFF4F, 2);
    put(0xFF51, 2), put(41, 2), put(0, 2), put(width, 4), put(height, 4), put(0, 8), put(width, 4), put(height, 4);
    put(0, 8), put(1, 2), put(0x070101, 3);                                         // one unsigned component of 8 bits
    put(0xFF52, 2), put(13, 2), put(1, 1), put(0, 1), put(numLayers, 2), put(0, 1); // precincts given, LRCP
    put(0, 1), put(blockField, 1), put(blockField, 1), put(0x04, 1), put(1, 1), put(precinctField, 1);
    put(0xFF5C, 2), put(4, 2), put(0x40, 1), put(8 << 3, 1); // two guard bits, no quantisation
    const auto partLengthAt = stream.size() + 6;
    put(0xFF90, 2), put(10, 2), put(0, 2), put(0, 4), put(0, 1), put(1, 1), put(0xFF93, 2);

    constexpr int kNumPasses = 164;
    const auto makePacket = [](bool isFirst) {
        CPacketHeaderBits bits;
        bits.Put(1, 1); // not empty
        bits.Put(1, 1); // included: in a tag tree of one node at first, then in one bit
        if (isFirst)
            bits.Put(1, 1);   // its bit-planes
        bits.Put(0xFFFF, 16); // 164 passes
        bits.Put(0, 1);       // no longer lengths
        for (int pass = 0; pass < kNumPasses; ++pass)
            bits.Put(0, 3); // each segment empty
        return bits.End();
    };
    const auto numBlocks = (width >> blockExponent) * (height >> blockExponent);
    for (std::uint32_t layer = 0; layer < numLayers; ++layer)
    {
        const auto packet = makePacket(layer == 0);
        for (std::uint32_t block = 0; block < numBlocks; ++block)
            stream.insert(stream.end(), packet.begin(), packet.end());
    }
    put(0xFFD9, 2);

    const auto partLength = static_cast<std::uint32_t>(stream.size() - 2 - (partLengthAt - 6));
    for (int i = 0; i < 4; ++i)
        stream[partLengthAt + i] = static_cast<std::uint8_t>(partLength >> (24 - 8 * i));
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
}
