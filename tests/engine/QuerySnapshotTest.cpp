// Query snapshots: worker threads get exactly the user-interface thread's answers, and edits
// made after a snapshot was taken never reach it. Calls that belong to the user-interface thread
// are refused elsewhere.
#include "QueryScenes.h"

#include "engine/Engine.h"
#include "engine/EntryGuard.h"
#include "engine/ov3dx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// One query's result. found keeps the entry's return value, and hit is filled on a hit and on a
// miss alike, so two runs can be compared in full.
struct Answer
{
    // The -1 differs from the 0 of a miss, so a slot that no query filled cannot pass for an
    // answer.
    int found = -1;
    double hit[3] = {0, 0, 0};
    // Compares with == and no tolerance: a snapshot has to give the same doubles, not merely near
    // ones.
    bool operator==(const Answer& o) const
    {
        return found == o.found && hit[0] == o.hit[0] && hit[1] == o.hit[1] && hit[2] == o.hit[2];
    }
};

// Skip as the shading analysis passes it.
constexpr double kSkip_m = 0.03;

// Keeps one set of segments for the whole test. They are not rebuilt after edits, so answers taken
// before and after an edit belong to the same rays and can be compared index by index.
class QuerySnapshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_Clear();
        test::addTerrain();
        // The panels climb diagonally, from cell (0, 4) for k = 0 to cell (33, 26) for k = 11.
        // Steps of 3 m in x leave gaps between panels 1.7 m wide, so segments can also pass
        // between them.
        for (int k = 0; k < 12; ++k)
            test::addPanel("P" + std::to_string(k), 3 * k, 2 * k + 4, 1.0 + 0.1 * k);
        // Has to follow the layers, because the segments are spread over the extent the scene has
        // at this moment.
        segments = test::segmentsThroughScene(3000);
    }
    void TearDown() override
    {
        Ov3d_Clear();
        mx::engine::instance().takeError();
    }

    // Asks the live scene, so the answers reflect every edit made up to the call.
    std::vector<Answer> onUiThread()
    {
        std::vector<Answer> answers(segments.size());
        for (std::size_t s = 0; s < segments.size(); ++s)
            answers[s].found = Ov3d_Get_Line_Mesh_Intersection_Point(segments[s].from, segments[s].to,
                                                                     kSkip_m, answers[s].hit, 0);
        return answers;
    }
    // Reads only the fixture's segments and writes only its own vector, so several threads may run
    // it at once without a lock.
    std::vector<Answer> onSnapshot(const Ov3dQuerySnapshot* snapshot) const
    {
        std::vector<Answer> answers(segments.size());
        for (std::size_t s = 0; s < segments.size(); ++s)
            answers[s].found = Ov3d_Query_Snapshot_Segment(snapshot, segments[s].from, segments[s].to,
                                                           kSkip_m, answers[s].hit, 0);
        return answers;
    }

    std::vector<test::Segment> segments;
};

TEST_F(QuerySnapshot, ThreadsGiveExactlyTheUserInterfaceThreadsAnswers)
{
    const std::vector<Answer> expected = onUiThread();
    int hits = 0;
    // A hit adds 1 and a miss 0, so the sum is the number of hits.
    for (const auto& a : expected)
        hits += a.found;
    // Without enough hits the comparisons below would pass on misses alone. More than a third of
    // the 3000 segments must hit.
    ASSERT_GT(hits, 1000);

    Ov3dQuerySnapshot* snapshot = Ov3d_Query_Snapshot_Create();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(onSnapshot(snapshot), expected); // the same thread first
    constexpr int kThreads = 4;
    // Sized before the threads start: each worker assigns its own element and the outer vector
    // never reallocates under them.
    std::vector<std::vector<Answer>> answers(kThreads);
    std::vector<std::thread> workers;
    // t is captured by value because the loop goes on changing it. The rest is captured by
    // reference, which holds because the threads are joined before those locals end.
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] { answers[t] = onSnapshot(snapshot); });
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(answers[t], expected) << "thread " << t;
    Ov3d_Query_Snapshot_Release(snapshot);
    // A query refused on a worker would have left a reason here, even if the answers happened to
    // agree.
    EXPECT_EQ(mx::engine::instance().takeError(), "");
}

