/*
 * Keeps the list of named mesh layers and carries out their edits: moves, quarter turns, scaling
 * and normals. Edits change the vertex arrays in place and then mark the layer, through
 * touchLook() when the mesh kept its shape or touch() when it may not have. Both draw a new number
 * from the one counter the scene shares with its layers, so a changed layer also changes the
 * scene's revision. Moves and turns are recorded in the layer's motion as well, which must stay in
 * step with the arrays because the ray queries follow it instead of rebuilding.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mx::engine
{

void Layer::touchLook()
{
    // In a scene the number comes from the shared counter: at 7, the layer and the scene both go
    // to 8. A layer not yet added counts on its own.
    if (m_sceneCounter)
        m_revision = ++*m_sceneCounter;
    else
        ++m_revision;
}

void Layer::touch()
{
    // Must run first, since the shape revision takes over the new number it sets.
    touchLook();
    m_shapeRevision = m_revision;
}

void Layer::translate(const double offset[3])
{
    for (auto* xyz : {&positions.edit(), &lineVertices})
        for (std::size_t i = 0; i + 2 < xyz->size(); i += 3)
            for (int a = 0; a < 3; ++a)
                (*xyz)[i + a] += offset[a];
    // Records the same offset the points just got; without it the ray queries would still look for
    // the mesh at its old place.
    m_motion.thenTranslate(offset);
    // A move keeps the mesh's shape, so the ray queries only move it.
    touchLook();
}

void Layer::floatPositions(const double origin[3], std::vector<float>& out) const
{
    out.resize(positions.size());
    // Subtracts in double before narrowing. Floats near 5000000 are 0.5 apart, so 5000000.25 would
    // lose its fraction, while relative to an origin of 5000000 it becomes exactly 0.25.
    for (std::size_t i = 0; i < positions.size(); i += 3)
        for (int a = 0; a < 3; ++a)
            out[i + a] = static_cast<float>(positions[i + a] - origin[a]);
}

bool layerHasPrefix(std::string_view name, std::string_view prefix)
{
    // An empty prefix matches nothing, so it cannot select the whole scene by accident.
    if (prefix.empty() || name.size() < prefix.size() || name.substr(0, prefix.size()) != prefix)
        return false;
    // For "P1" the character at index 2 decides: "P1_roof" has "_" there and matches, "P17" has
    // "7" and does not.
    return name.size() == prefix.size() || name[prefix.size()] == '_';
}

Scene::Scene() = default;
Scene::~Scene() = default;

Layer* Scene::find(std::string_view name)
{
    // The C interface names the layer in every per-vertex call: a loop over one layer's points
    // finds it here instead of scanning the list each time.
    if (m_lastFound && m_lastFound->name == name)
        return m_lastFound;
    for (auto& l : m_layers)
        if (l->name == name)
            return m_lastFound = l.get();
    return nullptr;
}

const Layer* Scene::find(std::string_view name) const
{
    // Shares the search above, so a look-up on a const scene updates m_lastFound too.
    return const_cast<Scene*>(this)->find(name);
}

Layer* Scene::findById(std::uint64_t id)
{
    for (auto& l : m_layers)
        if (l->m_id == id)
            return l.get();
    return nullptr;
}

long Scene::nextLayerIndex(std::uint64_t id) const
{
    // Id 0 is free to mean the start because m_nextId begins at 1.
    if (id == 0)
        return m_layers.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i]->m_id == id)
            return i + 1 < m_layers.size() ? static_cast<long>(i + 1) : -1;
    // An id no longer in the scene also gives -1, so deleting the current layer ends an
    // enumeration.
    return -1;
}

std::string Scene::uniqueName(const std::string& wanted) const
{
    if (!find(wanted))
        return wanted;
    // Tries numbers upwards until one is free: with "P1" and "P1_2" present, "P1" becomes "P1_3".
    for (int n = 2;; ++n)
    {
        std::string candidate = wanted + "_" + std::to_string(n);
        if (!find(candidate))
            return candidate;
    }
}

Layer& Scene::addLayer(const std::string& name)
{
    auto layer = std::make_unique<Layer>();
    layer->name = name;
    return addLayer(std::move(layer));
}

Layer& Scene::addLayer(std::unique_ptr<Layer> layer)
{
    // Named before it joins the list; otherwise the look-up would find the layer itself and add a
    // suffix to a free name.
    layer->name = uniqueName(layer->name);
    layer->m_id = m_nextId++;
    // Set before touch(), so that the first revision already comes from the scene's counter.
    layer->m_sceneCounter = &m_counter;
    layer->touch();
    m_layers.push_back(std::move(layer));
    return *m_layers.back();
}

bool Scene::deleteLayer(std::string_view name)
{
    auto it = std::find_if(m_layers.begin(), m_layers.end(), [&](const auto& l) { return l->name == name; });
    if (it == m_layers.end())
        return false;
    // The remembered pointer would dangle after the erase, and the next find() reads through it.
    if (m_lastFound == it->get())
        m_lastFound = nullptr;
    m_layers.erase(it);
    // No remaining layer changes its own revision on a delete, so the scene's counter has to show
    // it.
    touch();
    return true;
}

void Scene::clear()
{
    m_lastFound = nullptr;
    m_layers.clear();
    touch();
}

bool Scene::extent(double minMax[6]) const
{
    double lo[3], hi[3];
    // Starting from the infinities lets the first point set both bounds; they are replaced by
    // zeros below if there was no point.
    std::fill_n(lo, 3, std::numeric_limits<double>::infinity());
    std::fill_n(hi, 3, -std::numeric_limits<double>::infinity());
    bool any = false;
    auto take = [&](const std::vector<double>& xyz)
    {
        for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
            for (int a = 0; a < 3; ++a)
            {
                lo[a] = std::min(lo[a], xyz[i + a]);
                hi[a] = std::max(hi[a], xyz[i + a]);
                any = true;
            }
    };
    for (const auto& l : m_layers)
    {
        take(l->positions);
        take(l->lineVertices);
    }
    for (int a = 0; a < 3; ++a)
    {
        minMax[2 * a] = any ? lo[a] : 0.0;
        minMax[2 * a + 1] = any ? hi[a] : 0.0;
    }
    return any;
}

// The result of extent() can be ignored, as it fills in zeros for an empty scene. An x range of 2
// to 10 gives 6.
void Scene::centre(double c[3]) const
{
    double mm[6];
    extent(mm);
    for (int a = 0; a < 3; ++a)
        c[a] = (mm[2 * a] + mm[2 * a + 1]) / 2.0;
}

namespace
{

// The quarter turns about X as signed axis permutations: minus (x, y, z) -> (x, z, -y).
constexpr int kTurnX90Minus[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
// The transpose, and so the inverse, of the matrix above. Both must agree with turnTriples(),
// which turns the stored points.
constexpr int kTurnX90Plus[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}};

template <typename F> void forEachPoint(Layer& l, F f)
{
    std::vector<double>& positions = l.positions.edit();
    for (std::size_t i = 0; i + 2 < positions.size(); i += 3)
        f(&positions[i]);
    for (std::size_t i = 0; i + 2 < l.lineVertices.size(); i += 3)
        f(&l.lineVertices[i]);
}

// (y, z) becomes (z, -y) for minus, (-z, y) otherwise.
template <typename T> void turnTriples(std::vector<T>& xyz, bool minus)
{
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
    {
        // Both old values are read before either is overwritten. Minus takes (1, 2, 3) to (1, 3,
        // -2), and plus takes that back to (1, 2, 3).
        const T y = xyz[i + 1], z = xyz[i + 2];
        xyz[i + 1] = minus ? z : -z;
        xyz[i + 2] = minus ? -y : y;
    }
}

// Normals turn along with the points, so they need no recomputing. The motion is left to the
// callers, which record the matching matrix.
void turnLayer(Layer& l, bool minus)
{
    turnTriples(l.positions.edit(), minus);
    turnTriples(l.lineVertices, minus);
    turnTriples(l.normals, minus);
}

} // namespace

void Scene::translate(const double offset[3])
{
    for (auto& l : m_layers)
        l->translate(offset);
}

int Scene::translatePrefix(std::string_view prefix, const double offset[3])
{
    int moved = 0;
    for (auto& l : m_layers)
        if (layerHasPrefix(l->name, prefix))
        {
            l->translate(offset);
            ++moved;
        }
    // Counts matched layers, even those without points; 0 means no name matched.
    return moved;
}

void turnLayerX90Minus(Layer& layer)
{
    turnLayer(layer, true);
    layer.m_motion.thenTurn(kTurnX90Minus);
}

void turnLayerX90Plus(Layer& layer)
{
    turnLayer(layer, false);
    layer.m_motion.thenTurn(kTurnX90Plus);
}

// A quarter turn keeps each layer's shape: the ray queries only turn it.
void Scene::rotateX90Minus()
{
    for (auto& l : m_layers)
    {
        turnLayerX90Minus(*l);
        l->touchLook();
    }
}

void Scene::rotateX90Plus()
{
    for (auto& l : m_layers)
    {
        turnLayerX90Plus(*l);
        l->touchLook();
    }
}

void Scene::scale(const double s[3])
{
    for (auto& l : m_layers)
    {
        forEachPoint(*l,
                     [&](double* p)
                     {
                         p[0] *= s[0];
                         p[1] *= s[1];
                         p[2] *= s[2];
                     });
        // A scale cannot be expressed as a LayerMotion, so the shape is marked changed and the
        // search structure is rebuilt.
        l->touch();
    }
    // A non-uniform scale bends the normals; recompute them where there were any.
    if (s[0] != s[1] || s[1] != s[2] || s[0] < 0)
        computeNormals();
}

void Scene::computeNormals()
{
    for (auto& lp : m_layers)
    {
        Layer& l = *lp;
        // Read through const views: a read must not unshare arrays the ray queries hold.
        const std::vector<double>& positions = l.positions;
        const std::vector<std::uint32_t>& triangles = l.triangles;
        std::vector<double> acc(positions.size(), 0.0);
        const std::size_t n = l.vertexCount();
        for (std::size_t f = 0; f + 2 < triangles.size(); f += 3)
        {
            const std::uint32_t i0 = triangles[f], i1 = triangles[f + 1], i2 = triangles[f + 2];
            // Triangles that name a missing vertex are skipped, since their indices would read
            // past the position array.
            if (i0 >= n || i1 >= n || i2 >= n)
                continue;
            const double* p0 = &positions[3 * i0];
            const double* p1 = &positions[3 * i1];
            const double* p2 = &positions[3 * i2];
            const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
            const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
            // The cross product's length is twice the area, which weights large faces more.
            const double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                 e1[0] * e2[1] - e1[1] * e2[0]};
            // Each corner collects the unnormalised vector: faces of area 2 facing z and area 1
            // facing x add up to (2, 0, 4), which leans towards the larger one.
            for (std::uint32_t i : {i0, i1, i2})
                for (int a = 0; a < 3; ++a)
                    acc[3 * i + a] += c[a];
        }
        l.normals.assign(l.positions.size(), 0.0f);
        for (std::size_t i = 0; i < n; ++i)
        {
            const double len = std::sqrt(acc[3 * i] * acc[3 * i] + acc[3 * i + 1] * acc[3 * i + 1] +
                                         acc[3 * i + 2] * acc[3 * i + 2]);
            // Vertices without a usable face, or whose faces cancel out, have no direction to
            // normalise; they get +z instead of a division by zero.
            if (len > 0)
                for (int a = 0; a < 3; ++a)
                    l.normals[3 * i + a] = static_cast<float>(acc[3 * i + a] / len);
            else
                l.normals[3 * i + 2] = 1.0f;
        }
        // Normals affect drawing only, so the ray queries keep their search structure.
        l.touchLook();
    }
}

void Scene::setMaxTextureExponent(int exponent)
{
    m_maxTextureExponent = std::clamp(exponent, 8, 15);
}

} // namespace mx::engine
