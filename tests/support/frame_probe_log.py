"""The file bench/frame_probe.so appends to while it watches a program: one
record per pass of the main loop, read back here by the benchmark
(bench/pacing.py) and by the end-to-end tests that count passes in the
process rather than on the screen.

    log = ProbeLog(path)        # LD_PRELOAD=frame_probe.so FRAME_PROBE_OUT=path
    for frame in log.frames():
        frame.t, frame.updates
"""

import dataclasses
from typing import List, Optional, Tuple


@dataclasses.dataclass(frozen=True)
class Frame:
    """One pass of a main loop, as frame_probe.so recorded it."""
    t: float         # CLOCK_MONOTONIC seconds at its start
    updates: int     # the update count its status line drew; -1: none seen
    retrace: int     # retrace_count at its start
    rects: int       # blits to the screen
    pixels: int      # pixels those blits covered


@dataclasses.dataclass(frozen=True)
class ProbeRecord:
    """Everything frame_probe.so wrote into one file."""
    pids: List[int]
    modes: List[Tuple[str, str]]    # (new mode, the dialog's answer)
    frames: List[Frame]
    calls: Optional[Tuple[int, ...]]


class ProbeLog:
    """The file frame_probe.so appends to."""

    def __init__(self, path):
        self.path = path

    def read(self):
        pids, modes, frames, calls = [], [], [], None
        try:
            with open(self.path) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            lines = []
        for line in lines:
            parts = line.split()
            if not parts:
                continue
            if parts[0] == "P":
                pids.append(int(parts[1]))
            elif parts[0] == "M":
                modes.append((parts[1], parts[2]))
            elif parts[0] == "F" and len(parts) == 6:
                frames.append(Frame(float(parts[1]), int(parts[2]), int(parts[3]),
                                    int(parts[4]), int(parts[5])))
            elif parts[0] == "C":
                calls = tuple(int(p) for p in parts[1:])
        return ProbeRecord(pids, modes, frames, calls)

    def frames(self):
        return self.read().frames
