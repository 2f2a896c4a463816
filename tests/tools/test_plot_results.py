"""Tests of tools/plot_results.py: result-file parser, intervals, theory curves, command line."""

import csv
import io
import math
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parents[2] / "tools" / "plot_results.py"
FIXTURES = Path(__file__).resolve().parents[1] / "fixtures" / "reports"
sys.path.insert(0, str(TOOL.parent))

import plot_results  # noqa: E402


def fixture(name):
    return str(FIXTURES / name)


def run_tool(*args):
    return subprocess.run([sys.executable, str(TOOL), *args], capture_output=True, text=True,
                          env={**os.environ, "MPLBACKEND": "Agg"}, timeout=120)


class TempFileCase(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)

    def write(self, name, lines):
        path = os.path.join(self.directory.name, name)
        with open(path, "w") as stream:
            stream.writelines(lines)
        return path


def complete_lines():
    with open(fixture("complete.txt")) as stream:
        return stream.readlines()


def counts_of(point):
    return (point.ebn0, point.esn0, point.blocks, point.bits, point.ch_err, point.ldpc_err,
            point.ldpc_bl_err, point.ch_ber, point.ldpc_ber, point.ldpc_fer, point.partial)


class ParseResultFileTest(TempFileCase):
    def test_complete_run_takes_header_and_final_reports(self):
        run = plot_results.parse_result_file(fixture("complete.txt"))
        self.assertEqual((64800, 32400, 50), (run.code_length, run.data_length, run.iterations))
        self.assertEqual([
            (0.5, -2.51, 16, 518400, 150023, 36017, 16, 1.45e-01, 6.95e-02, 1.0, False),
            (0.75, -2.26, 16, 518400, 142811, 6731, 5, 1.38e-01, 1.30e-02, 3.12e-01, False),
            (1.0, -2.01, 16, 518400, 135604, 0, 0, 1.31e-01, 0.0, 0.0, False),
        ], [counts_of(p) for p in run.points])

    def test_stopped_run_keeps_last_progress_report_as_partial(self):
        points = plot_results.parse_result_file(fixture("stopped.txt")).points
        self.assertEqual([(1.0, 32, 0, False), (1.25, 16, 1, True)],
                         [(p.ebn0, p.blocks, p.ldpc_bl_err, p.partial) for p in points])
        self.assertEqual(7.14e-05, points[1].ldpc_ber)

    def test_file_cut_after_any_line(self):
        # (lines kept, points, Blocks and LDPCBLErr of the last point, last point partial)
        cases = [
            ("header cut short", 3, 0, None, None),
            ("start time only", 8, 0, None, None),
            ("point line without report", 15, 2, (0, 0), True),
            ("progress counts without rates", 16, 2, (0, 0), True),
            ("first progress report whole", 17, 2, (8, 3), True),
            ("two progress reports", 25, 2, (16, 5), True),
            ("final report without time", 27, 2, (16, 5), False),
        ]
        lines = complete_lines()
        for name, kept, count, last, partial in cases:
            with self.subTest(name):
                points = plot_results.parse_result_file(self.write("cut.txt", lines[:kept])).points
                self.assertEqual(count, len(points))
                if points:
                    self.assertEqual(last, (points[-1].blocks, points[-1].ldpc_bl_err))
                    self.assertEqual(partial, points[-1].partial)
                    self.assertEqual([False] * (count - 1), [p.partial for p in points[:-1]])

    def test_points_without_blocks_have_nan_rates(self):
        points = plot_results.parse_result_file(fixture("noblocks.txt")).points
        self.assertEqual([(1.0, 0, False), (1.5, 0, False)],
                         [(p.ebn0, p.blocks, p.partial) for p in points])
        for p in points:
            self.assertTrue(all(math.isnan(r) for r in (p.ch_ber, p.ldpc_ber, p.ldpc_fer)))

    def test_console_log_reads_like_result_file(self):
        lines = complete_lines()
        lines[0] = "DVB-S2 Low-Density Parity-Check Codes Simulator\n"
        lines.append("strike any key to exit")
        points = plot_results.parse_result_file(self.write("console.txt", lines)).points
        expected = plot_results.parse_result_file(fixture("complete.txt")).points
        self.assertEqual([counts_of(p) for p in expected], [counts_of(p) for p in points])

    def test_malformed_line_is_named(self):
        def replace(number, text):
            return lambda lines: lines[:number - 1] + [text + "\n"] + lines[number:]

        def delete(first, last):
            return lambda lines: lines[:first - 1] + lines[last:]

        cases = [
            ("other file", replace(1, "Hello"), 1, "expected 'DVB-S2"),
            ("counts line cut", replace(10, "  Blocks = 16 Bits = 518400 ChErr = 150023"), 10,
             "expected a counts line"),
            ("more block errors than blocks",
             replace(10, "  Blocks = 16 Bits = 518400 ChErr = 1, LDPCErr = 1, LDPCBLErr = 17"),
             10, "LDPCBLErr"),
            ("rate not a number",
             replace(11, "  ChBER = 1.4.5e-01 LDPCBER = 6.95e-02 LDPCFER = 1.00e+00"), 11,
             "'1.4.5e-01' is not a number"),
            ("final line in a progress report",
             replace(17, "  ChBER = 1.38e-01 LDPCBER = 1.59e-02 LDPCFER = 3.75e-01"), 17,
             "expected a rates line '  --ChBER"),
            ("time line missing", delete(12, 12), 12, "expected a time line"),
            ("final report missing before next point", delete(26, 30), 26,
             "expected a counts line"),
            ("text after the closing prompt",
             lambda lines: lines + ["strike any key to exit\n", "EbN0=1.25 (EsN0=-1.76)\n"],
             38, "text after the closing prompt"),
        ]
        for name, edit, line_number, message in cases:
            with self.subTest(name):
                path = self.write("bad.txt", edit(complete_lines()))
                with self.assertRaises(plot_results.ResultFormatError) as caught:
                    plot_results.parse_result_file(path)
                self.assertEqual(line_number, caught.exception.line_number)
                self.assertIn(f"{path}:{line_number}: {message}", str(caught.exception))


