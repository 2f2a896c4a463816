#!/usr/bin/python3
"""Plot the error rates of one or more ldpcsim result.txt files against Eb/N0.

For every file the decoded frame error rate (with 95% Clopper-Pearson
intervals), the decoded bit error rate and the measured channel bit error rate
are drawn on a logarithmic axis, together with the error rate of uncoded BPSK,
the theoretical channel bit error rate at the point's Es/N0, and the BPSK
capacity limit of the code rate. The parser needs nothing beyond the standard
library; matplotlib is imported only to draw.
"""

import argparse
import csv
import math
import os
import re
import sys
from dataclasses import dataclass, field

CONFIDENCE = 0.95
CURVES = ("fer", "ber", "channel")
OUTPUT_FORMATS = {".png": "png", ".svg": "svg", ".pdf": "pdf"}
# The DVB-S2 codes ldpcsim simulates, by their code length N and data length K, which identify
# each: the frame and the nominal rate, as a code line of param.dat names them.
DVB_S2_CODES = {
    (64800, 16200): "normal 1/4", (64800, 21600): "normal 1/3", (64800, 25920): "normal 2/5",
    (64800, 32400): "normal 1/2", (64800, 38880): "normal 3/5", (64800, 43200): "normal 2/3",
    (64800, 48600): "normal 3/4", (64800, 51840): "normal 4/5", (64800, 54000): "normal 5/6",
    (64800, 57600): "normal 8/9", (64800, 58320): "normal 9/10",
    (16200, 3240): "short 1/4", (16200, 5400): "short 1/3", (16200, 6480): "short 2/5",
    (16200, 7200): "short 1/2", (16200, 9720): "short 3/5", (16200, 10800): "short 2/3",
    (16200, 11880): "short 3/4", (16200, 12600): "short 4/5", (16200, 13320): "short 5/6",
    (16200, 14400): "short 8/9",
}
CSV_COLUMNS = ("file", "EbN0", "EsN0", "Blocks", "Bits", "ChErr", "LDPCErr",
               "LDPCBLErr", "ChBER", "LDPCBER", "LDPCFER", "partial")


class ResultFormatError(Exception):
    """A line of a result file that does not fit the report layout."""

    def __init__(self, path, line_number, message):
        super().__init__(f"{path}:{line_number}: {message}")
        self.path = path
        self.line_number = line_number


@dataclass
class Point:
    """One Eb/N0 point: the counts and printed rates of its last report."""

    file: str
    ebn0: float
    esn0: float
    blocks: int
    bits: int
    ch_err: int
    ldpc_err: int
    ldpc_bl_err: int
    ch_ber: float
    ldpc_ber: float
    ldpc_fer: float
    partial: bool


@dataclass
class ResultFile:
    """A parsed result file; the code lengths are None when its header is cut short."""

    path: str
    code_length: int | None = None
    data_length: int | None = None
    iterations: int | None = None
    points: list = field(default_factory=list)

    @property
    def code_rate(self):
        if not self.code_length or self.data_length is None:
            return None
        return self.data_length / self.code_length

    @property
    def code_name(self):
        """"DVB-S2 normal 3/4" when N and K of the header are a DVB-S2 code's, else None."""
        name = DVB_S2_CODES.get((self.code_length, self.data_length))
        return f"DVB-S2 {name}" if name else None


def default_labels(runs):
    """The legend names of runs given no --label: the code the header identifies, followed by
    the file's path where several runs share that code; the path for a file whose header names
    no code."""
    names = [run.code_name for run in runs]
    return [run.path if name is None
            else f"{name} ({run.path})" if names.count(name) > 1
            else name
            for run, name in zip(runs, names)]


def parse_number(text):
    """Value of a number printed by C stdio, non-finite forms included."""
    if not _NUMBER.fullmatch(text):
        raise ValueError(f"not a number: {text!r}")
    return float(text.split("(")[0])


