#pragma once
// Transformations fitted to control pairs (a point of the model and the same point in the world
// frame it is to be moved into), for geocoding a model: a uniform scale with an offset, an upright
// similarity (turned about the vertical only, heights scaled alike), and a full 3D similarity.
// Each fit uses every pair it is given and refuses degenerate pairs with a text for the user.

#include "core/VectorMath.h"

#include <optional>
#include <span>
#include <string>

namespace mx::models
{

struct ControlPair
{
    mx::core::Vector3 model; // project coordinates of the model
    mx::core::Vector3 world; // the same point in the target frame
};

// world ~ scale * model + offset, the model not turned; least squares over every pair.
// scale1 and scale2 are the ratios of the world to the model distances from pair 1 to pairs 2
// and 3 (a check shown to the user); collinear is true when the first three model points lie on a
// line (the fit stands, but the points say little about the frame).
struct ScaleOffsetFit
{
    double scale = 0;
    mx::core::Vector3 offset;
    double scale1 = 0, scale2 = 0;
    bool collinear = false;
};

// Needs three pairs or more; nullopt, with error set, when two pairs share a model point or a
// world point, or the fit gives no positive scale.
std::optional<ScaleOffsetFit> fitScaleAndOffset(std::span<const ControlPair> pairs, std::string& error);

// world ~ scale * R * model + t with R a turn about the vertical: a 2D similarity fitted to the
// horizontal coordinates by least squares, heights scaled by the same factor with their own
// offset (so buildings stay upright).
struct UprightSimilarity
{
    double scale = 0;
    double r11 = 1, r12 = 0, r21 = 0, r22 = 1;
    double tx = 0, ty = 0, tz = 0;
    double angle_deg = 0; // counter-clockwise seen from above
    mx::core::Vector3 localCentroid, worldCentroid;

    mx::core::Vector3 apply(const mx::core::Vector3& p) const;
    mx::core::Matrix3 rotation() const;
};

// Needs two pairs or more. nullopt, with error set to the log's error line ("ERROR: degenerate
// local XY spread\n" when the model points coincide in plan, "ERROR: degenerate XY covariance\n"
// when the fit gives no scale).
std::optional<UprightSimilarity> fitUprightSimilarity(std::span<const ControlPair> pairs, std::string& error);

// A full 3D similarity: world = scale * R (model - fromCentre) + toCentre. The rotation is found
// through its Gibbs vector g from the linear system M g = r over the pairs; the scale is
// sum |t|^2 / sum |f| |t| over the pairs taken about their centroids.
struct Similarity3D
{
    mx::core::Vector3 fromCentre, toCentre;
    double scale = 0; // 0 before a fit: every point maps to toCentre
    mx::core::Matrix3 rotation;

    mx::core::Vector3 apply(const mx::core::Vector3& p) const;
};

// nullopt, with error set, for fewer than three pairs or when the pairs fix no rotation (all on
// one line) or no scale.
std::optional<Similarity3D> fitSimilarity3D(std::span<const ControlPair> pairs, std::string& error);

// A 2D similarity of x and y: out = (in - inCentre) turned and scaled by (cosa, sina) + outCentre,
// where sina and cosa are the mean sine and cosine of the pairs' turns, each times the mean
// ratio of their distances from the centroids.
struct Similarity2D
{
    double IX0 = 0, IY0 = 0, XO = 0, YO = 0, SINA = 0, COSA = 0;

    void apply(double x, double y, double& outX, double& outY) const;
};

// Pairs lying on their centroid (no direction) are passed over; nullopt, with error set, when no
// pair is left.
std::optional<Similarity2D> fitSimilarity2D(std::span<const ControlPair> pairs, std::string& error);

} // namespace mx::models