class ParseNumberTest(unittest.TestCase):
    def test_stdio_forms(self):
        for text, value in [("1.19e-02", 1.19e-02), ("0.00e+00", 0.0), ("1.5e-100", 1.5e-100),
                            ("-2.01", -2.01), ("inf", math.inf), ("-inf", -math.inf)]:
            with self.subTest(text):
                self.assertEqual(value, plot_results.parse_number(text))
        for text in ("nan", "-nan", "-nan(ind)"):
            with self.subTest(text):
                self.assertTrue(math.isnan(plot_results.parse_number(text)))
        for text in ("abc", "1.2.3", "", "nanx", "0x10"):
            with self.subTest(text):
                self.assertRaises(ValueError, plot_results.parse_number, text)


class ClopperPearsonTest(unittest.TestCase):
    def test_known_intervals(self):
        cases = [
            ("5 of 20", 5, 20, 0.08657, 0.49105),
            ("none of 16", 0, 16, 0.0, 0.20591),
            ("all of 16", 16, 16, 0.79409, 1.0),
            ("1 of 10", 1, 10, 0.0025286, 0.44502),
            ("20 of 10000", 20, 10000, 0.0012221, 0.0030872),
        ]
        for name, errors, trials, lower, upper in cases:
            with self.subTest(name):
                low, high = plot_results.clopper_pearson(errors, trials)
                self.assertAlmostEqual(lower, low, delta=1e-4 * lower)
                self.assertAlmostEqual(upper, high, delta=1e-4 * upper)

    def test_no_interval_without_trials(self):
        for errors, trials in [(0, 0), (3, 2), (-1, 5)]:
            with self.subTest(errors=errors, trials=trials):
                self.assertRaises(ValueError, plot_results.clopper_pearson, errors, trials)


