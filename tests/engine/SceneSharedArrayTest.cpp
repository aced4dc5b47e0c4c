// The mesh arrays the scene lends to the ray queries: what was lent never changes, whatever the
// scene does afterwards, and reading the scene never copies them.
#include "QueryScenes.h"

#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/query/RayQueries.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SharedArray.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace
{

using mx::engine::SharedArray;

// One way of changing an array that starts as {1, 2, 3} and is already lent when edit runs;
// expected is what its owner sees afterwards.
struct EditCase
{
    const char* what;
    std::function<void(SharedArray<double>&)> edit;
    std::vector<double> expected;
};

TEST(SharedArray, EditsAfterSharingLeaveTheLentContentsAsTheyWere)
{
    const EditCase cases[] = {
        {"element written", [](auto& a) { a[1] = 9; }, {1, 9, 3}},
        {"through data()", [](auto& a) { a.data()[2] = 8; }, {1, 2, 8}},
        {"appended", [](auto& a) { a.push_back(4); }, {1, 2, 3, 4}},
        {"inserted at the end",
         [](auto& a) {
             a.insert(a.end(), {4, 5});
         },
         {1, 2, 3, 4, 5}},
        {"assigned", [](auto& a) { a = {7}; }, {7}},
        {"resized", [](auto& a) { a.resize(1); }, {1}},
        {"cleared", [](auto& a) { a.clear(); }, {}},
        {"edited as a vector", [](auto& a) { a.edit().pop_back(); }, {1, 2}},
        {"moved away and refilled",
         [](auto& a)
         {
             // The move hands the lent contents to b, so writing through b must leave them alone
             // too. a can be assigned again after having been moved from.
             SharedArray<double> b(std::move(a));
             b[0] = 5;
             a = {6};
         },
         {6}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SharedArray<double> a{1, 2, 3};
        // Has to be taken before the edit, and stays alive through the checks so that the old
        // contents can still be read.
        const auto lent = a.share();
        c.edit(a);
        EXPECT_EQ(*lent, (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(a.vector(), c.expected);
    }
}

TEST(SharedArray, CopiesOnlyAtTheFirstEditAfterSharing)
{
    SharedArray<double> a{1, 2, 3};
    const auto lent = a.share();
    // Reading goes through a const reference, because non-const access can be used to write and so
    // counts as an edit.
    const SharedArray<double>& view = a;
    double sum = 0;
    for (double v : view)
        sum += v;
    // 6 from the loop, plus 1 and 3.
    EXPECT_EQ(sum + view[0] + view.back(), 10.0);
    EXPECT_TRUE(a.holds(lent)); // reading kept the lent contents

    a[0] = 4;
    EXPECT_FALSE(a.holds(lent));
    // as_const keeps the request for the address from counting as an edit itself.
    const double* own = std::as_const(a).data();
    a[1] = 5;
    a.edit()[2] = 6;
    EXPECT_EQ(std::as_const(a).data(), own); // its own now: edited in place
}

TEST(SceneSharing, ComputingNormalsLeavesTheMeshArraysToTheRayQueries)
{
    Ov3d_Clear();
    auto& terrain = test::addTerrain();
    // The commit lends the terrain's arrays to the ray queries, so from here on an edit would have
    // to copy them.
    mx::engine::instance().rays().commit();
    const double* positions = std::as_const(terrain.positions).data();
    const std::uint32_t* triangles = std::as_const(terrain.triangles).data();
    Ov3d_VertNormAllCalculate();
    mx::engine::instance().rays().commit();
    // Addresses are compared because a needless copy would have equal contents. While the lent
    // block is still held, a copy cannot lie at the same address.
    EXPECT_EQ(std::as_const(terrain.positions).data(), positions);
    EXPECT_EQ(std::as_const(terrain.triangles).data(), triangles);
    Ov3d_Clear();
}

} // namespace
