#include "Utils/MatrixFunctions.h"

#include "Utils/UtilsError.h"

#include <boost/numeric/ublas/lu.hpp>

#include <cmath>
#include <utility>
#include <vector>

namespace Velnor::Utils
{
namespace
{

namespace ublas = boost::numeric::ublas;

constexpr double kMinDeterminant = 1e-8;

struct SPivot
{
    std::size_t row;
    std::size_t column;
};

/// The largest element in the rows and columns that have no pivot yet; of equal ones the last.
SPivot FindPivot(const Matrix& a, const std::vector<bool>& used)
{
    SPivot pivot{};
    double largest = 0.0;
    for (std::size_t row = 0; row < a.size1(); ++row)
        for (std::size_t column = 0; column < a.size2(); ++column)
            if (!used[row] && !used[column] && std::abs(a(row, column)) >= largest)
            {
                largest = std::abs(a(row, column));
                pivot = {row, column};
            }
    if (largest == 0.0)
        VELNOR_THROW(CUtilsError, "GaussJordan: encountered singular matrix");
    return pivot;
}

/// Clears the column of the diagonal element; the freed places take the inverse.
void Eliminate(Matrix& a, Vector& b, std::size_t pivot)
{
    const double inverse = 1.0 / std::exchange(a(pivot, pivot), 1.0);
    ublas::row(a, pivot) *= inverse;
    b(pivot) *= inverse;

    for (std::size_t row = 0; row < a.size1(); ++row)
    {
        if (row == pivot)
            continue;
        const double factor = std::exchange(a(row, pivot), 0.0);
        ublas::row(a, row) -= factor * ublas::row(a, pivot);
        b(row) -= factor * b(pivot);
    }
}

struct SLuFactors
{
    explicit SLuFactors(const Matrix& matrix)
        : lu(matrix), permutation(matrix.size1()), singular(ublas::lu_factorize(lu, permutation) != 0)
    {}

    double GetDeterminant() const
    {
        double determinant = 1.0;
        for (std::size_t i = 0; i < lu.size1(); ++i)
            determinant *= permutation(i) == i ? lu(i, i) : -lu(i, i);
        return singular ? 0.0 : determinant;
    }

    Matrix lu;
    ublas::permutation_matrix<> permutation;
    bool singular;
};

void CheckDeterminant(double determinant)
{
    if (std::abs(determinant) < kMinDeterminant)
        VELNOR_THROW(CUtilsError, "MatInv: Can't invert matrix, determinant is zero");
}

Matrix2 ToMatrix2(const Matrix& matrix)
{
    return {{{matrix(0, 0), matrix(0, 1)}, {matrix(1, 0), matrix(1, 1)}}};
}

/// The sum of term(i) for first <= i < last.
template <typename Term>
double Sum(std::size_t first, std::size_t last, Term term)
{
    double sum = 0.0;
    for (std::size_t i = first; i < last; ++i)
        sum += term(i);
    return sum;
}

} // namespace

SNormalEquations::SNormalEquations(int numUnknowns) : matrix(numUnknowns, numUnknowns, 0.0), vector(numUnknowns, 0.0) {}

void SNormalEquations::Add(const double* basis, double value)
{
    for (std::size_t row = 0; row < vector.size(); ++row)
    {
        for (std::size_t column = 0; column < vector.size(); ++column)
            matrix(row, column) += basis[row] * basis[column];
        vector(row) += basis[row] * value;
    }
}

void GaussJordan(Matrix& a, Vector& b)
{
    std::vector<bool> used(a.size1());
    std::vector<SPivot> pivots;
    while (pivots.size() < a.size1())
    {
        const auto pivot = pivots.emplace_back(FindPivot(a, used));
        used[pivot.column] = true;
        ublas::row(a, pivot.row).swap(ublas::row(a, pivot.column));
        std::swap(b(pivot.row), b(pivot.column));
        Eliminate(a, b, pivot.column);
    }
    for (auto pivot = pivots.rbegin(); pivot != pivots.rend(); ++pivot)
        ublas::column(a, pivot->row).swap(ublas::column(a, pivot->column));
}

void MatInv(Matrix& result, const Matrix& matrix)
{
    if (matrix.size1() == 2)
    {
        const auto inverse = MatInv(ToMatrix2(matrix));
        for (std::size_t row = 0; row < 2; ++row)
            for (std::size_t column = 0; column < 2; ++column)
                result(row, column) = inverse[row][column];
        return;
    }

    const SLuFactors factors(matrix);
    if (factors.singular)
        VELNOR_THROW(CUtilsError, "MatInv: Got singular matrix");
    CheckDeterminant(factors.GetDeterminant());
    result.assign(ublas::identity_matrix<double>(matrix.size1()));
    ublas::lu_substitute(factors.lu, factors.permutation, result);
}

Matrix2 MatInv(const Matrix2& matrix)
{
    const double determinant = Determinant(matrix);
    CheckDeterminant(determinant);
    return {{{matrix[1][1] / determinant, -matrix[0][1] / determinant},
             {-matrix[1][0] / determinant, matrix[0][0] / determinant}}};
}

double Determinant(const Matrix& matrix)
{
    if (matrix.size1() == 2)
        return Determinant(ToMatrix2(matrix));
    return SLuFactors(matrix).GetDeterminant();
}

double Determinant(const Matrix2& matrix)
{
    return matrix[0][0] * matrix[1][1] - matrix[0][1] * matrix[1][0];
}

void CroutDecompose(Matrix& a)
{
    const std::size_t size = a.size1();
    for (std::size_t k = 0; k < size; ++k)
    {
        for (std::size_t i = k; i < size; ++i)
            a(i, k) -= Sum(0, k, [&](std::size_t p) { return a(i, p) * a(p, k); });
        for (std::size_t j = k + 1; j < size; ++j)
            a(k, j) = (a(k, j) - Sum(0, k, [&](std::size_t p) { return a(k, p) * a(p, j); })) / a(k, k);
    }
}

void CroutSolve(Matrix& a, Vector& b)
{
    CroutDecompose(a);
    const std::size_t size = a.size1();
    for (std::size_t i = 0; i < size; ++i)
        b(i) = (b(i) - Sum(0, i, [&](std::size_t j) { return a(i, j) * b(j); })) / a(i, i);
    for (std::size_t i = size; i-- > 0;)
        b(i) -= Sum(i + 1, size, [&](std::size_t j) { return a(i, j) * b(j); });
}

} // namespace Velnor::Utils
