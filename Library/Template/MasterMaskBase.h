/*
 * Holds a fixed grid of flags behind a virtual interface, through which a derived class names
 * itself and reports how many cells it selects. The flags start out false and are set either one
 * by one through At or together by SetMask.
 */
#pragma once

#include "Template/StorageOrder.h"

namespace Velnor::Template
{

/// Says which cells of the grid a template carries. No accessor tests its indices.
template <int Rows, int Cols, typename Order, typename Derived>
class CMasterMaskBase
{
public:
    virtual ~CMasterMaskBase() = default;

    virtual int GetNumSelectedCells() const = 0;
    virtual const char* GetName() const = 0;
    virtual int GetNumRows() const { return Rows; }
    virtual int GetNumCols() const { return Cols; }
    virtual int GetNumElements() const { return Rows * Cols; }

    virtual bool& At(int row, int col) { return cells_[row][col]; }
    virtual const bool& At(int row, int col) const { return cells_[row][col]; }
    virtual boost::const_multi_array_ref<bool, 2> GetView() const { return cells_; }
    virtual const bool* GetData() const { return cells_.data(); }
    virtual const bool* GetDataEnd() const { return cells_.data() + cells_.num_elements(); }

    /// From Rows * Cols values, row after row.
    virtual void SetMask(const unsigned char* cells)
    {
        // The input is read by rows whatever Order says, since indexing by row and column hides
        // the memory layout.
        for (int row = 0; row < Rows; ++row)
            for (int col = 0; col < Cols; ++col)
                cells_[row][col] = *cells++ != 0;
    }

private:
    boost::multi_array<bool, 2> cells_{boost::extents[Rows][Cols], MakeStorageOrder<Order>()};
};

} // namespace Velnor::Template