class TheoryTest(unittest.TestCase):
    def test_uncoded_bpsk(self):
        for snr_db, rate in [(0.0, 0.078650), (9.6, 9.7362e-06)]:
            with self.subTest(snr_db=snr_db):
                self.assertAlmostEqual(rate, plot_results.bpsk_bit_error_rate(snr_db),
                                       delta=1e-4 * rate)

    def test_capacity_limit(self):
        for rate, ebn0_db in [(1 / 2, 0.187), (2 / 3, 1.059)]:
            with self.subTest(rate=rate):
                self.assertAlmostEqual(ebn0_db, plot_results.capacity_limit_ebn0(rate),
                                       delta=0.005)


def with_code(lines, code_length, data_length, rate):
    """The lines with the header's code line replaced."""
    changed = list(lines)
    changed[4] = (f"  Code length {code_length}, data length {data_length}, "
                  f"code rate {rate}\n")
    return changed


class CodeNameTest(TempFileCase):
    def test_header_identifies_code_by_lengths(self):
        cases = [
            (64800, 32400, "0.50", "DVB-S2 normal 1/2"),
            (64800, 48600, "0.75", "DVB-S2 normal 3/4"),
            (64800, 58320, "0.90", "DVB-S2 normal 9/10"),
            (16200, 7200, "0.44", "DVB-S2 short 1/2"),
            (16200, 11880, "0.73", "DVB-S2 short 3/4"),
            # Lengths of no DVB-S2 code: a short K with the normal N, and the other way round.
            (64800, 7200, "0.11", None),
            (16200, 32400, "2.00", None),
            (1000, 500, "0.50", None),
        ]
        for code_length, data_length, rate, name in cases:
            with self.subTest(f"{code_length}, {data_length}"):
                path = self.write("run.txt", with_code(complete_lines(), code_length,
                                                       data_length, rate))
                self.assertEqual(name, plot_results.parse_result_file(path).code_name)

    def test_header_cut_before_code_line_names_none(self):
        path = self.write("cut.txt", complete_lines()[:4])
        self.assertIsNone(plot_results.parse_result_file(path).code_name)

    def test_code_table_is_the_programs(self):
        # The codes built into ldpcsim, as src/code/DvbS2Tables.cpp lists them.
        source = TOOL.parents[1] / "src" / "code" / "DvbS2Tables.cpp"
        entries = re.findall(r'\{TFrame::(Normal|Short), "([0-9/]+)", (\d+), (\d+),',
                             source.read_text())
        self.assertEqual(21, len(entries))
        self.assertEqual({(int(n), int(k)): f"{frame.lower()} {rate}"
                          for frame, rate, n, k in entries}, plot_results.DVB_S2_CODES)

    def test_curves_named_by_code_with_path_where_shared(self):
        lines = complete_lines()
        short = self.write("short.txt", with_code(lines, 16200, 11880, "0.73"))
        other = self.write("other.txt", with_code(lines, 1000, 500, "0.50"))
        normal = fixture("complete.txt")
        second = fixture("second.txt")
        drawn = []
        original = plot_results.plot
        plot_results.plot = lambda runs, labels, output, *rest: drawn.append(labels)
        try:
            status = plot_results.main([short, normal, other, second, "-o", "out.png"])
            status_labelled = plot_results.main([short, normal, "--label", "mine", "-o",
                                                 "out.png"])
        finally:
            plot_results.plot = original
        self.assertEqual((0, 0), (status, status_labelled))
        self.assertEqual([
            ["DVB-S2 short 3/4", f"DVB-S2 normal 1/2 ({normal})", other,
             f"DVB-S2 normal 1/2 ({second})"],
            ["mine", "DVB-S2 normal 1/2"],
        ], drawn)


