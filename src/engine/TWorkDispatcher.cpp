/*
 * Keeps the coordinator's record of work handed to places and decides where each piece goes next.
 * A deque holds one entry per free slot. Hand takes the front entry and records a copy, with a
 * deadline and a first look time, in Items and in the Looks min-heap. Look marks copies past their
 * deadline, counts the place's misses and queues the work for another copy, which HandWaiting
 * places on a free slot and adds to Sends. Answer frees the slot, learns the speed, settles the
 * work on the first answer that is not dropped, and queues cancel notices for the other copies;
 * Cancel settles open runs by point. Heap entries go stale when a copy's LookAt moves, so every
 * reader compares LookAt before acting.
 */
#include "engine/TWorkDispatcher.h"

#include <algorithm>

namespace {

// The shortest wait between two looks for the same copy.
constexpr std::chrono::milliseconds kLeastLookGap{1};
// A copy is looked for first a little before it is expected, then after every quarter of the
// time it has been out, and at least once a run's work: a few looks per copy while it is due, and
// then one a run's work however late it is.
constexpr int64_t kFirstLookPercent = 90;
// Once a copy has been out 8 s, its next look comes 2 s later; Look clamps that gap to between
// kLeastLookGap and RunWork.
constexpr int64_t kLookGapDivisor = 4;

}  // namespace

TWorkDispatcher::TWorkDispatcher(std::vector<TPlace> places, TRules rules) : Rules(rules) {
  for (int32_t p = 0; p < static_cast<int32_t>(places.size()); ++p) {
    TPlaceState state;
    state.Place = places[p];
    Places.push_back(state);
    TotalSlots += places[p].Slots;
  }
  // The places take turns: a slot of each, then a second of each, and so on.
  for (int32_t round = 0; !places.empty(); ++round) {
    // Slots of {2, 1} give the queue 0, 1, 0. The loop ends at the first round that adds nothing,
    // so a place with 0 slots never appears.
    bool any = false;
    for (int32_t p = 0; p < static_cast<int32_t>(places.size()); ++p) {
      if (round < places[p].Slots) {
        FreeSlots.push_back(p);
        any = true;
      }
    }
    if (!any) break;
  }
}

// Only entries at the front are dropped; each is counted in Parked so that Answer can restore it
// once the place answers.
void TWorkDispatcher::SkipBenched() {
  while (!FreeSlots.empty() && Benched(FreeSlots.front())) {
    ++Places[FreeSlots.front()].Parked;
    FreeSlots.pop_front();
  }
}

int64_t TWorkDispatcher::Room() {
  SkipBenched();
  if (FreeSlots.empty()) return 0;
  const TSpeed& speed = Places[FreeSlots.front()].Speed;
  // Uses the place's own speed once known, else the speed pooled over all places.
  return RunLength(speed.Known() ? speed : AnySpeed, Rules.RunWork);
}

// Pops the front without checking it, so a caller needs a free slot in service; Room returns 0
// when there is none.
int32_t TWorkDispatcher::Hand(TWork& work, TTime now) {
  SkipBenched();
  const int32_t place = FreeSlots.front();
  FreeSlots.pop_front();
  // Ids start at 1, grow by one and are never reused.
  work.Id = NextId++;
  TItem& item = Items[work.Id];
  item.Work = work;
  // Only block runs go into OpenRuns, keyed by (Point, Block), so that Cancel can find them.
  if (work.Kind == TWork::kMakeBlocks) OpenRuns.emplace(std::pair(work.Point, work.Block), work.Id);
  AddCopy(item, place, now);
  return place;
}

std::optional<TWorkDispatcher::TDuration> TWorkDispatcher::Expected(const TPlaceState& place,
                                                                    const TWork& work) const {
  const TSpeed& speed = place.Speed.Known() ? place.Speed : AnySpeed;
  if (!speed.Known()) return std::nullopt;
  // The place works through what it holds, this copy last, with all its threads; a chunk count
  // is taken as one block.
  const int64_t blocks = place.BlocksHeld + (work.Kind == TWork::kCountChunks ? 1 : 0);
  const int64_t threads = std::max(1, place.Place.Threads);
  // Holding 6 blocks at 10 ms a block with 2 threads gives 30 ms; an empty hold still counts as
  // one block.
  return TDuration(std::max<int64_t>(1, blocks) * speed.PerBlock() / threads);
}

