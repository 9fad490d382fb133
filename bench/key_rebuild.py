#!/usr/bin/python3
"""The rebuild as a user meets it: the real viewer on a display, lit, brought to N x N by the
frame timer probe's keys (or, for the Windows viewer under Wine, by the same keys through XTest),
then driven by real key presses (XTest, as a keyboard's) in rounds of `m`, `m`, `n`, pressed
first as a frame starts (right after the line of the key before) and then at random moments of
the frame (a random wait of up to one frame after that line). Each key is timed from its press
to the "Number of triangles" line on the viewer's standard output, and from the
"Computes/Recomputes patch triangles" message before it, the rebuild itself as the viewer runs
it. The frame's time is the median time between the window's frames before the keys, counted
by the DAMAGE extension. Whether a key's mesh goes to fresh arrays (more triangles than the
viewer's arrays hold) or in place is worked out by the arrays' own rule. In the same rounds,
alternating with the keys, the memory floor of a mesh with normals, at the benchmark's size
nearest N, runs in a fresh benchmark process. Prints two Markdown tables.

Usage: key_rebuild.py [--windows VIEWER_EXE] BUILD_FOLDER ROUNDS N [N ...]
       key_rebuild.py [--windows VIEWER_EXE] --brief BUILD_FOLDER   (one round at 300 x 300)
(DISPLAY set, and WINEPREFIX for the Windows viewer; cores as the caller pins)"""
import ctypes
import json
import os
import random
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
BRIEF_SAMPLES = 300  # two slices of the draw, a frame of a few milliseconds
# The moments of a frame at which keys are pressed: as it starts, and anywhere in it.
MOMENTS = ("frame start", "random")


def triangles(curves, evaluations):
    return 2 * (curves - 1) * (evaluations - 1)


