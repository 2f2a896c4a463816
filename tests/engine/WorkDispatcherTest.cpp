#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "engine/TWorkDispatcher.h"

namespace {

using namespace std::chrono_literals;
using TTime = TWorkDispatcher::TTime;

const TTime kStart = TTime() + 1h;

TWork BlockRun(int64_t point, int64_t block, int64_t blocks) {
  TWork work;
  work.Kind = TWork::kMakeBlocks;
  work.Point = point;
  work.Block = block;
  work.Blocks = blocks;
  return work;
}

TWorkDone Answer(const TWork& work, std::chrono::nanoseconds took = 10ms) {
  TWorkDone done = AnswerTo(work);
  done.Blocks = work.Blocks;
  done.Nanoseconds = took.count();
  return done;
}

TWorkDone Dropped(const TWork& work) {
  return DroppedAnswerTo(work);
}

// Two worker processes of one thread and two slots each.
TWorkDispatcher TwoProcesses() {
  return TWorkDispatcher({{2, 1, true}, {2, 1, true}}, TWorkDispatcher::TRules{});
}

TEST(WorkDispatcher, SlotsGoInTurnsAndAFreedSlotIsTakenAgain) {
  TWorkDispatcher dispatcher = TwoProcesses();
  EXPECT_EQ(dispatcher.Capacity(), 4);
  std::vector<int32_t> places;
  std::vector<TWork> handed;
  while (dispatcher.Room() > 0) {
    handed.push_back(BlockRun(1, static_cast<int64_t>(handed.size()), 1));
    places.push_back(dispatcher.Hand(handed.back(), kStart));
  }
  EXPECT_EQ(places, (std::vector<int32_t>{0, 1, 0, 1}));
  EXPECT_TRUE(dispatcher.Answer(1, Answer(handed[3]), kStart + 10ms));
  ASSERT_GT(dispatcher.Room(), 0);
  TWork next = BlockRun(1, 4, 1);
  EXPECT_EQ(dispatcher.Hand(next, kStart + 10ms), 1);
  EXPECT_EQ(dispatcher.Room(), 0);
}

TEST(WorkDispatcher, RunLengthFollowsThePlacesMeasuredSpeed) {
  TWorkDispatcher dispatcher = TwoProcesses();
  // Unknown speed: one block.
  EXPECT_EQ(dispatcher.Room(), 1);
  TWork first = BlockRun(1, 0, 1);
  TWork second = BlockRun(1, 1, 1);
  dispatcher.Hand(first, kStart);
  dispatcher.Hand(second, kStart);
  // Place 0 takes 25 ms a block: a run holds kRunWork of that.
  dispatcher.Answer(0, Answer(first, 25ms), kStart + 25ms);
  const int64_t blocks = kRunWork / 25ms;
  ASSERT_GT(blocks, 1);
  EXPECT_EQ(dispatcher.Room(), blocks);
  TWork third = BlockRun(1, 2, blocks);
  dispatcher.Hand(third, kStart + 25ms);
  // Place 1 is the next with a free slot; a place without a speed of its own takes the mean
  // speed of the others.
  EXPECT_EQ(dispatcher.Room(), blocks);
  // Very fast: the longest run.
  dispatcher.Answer(1, Answer(second, 1us), kStart + 26ms);
  EXPECT_EQ(dispatcher.Room(), TWork::kMaxRunBlocks);
}

TEST(WorkDispatcher, OverdueWorkGoesToAnotherPlaceAndTheFirstAnswerCounts) {
  TWorkDispatcher dispatcher = TwoProcesses();
  TWork late = BlockRun(1, 0, 1);
  TWork prompt = BlockRun(1, 1, 1);
  ASSERT_EQ(dispatcher.Hand(late, kStart), 0);
  ASSERT_EQ(dispatcher.Hand(prompt, kStart), 1);
  EXPECT_TRUE(dispatcher.Answer(1, Answer(prompt), kStart + 10ms));
  // Within the deadline (at least the 1 s floor) nothing moves.
  dispatcher.Look(kStart + 900ms);
  EXPECT_TRUE(dispatcher.TakeSends().empty());
  dispatcher.Look(kStart + 1s);
  const auto sends = dispatcher.TakeSends();
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_EQ(sends[0].Place, 1);
  EXPECT_EQ(sends[0].Work.Id, late.Id);
  // The copy answers first: it is the result, and the first place is told to drop its copy.
  EXPECT_TRUE(dispatcher.Answer(1, Answer(late), kStart + 1010ms));
  const auto notices = dispatcher.TakeCancelNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].Place, 0);
  EXPECT_EQ(notices[0].Id, late.Id);
  // The first place's answer, result or drop, comes later and is not used.
  EXPECT_FALSE(dispatcher.Answer(0, Answer(late), kStart + 5s));
  EXPECT_FALSE(dispatcher.Answer(0, Answer(late), kStart + 6s));
}