void TWorkDispatcher::AddCopy(TItem& item, int32_t place, TTime now) {
  TPlaceState& state = Places[place];
  ++state.Used;
  state.BlocksHeld += item.Work.Blocks;
  TCopy copy;
  copy.Place = place;
  copy.Sent = now;
  SetDeadline(copy, item.Work);
  item.Copies.push_back(copy);
  // Only places that may straggle get looks, so copies elsewhere never go overdue and those places
  // never miss.
  if (state.Place.MayStraggle) Looks.push(TLook{copy.LookAt, item.Work.Id, place});
}

void TWorkDispatcher::SetDeadline(TCopy& copy, const TWork& work) {
  if (const auto expected = Expected(Places[copy.Place], work)) {
    // An expected 30 ms with factor 3 gives 90 ms, which the 1 s floor raises to 1 s; the first
    // look comes at 27 ms.
    copy.Deadline = copy.Sent + std::max(Rules.DeadlineFloor, Rules.DeadlineFactor * *expected);
    copy.LookAt = copy.Sent + *expected * kFirstLookPercent / 100;
    copy.Measured = true;
  } else {
    copy.Deadline = copy.Sent + Rules.DeadlineUnmeasured;
    // With no speed known, a look after 1 ms lets Look set a measured deadline as soon as some
    // answer brings a speed.
    copy.LookAt = copy.Sent + kLeastLookGap;
  }
}

void TWorkDispatcher::FreeSlot(int32_t place) {
  TPlaceState& state = Places[place];
  --state.Used;
  // A benched place's freed slot is parked instead of queued.
  if (state.Misses >= Rules.MissesToBench) {
    ++state.Parked;
  } else {
    FreeSlots.push_back(place);
  }
}

bool TWorkDispatcher::Answer(int32_t place, const TWorkDone& done, TTime now) {
  const auto found = Items.find(done.Id);
  if (found == Items.end()) return false;
  TItem& item = found->second;
  const auto copy = std::find_if(item.Copies.begin(), item.Copies.end(),
                                 [&](const TCopy& c) { return c.Place == place; });
  // Unknown ids, and places that hold no copy (already answered or cancelled), give false.
  if (copy == item.Copies.end()) return false;
  item.Copies.erase(copy);
  TPlaceState& state = Places[place];
  state.BlocksHeld -= item.Work.Blocks;
  // The place answers: it gets work again, its parked slots too.
  if (Benched(place)) {
    FreeSlots.insert(FreeSlots.end(), state.Parked, place);
    state.Parked = 0;
  }
  state.Misses = 0;
  FreeSlot(place);
  // Speed is learned only from block runs that were actually done.
  if (!done.Dropped && done.Kind == TWork::kMakeBlocks) {
    state.Speed.Add(done.Nanoseconds, done.Blocks);
    AnySpeed.Add(done.Nanoseconds, done.Blocks);
  }
  bool result = false;
  if (!item.Settled) {
    // The first answer that is not dropped becomes the result. A dropped answer with no other copy
    // out puts the work back in the queue to be sent again.
    if (!done.Dropped) {
      Settle(item);
      result = true;
      for (const TCopy& other : item.Copies) Notices.push_back(TCancelNotice{other.Place, done.Id});
    } else if (item.Copies.empty() && !item.Waiting) {
      item.Waiting = true;
      Waiting.push_back(done.Id);
    }
  }
  // An unsettled item is kept even with no copies, because it is waiting to be handed out again.
  if (item.Settled && item.Copies.empty()) Items.erase(found);
  // The slot just freed may take queued work at once.
  HandWaiting(now);
  return result;
}

