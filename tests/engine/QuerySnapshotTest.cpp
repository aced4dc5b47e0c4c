// Query snapshots: worker threads get exactly the user-interface thread's answers, and edits
// made after a snapshot was taken never reach it. Calls that belong to the user-interface thread
// are refused elsewhere.
#include "QueryScenes.h"

#include "engine/Engine.h"
#include "engine/EntryGuard.h"
#include "engine/ov3dx.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Answer
{
    int found = -1;
    double hit[3] = {0, 0, 0};
    bool operator==(const Answer& o) const
    {
        return found == o.found && hit[0] == o.hit[0] && hit[1] == o.hit[1] && hit[2] == o.hit[2];
    }
};

// Skip as the shading analysis passes it.
constexpr double kSkip_m = 0.03;

class QuerySnapshot : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_Clear();
        test::addTerrain();
        for (int k = 0; k < 12; ++k)
            test::addPanel("P" + std::to_string(k), 3 * k, 2 * k + 4, 1.0 + 0.1 * k);
        segments = test::segmentsThroughScene(3000);
    }
    void TearDown() override
    {
        Ov3d_Clear();
        mx::engine::instance().takeError();
    }

    std::vector<Answer> onUiThread()
    {
        std::vector<Answer> answers(segments.size());
        for (std::size_t s = 0; s < segments.size(); ++s)
            answers[s].found = Ov3d_Get_Line_Mesh_Intersection_Point(segments[s].from, segments[s].to,
                                                                     kSkip_m, answers[s].hit, 0);
        return answers;
    }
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
    for (const auto& a : expected)
        hits += a.found;
    ASSERT_GT(hits, 1000);

    Ov3dQuerySnapshot* snapshot = Ov3d_Query_Snapshot_Create();
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(onSnapshot(snapshot), expected); // the same thread first
    constexpr int kThreads = 4;
    std::vector<std::vector<Answer>> answers(kThreads);
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] { answers[t] = onSnapshot(snapshot); });
    for (auto& w : workers)
        w.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(answers[t], expected) << "thread " << t;
    Ov3d_Query_Snapshot_Release(snapshot);
    EXPECT_EQ(mx::engine::instance().takeError(), "");
}

TEST_F(QuerySnapshot, EditsAfterTheSnapshotDoNotReachIt)
{
    const std::vector<Answer> before = onUiThread();
    Ov3dQuerySnapshot* snapshot = Ov3d_Query_Snapshot_Create();
    ASSERT_NE(snapshot, nullptr);

    // A worker queries all along while the scene changes under the user-interface thread.
    std::vector<Answer> duringEdits;
    std::thread worker([&] { duringEdits = onSnapshot(snapshot); });
    double move[3] = {0.3, 0.0, 0.2}, scratch[3];
    for (int k = 0; k < 20; ++k)
    {
        test::addPanel("N" + std::to_string(k), 2 * k, 30, 0.5); // new panels in the segments' way
        Ov3d_Mesh_Static_Translate("P3", 1, move);
        Ov3d_SetLayerOutputFlag(("P" + std::to_string(k % 12) + "_panel").c_str(), k % 2);
        // Each query on this thread commits the edits so far.
        Ov3d_Get_Line_Mesh_Intersection_Point(segments[0].from, segments[0].to, kSkip_m, scratch, 0);
    }
    Ov3d_DeleteLayer("P5_panel");
    worker.join();
    EXPECT_EQ(duringEdits, before);

    const std::vector<Answer> after = onUiThread();
    EXPECT_NE(after, before); // the edits do show on the user-interface thread
    Ov3dQuerySnapshot* later = Ov3d_Query_Snapshot_Create();
    EXPECT_EQ(onSnapshot(later), after);

    Ov3d_Clear(); // the scene goes; both snapshots keep what they hold
    EXPECT_EQ(onSnapshot(snapshot), before);
    EXPECT_EQ(onSnapshot(later), after);
    Ov3d_Query_Snapshot_Release(snapshot);
    Ov3d_Query_Snapshot_Release(later);
}

TEST_F(QuerySnapshot, MissingArgumentsGiveAMissAndNoCrash)
{
    double from[3] = {0, 0, 0}, to[3] = {1, 2, 3}, hit[3] = {9, 9, 9};
    EXPECT_EQ(Ov3d_Query_Snapshot_Segment(nullptr, from, to, 0.0, hit, 0), 0);
    EXPECT_EQ(hit[2], 3.0); // a miss leaves hit at the segment's end
    Ov3dQuerySnapshot* snapshot = Ov3d_Query_Snapshot_Create();
    EXPECT_EQ(Ov3d_Query_Snapshot_Segment(snapshot, nullptr, to, 0.0, hit, 0), 0);
    EXPECT_EQ(Ov3d_Query_Snapshot_Segment(snapshot, from, to, 0.0, nullptr, 0), 0);
    Ov3d_Query_Snapshot_Release(snapshot);
    Ov3d_Query_Snapshot_Release(nullptr);
    EXPECT_NE(mx::engine::instance().takeError(), "");
}

TEST(EntryGuard, CallsFromAnotherThreadAreRefusedAndRecorded)
{
    Ov3d_Clear();
    test::addTerrain();
    mx::engine::instance().takeError();
    Ov3dQuerySnapshot* snapshot = Ov3d_Query_Snapshot_Create();
    int layers = -1, segment = -1, snapshotSegment = -1;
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
    const int result =
        mx::engine::uiEntry("Ov3d_Something", -1, []() -> int { throw std::runtime_error("broken"); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(mx::engine::instance().takeError(), "Ov3d_Something: broken");
    int* pointer =
        mx::engine::uiEntry("Ov3d_Pointer", static_cast<int*>(nullptr), []() -> int* { throw 42; });
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(mx::engine::instance().takeError(), "Ov3d_Pointer: unexpected failure");
}

} // namespace
