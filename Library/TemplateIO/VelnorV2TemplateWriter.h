#pragma once

#include "Template/PackedTemplate.h"

#include <vector>

namespace Velnor::TemplateIO
{

/// Writes V2 templates into memory. Every failure is a CTemplateIOError, and then nothing was written.
class CVelnorV2TemplateWriter
{
public:
    /// An eye type other than 1 and 2 is written as 0. The header has room for the first extra byte only.
    CVelnorV2TemplateWriter(int eyeType, unsigned char camera, std::vector<unsigned char> extraBytes);

    static void CheckNumRotations(int rotations);
    static void CheckPacking(const Template::CPackedTemplate& packed);

    /// In bytes, header included.
    static int GetSize(int rotations);

    /// Writes the first header byte.
    void EncodeHeaderByte(unsigned char* dest, int rotations) const;

    /// Writes the four header bytes.
    void WriteHeader(unsigned char* dest, int rotations) const;

    /// Writes the header and all rotations: GetSize bytes.
    void Write(unsigned char* dest, const Template::CPackedTemplate& packed) const;

private:
    int eyeType_;
    unsigned char camera_;
    std::vector<unsigned char> extraBytes_;
};

} // namespace Velnor::TemplateIO
