#!/usr/bin/python3
"""The rebuild as a user meets it: the real viewer on a display, lit, brought near N x N by the
frame timer probe's keys, then driven by real key presses (XTest, as a keyboard's) in rounds of
`m`, `m`, `n`. Each key is timed from its press to the "Number of triangles" line on the viewer's
standard output, and from the "Computes/Recomputes patch triangles" message before it, the
rebuild itself as the viewer runs it. Whether a key's mesh goes to fresh arrays (more triangles
than the viewer's arrays hold) or in place is worked out by the arrays' own rule. In the same
rounds, alternating with the keys, the memory floor of a mesh with normals, at the benchmark's
size nearest N, runs in a fresh benchmark process. Prints a Markdown table.

Usage: key_rebuild.py BUILD_FOLDER ROUNDS N [N ...]   (DISPLAY set; cores as the caller pins)"""
import ctypes
import json
import os
import re
import select
import statistics
import subprocess
import sys
import tempfile
import time

DEFAULT_SAMPLES = 10  # the viewer's counts at start
MIN_SAMPLES, MAX_SAMPLES = 2, 2048  # BezierPatch::kMinSamples, kMaxSamples
NUMBER_OF_TRIANGLES = re.compile(rb"Number of triangles: (\d+)")
REBUILD_STARTS = b"Computes/Recomputes patch triangles"
TIMEOUT = 20.0


def triangles(curves, evaluations):
    return 2 * (curves - 1) * (evaluations - 1)


class Viewer:
    def __init__(self, build, samples):
        keys = "m" * (samples - DEFAULT_SAMPLES) + "j" * (samples - DEFAULT_SAMPLES) + "p"
        probes = os.path.join(build, "bench")
        environment = dict(os.environ, LD_PRELOAD="libvelmora_frame_timer_probe.so",
                           LD_LIBRARY_PATH=probes, VELMORA_PROBE_KEYS=keys)
        # The probe writes its frame times to descriptor 3, which must not be left for the
        # viewer to open its display connection on.
        frame_times = os.open(os.devnull, os.O_WRONLY)
        self.process = subprocess.Popen([os.path.join(build, "velmora")], stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, env=environment,
                                        preexec_fn=lambda: os.dup2(frame_times, 3), pass_fds=(3,))
        os.close(frame_times)
        self.unread = b""
        self.counts = [samples, samples]
        self.capacity = triangles(samples, samples)
        self.wait_for_count(self.capacity)

    def read_until(self, pattern):
        """Reads until `pattern` (bytes or a compiled pattern) is in the output; the time then."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            found = (self.unread.find(pattern) if isinstance(pattern, bytes)
                     else (lambda m: m.end() if m else -1)(pattern.search(self.unread)))
            if found >= 0:
                now = time.monotonic()
                match = self.unread[:found + (len(pattern) if isinstance(pattern, bytes) else 0)]
                self.unread = self.unread[len(match):]
                return now, match
            ready, _, _ = select.select([self.process.stdout], [], [], deadline - time.monotonic())
            chunk = os.read(self.process.stdout.fileno(), 65536) if ready else b""
            if not chunk:
                sys.exit(f"key_rebuild.py: the viewer stopped answering after {self.unread[-200:]!r}")
            self.unread += chunk

    def wait_for_count(self, count):
        while True:
            _, text = self.read_until(NUMBER_OF_TRIANGLES)
            if int(NUMBER_OF_TRIANGLES.search(text).group(1)) == count:
                return

    def press(self, display, key):
        """Press and release `key`; (key to line, rebuild, fresh arrays) in seconds."""
        axis, step = {"m": (0, 1), "n": (0, -1)}[key]
        # Held at the cap, a step still rebuilds, at the same counts.
        self.counts[axis] = min(max(self.counts[axis] + step, MIN_SAMPLES), MAX_SAMPLES)
        count = triangles(*self.counts)
        # FloatArray::resize: kept from the size held down to half of it.
        fresh = not (count <= self.capacity and self.capacity // 2 <= count)
        if fresh:
            self.capacity = count
        display.press(key)
        pressed = time.monotonic()
        started, _ = self.read_until(REBUILD_STARTS)
        ended, text = self.read_until(NUMBER_OF_TRIANGLES)
        assert int(NUMBER_OF_TRIANGLES.search(text).group(1)) == count, text
        return ended - pressed, ended - started, fresh

    def close(self):
        self.process.kill()
        self.process.wait()


class Display:
    """This script's own connection to the display, which presses keys as a keyboard would."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("key_rebuild.py: cannot open the display")

    def focus(self, title):
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title],
                                check=True, capture_output=True, text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)

    def press(self, key):
        code = self.x11.XKeysymToKeycode(self.display, ord(key))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)


# The sizes the memoryFloor benchmark has (bench/sizes.h).
FLOOR_SIZES = (10, 100, 1024, 2048)


def floor_size(samples):
    return min(FLOOR_SIZES, key=lambda size: abs(size - samples))


def floor_ms(build, samples):
    """The one-thread fresh-page floor of the mesh with normals at the nearest size the benchmark
    has, in a fresh process."""
    samples = floor_size(samples)
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([os.path.join(build, "bench", "velmora_bench"),
                        f"--benchmark_filter=^memoryFloor/samples:{samples}/normals:1/huge_pages:1/",
                        "--benchmark_min_time=0.1", f"--benchmark_out={out.name}"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return json.load(open(out.name))["benchmarks"][0]["real_time"]


def describe(values):
    """The median and, in brackets, the range."""
    return f"{statistics.median(values):.1f} ({min(values):.1f}–{max(values):.1f})"


def main():
    build, rounds, sizes = sys.argv[1], int(sys.argv[2]), [int(n) for n in sys.argv[3:]]
    display = Display()
    print("| N = M at the start, lit | arrays | keys | key to line ms | of which the rebuild ms "
          "| floor at N = M | floor ms, best (range) | rebuild / best floor |")
    print("|---:|:---|---:|---:|---:|---:|---:|---:|")
    for samples in sizes:
        viewer = Viewer(build, samples)
        display.focus("Velmora")
        timed = {True: [], False: []}
        floors = []
        for _ in range(rounds):
            for key in "mmn":
                to_line, rebuild, fresh = viewer.press(display, key)
                timed[fresh].append((to_line * 1e3, rebuild * 1e3))
            floors.append(floor_ms(build, samples))
        viewer.close()
        for fresh in (True, False):
            if not timed[fresh]:
                continue
            to_line = [t for t, _ in timed[fresh]]
            rebuild = [r for _, r in timed[fresh]]
            print(f"| {samples} | {'fresh' if fresh else 'in place'} | {len(to_line)} "
                  f"| {describe(to_line)} | {describe(rebuild)} | {floor_size(samples)} "
                  f"| {min(floors):.1f} "
                  f"({min(floors):.1f}–{max(floors):.1f}) "
                  f"| {statistics.median(rebuild) / min(floors):.2f} |")


if __name__ == "__main__":
    main()
