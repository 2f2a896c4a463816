#pragma once

// GaussDeviates for one vector width (VectorOps512.h, VectorOps256.h); include only from code
// built for it. The attempts of the polar method are passed on kLanes stretches of the stream
// side by side; each stretch keeps the points of its accepted attempts in stream order, and the
// deviates of all of them are then made in vectors, with the C library's logarithm
// (TLibmVector), so that they equal Gauss's bit for bit.
#if !defined(LDPCSIM_X86_KERNELS) || !defined(__x86_64__)
#error "the vector Gaussian deviates are built only for x86-64, with LDPCSIM_X86_KERNELS defined"
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "random/CRandom.h"
#include "random/RandomJump.h"
#include "simd/LibmVector.h"

// Internal to each file that includes it: the files are built for different instruction sets.
namespace gaussvector {
namespace {

// The deviates of the accepted points (x1[i], s[i]), i < n, as CRandom::DeviateOf makes them.
template <class TPack>
void DeviatesOf(const float* x1, const float* s, float* out, int32_t n) {
  using D = typename TPack::D;
  constexpr int32_t kLanes = TPack::kLanes;
  const D minusTwo = TPack::Set(-2.0);
  const auto deviates = [&minusTwo](const float* x1Lanes, const float* sLanes, float* outLanes) {
    const D sWide = TPack::Widen(TPack::LoadFloats(sLanes));
    const D logS = TPack::Widen(TPack::Narrow(TLibmVector<TPack>::Log(sWide)));
    const D root = TPack::Sqrt(TPack::Div(TPack::Mul(minusTwo, logS), sWide));
    TPack::StoreFloats(outLanes,
                       TPack::Narrow(TPack::Mul(TPack::Widen(TPack::LoadFloats(x1Lanes)), root)));
  };
  int32_t i = 0;
  for (; i + kLanes <= n; i += kLanes) {
    deviates(x1 + i, s + i, out + i);
  }
  if (i < n) {
    // The last few, padded with the point (0, 1).
    std::array<float, kLanes> x1Tail{};
    std::array<float, kLanes> sTail;
    std::array<float, kLanes> outTail;
    sTail.fill(1.0f);
    std::copy(x1 + i, x1 + n, x1Tail.begin());
    std::copy(s + i, s + n, sTail.begin());
    deviates(x1Tail.data(), sTail.data(), outTail.data());
    std::copy(outTail.begin(), outTail.begin() + (n - i), out + i);
  }
}

// Attempts per lane whose state words are made before any of them is tested.
constexpr int32_t kBatchAttempts = 32;
// Below this many deviates the plain loop costs about as much as spreading the lanes (at 256, a
// pass with AVX2 or AVX-512 takes half its time).
constexpr int32_t kMinVectorCount = 256;
// Deviates planned for one round at most, so that its points stay in the cache.
constexpr int32_t kMaxRoundDeviates = 32768;
// The share of attempts accepted, and the spread of the accepted count (in standard deviations)
// planned beyond a round's deviates so that the round seldom falls short.
constexpr double kAcceptedShare = std::numbers::pi / 4;
constexpr double kPlannedSpread = 4.0;

// The points of a round, kept per thread: lane l's accepted points from l * LaneAttempts on,
// and for each batch b, the state of every lane at its start and the lane's accepted points
// before it.
struct TRoundPoints {
  std::vector<float> X1;
  std::vector<float> S;
  std::vector<TRandomState> BatchStates;
  std::vector<int32_t> BatchAccepted;
  int32_t LaneAttempts = 0;
};

// Attempts per lane, a whole number of batches, that yield about `deviates` accepted points.
inline int32_t PlanLaneAttempts(int32_t deviates, int32_t lanes, bool lastRound) {
  const double spread = lastRound ? kPlannedSpread * std::sqrt(static_cast<double>(deviates)) : 0.0;
  const double attempts = (deviates + spread) / kAcceptedShare;
  const auto batches = static_cast<int32_t>(std::ceil(attempts / (lanes * kBatchAttempts)));
  return batches * kBatchAttempts;
}

// A batch's points on every lane, attempt by attempt: x1, s and 1 where the attempt is accepted
// (0 elsewhere).
template <int kLanes>
struct TBatchPoints {
  std::array<std::array<float, kLanes>, kBatchAttempts> X1;
  std::array<std::array<float, kLanes>, kBatchAttempts> S;
  std::array<std::array<int32_t, kLanes>, kBatchAttempts> Keep;
};

// Appends lane l's accepted points of a batch to its points from `count` on, one at a time, and
// returns the new count. Each point is written at the count, which moves on past accepted ones.
struct TAppendOneByOne {
  template <int kLanes>
  static int32_t Append(const TBatchPoints<kLanes>& batch, int l, float* laneX1, float* laneS,
                        int32_t count) {
    for (int32_t a = 0; a < kBatchAttempts; ++a) {
      laneX1[count] = batch.X1[a][l];
      laneS[count] = batch.S[a][l];
      count += batch.Keep[a][l];
    }
    return count;
  }
};

// Passes points.LaneAttempts attempts on every lane, keeping the points and counts of each;
// TAppend appends a lane's accepted points of a batch (as TAppendOneByOne does).
template <int kLanes, class TAppend>
std::array<int32_t, kLanes> PassLanes(std::array<TRandomState, kLanes>& lanes,
                                      TRoundPoints& points) {
  std::array<uint32_t, kLanes> u;
  std::array<uint32_t, kLanes> v;
  for (int l = 0; l < kLanes; ++l) {
    u[l] = lanes[l].U;
    v[l] = lanes[l].V;
  }
  std::array<int32_t, kLanes> accepted{};
  std::array<std::array<std::array<uint32_t, kLanes>, 2>, kBatchAttempts> words;
  TBatchPoints<kLanes> batchPoints;
  const int32_t laneAttempts = points.LaneAttempts;
  for (int32_t batch = 0; batch * kBatchAttempts < laneAttempts; ++batch) {
    for (int l = 0; l < kLanes; ++l) {
      points.BatchStates[batch * kLanes + l] = {u[l], v[l]};
      points.BatchAccepted[batch * kLanes + l] = accepted[l];
    }
    for (std::array<std::array<uint32_t, kLanes>, 2>& attempt : words) {
      for (std::array<uint32_t, kLanes>& word : attempt) {
        for (int l = 0; l < kLanes; ++l) word[l] = CRandom::NextUniformWord(u[l], v[l]);
      }
    }
    for (int32_t a = 0; a < kBatchAttempts; ++a) {
      for (int l = 0; l < kLanes; ++l) {
        const CRandom::TPolarPoint point =
            CRandom::PolarPoint(CRandom::UniformValue(words[a][0][l], CRandom::kMask31),
                                CRandom::UniformValue(words[a][1][l], CRandom::kMask31));
        batchPoints.X1[a][l] = point.X1;
        batchPoints.S[a][l] = point.S;
        batchPoints.Keep[a][l] = point.Accepted() ? 1 : 0;
      }
    }
    for (int l = 0; l < kLanes; ++l) {
      accepted[l] = TAppend::Append(batchPoints, l, &points.X1[l * laneAttempts],
                                    &points.S[l * laneAttempts], accepted[l]);
    }
  }
  for (int l = 0; l < kLanes; ++l) {
    lanes[l] = {u[l], v[l]};
  }
  return accepted;
}

// The state just after lane l's accepted attempt number `deviates` (from 1), found from the
// start of its batch.
template <int kLanes>
TRandomState StateAfterAccepted(const TRoundPoints& points, int l, int32_t deviates) {
  int32_t batch = 0;
  while ((batch + 1) * kBatchAttempts < points.LaneAttempts &&
         points.BatchAccepted[(batch + 1) * kLanes + l] < deviates) {
    ++batch;
  }
  CRandom rng;
  rng.Init(0);
  rng.SetState(points.BatchStates[batch * kLanes + l]);
  for (int32_t left = deviates - points.BatchAccepted[batch * kLanes + l]; left > 0;) {
    const float u1 = rng.Uniform();
    const float u2 = rng.Uniform();
    left -= CRandom::PolarPoint(u1, u2).Accepted() ? 1 : 0;
  }
  return rng.GetState();
}

// GaussDeviates with kLanes stretches side by side, their points appended by TAppend, and the
// deviates made in vectors of TPack.
template <class TPack, int kLanes, class TAppend>
void FillDeviates(CRandom& rng, float* out, int32_t count) {
  thread_local TRoundPoints points;
  while (count >= kMinVectorCount) {
    const bool lastRound = count <= kMaxRoundDeviates;
    points.LaneAttempts = PlanLaneAttempts(std::min(count, kMaxRoundDeviates), kLanes, lastRound);
    const size_t laneAttempts = static_cast<size_t>(points.LaneAttempts);
    points.X1.resize(kLanes * laneAttempts);
    points.S.resize(kLanes * laneAttempts);
    points.BatchStates.resize(kLanes * laneAttempts / kBatchAttempts);
    points.BatchAccepted.resize(kLanes * laneAttempts / kBatchAttempts);

    std::array<TRandomState, kLanes> lanes;
    lanes[0] = rng.GetState();
    for (int l = 1; l < kLanes; ++l) {
      lanes[l] = JumpUniforms(lanes[l - 1], 2 * laneAttempts);
    }
    const std::array<int32_t, kLanes> accepted = PassLanes<kLanes, TAppend>(lanes, points);

    for (int l = 0; l < kLanes && count > 0; ++l) {
      const int32_t taken = std::min(accepted[l], count);
      DeviatesOf<TPack>(&points.X1[l * laneAttempts], &points.S[l * laneAttempts], out, taken);
      out += taken;
      count -= taken;
      if (count == 0) {
        rng.SetState(StateAfterAccepted<kLanes>(points, l, taken));
        return;
      }
    }
    rng.SetState(lanes.back());
  }
  for (int32_t i = 0; i < count; ++i) {
    out[i] = rng.Gauss();
  }
}

}  // namespace
}  // namespace gaussvector