TEST_F(QuerySnapshot, EditsAfterTheSnapshotDoNotReachIt)
{
    const std::vector<Answer> before = onUiThread();
    Ov3dQuerySnapshot* snapshot = Ov3d_Query_Snapshot_Create();
    ASSERT_NE(snapshot, nullptr);

    // A worker queries all along while the scene changes under the user-interface thread.
    std::vector<Answer> duringEdits;
    // duringEdits belongs to the worker until the join; this thread must not read it earlier.
    std::thread worker([&] { duringEdits = onSnapshot(snapshot); });
    // P3 is moved in all 20 rounds, so it ends 6 m further along x and 4 m higher.
    double move[3] = {0.3, 0.0, 0.2}, scratch[3];
    for (int k = 0; k < 20; ++k)
    {
        // Columns 0 to 38 of row 30, half a metre above the ground at their corners.
        test::addPanel("N" + std::to_string(k), 2 * k, 30, 0.5); // new panels in the segments' way
        Ov3d_Mesh_Static_Translate("P3", 1, move);
        // Twelve is even, so k % 12 is odd exactly when k is. Panels with even numbers therefore
        // end hidden and those with odd numbers shown, P5 among them until it is deleted below.
        Ov3d_SetLayerOutputFlag(("P" + std::to_string(k % 12) + "_panel").c_str(), k % 2);
        // Each query on this thread commits the edits so far.
        Ov3d_Get_Line_Mesh_Intersection_Point(segments[0].from, segments[0].to, kSkip_m, scratch, 0);
    }
    Ov3d_DeleteLayer("P5_panel");
    worker.join();
    EXPECT_EQ(duringEdits, before);

    const std::vector<Answer> after = onUiThread();
    EXPECT_NE(after, before); // the edits do show on the user-interface thread
    // Taken while the first snapshot is still alive: the two must hold different states of the
    // scene side by side.
    Ov3dQuerySnapshot* later = Ov3d_Query_Snapshot_Create();
    EXPECT_EQ(onSnapshot(later), after);

    Ov3d_Clear(); // the scene goes; both snapshots keep what they hold
    EXPECT_EQ(onSnapshot(snapshot), before);
    EXPECT_EQ(onSnapshot(later), after);
    Ov3d_Query_Snapshot_Release(snapshot);
    Ov3d_Query_Snapshot_Release(later);
}

TEST_F(QuerySnapshot, MeshEditsAfterTheSnapshotDoNotReachIt)
{
    // The snapshot reads the layers' own arrays; every edit that writes them must leave it be.
    double up[3] = {0, 0, 0.7}, scale[3] = {1.0, 1.0, 1.5};
    // The edits pile up, each applied to the scene the previous ones left. Deleting the terrain
    // comes last because earlier entries need it. After the turn the live scene no longer lies
    // where the segments run, yet the snapshot must still answer as before.
    const std::pair<const char*, std::function<void()>> edits[] = {
        {"terrain vertex moved",
         []
         {
             // With 41 points to a row, vertex 100 is column 18 of row 2 (2 * 41 + 18).
             double xyz[3];
             Ov3d_GetVertex(100, "terrain", xyz);
             xyz[2] += 3.0;
             Ov3d_SetVertex(100, "terrain", xyz);
         }},
        {"panel vertex moved",
         []
         {
             double xyz[3];
             Ov3d_GetVertex(0, "P4_panel", xyz);
             xyz[2] -= 1.0;
             Ov3d_SetVertex(0, "P4_panel", xyz);
         }},
        {"terrain moved", [&] { Ov3d_Mesh_Static_Translate("terrain", 1, up); }},
        {"scene turned", [] { Ov3d_RotateObjectX_90Minus(); }},
        {"scene scaled", [&] { Ov3d_ScaleObject(scale); }},
        {"layer deleted", [] { Ov3d_DeleteLayer("terrain"); }},
    };
    const std::vector<Answer> before = onUiThread();
    Ov3dQuerySnapshot* snapshot = Ov3d_Query_Snapshot_Create();
    for (const auto& [what, edit] : edits)
    {
        SCOPED_TRACE(what);
        edit();
        double scratch[3];
        // Only makes the live scene commit the edit before the snapshot is asked again; the answer
        // itself is not used.
        Ov3d_Get_Line_Mesh_Intersection_Point(segments[0].from, segments[0].to, kSkip_m, scratch, 0);
        EXPECT_EQ(onSnapshot(snapshot), before);
    }
    Ov3d_Query_Snapshot_Release(snapshot);
}

