#!/usr/bin/env python3
"""Checks that every relative link and picture in README.md and docs/*.md
resolves: the file exists in the tree, and a #fragment names a heading of
that file (in GitHub's spelling of heading anchors) or an explicit
<a id="..."> in it. Links to other sites are not followed: the tests run
without a network. Prints one line per broken link and fails if any."""

import pathlib
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
ANCHOR = re.compile(r"<a\s+id=\"([^\"]+)\"")
FENCE = re.compile(r"^\s*```")


def prose_lines(text):
    """The lines outside fenced code blocks."""
    inside = False
    for line in text.splitlines():
        if FENCE.match(line):
            inside = not inside
            continue
        if not inside:
            yield line


def slug(heading):
    """GitHub's anchor for a heading: lower case, punctuation dropped
    (but hyphens and underscores), spaces become hyphens."""
    text = re.sub(r"`|\*\*|\*|_(?=\w)|(?<=\w)_", "", heading).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    text = path.read_text(encoding="utf-8")
    found = set(ANCHOR.findall(text))
    counts = {}
    for line in prose_lines(text):
        match = HEADING.match(line)
        if match:
            base = slug(match.group(1))
            n = counts.get(base, 0)
            counts[base] = n + 1
            found.add(base if n == 0 else f"{base}-{n}")
    return found


def broken_links(root):
    documents = [root / "README.md"] + sorted((root / "docs").glob("*.md"))
    for document in documents:
        for number, line in enumerate(prose_lines(document.read_text(encoding="utf-8")), 1):
            for target in LINK.findall(re.sub(r"`[^`]*`", "", line)):
                if re.match(r"[a-z][a-z0-9+.-]*:", target):
                    continue
                path_part, _, fragment = target.partition("#")
                target_path = (document.parent / path_part).resolve() if path_part else document
                where = f"{document.relative_to(root)}: {target}"
                if not target_path.exists():
                    yield f"{where}: no such file"
                elif fragment and target_path.suffix == ".md" and fragment not in anchors(target_path):
                    yield f"{where}: no heading or anchor '{fragment}'"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = list(broken_links(root))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} broken link(s)")
        return 1
    print("every link resolves")
    return 0


if __name__ == "__main__":
    sys.exit(main())
