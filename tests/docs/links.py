#!/usr/bin/env python3
"""Every link of the project's Markdown documents leads somewhere: a relative link names a file
that exists, and a link with #anchor names a heading of its target (the anchors GitHub and most
Markdown viewers make of headings). Links to web addresses are not followed.
usage: links.py SOURCE_DIR"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1]).resolve()
documents = [root / "README.md", root / "CHANGELOG.md", root / "tests/sequences/README.md"]
documents += sorted((root / "docs").rglob("*.md"))

fence = re.compile(r"^\s*(```|~~~)")
code = re.compile(r"`[^`]*`")
link = re.compile(r"!?\[(?:[^\]\[]|\[[^\]]*\])*\]\(([^()\s]+)\)")


def prose(path):
    """The lines of a document outside code blocks, with inline code blanked."""
    inside = False
    for number, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        if fence.match(line):
            inside = not inside
            continue
        if not inside:
            yield number, line


def anchors(path):
    """The anchors of a document's headings: lower case, punctuation dropped, spaces as hyphens,
    a repeated heading numbered -1, -2, ..."""
    seen = {}
    result = set()
    for _, line in prose(path):
        m = re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if not m:
            continue
        slug = re.sub(r"[^\w\- ]", "", m.group(1).lower()).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        result.add(slug if count == 0 else f"{slug}-{count}")
    return result


faults = []
checked = 0
for document in documents:
    for number, line in prose(document):
        # Inline code is blanked only for finding links, so `[a](b)` in code is not one.
        for m in link.finditer(code.sub(lambda c: " " * len(c.group(0)), line)):
            target = m.group(1)
            checked += 1
            if re.match(r"^[a-z][a-z0-9+.-]*:", target):
                continue
            file, _, anchor = target.partition("#")
            where = (document.parent / file).resolve() if file else document
            shown = f"{document.relative_to(root)}:{number}: the link to {target}"
            if not where.exists():
                faults.append(f"{shown} leads to no file")
            elif anchor and where.suffix == ".md" and anchor not in anchors(where):
                faults.append(f"{shown}: {where.relative_to(root)} has no heading #{anchor}")

for fault in faults:
    print(fault)
print(f"{len(documents)} documents, {checked} links, {len(faults)} broken")
sys.exit(1 if faults else 0)