TEST_F(QuerySnapshot, BlockedSegmentsAreTheSegmentQuerysHitsCastInPackets)
{
    // Seven doubles per segment; the skips vary, so that some hits fall inside the skipped part,
    // and a few segments cannot hit at all. 3001 segments: the last packet is not full.
    std::vector<double> packed;
    std::vector<int> expected;
    const double skips[] = {0.0, kSkip_m, 2.0, 30.0, 1e9};
    // The one extra round wraps to segment 0 again, with skip 0.
    for (std::size_t s = 0; s < segments.size() + 1; ++s)
    {
        test::Segment g = segments[s % segments.size()];
        // Hits 31 segments: 5, 102 and so on up to 2915. As 97 is no multiple of 5, they meet all
        // five skips. g is a copy, so the fixture's segments stay finite.
        if (s % 97 == 5)
            g.to[1] = std::nan("");
        // Segments start 5 m above the highest point, so skips up to 2 m drop no hit. At 30 m the
        // hits nearer than that are lost and only long slanted segments can still hit. 1e9 m is
        // longer than any segment, so every fifth one misses.
        const double skip = skips[s % 5];
        packed.insert(packed.end(), {g.from[0], g.from[1], g.from[2], g.to[0], g.to[1], g.to[2], skip});
        double hit[3];
        // Reduced to 0 or 1, the values the packet query writes into its bytes.
        expected.push_back(Ov3d_Get_Line_Mesh_Intersection_Point(g.from, g.to, skip, hit, 0) != 0);
    }
    const int count = static_cast<int>(expected.size());
    const int hits = static_cast<int>(std::count(expected.begin(), expected.end(), 1));
    ASSERT_GT(hits, 300);

    // Filled with 7, which is neither 0 nor 1, so a byte left unwritten fails the comparison.
    std::vector<unsigned char> onUi(expected.size(), 7), onWorker(expected.size(), 7);
    // The return value is the number of blocked segments.
    EXPECT_EQ(Ov3d_Get_Lines_Mesh_Blocked(count, packed.data(), onUi.data()), hits);
    Ov3dQuerySnapshot* snapshot = Ov3d_Query_Snapshot_Create();
    int workerHits = -1;
    std::thread worker(
        [&] { workerHits = Ov3d_Query_Snapshot_Blocked(snapshot, count, packed.data(), onWorker.data()); });
    worker.join();
    EXPECT_EQ(workerHits, hits);
    for (int s = 0; s < count; ++s)
    {
        // Equal totals could hide two swapped answers, so each segment is compared on its own.
        ASSERT_EQ(onUi[s], expected[s]) << "segment " << s;
        ASSERT_EQ(onWorker[s], expected[s]) << "segment " << s;
    }
    Ov3d_Query_Snapshot_Release(snapshot);
    EXPECT_EQ(mx::engine::instance().takeError(), "");
}