class CommandLineTest(TempFileCase):
    def test_csv_lists_points_of_all_files(self):
        result = run_tool(fixture("complete.txt"), fixture("stopped.txt"),
                          fixture("noblocks.txt"), "--csv", "-")
        self.assertEqual(0, result.returncode, result.stderr)
        rows = list(csv.reader(io.StringIO(result.stdout)))
        self.assertEqual(list(plot_results.CSV_COLUMNS), rows[0])
        self.assertEqual(["1.25", "-1.76", "16", "518400", "128702", "37", "1", "0.124",
                          "7.14e-05", "0.0625", "1"], rows[5][1:])
        self.assertEqual(
            [("complete.txt", "0")] * 3 + [("stopped.txt", "0"), ("stopped.txt", "1")]
            + [("noblocks.txt", "0")] * 2,
            [(Path(r[0]).name, r[11]) for r in rows[1:]])
        self.assertEqual(["nan"] * 3, rows[-1][8:11])

    def test_errors_exit_nonzero_with_message(self):
        lines = complete_lines()
        lines[10] = "  ChBER = 1.45e-01 LDPCBER = 6.95e-02\n"
        bad = self.write("bad.txt", lines)
        png = os.path.join(self.directory.name, "out.png")
        cases = [
            ("malformed file", [fixture("complete.txt"), bad, "-o", png], 1, f"{bad}:11:"),
            ("missing file", [os.path.join(self.directory.name, "none.txt"), "-o", png], 1,
             "cannot read"),
            ("unknown plot format", [fixture("complete.txt"), "-o", "out.gif"], 2,
             "unsupported plot format"),
            ("more labels than files", [fixture("complete.txt"), "--label", "a", "--label", "b",
                                        "-o", png], 2, "2 labels for 1 files"),
        ]
        for name, args, status, message in cases:
            with self.subTest(name):
                result = run_tool(*args)
                self.assertEqual(status, result.returncode)
                self.assertIn(message, result.stderr)
                self.assertNotIn("Traceback", result.stderr)
                self.assertFalse(os.path.exists(png))

    def test_curves_and_theory_chosen_for_the_legend(self):
        # Text kept as text in the SVG, so that the legend can be read back.
        import matplotlib
        matplotlib.rcParams["svg.fonttype"] = "none"
        inputs = [fixture("complete.txt"), fixture("noblocks.txt")]
        cases = [
            ("all", [], ["a FER", "a BER", "a channel BER", "uncoded BPSK", "capacity limit"], []),
            ("rates of the code alone", ["--curves", "fer,ber", "--no-theory"],
             ["a FER", "a BER"], ["channel BER", "uncoded BPSK", "channel theory",
                                  "capacity limit"]),
            ("channel only", ["--curves", "channel"], ["a channel BER", "capacity limit"],
             ["a FER", "a BER<"]),
        ]
        for name, args, shown, hidden in cases:
            with self.subTest(name):
                output = os.path.join(self.directory.name, "plot.svg")
                status = plot_results.main([*inputs, "--label", "a", "--label", "b", *args,
                                            "-o", output])
                self.assertEqual(0, status)
                text = Path(output).read_text()
                for label in shown:
                    self.assertIn(label, text)
                for label in hidden:
                    self.assertNotIn(label, text)

    def test_unknown_curve_refused(self):
        for curves in ("fer,bler", ""):
            with self.subTest(curves):
                result = run_tool(fixture("complete.txt"), "--curves", curves, "-o",
                                  os.path.join(self.directory.name, "plot.png"))
                self.assertEqual(2, result.returncode)
                self.assertIn("--curves", result.stderr)

    def test_writes_plot_in_format_of_extension(self):
        inputs = [fixture(name) for name in
                  ("complete.txt", "second.txt", "stopped.txt", "noblocks.txt")]
        # SVG starts with an XML declaration, the others with their signature.
        for extension, magic in [("png", b"\x89PNG\r\n\x1a\n"), ("svg", b"<?xml"),
                                 ("pdf", b"%PDF-")]:
            with self.subTest(extension):
                output = os.path.join(self.directory.name, "plot." + extension)
                result = run_tool(*inputs, "--label", "50 iterations", "--label", "20 iterations",
                                  "--title", "fixtures", "-o", output)
                self.assertEqual(0, result.returncode, result.stderr)
                with open(output, "rb") as stream:
                    head = stream.read(1024)
                self.assertTrue(head.startswith(magic), head[:16])
                if extension == "svg":
                    self.assertIn(b"<svg", head)


if __name__ == "__main__":
    unittest.main()
