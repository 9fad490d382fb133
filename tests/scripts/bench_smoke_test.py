#!/usr/bin/python3
"""bench/smoke.py's choice of cases and its check of their JSON, on lists and reports of its own.

Usage: bench_smoke_test.py SOURCE_DIR"""
import os
import sys
import unittest

# No bytecode cache left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(sys.argv.pop(1), "bench"))
import smoke  # noqa: E402  (found only once its folder is on the path)


def run(name, **fields):
    return dict({"name": name, "run_type": "iteration", "iterations": 3, "real_time": 1.5},
                **fields)


class SmallestCases(unittest.TestCase):
    def test_each_benchmark_keeps_its_smallest_size_in_every_variant(self):
        listed = ["rebuild/samples:100/normals:0/real_time",
                  "rebuild/samples:10/normals:0/real_time",
                  "rebuild/samples:10/normals:1/real_time",
                  "rebuild/samples:2048/normals:1/real_time",
                  "startUp/iterations:10/manual_time",
                  "window/samples:1024/lit:0/manual_time", "window/samples:256/lit:1/manual_time",
                  "driverMemory/samples:50/lit:0", "driverMemory/samples:1010/lit:0"]
        self.assertEqual(smoke.smallest_cases(listed), [
            "rebuild/samples:10/normals:0/real_time", "rebuild/samples:10/normals:1/real_time",
            "startUp/iterations:10/manual_time", "window/samples:256/lit:1/manual_time",
            "driverMemory/samples:50/lit:0"])


class Failures(unittest.TestCase):
    picked = ["a/samples:10", "b/samples:10"]
    cases = [
        ("every case with a result", [run("a/samples:10"), run("b/samples:10")], []),
        ("a case missing", [run("a/samples:10")], ["b/samples:10: no result"]),
        ("only an aggregate of a case", [run("a/samples:10"),
                                         run("b/samples:10", run_type="aggregate")],
         ["b/samples:10: no result"]),
        ("a case that erred", [run("a/samples:10"),
                               run("b/samples:10", error_occurred=True, error_message="no GL")],
         ["b/samples:10: no GL"]),
        ("a case without iterations", [run("a/samples:10", iterations=0), run("b/samples:10")],
         ["a/samples:10: no iterations or no time"]),
        ("a case without a time", [run("a/samples:10"), run("b/samples:10", real_time=0)],
         ["b/samples:10: no iterations or no time"]),
        ("an empty report", [], ["a/samples:10: no result", "b/samples:10: no result"]),
    ]

    def test_each_case_of_the_table(self):
        for name, runs, expected in self.cases:
            with self.subTest(name):
                self.assertEqual(smoke.failures(self.picked, {"benchmarks": runs}), expected)


if __name__ == "__main__":
    unittest.main()