TEST_F(QuerySnapshot, MissingArgumentsGiveAMissAndNoCrash)
{
    double from[3] = {0, 0, 0}, to[3] = {1, 2, 3}, hit[3] = {9, 9, 9};
    EXPECT_EQ(Ov3d_Query_Snapshot_Segment(nullptr, from, to, 0.0, hit, 0), 0);
    EXPECT_EQ(hit[2], 3.0); // a miss leaves hit at the segment's end
    Ov3dQuerySnapshot* snapshot = Ov3d_Query_Snapshot_Create();
    EXPECT_EQ(Ov3d_Query_Snapshot_Segment(snapshot, nullptr, to, 0.0, hit, 0), 0);
    EXPECT_EQ(Ov3d_Query_Snapshot_Segment(snapshot, from, to, 0.0, nullptr, 0), 0);
    unsigned char blocked[1] = {7};
    const double segment[7] = {0, 0, 0, 1, 2, 3, 0};
    // A refused batch returns -1, because 0 is a valid count of blocked segments.
    EXPECT_EQ(Ov3d_Query_Snapshot_Blocked(snapshot, 1, nullptr, blocked), -1);
    EXPECT_EQ(Ov3d_Query_Snapshot_Blocked(snapshot, -1, segment, blocked), -1);
    EXPECT_EQ(Ov3d_Query_Snapshot_Blocked(nullptr, 1, segment, blocked), -1);
    // The byte started as 7. A caller that overlooks the -1 finds "not blocked" rather than
    // leftover memory.
    EXPECT_EQ(blocked[0], 0);
    EXPECT_EQ(Ov3d_Get_Lines_Mesh_Blocked(1, segment, nullptr), -1);
    // With no segments the arrays are not needed, so null is accepted and the count is 0.
    EXPECT_EQ(Ov3d_Query_Snapshot_Blocked(snapshot, 0, nullptr, nullptr), 0);
    Ov3d_Query_Snapshot_Release(snapshot);
    Ov3d_Query_Snapshot_Release(nullptr);
    EXPECT_NE(mx::engine::instance().takeError(), "");
}

TEST(EntryGuard, CallsFromAnotherThreadAreRefusedAndRecorded)
{
    Ov3d_Clear();
    test::addTerrain();
    // Drops older errors, so that the reason read at the end can only come from the worker's
    // calls.
    mx::engine::instance().takeError();
    Ov3dQuerySnapshot* snapshot = Ov3d_Query_Snapshot_Create();
    int layers = -1, segment = -1, snapshotSegment = -1;
    // A vertical segment over a grid point of the terrain. There the mesh has exactly the height
    // of terrainHeight, 100 + 0.5 + 0.8 * sin(5 / 3), about 101.296; between grid points the flat
    // triangles would depart from the sine.
    double from[3] = {test::kTerrainEast_m + 5, test::kTerrainNorth_m + 5, 200},
           to[3] = {from[0], from[1], 0};
    double hit[3], snapshotHit[3];
    std::thread worker(
        [&]
        {
            layers = Ov3d_LayerCount();
            segment = Ov3d_Get_Line_Mesh_Intersection_Point(from, to, 0.0, hit, 0);
            snapshotSegment = Ov3d_Query_Snapshot_Segment(snapshot, from, to, 0.0, snapshotHit, 0);
        });
    worker.join();
    // 0 is the refusal, not the count: the scene holds one layer, as the call on this thread shows
    // below.
    EXPECT_EQ(layers, 0);
    EXPECT_EQ(segment, 0);
    EXPECT_EQ(snapshotSegment, 1); // the one query meant for workers
    EXPECT_NEAR(snapshotHit[2], test::terrainHeight(from[0], from[1]), 1e-3);
    EXPECT_NE(mx::engine::instance().takeError().find("thread"), std::string::npos);
    EXPECT_EQ(Ov3d_LayerCount(), 1); // on the user-interface thread all is well
    Ov3d_Query_Snapshot_Release(snapshot);
    Ov3d_Clear();
}

TEST(EntryGuard, ExceptionsBecomeTheFailureValueAndTheReason)
{
    mx::engine::instance().takeError();
    // The second argument is what the caller gets when the body throws, and the first is put
    // before the exception's text.
    const int result =
        mx::engine::uiEntry("Ov3d_Something", -1, []() -> int { throw std::runtime_error("broken"); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(mx::engine::instance().takeError(), "Ov3d_Something: broken");
    // An int is thrown, which has no what() to quote, so a fixed text stands in. The cast gives
    // the failure value the same type as the lambda's result.
    int* pointer =
        mx::engine::uiEntry("Ov3d_Pointer", static_cast<int*>(nullptr), []() -> int* { throw 42; });
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(mx::engine::instance().takeError(), "Ov3d_Pointer: unexpected failure");
}

} // namespace
