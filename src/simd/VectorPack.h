#pragma once

// kVectors vectors of one width TOps (VectorOps512.h, VectorOps256.h) taken as one wider vector:
// every operation is applied to each vector in turn, so code written for TOps (TLibmVector,
// TVectorPhi) runs kVectors independent evaluations side by side, each with the same operations
// in the same order as alone, and their dependency chains overlap. Consecutive vectors hold
// consecutive values in memory. Include only from code built for the width.
#include <cstdint>

template <class TOps, int kVectors>
struct TVectorPack {
  struct D {
    typename TOps::D v[kVectors];
  };
  struct I {
    typename TOps::I v[kVectors];
  };
  struct F {
    typename TOps::F v[kVectors];
  };
  struct M {
    typename TOps::M v[kVectors];
  };
  static constexpr int32_t kLanes = kVectors * TOps::kLanes;

  // r.v[k] = op(a.v[k], ...) for every k.
  template <class R, class Op, class... A>
  static R Each(Op op, const A&... a) {
    R r;
#pragma GCC unroll 16
    for (int k = 0; k < kVectors; ++k) r.v[k] = op(a.v[k]...);
    return r;
  }
  template <class R, class Op>
  static R Broadcast(Op op) {
    R r;
    const auto one = op();
#pragma GCC unroll 16
    for (int k = 0; k < kVectors; ++k) r.v[k] = one;
    return r;
  }

  static D Set(double v) {
    return Broadcast<D>([v] { return TOps::Set(v); });
  }
  static D Bits(uint64_t pattern) {
    return Broadcast<D>([pattern] { return TOps::Bits(pattern); });
  }
  static I Int(uint64_t v) {
    return Broadcast<I>([v] { return TOps::Int(v); });
  }
  static I AsBits(const D& v) {
    return Each<I>(TOps::AsBits, v);
  }
  static D AsDouble(const I& v) {
    return Each<D>(TOps::AsDouble, v);
  }
  static F LoadFloats(const float* p) {
    F r;
#pragma GCC unroll 16
    for (int k = 0; k < kVectors; ++k) r.v[k] = TOps::LoadFloats(p + k * TOps::kLanes);
    return r;
  }
  static void StoreFloats(float* p, const F& v) {
#pragma GCC unroll 16
    for (int k = 0; k < kVectors; ++k) TOps::StoreFloats(p + k * TOps::kLanes, v.v[k]);
  }
  static void StoreDoubles(double* p, const D& v) {
#pragma GCC unroll 16
    for (int k = 0; k < kVectors; ++k) TOps::StoreDoubles(p + k * TOps::kLanes, v.v[k]);
  }
  static D Widen(const F& v) {
    return Each<D>(TOps::Widen, v);
  }
  static F Narrow(const D& v) {
    return Each<F>(TOps::Narrow, v);
  }

  static D Add(const D& a, const D& b) {
    return Each<D>(TOps::Add, a, b);
  }
  static D Sub(const D& a, const D& b) {
    return Each<D>(TOps::Sub, a, b);
  }
  static D Mul(const D& a, const D& b) {
    return Each<D>(TOps::Mul, a, b);
  }
  static D Div(const D& a, const D& b) {
    return Each<D>(TOps::Div, a, b);
  }
  static D Sqrt(const D& v) {
    return Each<D>(TOps::Sqrt, v);
  }
  static D Fma(const D& a, const D& b, const D& c) {
    return Each<D>(TOps::Fma, a, b, c);
  }
  static D NegFma(const D& a, const D& b, const D& c) {
    return Each<D>(TOps::NegFma, a, b, c);
  }
  static D Abs(const D& v) {
    return Each<D>(TOps::Abs, v);
  }

  static I And(const I& a, const I& b) {
    return Each<I>(TOps::And, a, b);
  }
  static I AddInt(const I& a, const I& b) {
    return Each<I>(TOps::AddInt, a, b);
  }
  static I SubInt(const I& a, const I& b) {
    return Each<I>(TOps::SubInt, a, b);
  }
  static I ShiftLeft(const I& v, unsigned n) {
    return Each<I>([n](typename TOps::I x) { return TOps::ShiftLeft(x, n); }, v);
  }
  static I ShiftRight(const I& v, unsigned n) {
    return Each<I>([n](typename TOps::I x) { return TOps::ShiftRight(x, n); }, v);
  }
  static I ShiftRightArithmetic52(const I& v) {
    return Each<I>(TOps::ShiftRightArithmetic52, v);
  }
  static D SmallIntToDouble(const I& v) {
    return Each<D>(TOps::SmallIntToDouble, v);
  }
  static D Gather(const I& slot, const uint64_t* table) {
    return Each<D>([table](typename TOps::I s) { return TOps::Gather(s, table); }, slot);
  }
  static I GatherBits(const I& slot, const uint64_t* table) {
    return Each<I>([table](typename TOps::I s) { return TOps::GatherBits(s, table); }, slot);
  }

  static M Less(const D& a, const D& b) {
    return Each<M>(TOps::Less, a, b);
  }
  static M Greater(const D& a, const D& b) {
    return Each<M>(TOps::Greater, a, b);
  }
  static M Unordered(const D& v) {
    return Each<M>(TOps::Unordered, v);
  }
  static M LessUnsigned(const I& a, const I& b) {
    return Each<M>(TOps::LessUnsigned, a, b);
  }
  static M Or(const M& a, const M& b) {
    return Each<M>(TOps::Or, a, b);
  }
  // One bit per lane, vector after vector: the lanes where the two are equal.
  static unsigned EqualBits(const F& a, const F& b) {
    unsigned bits = 0;
#pragma GCC unroll 16
    for (int k = 0; k < kVectors; ++k)
      bits |= TOps::EqualBits(a.v[k], b.v[k]) << (k * TOps::kLanes);
    return bits;
  }
  // Any lane of any vector; all lanes of every vector.
  static bool Any(const M& m) {
    bool any = false;
#pragma GCC unroll 16
    for (int k = 0; k < kVectors; ++k) any |= TOps::Any(m.v[k]);
    return any;
  }
  static bool All(const M& m) {
    bool all = true;
#pragma GCC unroll 16
    for (int k = 0; k < kVectors; ++k) all &= TOps::All(m.v[k]);
    return all;
  }
  static D Select(const M& m, const D& a, const D& b) {
    return Each<D>(TOps::Select, m, a, b);
  }
};
