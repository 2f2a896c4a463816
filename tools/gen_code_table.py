#!/usr/bin/env python3
"""Writes src/code/DvbS2Tables.cpp from the printed tables of accumulator addresses.

Usage: gen_code_table.py DATA_DIR > src/code/DvbS2Tables.cpp
DATA_DIR holds one file per code, dvbs2_<frame>_<p>_<q>.txt, one printed row per line. Each code
becomes one array: row after row, the row's number of addresses, then its addresses as printed.
"""
import os
import sys

# (frame, rate, N, K), in the order the program lists them.
CODES = [("normal", r, 64800, k) for r, k in [
    ("1/4", 16200), ("1/3", 21600), ("2/5", 25920), ("1/2", 32400), ("3/5", 38880),
    ("2/3", 43200), ("3/4", 48600), ("4/5", 51840), ("5/6", 54000), ("8/9", 57600),
    ("9/10", 58320)]] + [("short", r, 16200, k) for r, k in [
    ("1/4", 3240), ("1/3", 5400), ("2/5", 6480), ("1/2", 7200), ("3/5", 9720),
    ("2/3", 10800), ("3/4", 11880), ("4/5", 12600), ("5/6", 13320), ("8/9", 14400)]]

GROUP = 360
data = sys.argv[1]
out = sys.stdout
out.write("// Addresses of parity bit accumulators of the DVB-S2 LDPC codes: ETSI EN 302 307-1,\n")
out.write("// Annex B (normal frame) and Annex C (short frame). Written by tools/gen_code_table.py.\n")
out.write('#include "code/DvbS2Codes.h"\n\nnamespace {\n\n// A row of the standard per line.\n// clang-format off\n')
names = []
for frame, rate, n, k in CODES:
    path = os.path.join(data, "dvbs2_%s_%s.txt" % (frame, rate.replace("/", "_")))
    rows = [[int(v) for v in line.split()] for line in open(path) if line.strip()]
    assert len(rows) * GROUP == k, path
    assert all(0 <= x < n - k for r in rows for x in r), path
    name = "k%s%s" % (frame.capitalize(), rate.replace("/", "_"))
    names.append(name)
    out.write("// %s %s: N = %d, K = %d\n" % (frame, rate, n, k))
    out.write("const int32_t %s[] = {\n" % name)
    for r in rows:
        out.write("    " + ", ".join(str(c) for c in [len(r)] + r) + ",\n")
    out.write("};\n\n")
out.write("// clang-format on\n\n}  // namespace\n\n")
out.write("constinit const TDvbS2Code kDvbS2Codes[kDvbS2CodeCount] = {\n")
for (frame, rate, n, k), name in zip(CODES, names):
    out.write('    {TFrame::%s, "%s", %d, %d, %s},\n' % (frame.capitalize(), rate, n, k, name))
out.write("};\n")
