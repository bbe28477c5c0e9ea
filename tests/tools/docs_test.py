#!/usr/bin/env python3
"""The documents keep their limits. usage: docs_test.py SOURCE_DIR"""
import pathlib
import re
import sys
import unittest

SOURCE = pathlib.Path(sys.argv.pop(1) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])


def words(text: str) -> int:
    # Table rules and pipes are no words.
    return sum(1 for token in text.split() if re.search(r"\w", token))


class DocsTest(unittest.TestCase):
    def test_the_map_is_one_page(self):
        count = words((SOURCE / "ARCHITECTURE.md").read_text(encoding="utf-8"))
        self.assertLessEqual(count, 1500, f"ARCHITECTURE.md has {count} words")

    def test_words_are_counted_without_table_rules(self):
        self.assertEqual(words("| a | b-c |\n|---|---|\n`x/` d."), 4)


if __name__ == "__main__":
    unittest.main()
