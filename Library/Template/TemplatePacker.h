#pragma once

#include "Template/PackedTemplate.h"
#include "Template/TemplateFeatures.h"

#include <vector>

namespace Velnor::Template
{

/// Packs the cells of the V2 master mask into bytes, one rotation after the other.
class CTemplatePacker
{
public:
    explicit CTemplatePacker(int numRotations);

    /// Call once for each rotation.
    void AddRotation(const FeatureBits& bits, const CellMask& mask);

    const CPackedTemplate& GetPackedTemplate() const { return packed_; }

private:
    struct SCell
    {
        int row;
        int col;
    };

    template <typename View>
    void PackPlane(int plane, const View& cells);
    void PackMaskPlane(const CellMask& mask);

    int numPacked_ = 0;
    CPackedTemplate packed_;
    std::vector<SCell> selectedCells_; ///< in the order of their bits
};

} // namespace Velnor::Template