void TWorkDispatcher::Look(TTime now) {
  while (!Looks.empty() && Looks.top().At <= now) {
    const TLook look = Looks.top();
    Looks.pop();
    const auto found = Items.find(look.Id);
    if (found == Items.end()) continue;
    TItem& item = found->second;
    const auto copy = std::find_if(item.Copies.begin(), item.Copies.end(),
                                   [&](const TCopy& c) { return c.Place == look.Place; });
    // Skips heap entries whose copy is gone or whose look was moved.
    if (copy == item.Copies.end() || copy->LookAt != look.At) continue;
    // Work handed out before any speed was measured gets a deadline from the first measured.
    if (!copy->Measured) SetDeadline(*copy, item.Work);
    // Overdue is set only once, so each copy counts as at most one miss.
    if (!copy->Overdue && now >= copy->Deadline) {
      copy->Overdue = true;
      ++Places[look.Place].Misses;
      // An extra copy is queued only when the work is unsettled, not already queued, and still
      // below MaxCopies.
      if (!item.Settled && !item.Waiting &&
          static_cast<int32_t>(item.Copies.size()) < Rules.MaxCopies) {
        item.Waiting = true;
        Waiting.push_back(look.Id);
      }
    }
    // A copy sent at 0 and looked at 8 s later is next looked at 10 s; one out 2 ms gets the 1 ms
    // floor.
    copy->LookAt = now + std::clamp<TDuration>((now - copy->Sent) / kLookGapDivisor, kLeastLookGap,
                                               Rules.RunWork);
    // Until the copy is overdue, the next look falls no later than its deadline, so the deadline
    // is seen on time.
    if (!copy->Overdue) copy->LookAt = std::min(copy->LookAt, copy->Deadline);
    Looks.push(TLook{copy->LookAt, look.Id, look.Place});
  }
  HandWaiting(now);
}

// Works through the queue in order and stops at the first item with no usable slot; the items
// behind it wait.
void TWorkDispatcher::HandWaiting(TTime now) {
  while (!Waiting.empty()) {
    const auto found = Items.find(Waiting.front());
    if (found == Items.end() || found->second.Settled) {
      if (found != Items.end()) found->second.Waiting = false;
      Waiting.pop_front();
      continue;
    }
    TItem& item = found->second;
    SkipBenched();
    // The first free slot of a place in service that holds no copy of the work.
    const auto slot = std::find_if(FreeSlots.begin(), FreeSlots.end(), [&](int32_t place) {
      return !Benched(place) && std::none_of(item.Copies.begin(), item.Copies.end(),
                                             [&](const TCopy& c) { return c.Place == place; });
    });
    if (slot == FreeSlots.end()) return;
    const int32_t place = *slot;
    FreeSlots.erase(slot);
    item.Waiting = false;
    Waiting.pop_front();
    AddCopy(item, place, now);
    Sends.push_back(TSend{place, item.Work});
  }
}

// Pops stale entries off the heap until a live one is on top, so it can change state even though
// it only reads.
std::optional<TWorkDispatcher::TTime> TWorkDispatcher::NextLook() {
  while (!Looks.empty()) {
    const TLook& look = Looks.top();
    const auto found = Items.find(look.Id);
    if (found != Items.end()) {
      const auto& copies = found->second.Copies;
      const auto copy = std::find_if(copies.begin(), copies.end(),
                                     [&](const TCopy& c) { return c.Place == look.Place; });
      if (copy != copies.end() && copy->LookAt == look.At) return look.At;
    }
    Looks.pop();
  }
  return std::nullopt;
}

void TWorkDispatcher::Settle(TItem& item) {
  item.Settled = true;
  // Removing the run here keeps Cancel from counting it twice.
  if (item.Work.Kind == TWork::kMakeBlocks)
    OpenRuns.erase(std::pair(item.Work.Point, item.Work.Block));
}

int32_t TWorkDispatcher::Cancel(int64_t point, int64_t fromBlock) {
  int32_t cancelled = 0;
  // Runs (5,0), (5,8), (5,16) and (6,0) with Cancel(5, 8) settle (5,8) and (5,16) and return 2.
  auto run = OpenRuns.lower_bound(std::pair(point, fromBlock));
  while (run != OpenRuns.end() && run->first.first == point) {
    const auto found = Items.find(run->second);
    // The iterator moves on before Settle erases the entry it points at.
    ++run;
    TItem& item = found->second;
    Settle(item);
    ++cancelled;
    for (const TCopy& copy : item.Copies)
      Notices.push_back(TCancelNotice{copy.Place, found->first});
    // Work whose copies are still out stays until their answers free the slots.
    if (item.Copies.empty()) Items.erase(found);
  }
  return cancelled;
}
