#pragma once

#include "Template/MasterMaskBase.h"
#include "Template/VelnorV2TemplateDefinitions/VelnorV2TemplateDefinitions.h"

namespace Velnor::Template
{

/// The 920 cells that every plane of a V2 template carries.
template <typename Order>
class CVelnorV2MasterMask final : public CMasterMaskBase<kNumStrips, kNumCellColumns, Order, CVelnorV2MasterMask<Order>>
{
public:
    CVelnorV2MasterMask();

    int GetNumSelectedCells() const override { return kNumSelectedCells; }
    const char* GetName() const override { return kMasterMaskName; }
};

} // namespace Velnor::Template
