/*
 * Coordinates rank 0's work. Each TWork is booked by the dispatcher to a place and either
 * submitted straight to the local threads or queued per rank for the next Flush, which sends one
 * message per rank. Receive alternates flushing, collecting answers from the ranks and the local
 * threads, and letting the dispatcher look at its deadlines, until an answer the dispatcher
 * accepts is ready.
 */
#include "mpi/TMpiExecutor.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace {

std::vector<TWorkDispatcher::TPlace> Places(const TThreadExecutor& local,
                                            const TRemoteRanks& remote) {
  std::vector<TWorkDispatcher::TPlace> places;
  // Rank 0's own threads have no deadlines: they cannot fall behind on their own.
  places.push_back({kRunsPerThread * local.ThreadCount(), local.ThreadCount(), false});
  for (int r = 1; r < remote.Ranks(); ++r)
    places.push_back({kRunsPerThread * remote.ThreadsOf(r), remote.ThreadsOf(r), true});
  return places;
}

TWorkDispatcher::TRules RulesFor(std::chrono::nanoseconds runWork) {
  TWorkDispatcher::TRules rules;
  rules.RunWork = runWork;
  return rules;
}

}  // namespace

TMpiExecutor::TMpiExecutor(const TLDPCBlockDecoder& code, const TPhiKernel& kernel, int32_t kst,
                           int32_t iterations, int32_t threads,
                           const TEngineOptions::TThreadStarter& startThread, TRemoteRanks& remote,
                           std::chrono::nanoseconds runWork, TClock clock)
    : Local(code, kernel, kst, iterations, threads, startThread),
      Remote(remote),
      Clock(std::move(clock)),
      Dispatcher(Places(Local, remote), RulesFor(runWork)),
      Gap(CoordinatorGap(runWork)),
      Outgoing(std::max(1, remote.Ranks())) {}

void TMpiExecutor::Submit(const TWork& work) {
  TWork handed = work;
  Route(Dispatcher.Hand(handed, Clock()), handed);
}

void TMpiExecutor::Route(int32_t place, const TWork& work) {
  if (place == 0) {
    Local.Submit(work);
    return;
  }
  // A rank is listed only when it first gets work since the last flush, so Flush sends it a single
  // message.
  if (Outgoing[place].empty()) RanksWithOutgoing.push_back(place);
  Outgoing[place].push_back(work);
}

void TMpiExecutor::Flush() {
  for (const auto& send : Dispatcher.TakeSends()) Route(send.Place, send.Work);
  const auto notices = Dispatcher.TakeCancelNotices();
  if (!notices.empty()) {
    std::map<int32_t, std::vector<int64_t>> byRank;
    std::unordered_set<int64_t> local;
    for (const auto& notice : notices) {
      if (notice.Place == 0) {
        local.insert(notice.Id);
      } else {
        byRank[notice.Place].push_back(notice.Id);
      }
    }
    // Remote cancellations go as one message per rank; local work still queued is pulled out and
    // each dropped item is answered at once, so the dispatcher hears back on it like any other.
    for (const auto& [rank, ids] : byRank) Remote.Cancel(rank, ids);
    if (!local.empty()) {
      const auto dropped =
          Local.CancelQueued([&](const TWork& work) { return local.count(work.Id) != 0; });
      for (const TWork& work : dropped) Take(0, DroppedAnswerTo(work));
    }
  }
  // Work goes out after the cancellations of the same flush.
  for (int rank : RanksWithOutgoing) {
    Remote.Send(rank, Outgoing[rank]);
    Outgoing[rank].clear();
  }
  RanksWithOutgoing.clear();
}

void TMpiExecutor::Take(int32_t place, const TWorkDone& done) {
  // An answer the dispatcher does not accept is not passed on to the caller.
  if (Dispatcher.Answer(place, done, Clock())) Ready.push_back(done);
}

TWorkDone TMpiExecutor::Receive() {
  for (;;) {
    Flush();
    if (!Ready.empty()) {
      const TWorkDone done = Ready.front();
      Ready.pop_front();
      return done;
    }
    // Everything that has arrived, from the ranks and from this rank's threads.
    Remote.Drain([&](int rank, const TWorkDone& done) { Take(rank, done); });
    while (const auto done = Local.TryReceive(Clock())) Take(0, *done);
    Dispatcher.Look(Clock());
    Flush();
    if (!Ready.empty()) continue;
    // Nothing to do: sleep until this rank's threads finish something or an answer from a rank
    // is due, and not before the batch gap has passed since the last waking.
    const auto done = Local.TryReceive(Dispatcher.NextLook(), LastWaking + Gap);
    if (done) Take(0, *done);
    LastWaking = Clock();
  }
}

int32_t TMpiExecutor::Cancel(int64_t point, int64_t fromBlock) {
  const int32_t cancelled = Dispatcher.Cancel(point, fromBlock);
  // Flushes at once so the cancellations this produced reach the ranks and the local queue before
  // more work is sent.
  Flush();
  return cancelled;
}
