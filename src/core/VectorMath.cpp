/*
 * Provides the vector and matrix operations too long for the header, polygon normals, and two
 * solvers for linear systems. The 3 x 3 solver divides determinants, while the least-squares
 * solver reduces a copy of its system to triangular form and substitutes backwards. Both measure
 * near-singularity against the size of the input, so a change of units does not alter the verdict.
 * Functions keep no state and leave their arguments untouched.
 */
#include "core/VectorMath.h"

#include "core/PanelStruct.h"

#include <algorithm>
#include <numbers>

namespace mx::core
{

Vector3 normalized(const Vector3& a, const Vector3& fallback, double minLength)
{
    const double l = length(a);
    // The test against 0.0 still prevents a division by zero when minLength is negative. A NaN
    // length fails both comparisons and yields the fallback.
    return l > minLength && l > 0.0 ? Vector3{a.x / l, a.y / l, a.z / l} : fallback;
}

Vector3 toVector(const TGIS_Point3D& p)
{
    return {p.X, p.Y, p.Z};
}

TGIS_Point3D toPoint3D(const Vector3& v)
{
    return {v.x, v.y, v.z, 0.0};
}

Matrix3 Matrix3::rotationZ(double angle_deg)
{
    const double a_rad = angle_deg * std::numbers::pi / 180.0;
    const double c = std::cos(a_rad), s = std::sin(a_rad);
    // Columns are the images of the axes: at 90 degrees (1, 0, 0) goes to (0, 1, 0), up to
    // rounding.
    return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

Vector3 operator*(const Matrix3& a, const Vector3& v)
{
    return {a.m[0][0] * v.x + a.m[0][1] * v.y + a.m[0][2] * v.z,
            a.m[1][0] * v.x + a.m[1][1] * v.y + a.m[1][2] * v.z,
            a.m[2][0] * v.x + a.m[2][1] * v.y + a.m[2][2] * v.z};
}

// Applied to a vector, the product acts as b first and then a, so the order of the factors
// matters.
Matrix3 operator*(const Matrix3& a, const Matrix3& b)
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return r;
}

Matrix3 operator*(const Matrix3& a, double s)
{
    Matrix3 r = a;
    for (auto& row : r.m)
        for (double& v : row)
            v *= s;
    return r;
}

Matrix3 operator+(const Matrix3& a, const Matrix3& b)
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[i][j] + b.m[i][j];
    return r;
}

Matrix3 transpose(const Matrix3& a)
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}

double determinant(const Matrix3& a)
{
    const auto& m = a.m;
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

Matrix3 outer(const Vector3& a, const Vector3& b)
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a[i] * b[j];
    return r;
}

std::optional<Vector3> solve(const Matrix3& a, const Vector3& b)
{
    // The determinant grows with the cube of the entries, hence the cubed size in the test. The
    // identity times 0.001 has determinant 1e-9 against a limit of 1e-21 and is still solved.
    double size = 0.0;
    for (const auto& row : a.m)
        for (double v : row)
            size = std::max(size, std::abs(v));
    const double det = determinant(a);
    // Written as a negated comparison so that a NaN determinant is refused too; the zero matrix
    // fails because 0 > 0 is false.
    if (!(std::abs(det) > 1e-12 * size * size * size))
        return std::nullopt;
    // Cramer's rule: exact enough for the well-conditioned 3 x 3 systems this is meant for.
    Vector3 x;
    for (int column = 0; column < 3; ++column)
    {
        // A fresh copy for each unknown, since only one column at a time may be replaced by b.
        Matrix3 c = a;
        for (int row = 0; row < 3; ++row)
            c.m[row][column] = b[row];
        x[column] = determinant(c) / det;
    }
    return x;
}

