#!/usr/bin/env python3
"""Writes src/code/DVBS2Rate12Table.cpp from the printed table of accumulator addresses.

Usage: gen_code_table.py ADDRESSES.txt > src/code/DVBS2Rate12Table.cpp
Each input line is one printed row of the table; the output row holds the count, then the
addresses, padded with zeros to nine elements.
"""
import sys

rows = [[int(v) for v in line.split()] for line in open(sys.argv[1]) if line.strip()]
assert len(rows) == 90 and all(len(r) <= 8 for r in rows)
out = sys.stdout
out.write("// Addresses of parity bit accumulators, rate 1/2, n_ldpc = 64800: ETSI EN 302 307, Annex B.\n")
out.write('#include "code/DVBS2Rate12Table.h"\n\n')
out.write("const int32_t kDVBS2Rate12Table[kDVBS2Rate12Rows][kDVBS2TableColumns] = {\n")
for r in rows:
    cells = [len(r)] + r + [0] * (8 - len(r))
    out.write("    {" + ", ".join(str(c) for c in cells) + "},\n")
out.write("};\n")