class Viewer:
    def __init__(self, build, samples, display, windows_viewer=None):
        steps = samples - DEFAULT_SAMPLES
        keys = "m" * steps + "j" * steps + "p"
        if windows_viewer:
            # No probe loads into a Windows program: the keys go through the display, where the
            # viewer takes those that came together in one rebuild.
            command, environment, frame_times = ["wine", windows_viewer], dict(os.environ), None
        else:
            probes = os.path.join(build, "bench")
            command = [os.path.join(build, "velmora")]
            environment = dict(os.environ, LD_PRELOAD="libvelmora_frame_timer_probe.so",
                               LD_LIBRARY_PATH=probes, VELMORA_PROBE_KEYS=keys)
            # The probe writes its frame times to descriptor 3, which must not be left for the
            # viewer to open its display connection on.
            frame_times = os.open(os.devnull, os.O_WRONLY)
        self.process = subprocess.Popen(
            command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=environment,
            preexec_fn=(lambda: os.dup2(frame_times, 3)) if frame_times is not None else None,
            pass_fds=(3,) if frame_times is not None else ())
        if frame_times is not None:
            os.close(frame_times)
        self.unread = b""
        self.counts = [samples, samples]
        self.capacity = triangles(samples, samples)
        self.window = display.focus("Velmora")
        if windows_viewer:
            for key in keys:
                display.press(key)
        self.wait_for_count(self.capacity)
        # Lines of keys taken in more than one rebuild come close together; the keys start after.
        self.wait_for_quiet(1.5)
        self.frame_seconds = display.frame_seconds(self.window, 8)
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

    def wait_for_quiet(self, seconds):
        """Reads and drops the output until none has come for `seconds`."""
        while select.select([self.process.stdout], [], [], seconds)[0]:
            if not os.read(self.process.stdout.fileno(), 65536):
                sys.exit("key_rebuild.py: the viewer ended")
        self.unread = b""

    def wait_for_count(self, count):
        while True:
            _, text = self.read_until(NUMBER_OF_TRIANGLES)
            if int(NUMBER_OF_TRIANGLES.search(text).group(1)) == count:
                return

    def press(self, display, key, wait):
        """After `wait` seconds, press and release `key`; (key to line, rebuild, fresh arrays) in
        seconds."""
        axis, step = {"m": (0, 1), "n": (0, -1)}[key]
        # Held at the cap, a step still rebuilds, at the same counts.
        self.counts[axis] = min(max(self.counts[axis] + step, MIN_SAMPLES), MAX_SAMPLES)
        count = triangles(*self.counts)
        # FloatArray::resize: kept from the size held down to half of it.
        fresh = not (count <= self.capacity and self.capacity // 2 <= count)
        if fresh:
            self.capacity = count
        time.sleep(wait)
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
    """This script's own connection to the display, which presses keys as a keyboard would and
    counts a window's frames by the DAMAGE extension's reports."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.xdamage = ctypes.CDLL("libXdamage.so.1")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XPending.argtypes = [ctypes.c_void_p]
        self.x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                ctypes.c_ulong]
        self.xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p] + [
            ctypes.POINTER(ctypes.c_int)] * 2
        self.xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.xdamage.XDamageCreate.restype = ctypes.c_ulong
        self.xdamage.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                                 ctypes.c_ulong]
        self.xdamage.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("key_rebuild.py: cannot open the display")

    def focus(self, title):
        """Waits for the window and gives it the input focus; its id."""
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", title],
                                check=True, capture_output=True, text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        return int(window)

    def press(self, key):
        code = self.x11.XKeysymToKeycode(self.display, ord(key))
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)

    def frame_seconds(self, window, count):
        """The median time between `count` + 1 frames the window shows."""
        event_base, error_base = ctypes.c_int(), ctypes.c_int()
        if not self.xdamage.XDamageQueryExtension(self.display, ctypes.byref(event_base),
                                                  ctypes.byref(error_base)):
            sys.exit("key_rebuild.py: the display has no DAMAGE extension")
        report_non_empty = 3
        damage = self.xdamage.XDamageCreate(self.display, window, report_non_empty)
        event = ctypes.create_string_buffer(192)  # an XEvent
        times = []
        deadline = time.monotonic() + TIMEOUT
        while len(times) < count + 1:
            self.xdamage.XDamageSubtract(self.display, damage, 0, 0)
            self.x11.XFlush(self.display)
            while not self.x11.XPending(self.display):
                if time.monotonic() > deadline:
                    sys.exit("key_rebuild.py: the viewer stopped drawing")
                select.select([self.x11.XConnectionNumber(self.display)], [], [], 0.05)
            self.x11.XNextEvent(self.display, event)
            if ctypes.c_int.from_buffer(event).value == event_base.value:  # XDamageNotify
                times.append(time.monotonic())
                deadline = times[-1] + TIMEOUT
        self.xdamage.XDamageDestroy(self.display, damage)
        self.x11.XFlush(self.display)
        # The first report may be of a frame drawn before the count began.
        return statistics.median(b - a for a, b in zip(times[1:], times[2:]))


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
    arguments = sys.argv[1:]
    windows_viewer = None
    if arguments[:1] == ["--windows"]:
        windows_viewer, arguments = arguments[1], arguments[2:]
    if arguments[:1] == ["--brief"]:
        build, rounds, sizes = arguments[1], 1, [BRIEF_SAMPLES]
    else:
        build, rounds, sizes = arguments[0], int(arguments[1]), [int(n) for n in arguments[2:]]
    display = Display()
    # The same moments from run to run.
    moments = random.Random(1)
    rebuild_rows, frame_rows = [], []
    for samples in sizes:
        viewer = Viewer(build, samples, display, windows_viewer)
        frame_ms = viewer.frame_seconds * 1e3
        timed = {(moment, fresh): [] for moment in MOMENTS for fresh in (True, False)}
        floors = []
        for _ in range(rounds):
            for moment in MOMENTS:
                for key in "mmn":
                    wait = 0 if moment == "frame start" else moments.uniform(0, viewer.frame_seconds)
                    to_line, rebuild, fresh = viewer.press(display, key, wait)
                    timed[moment, fresh].append((to_line * 1e3, rebuild * 1e3))
            floors.append(floor_ms(build, samples))
        viewer.close()
        for moment in MOMENTS:
            for fresh in (True, False):
                if not timed[moment, fresh]:
                    continue
                to_line = [t for t, _ in timed[moment, fresh]]
                rebuild = [r for _, r in timed[moment, fresh]]
                rebuild_rows.append(
                    f"| {samples} | {moment} | {'fresh' if fresh else 'in place'} "
                    f"| {len(to_line)} | {describe(to_line)} | {describe(rebuild)} "
                    f"| {floor_size(samples)} | {min(floors):.1f} "
                    f"({min(floors):.1f}–{max(floors):.1f}) "
                    f"| {statistics.median(rebuild) / min(floors):.2f} |")
            to_line = [t for fresh in (True, False) for t, _ in timed[moment, fresh]]
            frame_rows.append(f"| {samples} | {moment} | {len(to_line)} | {describe(to_line)} "
                              f"| {frame_ms:.1f} | **{statistics.median(to_line) / frame_ms:.2f}** |")
    print("| N = M at the start, lit | key pressed at | keys | key to line ms "
          "| frame ms | median key to line / frame |")
    print("|---:|:---|---:|---:|---:|---:|")
    print("\n".join(frame_rows))
    print()
    print("| N = M at the start, lit | key pressed at | arrays | keys | key to line ms "
          "| of which the rebuild ms | floor at N = M | floor ms, best (range) "
          "| rebuild / best floor |")
    print("|---:|:---|:---|---:|---:|---:|---:|---:|---:|")
    print("\n".join(rebuild_rows))


if __name__ == "__main__":
    main()