def parse_result_file(path):
    """Parse one result file (or a saved console log of the same run).

    The lines, as printf forms (ldpcsim prints and reads them back with the
    layouts of src/report/ReportFormat.cpp):

      file     = header start point* [prompt]
      header   = "DVB-S2 Low-%s Parity-Check Codes Simulator\\n"
                 "Channel parameters:\\n"
                 "  Channel with AWGN and BPSK\\n"
                 "LDPC parameters:\\n"
                 "  Code length %d, data length %d, code rate %.2f\\n"
                 "  Sum-product decoding with %d iteration \\n"
                 "\\n"
      start    = "Start time: %.19s.%03hu\\n"
      point    = "EbN0=%.2f (EsN0=%.2f)\\n" report*
      report   = mark "Blocks = %d Bits = %d ChErr = %d, LDPCErr = %d, LDPCBLErr = %d\\n"
                 mark "ChBER = %.2e LDPCBER = %.2e LDPCFER = %.2e\\n"
                 mark "Modeling time: %ld.%03ld s\\n"
                 mark "Decoding speed: %6.2f kbps\\n"
                 "\\n"
      mark     = "  --" (progress report) | "  " (final report, the last of a point)
      prompt   = "strike any key to exit" (console log only)

    %s in the header is "Density" on the console and "density" in the file.
    Rates and speeds may read nan, -nan or inf.

    A point whose final report is missing (the run was stopped) takes the
    counts of its last progress report and is marked partial. Raises
    ResultFormatError for a line that does not fit the layout, OSError when the
    file cannot be read.
    """
    parser = _Parser(str(path))
    with open(path, encoding="latin-1") as stream:
        for line_number, line in enumerate(stream, 1):
            parser.feed(line_number, line.rstrip())
    return parser.finish()


def clopper_pearson(errors, trials, confidence=CONFIDENCE):
    """Exact two-sided binomial confidence interval (lower, upper).

    The lower limit is the error probability p at which P(X >= errors) is
    (1 - confidence) / 2, the upper one that at which P(X <= errors) is, for X
    binomial(trials, p); both are found by bisection on the binomial
    distribution function. With no error the lower limit is 0 and the upper one
    is 1 - ((1 - confidence) / 2) ** (1 / trials).
    """
    if trials <= 0 or not 0 <= errors <= trials:
        raise ValueError(f"no interval for {errors} errors in {trials} trials")
    tail = (1.0 - confidence) / 2.0
    if errors == 0:
        lower = 0.0
    else:
        lower = _bisect(lambda p: 1.0 - _binomial_cdf(errors - 1, trials, p) < tail)
    if errors == trials:
        upper = 1.0
    else:
        upper = _bisect(lambda p: _binomial_cdf(errors, trials, p) > tail)
    return lower, upper


def q_function(x):
    """Gaussian tail probability Q(x)."""
    return 0.5 * math.erfc(x / math.sqrt(2.0))


def bpsk_bit_error_rate(snr_db):
    """Bit error rate of uncoded BPSK, Q(sqrt(2 E/N0)), at E/N0 in dB."""
    return q_function(math.sqrt(2.0 * 10.0 ** (snr_db / 10.0)))


def bpsk_capacity(esn0_db):
    """Capacity in bits per symbol of the AWGN channel with BPSK input."""
    sigma = math.sqrt(0.5 / 10.0 ** (esn0_db / 10.0))
    steps = 2000
    width = 24.0 / steps
    total = 0.0
    for i in range(steps + 1):
        z = -12.0 + i * width
        llr = 2.0 * (1.0 + sigma * z) / (sigma * sigma)
        weight = 0.5 if i in (0, steps) else 1.0
        total += weight * math.exp(-0.5 * z * z) * _softplus(-llr)
    mean_loss = total * width / math.sqrt(2.0 * math.pi) / math.log(2.0)
    return 1.0 - mean_loss


def capacity_limit_ebn0(rate):
    """Smallest Eb/N0 in dB at which BPSK capacity reaches the code rate."""
    rate_db = 10.0 * math.log10(rate)
    low, high = -10.0, 20.0
    for _ in range(50):
        middle = 0.5 * (low + high)
        if bpsk_capacity(middle + rate_db) < rate:
            low = middle
        else:
            high = middle
    return 0.5 * (low + high)


