#!/usr/bin/python3
"""Reads the Markdown pages for tools/ci/doc-commands.sh.

  doc_check.py check PAGE...              relative links and their anchors, table rows, fence tags
  doc_check.py blocks PAGE CI_SCRIPT DIR [in-place]
                                          writes the page's sh blocks to DIR/NN.sh, leaving out
                                          those that are a stage command of CI_SCRIPT; a block
                                          that configures a build is refused unless the page
                                          runs in place (in the tree, not in a scratch copy)
  doc_check.py copy ROOT DEST             copies the files of the tree (as git lists them, so
                                          without the build) to DEST

Fences are tagged sh (commands the check runs), console (commands it cannot run) or text (file
contents and output). Standard library only.
"""

import os
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass

FENCE_TAGS = ("sh", "console", "text")
RUN_TAG = "sh"
DEPENDENCY_PREFIX = "tools/install-deps.sh && "
CONFIGURE = re.compile(r"\bcmake\s+(-S|-B)")

_FENCE = re.compile(r"^(\s*)(`{3,})(.*)$")
_HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
_LINK = re.compile(r"!?\[([^\]]*)\]\(([^)\s]+)\)")
_CODE_SPAN = re.compile(r"`[^`]*`")
_DELIMITER_ROW = re.compile(r"^\|(\s*:?-+:?\s*\|)+\s*$")
_STAGE = re.compile(r"^(?:background_)?stage\s+\"([^\"]+)\"\s*(?:\\\n\s*)?'([^']*)'", re.M)
_EXTERNAL = re.compile(r"^[a-z][a-z0-9+.-]*:", re.I)


@dataclass
class Fence:
    line: int  # 1-based line of the opening fence
    tag: str
    body: str


def split_fences(text):
    """The page's fenced blocks, and its lines with the fenced ones (fences included) blanked."""
    fences, prose = [], []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        opening = _FENCE.match(lines[i])
        if not opening:
            prose.append(lines[i])
            i += 1
            continue
        indent, ticks, info = opening.groups()
        closing = re.compile(r"^\s*" + ticks + r"`*\s*$")
        body, j = [], i + 1
        while j < len(lines) and not closing.match(lines[j]):
            body.append(lines[j][len(indent):] if lines[j].startswith(indent) else lines[j])
            j += 1
        words = info.split()
        fences.append(Fence(i + 1, words[0] if words else "", "\n".join(body)))
        prose.extend([""] * (min(j, len(lines) - 1) - i + 1))
        i = j + 1
    return fences, prose


def anchor(heading):
    """The anchor a heading gets on GitHub: lower case, punctuation dropped, blanks to hyphens."""
    text = heading.replace("`", "").strip().lower()
    text = "".join(c for c in text if c.isalnum() or c in " -_")
    return text.replace(" ", "-")


def anchors(prose):
    seen, result = {}, set()
    for line in prose:
        heading = _HEADING.match(line)
        if not heading:
            continue
        base = anchor(heading.group(1))
        count = seen.get(base, 0)
        seen[base] = count + 1
        result.add(base if count == 0 else f"{base}-{count}")
    return result


def count_cells(row):
    """Cells of a table row: unescaped pipes split it, in code spans too (as on GitHub)."""
    return len(re.findall(r"(?<!\\)\|", row.strip())) - 1


def table_errors(path, prose):
    errors = []
    i = 0
    while i < len(prose):
        if not prose[i].lstrip().startswith("|"):
            i += 1
            continue
        start = i
        while i < len(prose) and prose[i].lstrip().startswith("|"):
            i += 1
        rows = [row.strip() for row in prose[start:i]]
        if len(rows) < 2 or not _DELIMITER_ROW.match(rows[1]):
            errors.append(f"{path}:{start + 1}: a table needs a header row and a |---| row")
            continue
        width = count_cells(rows[0])
        for offset, row in enumerate(rows):
            if count_cells(row) != width:
                errors.append(f"{path}:{start + offset + 1}: {count_cells(row)} cells, "
                              f"the header has {width}")
    return errors


