#!/usr/bin/env python3
"""bench/run-all reads the figure each target judges from the benches' own lines: a line of memory judges the size
its line calls a peak, wherever other sizes stand beside it, a ratio line its ratio, and every target of a line its
own figure and verdict."""
import importlib.machinery
import importlib.util
import os
import unittest

RUN_ALL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "bench", "run-all")


def load_run_all():
    loader = importlib.machinery.SourceFileLoader("run_all", RUN_ALL)
    spec = importlib.util.spec_from_loader("run_all", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


run_all = load_run_all()

# (what, a bench's line, the (figure, verdict) of each target it names in order)
LINES = [
    ("the reader's peak before the cell text's size",
     "Workbook reader: peak 23.5 MiB, cell text 12.9 MiB (target under 102.6 MiB): met",
     [(23.5, True)]),
    ("a peak over its bound is missed even where the bench gives no verdict",
     "Workbook reader: peak 123.5 MiB, cell text 12.9 MiB (target under 102.6 MiB)",
     [(123.5, False)]),
    ("the import road's peak by its own label",
     "Import road (the sheet read, its rows placed): peak 82.3 MiB (target under 102.6 MiB): met",
     [(82.3, True)]),
    ("a time and a peak on one line, each with its own target",
     "1,000 one-cell layers of 1024 x 1024 grids (410.2 KB): refused in 31.5 ms (target under 100 ms), peak memory "
     "grew 3.2 MB (target under 100 MB)",
     [(31.5, True), (3.2, True)]),
    ("a peak judged as times the record stays the times",
     "Direct save of 300 pages (146 MiB of page files): peak memory 320 MiB (1.65 times the pages' bytes, target "
     "under 2: met), 210 MiB above the program before the save",
     [(1.65, True)]),
    ("a service's peak against its bound",
     "memory attacks at once (zeroblob loop 9 whole, 15 refused for memory; two records; unread parts): service peak "
     "1131 MiB (target at most 1623 MiB: account 1024 + SQLite heap 576 + the program's own 23): met",
     [(1131, True)]),
    ("the ratio a line names, not the CPU time after it",
     "Reading a sheet: ratio 1.41 (cpu 900 ms; target at most 2): met",
     [(1.41, True)]),
    ("a range of runs judged by its worst end",
     "first open 25-69 ms in 30 runs (target at most 500 ms)",
     [(69, True)]),
    ("ratios with their x and the bench's verdict",
     "FTP 64 MiB: CFtpClient 71.0 ms, libcurl 60.2 ms, ratio 1.18x (target at most 1.2x): met",
     [(1.18, True)]),
    ("a failed transfer misses though its ratio is small",
     "HTTP 64 MiB: DownLoadFile 1.0 ms, libcurl 60.2 ms, ratio 0.02x (target at most 1.1x): MISSED (a transfer failed)",
     [(0.02, False)]),
    ("a line of two targets, a ratio and a time",
     "four 146.5 MiB records side by side / one after another, best of two turns in both orders: 9000 ms / 16000 ms = "
     "0.56 (target at most 1.5); \"210\" p99 meanwhile 61.0 ms (target at most 50); service peak 320 MiB (account "
     "1024 MiB)",
     [(0.56, True), (61.0, False)]),
]


class RunAllReadsEachTargetsFigure(unittest.TestCase):
    def test_lines(self):
        for what, line, expected in LINES:
            with self.subTest(what):
                found = [(figure, verdict) for _, figure, verdict in run_all.targets(line)]
                self.assertEqual(found, expected)


if __name__ == "__main__":
    unittest.main()
