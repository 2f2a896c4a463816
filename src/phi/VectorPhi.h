#pragma once

// The decoder's Phi several values at a time, for one vector width TOps (VectorOps256.h,
// VectorOps512.h) and one source TMath of the exponential and logarithm: the C library's own
// (LibmVector.h), whose Phi is exact, or a faster approximation (SLEEF), whose Phi comes with a
// bound on its distance from the C library's. Include only from code built for the width.
#include <cstdint>

#include "checknode/CheckNodeArithmetic.h"

template <class TOps, class TMath>
struct TVectorPhi {
  using D = typename TOps::D;
  using F = typename TOps::F;
  static constexpr bool kExact = TMath::kExact;
  static constexpr int32_t kLanes = TOps::kLanes;

  // Phi(x) = ln(e + 1) - ln(e - 1), e = exp(|x|), with the clamps of checknode::Phi;
  // not a number gives not a number. `bound` receives 0 where the value is the C library's.
  static D Phi(F x, D& bound) {
    const D m = TOps::Abs(TOps::Widen(x));
    const auto low = TOps::Less(m, TOps::Set(static_cast<double>(checknode::kLowerThreshold)));
    const auto clamped =
        TOps::Or(low, TOps::Greater(m, TOps::Set(static_cast<double>(checknode::kUpperThreshold))));
    const D clamp =
        TOps::Select(low, TOps::Set(checknode::kUpperClamp), TOps::Set(checknode::kLowerClamp));
    bound = TOps::Set(0.0);
    if (TOps::All(clamped)) return clamp;
    const D one = TOps::Set(1.0);
    const D e = TMath::Exp(m);
    const D up = TMath::LogFarFromOne(TOps::Add(e, one));  // e + 1 >= 2
    const D down = TMath::Log(TOps::Sub(e, one));
    const D r = TOps::Sub(up, down);
    if constexpr (!kExact) bound = TOps::Select(clamped, bound, Bound(e, up, down, r));
    return TOps::Select(TOps::Unordered(m), m, TOps::Select(clamped, clamp, r));
  }

  // The bound for an exponential within 1 ulp and a logarithm within 3.5 ulp, the C library's
  // within 0.52 ulp. The two e differ by at most 1.52 ulp, and e + 1, e - 1 are rounded once
  // more, which moves ln(e - 1) by at most 1.52 ulp(e) / (e - 1) + 1 ulp and ln(e + 1) by at most
  // 2.52 ulp; each logarithm adds 4.02 ulp of its value and the difference half an ulp of each
  // result. 2^-49 * (e / (e - 1) + 1 + |ln(e + 1)| + |ln(e - 1)| + |Phi|) covers that sum twice
  // over (an exhaustive run over every float from 2^-45 to 32 found no distance above 1/8 of it).
  static D Bound(D e, D up, D down, D r) {
    const D one = TOps::Set(1.0);
    D b = TOps::Div(e, TOps::Sub(e, one));
    b = TOps::Add(b, one);
    b = TOps::Add(b, TOps::Abs(up));
    b = TOps::Add(b, TOps::Abs(down));
    b = TOps::Add(b, TOps::Abs(r));
    return TOps::Mul(b, TOps::Set(0x1p-49));
  }

  // The lanes whose single-precision rounding of v the bound leaves open, after padding the
  // bound by a few ulps of v for the rounding of the sums it enters (as checknode::RoundSettled
  // does).
  static unsigned RoundingOpen(D v, D bound) {
    const D b = TOps::Add(bound, TOps::Mul(TOps::Abs(v), TOps::Set(checknode::kRoundingPadding)));
    const unsigned equal =
        TOps::EqualBits(TOps::Narrow(TOps::Sub(v, b)), TOps::Narrow(TOps::Add(v, b)));
    return ~equal & ((1u << TOps::kLanes) - 1);
  }

  // The single-precision values of the C library's Phi of x.
  static F Rounded(F x) {
    D bound;
    const D phi = Phi(x, bound);
    F rounded = TOps::Narrow(phi);
    if constexpr (!kExact) {
      if (unsigned open = RoundingOpen(phi, bound)) {
        alignas(64) float r[TOps::kLanes], in[TOps::kLanes];
        TOps::StoreFloats(r, rounded);
        TOps::StoreFloats(in, x);
        while (open) {
          const int lane = __builtin_ctz(open);
          open &= open - 1;
          r[lane] = static_cast<float>(checknode::Phi(in[lane]));
        }
        rounded = TOps::LoadFloats(r);
      }
    }
    return rounded;
  }

  // The two batch operations of TPhiKernel; a tail shorter than a vector goes to the C library.
  static void PhiWithBound(const float* x, double* phi, double* bound, int32_t n) {
    int32_t i = 0;
    for (; i + TOps::kLanes <= n; i += TOps::kLanes) {
      D b;
      TOps::StoreDoubles(phi + i, Phi(TOps::LoadFloats(x + i), b));
      TOps::StoreDoubles(bound + i, b);
    }
    for (; i < n; ++i) {
      phi[i] = checknode::Phi(x[i]);
      bound[i] = 0.0;
    }
  }
  static void PhiRounded(const float* x, float* out, int32_t n) {
    int32_t i = 0;
    for (; i + TOps::kLanes <= n; i += TOps::kLanes)
      TOps::StoreFloats(out + i, Rounded(TOps::LoadFloats(x + i)));
    for (; i < n; ++i) out[i] = static_cast<float>(checknode::Phi(x[i]));
  }
};