def link_errors(path, prose, anchors_of):
    errors = []
    text = "\n".join(prose)
    text = _CODE_SPAN.sub(lambda span: re.sub(r"[^\n]", " ", span.group(0)), text)
    for link in _LINK.finditer(text):
        target = link.group(2)
        line = text.count("\n", 0, link.start()) + 1
        if _EXTERNAL.match(target):
            continue
        file_part, _, fragment = target.partition("#")
        target_path = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) \
            if file_part else path
        if not os.path.exists(target_path):
            errors.append(f"{path}:{line}: link to a missing file: {target}")
        elif fragment and fragment not in anchors_of(target_path):
            errors.append(f"{path}:{line}: link to a missing heading: {target}")
    return errors


def fence_errors(path, fences):
    return [f"{path}:{fence.line}: fence tagged '{fence.tag}', not one of {', '.join(FENCE_TAGS)}"
            for fence in fences if fence.tag not in FENCE_TAGS]


def check_pages(paths):
    cache = {}

    def parsed(path):
        if path not in cache:
            with open(path, encoding="utf-8") as stream:
                cache[path] = split_fences(stream.read())
        return cache[path]

    def anchors_of(path):
        return anchors(parsed(path)[1]) if path.endswith(".md") else set()

    errors = []
    for path in paths:
        fences, prose = parsed(path)
        errors += fence_errors(path, fences)
        errors += table_errors(path, prose)
        errors += link_errors(path, prose, anchors_of)
    return errors


def stage_commands(ci_script_text):
    """{command: stage name} of the script's `stage "NAME" 'COMMAND'` lines (or `background_stage`)."""
    return {command.strip(): name for name, command in _STAGE.findall(ci_script_text)}


def covering_stage(block, stages):
    """The stage whose command the block is, as run after the dependency script, or None."""
    command = block.strip()
    if command.startswith(DEPENDENCY_PREFIX):
        command = command[len(DEPENDENCY_PREFIX):]
    return stages.get(command)


def write_blocks(page, ci_script, directory, in_place):
    """Writes the blocks to run; returns the errors (blocks that may not run in a scratch copy)."""
    with open(page, encoding="utf-8") as stream:
        fences, _ = split_fences(stream.read())
    with open(ci_script, encoding="utf-8") as stream:
        stages = stage_commands(stream.read())
    os.makedirs(directory, exist_ok=True)
    errors, number = [], 0
    for fence in fences:
        if fence.tag != RUN_TAG:
            continue
        stage = covering_stage(fence.body, stages)
        if stage:
            print(f"{page}:{fence.line}: run by the CI stage '{stage}'")
            continue
        if not in_place and CONFIGURE.search(fence.body):
            errors.append(f"{page}:{fence.line}: configures a build, which from a scratch copy "
                          "would point the tree's build at the copy")
            continue
        number += 1
        with open(os.path.join(directory, f"{number:02d}.sh"), "w", encoding="utf-8") as stream:
            stream.write(f"# {page}:{fence.line}\n{fence.body}\n")
    return errors


def tree_files(root):
    """The files of the tree: tracked or new, not ignored (so no build), and not deleted."""
    listed = subprocess.run(
        ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        check=True, capture_output=True).stdout.decode().split("\0")
    return [name for name in listed if name and os.path.lexists(os.path.join(root, name))]


def copy_tree(root, destination):
    for name in tree_files(root):
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(os.path.join(root, name), target, follow_symlinks=False)


def main(argv):
    if len(argv) >= 2 and argv[0] == "check":
        errors = check_pages(argv[1:])
    elif len(argv) in (4, 5) and argv[0] == "blocks" and argv[4:] in ([], ["in-place"]):
        errors = write_blocks(*argv[1:4], in_place=len(argv) == 5)
    elif len(argv) == 3 and argv[0] == "copy":
        copy_tree(*argv[1:])
        errors = []
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