Vector3 newellVector(std::span<const Vector3> points)
{
    // Only an exact copy of the first vertex is dropped, and only one; the count after that
    // decides whether there are three points.
    std::size_t n = points.size();
    if (n > 1 && points.front() == points.back())
        --n;
    if (n < 3)
        return {};
    // Taken about the first vertex, so project coordinates (UTM northings near 6e6 m) lose no
    // digits in the products.
    const Vector3 origin = points[0];
    Vector3 normal;
    for (std::size_t i = 0; i < n; ++i)
    {
        // The modulo joins the last vertex to the first. For the unit square (0,0), (1,0), (1,1),
        // (0,1) at z = 0 only the third edge adds to normal.z, (1 - 0) * (1 + 1) = 2, twice the
        // area and upward for counter-clockwise order.
        const Vector3 p = points[i] - origin, q = points[(i + 1) % n] - origin;
        normal.x += (p.y - q.y) * (p.z + q.z);
        normal.y += (p.z - q.z) * (p.x + q.x);
        normal.z += (p.x - q.x) * (p.y + q.y);
    }
    return normal;
}

Vector3 polygonNormal(std::span<const Vector3> points)
{
    return normalized(newellVector(points));
}

std::optional<std::vector<double>> solveLeastSquares(std::span<const double> a, std::span<const double> b,
                                                     int columns)
{
    if (columns <= 0 || b.empty())
        return std::nullopt;
    const std::size_t n = static_cast<std::size_t>(columns), rows = b.size();
    if (rows < n || a.size() != rows * n)
        return std::nullopt;
    // The reduction overwrites its data, so it works on copies; r becomes the triangular factor
    // and y the right-hand side reflected along with it.
    std::vector<double> r(a.begin(), a.end()), y(b.begin(), b.end());
    const auto at = [&](std::size_t i, std::size_t j) -> double& { return r[i * n + j]; };

    // Taken before the first reflection, so each later pivot is judged against the original scale
    // of the system.
    double largestColumn = 0.0;
    for (std::size_t j = 0; j < n; ++j)
    {
        double s = 0.0;
        for (std::size_t i = 0; i < rows; ++i)
            s += at(i, j) * at(i, j);
        largestColumn = std::max(largestColumn, std::sqrt(s));
    }
    if (!(largestColumn > 0.0))
        return std::nullopt;

    std::vector<double> v(rows);
    // Step k clears column k below the diagonal and touches rows k and later only, which leaves
    // the finished rows above unchanged.
    for (std::size_t k = 0; k < n; ++k)
    {
        double s = 0.0;
        for (std::size_t i = k; i < rows; ++i)
            s += at(i, k) * at(i, k);
        const double norm = std::sqrt(s);
        if (!(norm > 1e-12 * largestColumn))
            return std::nullopt;
        // Taking the sign opposite to the diagonal element makes v[k] a sum of magnitudes, so no
        // digits cancel and vv cannot vanish. For the column (3, 4): norm 5, alpha -5, v = (8, 4),
        // vv = 80, d = 40, f = 1, and the column becomes (-5, 0).
        const double alpha = at(k, k) > 0 ? -norm : norm;
        for (std::size_t i = k; i < rows; ++i)
            v[i] = at(i, k);
        v[k] -= alpha;
        double vv = 0.0;
        for (std::size_t i = k; i < rows; ++i)
            vv += v[i] * v[i];
        // Reflect the remaining columns and the right-hand side: x -= 2 v (v.x) / (v.v).
        for (std::size_t j = k; j < n; ++j)
        {
            double d = 0.0;
            for (std::size_t i = k; i < rows; ++i)
                d += v[i] * at(i, j);
            const double f = 2.0 * d / vv;
            for (std::size_t i = k; i < rows; ++i)
                at(i, j) -= f * v[i];
        }
        double d = 0.0;
        for (std::size_t i = k; i < rows; ++i)
            d += v[i] * y[i];
        const double f = 2.0 * d / vv;
        for (std::size_t i = k; i < rows; ++i)
            y[i] -= f * v[i];
    }
    std::vector<double> x(n);
    // Solves from the last unknown upward, each using those already found. The diagonal is nonzero
    // because its magnitude is the norm tested above. Entries of y from n on hold the misfit that
    // no x can remove, so they are not read.
    for (std::size_t k = n; k-- > 0;)
    {
        double s = y[k];
        for (std::size_t j = k + 1; j < n; ++j)
            s -= at(k, j) * x[j];
        x[k] = s / at(k, k);
    }
    return x;
}

} // namespace mx::core
