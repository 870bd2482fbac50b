#pragma once

#include "Template/StorageOrder.h"

namespace Velnor::Template
{

/// Says which cells are usable in one rotation. No accessor tests its indices.
template <int Rows, int Cols, typename Order>
class CEyelidMask
{
public:
    virtual ~CEyelidMask() = default;

    bool& At(int row, int col) { return cells_[row][col]; }
    boost::const_multi_array_ref<bool, 2> GetView() const { return cells_; }

private:
    boost::multi_array<bool, 2> cells_{boost::extents[Rows][Cols], MakeStorageOrder<Order>()};
};

} // namespace Velnor::Template
