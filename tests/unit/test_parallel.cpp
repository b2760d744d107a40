// Pieces of work side by side on the kept threads: every piece runs once
// and is done when the call returns, run after run, with pieces that cut
// their own work into pieces and with two callers at once.
#include "platform/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zc::test {

namespace {

// `count` pieces, each cutting its own work into `inner` pieces: every
// piece and every inner piece has run once when the call returns.
bool eachRanOnce(int count, int inner)
{
    std::vector<std::atomic<int>> outer(static_cast<size_t>(count)), nested(static_cast<size_t>(count * inner));
    runPieces(count, [&](int p) {
        ++outer[size_t(p)];
        runPieces(inner, [&](int q) { ++nested[size_t(p * inner + q)]; });
    });
    bool ok = true;
    for (const auto& n : outer)
        ok &= n.load() == 1;
    for (const auto& n : nested)
        ok &= n.load() == 1;
    return ok;
}

} // namespace

TEST(ParallelTest, EveryPieceOnceAndDoneOnReturn)
{
    for (int round = 0; round < 200; ++round)
        for (const int count : {0, 1, 2, 3, 15, 64})
            ASSERT_TRUE(eachRanOnce(count, 0)) << count << " pieces, round " << round;
}

TEST(ParallelTest, PiecesThatCutTheirWorkAndTwoCallersAtOnce)
{
    for (int round = 0; round < 20; ++round)
        ASSERT_TRUE(eachRanOnce(8, 4)) << "round " << round;
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 2; ++c)
        callers.emplace_back([&] {
            for (int round = 0; round < 100; ++round)
                failures += eachRanOnce(15, 0) ? 0 : 1;
        });
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace zc::test
