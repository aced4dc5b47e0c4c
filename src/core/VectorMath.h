#pragma once
// Small vector and matrix algebra for geometry in metres: a 3-vector, a 3 x 3 matrix, the normal
// of a polygon in space, and least-squares solutions of small dense systems (the similarity fits
// of the geocoding commands). Doubles throughout; degenerate input gives nullopt or a zero
// vector, never an exception.

#include <cmath>
#include <optional>
#include <span>
#include <vector>

struct TGIS_Point3D;

namespace mx::core
{

struct Vector3
{
    double x = 0, y = 0, z = 0;

    constexpr Vector3& operator+=(const Vector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector3& operator-=(const Vector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector3& operator*=(double s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr double operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
    constexpr double& operator[](int axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    friend constexpr bool operator==(const Vector3&, const Vector3&) = default;
};

constexpr Vector3 operator+(Vector3 a, const Vector3& b)
{
    return a += b;
}
constexpr Vector3 operator-(Vector3 a, const Vector3& b)
{
    return a -= b;
}
constexpr Vector3 operator-(const Vector3& a)
{
    return {-a.x, -a.y, -a.z};
}
constexpr Vector3 operator*(Vector3 a, double s)
{
    return a *= s;
}
constexpr Vector3 operator*(double s, Vector3 a)
{
    return a *= s;
}
constexpr double dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const Vector3& a)
{
    return std::sqrt(dot(a, a));
}
// a / |a| when |a| > minLength, else fallback.
Vector3 normalized(const Vector3& a, const Vector3& fallback = {}, double minLength = 0.0);

// The GIS point's X, Y, Z (M is not a coordinate); and back, with M = 0.
Vector3 toVector(const TGIS_Point3D& p);
TGIS_Point3D toPoint3D(const Vector3& v);

// Row-major 3 x 3 matrix.
struct Matrix3
{
    double m[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

    static constexpr Matrix3 identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }
    // Rotation by angle_deg counter-clockwise about +z (seen from above).
    static Matrix3 rotationZ(double angle_deg);
    constexpr double operator()(int row, int column) const { return m[row][column]; }
    constexpr double& operator()(int row, int column) { return m[row][column]; }
};

Vector3 operator*(const Matrix3& a, const Vector3& v);
Matrix3 operator*(const Matrix3& a, const Matrix3& b);
Matrix3 operator*(const Matrix3& a, double s);
Matrix3 operator+(const Matrix3& a, const Matrix3& b);
Matrix3 transpose(const Matrix3& a);
double determinant(const Matrix3& a);
// a a^T as a matrix; the outer product of a and b.
Matrix3 outer(const Vector3& a, const Vector3& b);

// x with a x = b; nullopt when a is singular relative to its size (|det| <= 1e-12 |a|^3).
std::optional<Vector3> solve(const Matrix3& a, const Vector3& b);

// Newell's vector of a polygon in space: its normal times twice its area, taken about the first
// vertex (so large coordinates lose no digits); the zero vector for fewer than three points. A
// closing vertex equal to the first may be given or not.
Vector3 newellVector(std::span<const Vector3> points);

// Unit normal of a polygon in space by Newell's method (exact for planar polygons, the best-fit
// direction for nearly planar ones); its sense follows the vertex order (counter-clockwise seen
// from the tip). A closing vertex equal to the first may be given or not. The zero vector for
// fewer than three points or a polygon without area.
Vector3 polygonNormal(std::span<const Vector3> points);

// The least-squares solution x of A x ~ b for a small dense system: a holds `rows` rows of
// `columns` coefficients each, row by row; b holds `rows` values. Householder QR, so a badly
// scaled but regular system keeps its accuracy. nullopt when rows < columns or the columns are
// (nearly) dependent: a diagonal element of R below 1e-12 times the largest column norm.
std::optional<std::vector<double>> solveLeastSquares(std::span<const double> a, std::span<const double> b,
                                                     int columns);

} // namespace mx::core
