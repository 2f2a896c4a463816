#pragma once

// The C library's double exp and log, several values at a time: the same operations in the same
// order, the same fused multiply-adds and the same tables as the library's x86-64 FMA variants,
// so that every result equals the library's bit for bit. TOps is a vector width (VectorOps512.h,
// VectorOps256.h); include only from code built for it.
#include <cstdint>

#include "simd/LibmTables.h"

template <class TOps>
struct TLibmVector {
  using D = typename TOps::D;
  using I = typename TOps::I;

  // Phi built from these functions equals the C library's (see VectorPhi.h).
  static constexpr bool kExact = true;

  // exp(x) for 2^-54 <= |x| < 512.
  static D Exp(D x) {
    const uint64_t* c = kLibmExpConstants;
    const D shift = TOps::Bits(c[7]);
    D kd = TOps::Fma(x, TOps::Bits(c[0]), shift);
    const I ki = TOps::AsBits(kd);
    kd = TOps::Sub(kd, shift);
    D r = TOps::Fma(kd, TOps::Bits(c[1]), x);
    r = TOps::Fma(kd, TOps::Bits(c[2]), r);
    const I slot = TOps::ShiftLeft(TOps::And(ki, TOps::Int(127)), 1);
    const D tail = TOps::Gather(slot, kLibmExpTable);
    const D scale = TOps::AsDouble(
        TOps::AddInt(TOps::GatherBits(slot, kLibmExpTable + 1), TOps::ShiftLeft(ki, 45)));
    const D p23 = TOps::Fma(r, TOps::Bits(c[4]), TOps::Bits(c[3]));
    const D t = TOps::Add(r, tail);
    const D r2 = TOps::Mul(r, r);
    const D p45 = TOps::Fma(r, TOps::Bits(c[6]), TOps::Bits(c[5]));
    D tmp = TOps::Fma(p23, r2, t);
    const D r4 = TOps::Mul(r2, r2);
    tmp = TOps::Fma(r4, p45, tmp);
    return TOps::Fma(scale, tmp, scale);
  }

  // log(x) for x from 1 - 2^-4 up to 1 + 0x1.09p-4 (at x = 1 the same 0 as the library's).
  static D LogNearOne(D x) {
    const uint64_t* b = kLibmLogConstants + 7;
    const D r = TOps::Sub(x, TOps::Set(1.0));
    D p12 = TOps::Fma(r, TOps::Bits(b[2]), TOps::Bits(b[1]));
    D p45 = TOps::Fma(r, TOps::Bits(b[5]), TOps::Bits(b[4]));
    const D r2 = TOps::Mul(r, r);
    const D p78 = TOps::Fma(r, TOps::Bits(b[8]), TOps::Bits(b[7]));
    p12 = TOps::Fma(r2, TOps::Bits(b[3]), p12);
    p45 = TOps::Fma(r2, TOps::Bits(b[6]), p45);
    const D r3 = TOps::Mul(r, r2);
    D q = TOps::Fma(r2, TOps::Bits(b[9]), p78);
    q = TOps::Fma(r3, TOps::Bits(b[10]), q);
    q = TOps::Fma(q, r3, p45);
    q = TOps::Fma(q, r3, p12);
    // r split into a high part of 26 bits and the rest, for an exact square.
    const D two27 = TOps::Set(0x1p27);
    const D rhi = TOps::NegFma(two27, r, TOps::Fma(r, two27, r));
    const D rlo = TOps::Sub(r, rhi);
    const D rhi2 = TOps::Mul(rhi, rhi);
    const D half = TOps::Bits(b[0]);
    const D hi = TOps::Fma(rhi2, half, r);
    D lo = TOps::Fma(rhi2, half, TOps::Sub(r, hi));
    lo = TOps::Fma(TOps::Mul(half, rlo), TOps::Add(r, rhi), lo);
    return TOps::Add(hi, TOps::Fma(q, r3, lo));
  }

  // log(x) for positive, normal, finite x outside [1 - 2^-4, 1 + 0x1.09p-4] (not a number gives
  // a number: no special path).
  static D LogFarFromOne(D x) {
    const uint64_t* c = kLibmLogConstants;
    const I ix = TOps::AsBits(x);
    const I tmp = TOps::SubInt(ix, TOps::Int(0x3fe6000000000000));
    // Twice the subinterval (bits 45 to 51 of tmp), the place of its pair in the table.
    const I slot = TOps::And(TOps::ShiftRight(tmp, 44), TOps::Int(254));
    const D kd = TOps::SmallIntToDouble(TOps::ShiftRightArithmetic52(tmp));
    const D z = TOps::AsDouble(TOps::SubInt(ix, TOps::And(tmp, TOps::Int(0xfff0000000000000))));
    const D invc = TOps::Gather(slot, kLibmLogTable);
    const D logc = TOps::Gather(slot, kLibmLogTable + 1);
    const D w = TOps::Fma(kd, TOps::Bits(c[0]), logc);
    const D r = TOps::Fma(z, invc, TOps::Set(-1.0));
    const D a12 = TOps::Fma(r, TOps::Bits(c[4]), TOps::Bits(c[3]));
    const D hi = TOps::Add(r, w);
    const D r2 = TOps::Mul(r, r);
    D lo = TOps::Add(TOps::Sub(w, hi), r);
    lo = TOps::Fma(kd, TOps::Bits(c[1]), lo);
    const D r3 = TOps::Mul(r, r2);
    const D a34 = TOps::Fma(r, TOps::Bits(c[6]), TOps::Bits(c[5]));
    lo = TOps::Fma(r2, TOps::Bits(c[2]), lo);
    const D p = TOps::Fma(a34, r2, a12);
    return TOps::Add(TOps::Fma(r3, p, lo), hi);
  }

  // log(x) for positive, normal, finite x (not a number gives a number: no special path).
  static D Log(D x) {
    const D y = LogFarFromOne(x);
    const auto nearOne = TOps::LessUnsigned(
        TOps::SubInt(TOps::AsBits(x), TOps::Int(0x3fee000000000000)), TOps::Int(0x3090000000000));
    return TOps::Any(nearOne) ? TOps::Select(nearOne, LogNearOne(x), y) : y;
  }
};