def write_csv(runs, stream):
    writer = csv.writer(stream, lineterminator="\n")
    writer.writerow(CSV_COLUMNS)
    for run in runs:
        for p in run.points:
            writer.writerow((p.file, p.ebn0, p.esn0, p.blocks, p.bits, p.ch_err, p.ldpc_err,
                             p.ldpc_bl_err, p.ch_ber, p.ldpc_ber, p.ldpc_fer,
                             int(p.partial)))


def plot(runs, labels, output, title=None, curves=CURVES, theory=True):
    """Draw the runs into output; the format follows its extension. curves names the measured
    rates drawn for each run; theory adds uncoded BPSK, the channel's theoretical bit error rate
    and the capacity limit of each code rate."""
    from matplotlib import colormaps
    from matplotlib.figure import Figure
    from matplotlib.lines import Line2D

    fig = Figure(figsize=(9.0, 6.0))
    ax = fig.add_subplot()
    ax.set_yscale("log")

    handles = []
    bounds = partial = False
    # Ten colours suffice for most plots; more runs take the ten dark colours of tab20, then its
    # ten light ones.
    pairs = colormaps["tab20"].colors
    palette = pairs[0::2] + pairs[1::2] if len(runs) > 10 else [f"C{i}" for i in range(10)]
    for index, (run, label) in enumerate(zip(runs, labels)):
        color = palette[index % len(palette)]
        points = sorted((p for p in run.points if p.blocks > 0), key=lambda p: p.ebn0)
        if "fer" in curves:
            handles += _draw_fer(ax, points, color, f"{label} FER")
            bounds |= any(p.ldpc_bl_err == 0 for p in points)
        if "ber" in curves:
            handles += _draw_rates(ax, points, lambda p: p.ldpc_ber, "s", "--", color,
                                   f"{label} BER")
        if "channel" in curves:
            handles += _draw_rates(ax, points, lambda p: p.ch_ber, "D", ":", color,
                                   f"{label} channel BER")
        partial |= any(p.partial for p in points)

    ebn0_values = [p.ebn0 for run in runs for p in run.points]
    rates = sorted({run.code_rate for run in runs if run.code_rate}) if theory else []
    limits = {rate: capacity_limit_ebn0(rate) for rate in rates}
    span = ebn0_values + list(limits.values()) or [0.0, 4.0]
    x_low, x_high = min(span) - 0.25, max(span) + 0.25
    grid = [x_low + (x_high - x_low) * i / 200 for i in range(201)]

    if theory:
        handles += ax.plot(grid, [bpsk_bit_error_rate(x) for x in grid], color="black",
                           linewidth=1.0, label=r"uncoded BPSK, $Q(\sqrt{2E_b/N_0})$")
    for rate in rates:
        rate_db = 10.0 * math.log10(rate)
        handles += ax.plot(grid, [bpsk_bit_error_rate(x + rate_db) for x in grid],
                           color="gray", linestyle="-.", linewidth=1.0,
                           label=rf"channel theory, $Q(\sqrt{{2E_s/N_0}})$, R = {rate:.2f}")
        handles.append(ax.axvline(
            limits[rate], color="red", linewidth=1.0,
            label=f"BPSK capacity limit, R = {rate:.2f} ({limits[rate]:.2f} dB)"))

    ax.set_xlim(x_low, x_high)
    ax.set_xlabel(r"$E_b/N_0$ (dB)")
    ax.set_ylabel("error rate")
    ax.set_title(title or "DVB-S2 LDPC code on AWGN with BPSK")
    ax.grid(True, which="major", alpha=0.5)
    ax.grid(True, which="minor", alpha=0.15)
    if bounds:
        handles.append(Line2D([], [], linestyle="none", marker="v", color="gray",
                              label="FER without block error: upper 95% limit"))
    if partial:
        handles.append(Line2D([], [], linestyle="none", marker="o", color="gray",
                              markerfacecolor="white",
                              label="open marker: last progress report (run stopped)"))
    ax.legend(handles=handles, loc="upper left",
              bbox_to_anchor=(1.02, 1.0), fontsize="small")
    fig.savefig(output, format=OUTPUT_FORMATS[os.path.splitext(output)[1].lower()],
                bbox_inches="tight", dpi=120)


