#pragma once

#include <boost/multi_array.hpp>

// Tags that choose the memory layout of the template's arrays. Each lists its dimensions, fastest first.
namespace Velnor::Template
{

/// (row, column), row after row.
struct SCStorageOrder
{
    static constexpr std::size_t kDimensions[] = {1, 0};
};

/// (row, column, subband), the columns of one row and subband together.
struct SFavorColsTag
{
    static constexpr std::size_t kDimensions[] = {1, 0, 2};
};

/// (row, column, subband), the rows of one column and subband together.
struct SFavorRowsTag
{
    static constexpr std::size_t kDimensions[] = {0, 1, 2};
};

template <typename Tag>
auto MakeStorageOrder()
{
    constexpr bool kAscending[] = {true, true, true};
    return boost::general_storage_order<std::size(Tag::kDimensions)>(Tag::kDimensions, kAscending);
}

} // namespace Velnor::Template
