#pragma once

#include "Template/StorageOrder.h"

#include <numeric>
#include <vector>

namespace Velnor::Template
{

/// One value for each row, column and subband, all 0 at first. No accessor tests its indices.
template <int Rows, int Cols, int Subbands, typename T, typename Order>
class CSubbandStoreBase
{
    using Array = boost::multi_array<T, 3>;

public:
    using SubbandView = typename Array::template const_array_view<2>::type;

    virtual ~CSubbandStoreBase() = default;

    virtual int GetNumRows() const { return Rows; }
    virtual int GetNumCols() const { return Cols; }
    virtual int GetNumSubbands() const { return Subbands; }

    virtual T& At(int row, int col, int subband) { return values_[row][col][subband]; }
    virtual const T& At(int row, int col, int subband) const { return values_[row][col][subband]; }

    /// One subband, indexed by row and column.
    virtual SubbandView GetSubband(int subband) const
    {
        using All = boost::multi_array_types::index_range;
        return values_[boost::indices[All()][All()][subband]];
    }

private:
    Array values_{boost::extents[Rows][Cols][Subbands], MakeStorageOrder<Order>()};
};

/// Keeps one chosen DCT coefficient of every patch in each subband.
template <int Rows, int Cols, int Subbands, typename Order>
class CSelectDCTSubbandStore final : public CSubbandStoreBase<Rows, Cols, Subbands, double, Order>
{
public:
    CSelectDCTSubbandStore() { SelectDefaultCoefficients(); }

    /// Subband k takes coefficient k.
    void SelectDefaultCoefficients()
    {
        selected_.resize(Subbands);
        std::iota(selected_.begin(), selected_.end(), 0U);
    }

    void SetCoefficients(int row, int col, const std::vector<double>& dct)
    {
        for (int subband = 0; subband < Subbands; ++subband)
            this->At(row, col, subband) = dct[selected_[subband]];
    }

private:
    std::vector<unsigned int> selected_;
};

/// The feature bits of one rotation.
template <int Rows, int Cols, int Subbands, typename Order>
class CBinarisedSubbandStore final : public CSubbandStoreBase<Rows, Cols, Subbands, bool, Order>
{
};

} // namespace Velnor::Template