TEST(WorkDispatcher, APlaceThatMissesDeadlinesGetsNoWorkUntilItAnswers) {
  TWorkDispatcher dispatcher = TwoProcesses();
  TWork held[2];
  TWork other = BlockRun(1, 2, 1);
  held[0] = BlockRun(1, 0, 1);
  dispatcher.Hand(held[0], kStart);
  dispatcher.Hand(other, kStart);
  held[1] = BlockRun(1, 1, 1);
  ASSERT_EQ(dispatcher.Hand(held[1], kStart), 0);
  dispatcher.Answer(1, Answer(other), kStart + 10ms);
  // Place 0 misses both deadlines: place 1 takes a copy of each.
  dispatcher.Look(kStart + 2s);
  EXPECT_EQ(dispatcher.TakeSends().size(), 2u);
  EXPECT_TRUE(dispatcher.Benched(0));
  EXPECT_EQ(dispatcher.Room(), 0) << "place 0 has free slots no more";
  // Place 1 answers the copies: the new work goes there alone.
  const TTime later = kStart + 2100ms;
  EXPECT_TRUE(dispatcher.Answer(1, Answer(held[0]), later));
  EXPECT_TRUE(dispatcher.Answer(1, Answer(held[1]), later));
  for (int i = 0; dispatcher.Room() > 0; ++i) {
    TWork work = BlockRun(1, 3 + i, 1);
    EXPECT_EQ(dispatcher.Hand(work, later), 1) << "place 0 is benched";
  }
  // Place 0 wakes up: its answers free its slots, and it takes work again.
  EXPECT_FALSE(dispatcher.Answer(0, Dropped(held[0]), kStart + 9s));
  EXPECT_FALSE(dispatcher.Benched(0));
  TWork again = BlockRun(1, 10, 1);
  EXPECT_EQ(dispatcher.Hand(again, kStart + 9s), 0);
}

TEST(WorkDispatcher, CancelSettlesTheRunsOfThePointFromTheBlockOn) {
  TWorkDispatcher dispatcher({{8, 4, true}}, TWorkDispatcher::TRules{});
  std::vector<TWork> handed = {BlockRun(1, 0, 4), BlockRun(1, 4, 4), BlockRun(1, 8, 4),
                               BlockRun(2, 0, 4)};
  TWork count;
  count.Kind = TWork::kCountChunks;
  handed.push_back(count);
  for (TWork& work : handed) dispatcher.Hand(work, kStart);
  // The run from block 4 on and the one from block 8 on; the run that holds block 5 is kept.
  EXPECT_EQ(dispatcher.Cancel(1, 5), 1);
  EXPECT_EQ(dispatcher.Cancel(1, 4), 1);
  const auto notices = dispatcher.TakeCancelNotices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_TRUE(dispatcher.Answer(0, Answer(handed[0]), kStart));
  EXPECT_FALSE(dispatcher.Answer(0, Answer(handed[1]), kStart));
  EXPECT_FALSE(dispatcher.Answer(0, Dropped(handed[2]), kStart));
  EXPECT_TRUE(dispatcher.Answer(0, Answer(handed[3]), kStart));
  EXPECT_TRUE(dispatcher.Answer(0, Answer(handed[4]), kStart));
  // Every slot is free again.
  int32_t free = 0;
  for (; dispatcher.Room() > 0; ++free) {
    TWork work = BlockRun(3, free, 1);
    dispatcher.Hand(work, kStart);
  }
  EXPECT_EQ(free, 8);
}

TEST(WorkDispatcher, LooksForAnAnswerRarerTheLongerItIsLate) {
  TWorkDispatcher dispatcher({{2, 1, false}, {1, 1, true}}, TWorkDispatcher::TRules{});
  // Work at a place that cannot straggle is never looked for.
  TWork local = BlockRun(1, 0, 1);
  ASSERT_EQ(dispatcher.Hand(local, kStart), 0);
  EXPECT_FALSE(dispatcher.NextLook().has_value());
  dispatcher.Answer(0, Answer(local, 20ms), kStart + 20ms);
  TWork remote = BlockRun(1, 1, 1);
  ASSERT_EQ(dispatcher.Hand(remote, kStart + 20ms), 1);
  // First look a little before the run is expected to be done (20 ms a block, one thread).
  const auto first = dispatcher.NextLook();
  ASSERT_TRUE(first.has_value());
  EXPECT_GT(*first, kStart + 20ms);
  EXPECT_LE(*first, kStart + 40ms);
  // A stopped place: over a minute, a few looks while its answer is due, then one a run's work,
  // not one a millisecond.
  int looks = 0;
  for (auto at = dispatcher.NextLook(); at && *at < kStart + 60s; at = dispatcher.NextLook()) {
    dispatcher.Look(*at);
    ++looks;
  }
  EXPECT_LE(looks, 60s / kRunWork + 20);
  EXPECT_GE(looks, 60s / kRunWork);
}

}  // namespace
