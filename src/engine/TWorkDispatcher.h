#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <queue>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/RunLength.h"
#include "engine/TWork.h"

// The coordinator's book of the work it has handed out to places (its own threads, other
// processes), with no transport of its own: which place takes the next TWork, how long a run it
// should get, when to look for answers, what is overdue and goes to another place as well, and
// which answer counts.
//
// Free room is kept as a queue with one entry per free slot of every place, in the order the
// slots were freed: the next TWork goes to the slot freed first, so a place that finishes sooner
// takes more, at a cost that does not grow with the number of places.
//
// Every copy of a TWork at a place that may straggle has a deadline, from the work the place
// holds and its measured speed (never less than a floor). A copy overdue is handed to another
// place as well, as soon as one has a free slot; the first answer is the result, any later one
// is dropped, and the copies left are cancelled. A place that misses several deadlines gets no
// new work until it answers again. The results are a pure function of the TWork, so which copy
// answers first changes nothing.
class TWorkDispatcher {
 public:
  using TTime = std::chrono::steady_clock::time_point;
  using TDuration = std::chrono::nanoseconds;

  struct TPlace {
    // TWork the place takes at once, and the threads that do them side by side.
    int32_t Slots = 0;
    int32_t Threads = 1;
    // Whether the place can fall behind by itself (another process), and so has deadlines.
    bool MayStraggle = true;
  };
  struct TRules {
    // The least time a copy is given, and how many times its expected time.
    TDuration DeadlineFloor = std::chrono::seconds(1);
    int64_t DeadlineFactor = 3;
    // Given to a copy while no place's speed is known yet.
    TDuration DeadlineUnmeasured = std::chrono::seconds(30);
    // Deadlines a place misses in a row before it gets no new work.
    int32_t MissesToBench = 2;
    // Copies of one TWork at most, the first included.
    int32_t MaxCopies = 3;
    // The work of a run (RunWork).
    TDuration RunWork = kRunWork;
  };
  // A copy to send to a place, or a copy held by a place to cancel.
  struct TSend {
    int32_t Place = 0;
    TWork Work;
  };
  struct TCancelNotice {
    int32_t Place = 0;
    int64_t Id = 0;
  };

  TWorkDispatcher(std::vector<TPlace> places, TRules rules);

  int32_t Capacity() const { return TotalSlots; }
  // The length of the run of blocks the next TWork should have, for the place with the free
  // slot first in line; 0 when there is none.
  int64_t Room();
  // Hands `work` to that place at `now`: sets its Id and returns the place.
  int32_t Hand(TWork& work, TTime now);
  // Takes a place's answer; true when it is the result to use, false when it is dropped (a
  // later copy's, a cancelled work's, a dropped copy's).
  bool Answer(int32_t place, const TWorkDone& done, TTime now);
  // Marks the copies whose deadline has passed by `now`, moves on their next look, and hands
  // overdue work to other places where there is room.
  void Look(TTime now);
  // When to look for answers next: the earliest expected answer or deadline of a copy out at a
  // place that may straggle; nothing when none is out.
  std::optional<TTime> NextLook();
  // Cancels the runs of blocks of `point` from block `fromBlock` on; returns how many TWork
  // will not be answered as results.
  int32_t Cancel(int64_t point, int64_t fromBlock);

  // Copies to send, and copies to cancel, since last taken.
  std::vector<TSend> TakeSends() { return std::exchange(Sends, {}); }
  std::vector<TCancelNotice> TakeCancelNotices() { return std::exchange(Notices, {}); }

  // Whether the place gets new work.
  bool Benched(int32_t place) const { return Places[place].Misses >= Rules.MissesToBench; }

 private:
  struct TCopy {
    int32_t Place = 0;
    TTime Sent;
    TTime Deadline;
    TTime LookAt;
    bool Overdue = false;
    // Whether the deadline came from a measured speed; set again once a speed is known.
    bool Measured = false;
  };
  struct TItem {
    TWork Work;
    std::vector<TCopy> Copies;
    // Answered, or cancelled: copies still out are only waited for to free their slots.
    bool Settled = false;
    bool Waiting = false;  // in the queue of work to hand to another place
  };
  struct TPlaceState {
    TPlace Place;
    int32_t Used = 0;
    int64_t BlocksHeld = 0;
    TSpeed Speed;
    int32_t Misses = 0;
    // Free slots taken out of the queue while the place was benched.
    int32_t Parked = 0;
  };
  struct TLook {
    TTime At;
    int64_t Id;
    int32_t Place;
    bool operator>(const TLook& other) const { return At > other.At; }
  };

  // Drops free-slot entries of benched places from the front of the queue.
  void SkipBenched();
  // Records a copy of the item at the place, sent at `now`.
  void AddCopy(TItem& item, int32_t place, TTime now);
  // Sets the copy's deadline and first look from the place's speed, when one is known.
  void SetDeadline(TCopy& copy, const TWork& work);
  // Expected time of a copy at the place, counted from its sending, the copy already counted in
  // what the place holds; nothing when no speed is known.
  std::optional<TDuration> Expected(const TPlaceState& place, const TWork& work) const;
  void FreeSlot(int32_t place);
  // Marks the item answered or cancelled.
  void Settle(TItem& item);
  void HandWaiting(TTime now);

  TRules Rules;
  std::vector<TPlaceState> Places;
  int32_t TotalSlots = 0;
  std::deque<int32_t> FreeSlots;
  std::unordered_map<int64_t, TItem> Items;
  // The runs of blocks not yet settled, by point and first block: what Cancel looks through.
  std::map<std::pair<int64_t, int64_t>, int64_t> OpenRuns;
  std::priority_queue<TLook, std::vector<TLook>, std::greater<>> Looks;
  std::deque<int64_t> Waiting;
  std::vector<TSend> Sends;
  std::vector<TCancelNotice> Notices;
  TSpeed AnySpeed;
  int64_t NextId = 1;
};
