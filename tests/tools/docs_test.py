#!/usr/bin/env python3
"""The documents keep their limits, and their links lead somewhere. usage: docs_test.py SOURCE_DIR"""
import pathlib
import re
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])

# [text](target) and ![alt](target); a target may hold no blank and no closing parenthesis.
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")


def words(text: str) -> int:
    # Table rules and pipes are no words.
    return sum(1 for token in text.split() if re.search(r"\w", token))


def prose_lines(text: str):
    """The lines outside fenced code blocks, with inline code spans blanked."""
    fenced = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if not fenced:
            yield number, re.sub(r"`[^`]*`", "``", line)


def anchor(heading: str) -> str:
    """The anchor a heading gets on the forge's pages: the text as shown, lower case, without
    punctuation but hyphens and underscores, blanks as hyphens."""
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = text.replace("`", "").replace("*", "")
    text = re.sub(r"[^\w\- ]", "", text.lower())
    return text.replace(" ", "-")


def anchors(path: pathlib.Path) -> set:
    found, seen = set(), {}
    fenced = False
    for line in path.read_text(encoding="utf-8").splitlines():
        if FENCE.match(line):
            fenced = not fenced
            continue
        match = None if fenced else HEADING.match(line)
        if match:
            base = anchor(match.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else f"{base}-{count}")
    return found


def broken_links(root: pathlib.Path, files) -> list:
    """Every relative link of the files that names no file or folder under root, or an anchor
    its Markdown target lacks, as "file:line: target"."""
    broken = []
    for path in files:
        for number, line in prose_lines(path.read_text(encoding="utf-8")):
            for target in LINK.findall(line):
                if re.match(r"[a-z][a-z0-9+.-]*:", target, re.I):
                    continue  # a web address or mail link
                name, _, fragment = target.partition("#")
                linked = (path.parent / name).resolve() if name else path.resolve()
                where = f"{path.relative_to(root)}:{number}: {target}"
                if not linked.exists() or not linked.is_relative_to(root.resolve()):
                    broken.append(where)
                elif fragment and linked.suffix == ".md" and fragment not in anchors(linked):
                    broken.append(where)
    return broken


def documents(root: pathlib.Path) -> list:
    return [root / "README.md", root / "ARCHITECTURE.md", *sorted((root / "docs").rglob("*.md"))]


class DocsTest(unittest.TestCase):
    def test_the_map_is_one_page(self):
        count = words((SOURCE / "ARCHITECTURE.md").read_text(encoding="utf-8"))
        self.assertLessEqual(count, 1500, f"ARCHITECTURE.md has {count} words")

    def test_the_front_page_is_a_front_page(self):
        lines = len((SOURCE / "README.md").read_text(encoding="utf-8").splitlines())
        self.assertLessEqual(lines, 300, f"README.md has {lines} lines")

    def test_the_guide_has_an_index(self):
        self.assertTrue((SOURCE / "docs" / "README.md").is_file())

    def test_every_relative_link_resolves(self):
        self.assertEqual(broken_links(SOURCE, documents(SOURCE)), [])

    def test_words_are_counted_without_table_rules(self):
        self.assertEqual(words("| a | b-c |\n|---|---|\n`x/` d."), 4)

    def test_anchors_are_made_as_the_forge_makes_them(self):
        cases = [
            ("tools/run", "toolsrun"),
            ("The XML virtual host's connection editor", "the-xml-virtual-hosts-connection-editor"),
            ('The "Printer Parameters" dialog', "the-printer-parameters-dialog"),
            ("`Telnet.ini` and the process log", "telnetini-and-the-process-log"),
            ("The 5250 control, the sync control and session pools",
             "the-5250-control-the-sync-control-and-session-pools"),
            ("**Bold** and [a link](x.md)", "bold-and-a-link"),
        ]
        for heading, expected in cases:
            with self.subTest(heading=heading):
                self.assertEqual(anchor(heading), expected)

    def test_a_broken_link_is_found_and_a_sound_one_is_not(self):
        with tempfile.TemporaryDirectory() as scratch:
            root = pathlib.Path(scratch)
            (root / "docs" / "images").mkdir(parents=True)
            (root / "docs" / "images" / "a.png").write_bytes(b"")
            (root / "docs" / "page.md").write_text(
                "# Page\n\n## Two words\n\n## Two words\n", encoding="utf-8")
            (root / "README.md").write_text(
                "[sound](docs/page.md) [anchor](docs/page.md#two-words) [second](docs/page.md#two-words-1)\n"
                "![picture](docs/images/a.png) [folder](docs/images/) [web](https://example.org/x)\n"
                "[here](#top) [missing file](docs/gone.md) [missing anchor](docs/page.md#three)\n"
                "[outside](../elsewhere.md) `[in code](nowhere.md)`\n"
                "```\n[in a block](nowhere.md)\n```\n# Top\n",
                encoding="utf-8")
            self.assertEqual(broken_links(root, [root / "README.md", root / "docs" / "page.md"]), [
                "README.md:3: docs/gone.md",
                "README.md:3: docs/page.md#three",
                "README.md:4: ../elsewhere.md",
            ])


if __name__ == "__main__":
    unittest.main()
