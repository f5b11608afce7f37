"""Runs the tests of a GoogleTest executable that a filter selects, and fails when none of them ran
to its end (a filter that no longer matches would otherwise pass with nothing tested):
filtered_gtest.py EXE FILTER"""
import os
import sys
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.environ.get("TARVO_SOURCE_DIR", ""), "tests", "peers"))
import peerkit  # noqa: E402


def completed_tests(report):
    """How many tests the GoogleTest report shows run to their end (not skipped)."""
    return sum(1 for case in ElementTree.parse(report).getroot().iter("testcase")
               if case.get("status") == "run" and case.get("result") == "completed")


def main():
    exe, gtest_filter = sys.argv[1:3]
    code = peerkit.run_gtest(exe, gtest_filter)
    if code != 0:
        return code
    if completed_tests(peerkit.gtest_report(exe)) == 0:
        print(f"filtered_gtest: no test of {os.path.basename(exe)} matching {gtest_filter} ran")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
