"""Tests of tools/ci/doc_check.py: links, tables and fences of the pages, the blocks it runs."""

import glob
import os
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "ci"))

import doc_check  # noqa: E402

# A page every rule accepts; each case below breaks one rule in a copy of it.
GOOD_PAGE = textwrap.dedent("""\
    # Guide

    See [the other page](other.md#the-parameter-file-paramdat), [a section](#a-section-1),
    [an image](pic.png), [a site](https://example.org/x.md) and [a link
    over two lines](other.md).

    ## A section

    ## A section

    | option | effect |
    |---|---|
    | `a\\|b` | an escaped pipe stays in its cell |

    1. A step:

       ```sh
       echo indented
       ```

    ```console
    #SBATCH --time=1:00:00
    ```

    ```text
    [not a link](missing.md)
    ```
    """)

OTHER_PAGE = "# Other\n\n## The parameter file `param.dat`\n\n```text\n# Not a heading\n```\n"


class CheckPagesTest(unittest.TestCase):
    def setUp(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        self.root = Path(directory.name)
        (self.root / "other.md").write_text(OTHER_PAGE)
        (self.root / "pic.png").write_bytes(b"")

    def errors_of(self, page):
        path = self.root / "page.md"
        path.write_text(page)
        return doc_check.check_pages([str(path)])

    def test_good_page_passes(self):
        self.assertEqual([], self.errors_of(GOOD_PAGE))

    def test_each_broken_rule_is_reported_at_its_line(self):
        cases = [
            ("missing file", "[an image](pic.png)", "[an image](gone.png)", 4,
             "missing file: gone.png"),
            ("missing anchor", "(#a-section-1)", "(#a-section-2)", 3,
             "missing heading: #a-section-2"),
            ("anchor of a line in a fence", "(other.md#the-parameter-file-paramdat)",
             "(other.md#not-a-heading)", 3, "missing heading: other.md#not-a-heading"),
            ("link over two lines", "[a link\nover two lines](other.md)",
             "[a link\nover two lines](others.md)", 4, "missing file: others.md"),
            ("row with a cell too many", "| `a\\|b` | an escaped", "| `a|b` | an escaped", 13,
             "3 cells, the header has 2"),
            ("table without its |---| row", "|---|---|\n", "", 11, "a table needs a header row"),
            ("untagged fence", "```console", "```", 21, "fence tagged ''"),
            ("fence of another language", "```text", "```bash", 25, "fence tagged 'bash'"),
        ]
        for name, old, new, line, message in cases:
            with self.subTest(name):
                self.assertIn(old, GOOD_PAGE)
                errors = self.errors_of(GOOD_PAGE.replace(old, new, 1))
                self.assertEqual(1, len(errors), errors)
                self.assertIn(f"page.md:{line}: ", errors[0])
                self.assertIn(message, errors[0])

    def test_links_inside_code_are_not_followed(self):
        self.assertEqual([], self.errors_of(GOOD_PAGE + "\nRun `[x](missing.md)` as is.\n"))

    def test_project_pages_pass(self):
        pages = [str(ROOT / "README.md")] + sorted(glob.glob(str(ROOT / "docs" / "*.md")))
        self.assertGreater(len(pages), 1)
        self.assertEqual([], doc_check.check_pages(pages))


CI_SCRIPT = textwrap.dedent("""\
    stage "build and test" \\
      'cmake -S . -B build && ctest --test-dir build'
    stage "phi" 'build/bench/ldpcsim_phi_bound'
    background_stage "slurm" 'tools/ci/slurm.sh build'
    """)


class WriteBlocksTest(unittest.TestCase):
    def setUp(self):
        directory = tempfile.TemporaryDirectory()
        self.addCleanup(directory.cleanup)
        self.root = Path(directory.name)
        (self.root / "ci").write_text(CI_SCRIPT)

    def written(self, page, in_place=False):
        """The errors and the bodies of the written blocks, in order, without their first line."""
        (self.root / "page.md").write_text(page)
        blocks = tempfile.mkdtemp(dir=self.root)
        errors = doc_check.write_blocks(str(self.root / "page.md"), str(self.root / "ci"), blocks,
                                        in_place)
        files = sorted(Path(blocks).glob("*.sh"))
        return errors, [f.read_text().split("\n", 1)[1] for f in files]

    def test_sh_blocks_are_written_in_order_with_their_place(self):
        errors, bodies = self.written(GOOD_PAGE + "```sh\necho one\necho two\n```\n")
        self.assertEqual([], errors)
        self.assertEqual(["echo indented\n", "echo one\necho two\n"], bodies)
        first = next(self.root.glob("*/01.sh")).read_text().split("\n")[0]
        self.assertEqual(f"# {self.root / 'page.md'}:17", first)

    def test_stage_commands_are_left_to_their_stage(self):
        cases = [
            ("stage command", "build/bench/ldpcsim_phi_bound", []),
            ("background stage command", "tools/ci/slurm.sh build", []),
            ("after the dependency script",
             "tools/install-deps.sh && cmake -S . -B build && ctest --test-dir build", []),
            ("one character off", "build/bench/ldpcsim_phi_bound2",
             ["build/bench/ldpcsim_phi_bound2\n"]),
        ]
        for name, command, expected in cases:
            with self.subTest(name):
                errors, bodies = self.written(f"```sh\n{command}\n```\n", in_place=True)
                self.assertEqual([], errors)
                self.assertEqual(expected, bodies)

    def test_configuring_is_refused_outside_the_tree(self):
        page = "```sh\ncmake -S . -B build -G Ninja\n```\n"
        errors, bodies = self.written(page)
        self.assertEqual([], bodies)
        self.assertEqual(1, len(errors))
        self.assertIn("configures a build", errors[0])
        self.assertEqual(([], ["cmake -S . -B build -G Ninja\n"]), self.written(page, True))

    def test_readme_test_command_is_the_ci_build_and_test_stage(self):
        stages = doc_check.stage_commands((ROOT / ".ci" / "run").read_text())
        fences, _ = doc_check.split_fences((ROOT / "README.md").read_text())
        covered = [doc_check.covering_stage(f.body, stages) for f in fences if f.tag == "sh"]
        self.assertIn("build and test", covered)


if __name__ == "__main__":
    unittest.main()
