#pragma once

#include <boost/numeric/ublas/matrix.hpp>
#include <boost/numeric/ublas/vector.hpp>

#include <array>

namespace Velnor::Utils
{

using Matrix = boost::numeric::ublas::matrix<double>;
using Vector = boost::numeric::ublas::vector<double>;

/// Rows of columns. A fit that solves a 2 x 2 system for each contour keeps it off the heap.
using Matrix2 = std::array<std::array<double, 2>, 2>;

/// The linear system of a least-squares fit, built sample by sample.
struct SNormalEquations
{
    explicit SNormalEquations(int numUnknowns);

    /// `basis` holds the value of each unknown's basis function at the sample.
    void Add(const double* basis, double value);

    Matrix matrix;
    Vector vector;
};

/// Solves a x = b with full pivoting; a becomes its inverse and b the solution.
/// @throws CUtilsError if a is singular
void GaussJordan(Matrix& a, Vector& b);

/// `result` must have the size of the matrix.
/// @throws CUtilsError if the determinant is smaller than 1e-8 in magnitude
void MatInv(Matrix& result, const Matrix& matrix);

/// The cofactors, each divided by the determinant. MatInv forwards a 2 x 2 matrix to this.
/// @throws CUtilsError if the determinant is smaller than 1e-8 in magnitude
Matrix2 MatInv(const Matrix2& matrix);

double Determinant(const Matrix& matrix);
double Determinant(const Matrix2& matrix);

/// Replaces a by L and U, of which U has a unit diagonal that is not stored. No pivoting.
void CroutDecompose(Matrix& a);

/// Solves a x = b through CroutDecompose; b becomes the solution, which is not finite if a is singular.
void CroutSolve(Matrix& a, Vector& b);

} // namespace Velnor::Utils