def main(argv=None):
    args = _parse_arguments(argv)
    try:
        runs = [parse_result_file(path) for path in args.results]
    except ResultFormatError as error:
        return _fail(str(error))
    except OSError as error:
        return _fail(f"cannot read {error.filename}: {error.strerror}")

    labels = list(args.label) + default_labels(runs[len(args.label):])
    try:
        if args.csv == "-":
            write_csv(runs, sys.stdout)
        elif args.csv:
            with open(args.csv, "w", newline="", encoding="utf-8") as stream:
                write_csv(runs, stream)
        if args.output:
            plot(runs, labels, args.output, args.title, args.curves, not args.no_theory)
    except OSError as error:
        return _fail(f"cannot write {error.filename}: {error.strerror}")
    return 0


_NUMBER = re.compile(r"[-+]?(?:nan(?:\([a-z]*\))?|inf|\d+(?:\.\d*)?(?:e[-+]?\d+)?)",
                     re.IGNORECASE)
_F = r"(\S+)"
_HEADER = (
    (re.compile(r"DVB-S2 Low-[Dd]ensity Parity-Check Codes Simulator"),
     "'DVB-S2 Low-density Parity-Check Codes Simulator'"),
    (re.compile(r"Channel parameters:"), "'Channel parameters:'"),
    (re.compile(r"  Channel with AWGN and BPSK"), "'  Channel with AWGN and BPSK'"),
    (re.compile(r"LDPC parameters:"), "'LDPC parameters:'"),
    (re.compile(r"  Code length (\d+), data length (\d+), code rate " + _F),
     "'  Code length N, data length K, code rate R'"),
    (re.compile(r"  Sum-product decoding with (-?\d+) iteration"),
     "'  Sum-product decoding with I iteration '"),
    (re.compile(r""), "an empty line"),
    (re.compile(r"Start time: \w{3} \w{3} \d{2} \d{2}:\d{2}:\d{2}\.\d{3}"),
     "'Start time: Www Mmm dd hh:mm:ss.mmm'"),
)
_POINT = re.compile(r"EbN0=" + _F + r" \(EsN0=" + _F + r"\)")
_CLOSING_PROMPT = "strike any key to exit"
_REPORT = (
    (re.compile(r"  (--)?Blocks = (-?\d+) Bits = (-?\d+) ChErr = (-?\d+), "
                r"LDPCErr = (-?\d+), LDPCBLErr = (-?\d+)"),
     "a counts line '{}Blocks = ... LDPCBLErr = ...'"),
    (re.compile(r"  (--)?ChBER = " + _F + " LDPCBER = " + _F + " LDPCFER = " + _F),
     "a rates line '{}ChBER = ... LDPCFER = ...'"),
    (re.compile(r"  (--)?Modeling time: -?\d+\.\d{3} s"),
     "a time line '{}Modeling time: s.mmm s'"),
    (re.compile(r"  (--)?Decoding speed: +" + _F + " kbps"),
     "a speed line '{}Decoding speed: v kbps'"),
    (re.compile(r""), "the empty line that ends a report"),
)
_COUNTS, _RATES, _TIME, _SPEED, _END = range(len(_REPORT))


