// The input is a template file, and its two halves are the bytes of two templates that are compared.

#include "Fuzzing.h"

namespace
{

void ReadAsFile(const Bytes& content)
{
    const auto path = GetFolder().Write("template", content);
    VEL::CMatchTemplate match;
    VEL::CEnrolTemplate enrol;
    const bool isTemplate = VEL::LoadTemplate(match, path.c_str());
    REQUIRE(match.IsValid() == isTemplate);
    // An enrol template holds one rotation, so the same file must load as one only if the match
    // template read from it has one. A file with more may be refused by the documented exception,
    // which Succeeds turns into false.
    REQUIRE(Succeeds([&] { return VEL::LoadTemplate(enrol, path.c_str()); }) ==
            (isTemplate && match.GetRotations() == VEL::kRotations1));

    // The C interface is the stricter one.
    const int size = VEL_ReadTemplateSize(path.c_str());
    // The maximum keeps the buffer non-empty when no size could be read. The fill makes a write by
    // a failed load visible.
    const Bytes untouched(std::max(size, 1), 0x55);
    Bytes buffer = untouched;
    VEL_Template record{buffer.data()};
    if (VEL_LoadTemplate(&record, path.c_str()) != VEL_OK)
        return REQUIRE(buffer == untouched);
    REQUIRE(isTemplate && buffer == BytesOf(match));
    REQUIRE(VEL_SaveTemplate(&record, path.c_str()) == VEL_OK && ReadBytes(path) == buffer);
}

/// Exactly as many bytes as the header announces, so that a read past them is caught. The source repeats to fill them.
Bytes MakeBuffer(const std::uint8_t* source, std::size_t size)
{
    // Four bytes, just the header, remain if no rotation count below fits the source.
    Bytes buffer(4);
    for (const unsigned char rotations : {1, 5, 7, 9, 13, 25})
    {
        unsigned char header[4] = {};
        VEL_Template record{header};
        VEL_InitialiseMatchTemplate(&record, 0, rotations);
        if (((header[0] ^ source[0]) & 0x83) == 0)
            buffer = Bytes(VEL_GetMatchTemplateSize(rotations));
    }
    // The first byte stays that of the source, so the buffer still announces the size chosen
    // above. The modulo needs a size above zero.
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = source[i % size];
    return buffer;
}

void Compare(Bytes first, Bytes second)
{
    const VEL_Template records[] = {{first.data()}, {second.data()}};
    VEL_ComparisonResult pair;
    const int code = VEL_CompareTemplates(&pair, &records[0], &records[1]);
    if (code == VEL_OK)
        REQUIRE(pair.score >= 0 && pair.score <= 8 && pair.maskedPercentage >= 0 && pair.maskedPercentage < 100);
    else
        REQUIRE(code == VEL_ERROR_FAILED && pair.score == 1 && pair.maskedPercentage == 100);

    // The second result compares the same pair with the roles exchanged, so equality here also
    // demands that the score is symmetric.
    VEL_ComparisonResult many[2];
    VEL_CompareMultiTemplates(many, 2, records, &records[0]);
    REQUIRE(many[1].score == pair.score && many[1].maskedPercentage == pair.maskedPercentage);

    // The constructors may refuse the bytes by exception, which ends this part without a finding.
    // A broken promise aborts instead, so Succeeds cannot swallow it.
    Succeeds([&] {
        VEL::SComparisonResult result;
        VEL::CompareTemplates(result, VEL::CEnrolTemplate(first.data()), VEL::CMatchTemplate(second.data()));
        REQUIRE(result.valid == (code == VEL_OK) && result.score == pair.score);
        return true;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ReadAsFile({data, data + size});
    // An input of five bytes gives halves of two, and the last byte goes unused. Below two bytes
    // there is nothing to repeat.
    if (const std::size_t half = size / 2; half > 0)
        Compare(MakeBuffer(data, half), MakeBuffer(data + half, half));
    return 0;
}