class _Parser:
    """Line-by-line reader of the report layout.

    The file may end anywhere, since it is read while the run goes on or after
    the run was stopped; every line that is present must be in place.
    """

    def __init__(self, path):
        self.result = ResultFile(path)
        self.header_line = 0
        self.point = None
        self.report_line = _COUNTS
        self.progress = None
        self.counts = None
        self.closed = False

    def feed(self, number, line):
        if self.closed:
            self._fail(number, "text after the closing prompt", line)
        if self.header_line < len(_HEADER):
            self._feed_header(number, line)
        elif self.point is None:
            self._feed_point_line(number, line)
        else:
            self._feed_report(number, line)

    def finish(self):
        if self.point is not None:
            final_counts_read = self.report_line > _RATES and not self.progress
            self.point.partial = not final_counts_read
            self.result.points.append(self.point)
        return self.result

    def _feed_header(self, number, line):
        pattern, text = _HEADER[self.header_line]
        match = pattern.fullmatch(line)
        if not match:
            self._fail(number, f"expected {text}", line)
        if self.header_line == 4:
            self.result.code_length = int(match.group(1))
            self.result.data_length = int(match.group(2))
            self._number(number, match.group(3), line)
        elif self.header_line == 5:
            self.result.iterations = int(match.group(1))
        self.header_line += 1

    def _feed_point_line(self, number, line):
        if line == _CLOSING_PROMPT:
            self.closed = True
            return
        match = _POINT.fullmatch(line)
        if not match:
            self._fail(number, "expected a point line 'EbN0=x.xx (EsN0=y.yy)'", line)
        nan = math.nan
        self.point = Point(self.result.path, self._number(number, match.group(1), line),
                           self._number(number, match.group(2), line),
                           0, 0, 0, 0, 0, nan, nan, nan, True)
        self.report_line = _COUNTS
        self.progress = None

    def _feed_report(self, number, line):
        pattern, text = _REPORT[self.report_line]
        match = pattern.fullmatch(line)
        if self.report_line == _COUNTS:
            if not match:
                self._fail(number, "expected " + text.format("  [--]"), line)
            self.progress = match.group(1) is not None
        marker = "  --" if self.progress else "  "
        if not match or (self.report_line != _END
                         and (match.group(1) is not None) != self.progress):
            self._fail(number, "expected " + text.format(marker), line)

        if self.report_line == _COUNTS:
            blocks, bits, ch_err, ldpc_err, ldpc_bl_err = (int(g) for g in match.groups()[1:])
            if blocks < 0 or not 0 <= ldpc_bl_err <= blocks:
                self._fail(number, "LDPCBLErr must lie between 0 and Blocks", line)
            self.counts = (blocks, bits, ch_err, ldpc_err, ldpc_bl_err)
        elif self.report_line == _RATES:
            rates = [self._number(number, g, line) for g in match.groups()[1:]]
            p = self.point
            (p.blocks, p.bits, p.ch_err, p.ldpc_err, p.ldpc_bl_err) = self.counts
            p.ch_ber, p.ldpc_ber, p.ldpc_fer = rates
        elif self.report_line == _SPEED:
            self._number(number, match.group(2), line)

        if self.report_line == _END:
            self.report_line = _COUNTS
            if not self.progress:
                self.point.partial = False
                self.result.points.append(self.point)
                self.point = None
        else:
            self.report_line += 1

    def _number(self, number, text, line):
        try:
            return parse_number(text)
        except ValueError:
            self._fail(number, f"{text!r} is not a number", line)

    def _fail(self, number, message, line):
        raise ResultFormatError(self.result.path, number, f"{message}, found {line!r}")


def _softplus(x):
    return max(x, 0.0) + math.log1p(math.exp(-abs(x)))


def _binomial_cdf(k, n, p):
    """P(X <= k) for X binomial(n, p), 0 < p < 1, summing the shorter tail."""
    if k < 0:
        return 0.0
    if k >= n:
        return 1.0
    log_p, log_q = math.log(p), math.log1p(-p)
    log_n = math.lgamma(n + 1)

    def term(j):
        return math.exp(log_n - math.lgamma(j + 1) - math.lgamma(n - j + 1)
                        + j * log_p + (n - j) * log_q)

    if k + 1 <= n - k:
        return math.fsum(term(j) for j in range(k + 1))
    return 1.0 - math.fsum(term(j) for j in range(k + 1, n + 1))


def _bisect(below):
    """The point in (0, 1) where the monotone predicate below(p) turns false."""
    low, high = 0.0, 1.0
    for _ in range(64):
        middle = 0.5 * (low + high)
        if below(middle):
            low = middle
        else:
            high = middle
    return 0.5 * (low + high)


def _draw_rates(ax, points, rate_of, marker, linestyle, color, label):
    """Draw the positive finite rates; returns the legend handles."""
    shown = [p for p in points if math.isfinite(rate_of(p)) and rate_of(p) > 0]
    if not shown:
        return []
    line = ax.plot([p.ebn0 for p in shown], [rate_of(p) for p in shown], marker=marker,
                   linestyle=linestyle, color=color, label=label)
    _mark_partial(ax, [p for p in shown if p.partial], rate_of, marker, color)
    return line


def _draw_fer(ax, points, color, label):
    """Draw FER with its intervals, upper limits alone where no block failed."""
    failed = [p for p in points if p.ldpc_bl_err > 0]
    clean = [p for p in points if p.ldpc_bl_err == 0]
    handles = []
    if failed:
        fer = [p.ldpc_bl_err / p.blocks for p in failed]
        limits = [clopper_pearson(p.ldpc_bl_err, p.blocks) for p in failed]
        handles.append(ax.errorbar(
            [p.ebn0 for p in failed], fer,
            yerr=[[f - lo for f, (lo, _) in zip(fer, limits)],
                  [hi - f for f, (_, hi) in zip(fer, limits)]],
            marker="o", linestyle="-", color=color, capsize=3, label=label))
        _mark_partial(ax, [p for p in failed if p.partial],
                      lambda p: p.ldpc_bl_err / p.blocks, "o", color)
    if clean:
        def upper(p):
            return clopper_pearson(0, p.blocks)[1]

        bounds = ax.plot([p.ebn0 for p in clean], [upper(p) for p in clean], marker="v",
                         linestyle="none", color=color, label=label)
        _mark_partial(ax, [p for p in clean if p.partial], upper, "v", color)
        handles = handles or bounds
    return handles


def _mark_partial(ax, points, rate_of, marker, color):
    if points:
        ax.plot([p.ebn0 for p in points], [rate_of(p) for p in points], marker=marker,
                linestyle="none", color=color, markerfacecolor="white", zorder=3)


def _parse_arguments(argv):
    parser = argparse.ArgumentParser(
        description="Plot the error rates of ldpcsim result files against Eb/N0.")
    parser.add_argument("results", nargs="+", metavar="RESULT.txt",
                        help="result file or saved console log of a run")
    parser.add_argument("-o", "--output", metavar="FILE",
                        help="plot file; its extension (.png, .svg, .pdf) selects the format")
    parser.add_argument("--csv", metavar="FILE",
                        help="write the parsed points as CSV ('-' for standard output)")
    parser.add_argument("--label", action="append", default=[], metavar="NAME",
                        help="legend name of the next file, in order (default: the code its "
                             "header identifies, as 'DVB-S2 normal 3/4', with the path where "
                             "several files share it; else the path)")
    parser.add_argument("--title", metavar="T", help="title of the plot")
    parser.add_argument("--curves", default=",".join(CURVES), metavar="LIST",
                        help="measured rates drawn for each file, comma-separated among "
                             "fer, ber, channel (default: all three)")
    parser.add_argument("--no-theory", action="store_true",
                        help="leave out uncoded BPSK, the channel's theoretical bit error rate "
                             "and the capacity limits")
    args = parser.parse_args(argv)
    args.curves = args.curves.split(",")
    unknown = [c for c in args.curves if c not in CURVES]
    if unknown or not args.curves:
        parser.error(f"--curves: {','.join(unknown) or 'nothing'}: give some of "
                     f"{', '.join(CURVES)}")
    if not args.output and not args.csv:
        parser.error("nothing to do: give -o FILE and/or --csv FILE")
    if args.output and os.path.splitext(args.output)[1].lower() not in OUTPUT_FORMATS:
        parser.error(f"unsupported plot format {args.output!r}: use .png, .svg or .pdf")
    if len(args.label) > len(args.results):
        parser.error(f"{len(args.label)} labels for {len(args.results)} files")
    return args


def _fail(message):
    print(f"{os.path.basename(sys.argv[0])}: error: {message}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
