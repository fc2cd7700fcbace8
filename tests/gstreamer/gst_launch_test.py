#!/usr/bin/env python3
"""The GStreamer element `brivane` in gst-launch-1.0 and gst-inspect-1.0, headless.

Each frame case draws snow over a plate this script makes (ARGB, or ARGB64
with 16-bit words all over the range) and compares every frame byte for byte with
`brivane render --input <the plate as PNG files>` at the caps' rate: 8-bit
frames by `--checksum` (the element's ARGB bytes are the command's canonical
bytes), 16-bit frames against the 16-bit PNG files the command writes.

Usage: gst_launch_test.py CASE --brivane BIN --plugin-dir DIR --sanitized 0|1
       gst_launch_test.py CASE --brivane BIN --installed   (the element as installed)
Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
"""

import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from case_outcome import Failed, Skipped, need, run  # noqa: E402
from host_frames import FrameCase, run_named_case  # noqa: E402

WIDTH, HEIGHT = 160, 96


# --- Plates and PNG files ----------------------------------------------

# Seconds a refused pipeline gets before it counts as stuck (see gst_refused).
REFUSAL_WAIT = 20


def plate_frames(frames, deep):
    """Raw ARGB (8-bit) or ARGB64 (16-bit native words) frames: straight alpha
    that varies on the right half, colours that move from frame to frame and,
    at 16 bits, words spread over the whole range, odd and even, not multiples of 257."""
    out = []
    for n in range(frames):
        words = []
        for y in range(HEIGHT):
            for x in range(WIDTH):
                if deep:
                    a = 65535 if x < WIDTH // 2 else (x * 977 + y * 131 + n * 7919) % 65536
                    words += [a, (x * 409 + n * 2741) % 65536, (y * 683 + x * 7) % 65536, (x * y * 13 + n) % 65536]
                else:
                    a = 255 if x < WIDTH // 2 else 40 + (x + 3 * y + 7 * n) % 200
                    words += [a, (x * 5 + n * 11) % 256, (y * 3) % 256, (x + y + n) % 256]
        out.append(struct.pack(f"<{len(words)}H", *words) if deep else bytes(words))
    return out


def png_bytes(argb, deep):
    """One RGBA PNG of a raw ARGB or ARGB64 frame (16-bit samples big-endian, as PNG stores them)."""
    size = 2 if deep else 1
    pixel = 4 * size
    rgba = bytearray(len(argb))
    for channel, source in ((0, 1), (1, 2), (2, 3), (3, 0)):
        for byte in range(size):
            # PNG is big-endian; the frame's words are little-endian.
            rgba[channel * size + byte::pixel] = argb[source * size + (size - 1 - byte)::pixel]
    row = WIDTH * pixel
    raw = b"".join(b"\0" + bytes(rgba[y * row:(y + 1) * row]) for y in range(HEIGHT))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 16 if deep else 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 1)) + chunk(b"IEND", b"")


def rgba64_from_argb64(data):
    out = bytearray(len(data))
    for channel, source in ((0, 1), (1, 2), (2, 3), (3, 0)):
        out[channel * 2::8] = data[source * 2::8]
        out[channel * 2 + 1::8] = data[source * 2 + 1::8]
    return bytes(out)


def split_frames(data, frame_bytes, what):
    if not data or len(data) % frame_bytes != 0:
        raise Failed(f"{what} holds {len(data)} bytes, not whole {WIDTH}x{HEIGHT} frames")
    return [data[i:i + frame_bytes] for i in range(0, len(data), frame_bytes)]


class Case(FrameCase):
    def __init__(self, options, work):
        super().__init__(options.brivane, work)
        if options.installed:
            self.env.pop("GST_PLUGIN_PATH", None)
        else:
            self.plugin_dir = os.path.abspath(options.plugin_dir)
            self.env["GST_PLUGIN_PATH"] = self.plugin_dir
        self.env.pop("GST_PLUGIN_PATH_1_0", None)

    def pngs(self, plate):
        """The plate's PNG files, as brivane render --input reads them."""
        return self.path(plate + ".%04d.png")

    def gst(self, *pipeline, expect_ok=True, verbose=False, env=None):
        return run([need("gst-launch-1.0"), "-v" if verbose else "-q", *pipeline], env or self.env, self.work,
                   expect_ok)

    def make_plate(self, name, frames, deep):
        """The plate as one raw file for GStreamer and PNG files for brivane render."""
        raw = plate_frames(frames, deep)
        with open(self.path(name + ".raw"), "wb") as f:
            f.write(b"".join(raw))
        for n, frame in enumerate(raw):
            with open(self.path(f"{name}.{n:04d}.png"), "wb") as f:
                f.write(png_bytes(frame, deep))
        return name

    def snow(self, plate, deep, rate, properties, out, caps_extra=""):
        fmt = "argb64" if deep else "argb"
        self.gst("filesrc", f"location={self.path(plate + '.raw')}", "!", "rawvideoparse", f"format={fmt}",
                 f"width={WIDTH}", f"height={HEIGHT}", f"framerate={rate}", *([caps_extra] if caps_extra else []),
                 "!", "brivane", *properties, "!", "filesink", f"location={self.path(out)}")
        return open(self.path(out), "rb").read()

    def render_16bit(self, plate, rate, first, last, flags=()):
        """The 16-bit PNG files brivane render writes, as raw RGBA64 little-endian frames."""
        pattern = self.path(f"expected-{plate}-%04d.png")
        run([self.brivane, "render", "--input", self.pngs(plate), "--fps", rate, "--frames",
             f"{first}-{last}", "--out", pattern, "--quiet", *flags], self.env, self.work)
        raw = self.path(f"expected-{plate}.raw")
        run([need("ffmpeg"), "-nostdin", "-hide_banner", "-loglevel", "error", "-start_number", str(first), "-i",
             pattern, "-f", "rawvideo", "-pix_fmt", "rgba64le", "-y", raw], self.env, self.work)
        return split_frames(open(raw, "rb").read(), WIDTH * HEIGHT * 8, raw)

    def check_8bit(self, what, plate, rate, properties, flags, frames, out):
        got = [hashlib.sha256(f).hexdigest() for f in
               split_frames(self.snow(plate, False, rate, properties, out), WIDTH * HEIGHT * 4, out)]
        self.compare(what, got, self.expected(self.pngs(plate), rate, 0, frames - 1, flags))
        return got

    def check_16bit(self, what, plate, rate, properties, flags, frames, out):
        got = [rgba64_from_argb64(f) for f in
               split_frames(self.snow(plate, True, rate, properties, out), WIDTH * HEIGHT * 8, out)]
        self.compare(what, got, self.render_16bit(plate, rate, 0, frames - 1, flags))

    # --- Frames ----------------------------------------------------------

    SETTINGS = (["amount=2000", "speed=1.5", "frequency=1.5", "flake-size=3", "source-depth=0.5", "opacity=0.8",
                 "shutter-angle=180"],
                ["--amount", "2000", "--speed", "1.5", "--frequency", "1.5", "--flake-size", "3", "--source-depth",
                 "0.5", "--opacity", "0.8", "--shutter-angle", "180"])
    RISING = (["speed=-1", "quality=draft", "shutter-angle=270", "amplitude=4"],
              ["--speed", "-1", "--quality", "draft", "--shutter-angle", "270", "--amplitude", "4"])

    def case_argb(self):
        plate = self.make_plate("plate", 8, deep=False)
        self.check_8bit("ARGB at 25 fps, every slider and a 180 degree shutter", plate, "25/1", *self.SETTINGS, 8,
                        "argb-25.raw")
        self.check_8bit("ARGB at 30000/1001, rising snow, draft, 270 degrees", plate, "30000/1001", *self.RISING, 8,
                        "argb-ntsc.raw")

    def case_argb64(self):
        plate = self.make_plate("deep", 6, deep=True)
        self.check_16bit("ARGB64 at 25 fps, every slider and a 180 degree shutter", plate, "25/1", *self.SETTINGS, 6,
                         "argb64-25.raw")
        self.check_16bit("ARGB64 at 30000/1001, rising snow, draft, 270 degrees", plate, "30000/1001", *self.RISING,
                         6, "argb64-ntsc.raw")

    def case_rate_from_caps(self):
        """The same frames at three rates: each as the command draws them at that rate, and frame 0
        differs between them (a guessed or default rate would give one of them everywhere)."""
        plate = self.make_plate("plate", 4, deep=False)
        first = {}
        for rate in ("25/1", "30000/1001", "50/1"):
            got = self.check_8bit(f"ARGB at {rate}, speed 2, 180 degrees", plate, rate,
                                  ["speed=2", "shutter-angle=180"], ["--speed", "2", "--shutter-angle", "180"], 4,
                                  f"rate-{rate.replace('/', '-')}.raw")
            first[rate] = got[0]
        if len(set(first.values())) != 3:
            raise Failed(f"frame 0 is the same at two rates: {first}")

    def case_pixel_aspect(self):
        """The caps' pixel aspect ratio reaches the effect as --pixel-aspect does."""
        plate = self.make_plate("plate", 3, deep=False)
        got = [hashlib.sha256(f).hexdigest() for f in split_frames(
            self.snow(plate, False, "25/1", ["flake-size=4"], "aspect.raw", caps_extra="pixel-aspect-ratio=16/11"),
            WIDTH * HEIGHT * 4, "aspect.raw")]
        self.compare("ARGB with pixel-aspect-ratio 16/11", got,
                     self.expected(self.pngs(plate), "25/1", 0, 2, ["--flake-size", "4", "--pixel-aspect", "16/11"]))
        if got == self.expected(self.pngs(plate), "25/1", 0, 2, ["--flake-size", "4"]):
            raise Failed("the pixel aspect ratio changed nothing")

    def live_frames(self, deep, rate, properties, name):
        """A live videotestsrc teed into the raw source and the snow, with each snow buffer's time."""
        fmt = "ARGB64" if deep else "ARGB"
        done = self.gst("videotestsrc", "is-live=true", "num-buffers=6", "pattern=ball",
                        "background-color=0x40102030", "!",
                        f"video/x-raw,format={fmt},width={WIDTH},height={HEIGHT},framerate={rate}", "!", "tee",
                        "name=t", "t.", "!", "queue", "!", "filesink", f"location={self.path(name + '-source.raw')}",
                        "t.", "!", "queue", "!", "brivane", *properties, "!", "identity", "silent=false", "!",
                        "filesink", f"location={self.path(name + '-snow.raw')}", verbose=True)
        times = [int(h) * 3600 * 10**9 + int(m) * 60 * 10**9 + int(s) * 10**9 + int(ns.ljust(9, "0"))
                 for h, m, s, ns in re.findall(r"pts: (\d+):(\d\d):(\d\d)\.(\d+)", done.stdout)]
        frame_bytes = WIDTH * HEIGHT * (8 if deep else 4)
        source = split_frames(open(self.path(name + "-source.raw"), "rb").read(), frame_bytes, "the live source")
        snow = split_frames(open(self.path(name + "-snow.raw"), "rb").read(), frame_bytes, "the live snow")
        if not (len(times) == len(source) == len(snow)):
            raise Failed(f"live run: {len(times)} times, {len(source)} source and {len(snow)} snow frames")
        num, den = (int(v) for v in rate.split("/"))
        frames = [(t * num * 2 + den * 10**9) // (den * 10**9 * 2) for t in times]  # the nearest frame
        # Each source frame as the plate of the frame its time falls on.
        for frame, data in zip(frames, source):
            with open(self.path(f"{name}.{frame:04d}.png"), "wb") as f:
                f.write(png_bytes(data, deep))
        if frames != list(range(frames[0], frames[0] + len(frames))):
            raise Failed(f"the live frames are not consecutive: {frames} (times {times})")
        print(f"live source at {rate}: buffers at {[t / 1e6 for t in times]} ms are frames {frames}")
        return frames, snow

    def case_live(self):
        frames, snow = self.live_frames(False, "25/1", self.SETTINGS[0], "live8")
        self.compare("live ARGB at 25 fps", [hashlib.sha256(f).hexdigest() for f in snow],
                     self.expected(self.pngs("live8"), "25/1", frames[0], frames[-1], self.SETTINGS[1]))
        frames, snow = self.live_frames(True, "30000/1001", self.RISING[0], "live16")
        self.compare("live ARGB64 at 30000/1001", [rgba64_from_argb64(f) for f in snow],
                     self.render_16bit("live16", "30000/1001", frames[0], frames[-1], self.RISING[1]))

    # --- Refusals and formats ---------------------------------------------

    def gst_refused(self, *pipeline):
        """Runs a pipeline the element refuses while prerolling: its exit code
        and everything it printed. gst-launch-1.0 (1.22) hears an error from a
        streaming thread by quitting its main loop there and then; an error
        posted before that loop has started is lost, and it then waits for
        ever on a pipeline that cannot preroll. A refusal at the first caps
        can come that early, so a run that printed gst-launch's own verdict
        and then hung is ended here and counts as refused."""
        args = [need("gst-launch-1.0"), "-q", *pipeline]
        try:
            done = subprocess.run(args, env=self.env, cwd=self.work, stdin=subprocess.DEVNULL, capture_output=True,
                                  text=True, errors="replace", timeout=REFUSAL_WAIT)
            return done.returncode, done.stdout + done.stderr
        except subprocess.TimeoutExpired as stuck:
            text = "".join(part.decode(errors="replace") if isinstance(part, bytes) else part
                           for part in (stuck.stdout, stuck.stderr) if part)
            if "doesn't want to preroll" not in text:
                raise Failed(f"gst-launch-1.0 neither refused nor finished within {REFUSAL_WAIT} s:\n{text}")
            print(f"gst-launch-1.0 printed its error, lost it and waited; ended after {REFUSAL_WAIT} s")
            return None, text

    def case_variable_rate(self):
        code, text = self.gst_refused(
            "videotestsrc", "num-buffers=3", "!",
            f"video/x-raw,format=ARGB,width={WIDTH},height={HEIGHT},framerate=0/1", "!", "brivane", "!", "fakesink")
        said = [line for line in text.splitlines() if "fixed frame rate" in line]
        if code == 0 or len(said) != 1 or "0/1" not in said[0] or "videorate" not in said[0]:
            raise Failed(f"a variable rate: exit {code}, expected one line naming 0/1 and videorate:\n{text}")
        print(f"a variable rate is refused, once: {said[0]}")

    def negotiated_format(self, source_format):
        done = self.gst("videotestsrc", "num-buffers=1", "!",
                        f"video/x-raw,format={source_format},width={WIDTH},height={HEIGHT},framerate=25/1", "!",
                        "videoconvert", "!", "brivane", "name=snow", "!", "fakesink", verbose=True)
        formats = re.findall(r":snow\.GstPad:sink: caps = video/x-raw,[^\n]*format=\(string\)(\w+)", done.stdout)
        if not formats:
            raise Failed(f"no caps on brivane's sink pad in:\n{done.stdout}")
        return formats[0]

    def case_deep_sources(self):
        """Deeper sources reach the effect at 16 bits through videoconvert; 8-bit ones at 8."""
        for source, expected in (("I420_10LE", "ARGB64"), ("Y444_16LE", "ARGB64"), ("RGBA64_LE", "ARGB64"),
                                 ("GRAY16_LE", "ARGB64"), ("I420", "ARGB"), ("RGBA", "ARGB"), ("NV12", "ARGB")):
            got = self.negotiated_format(source)
            if got != expected:
                raise Failed(f"a {source} source reaches brivane as {got}, not {expected}")
            print(f"{source} source: brivane negotiates {got}")

    def case_inspect(self):
        done = run([need("gst-inspect-1.0"), "brivane"], self.env, self.work, expect_ok=False)
        if done.returncode != 0:
            raise Failed(f"gst-inspect-1.0 does not know brivane:\n{done.stdout}{done.stderr}")
        text = done.stdout
        filename = re.search(r"Filename +(\S+)", text)
        where = getattr(self, "plugin_dir", "/usr/")
        # A merged /usr shows /lib for /usr/lib.
        if filename is None or not os.path.realpath(filename.group(1)).startswith(where):
            raise Failed(f"gst-inspect-1.0 brivane shows the element from elsewhere than {where}:\n{text}")
        print(f"the element: {filename.group(1)}")
        blocks = dict(re.findall(r"\n  ([a-z-]+) +: (.*?)(?=\n  [a-z-]+ +: |\n\n|\Z)", text, re.S))
        # name: (meaning shown, range and default as gst-inspect prints them)
        expected = {
            "amount": ("2.5 flakes per unit", r"Range: +0 - +32000 Default: +1000 "),
            "speed": ("256 scene units per second", r"Range: +-30 - +30 Default: +1 "),
            "amplitude": ("Sideways sway", r"Range: +0 - +50 Default: +2 "),
            "frequency": ("Sway cycles per second", r"Range: +0 - +10 Default: +1 "),
            "flake-size": ("2 pixels per unit", r"Range: +0 - +50 Default: +2 "),
            "source-depth": ("0 in front of all", r"Range: +0 - +1 Default: +1 "),
            "opacity": ("1 = opaque", r"Range: +0 - +1 Default: +0.5 "),
            "shutter-angle": ("degrees", r"Range: +-720 - +720 Default: +0 "),
            "quality": ("draft", r'Default: 1, "high"'),
        }
        for name, (meaning, numbers) in expected.items():
            block = blocks.get(name)
            if block is None:
                raise Failed(f"gst-inspect-1.0 brivane does not show the property {name}:\n{text}")
            if meaning not in block or not re.search(numbers, block) or "controllable" not in block:
                raise Failed(f"property {name} lacks '{meaning}', '{numbers}' or controllable:\n{block}")
        for value in (r"\(1\): high", r"\(0\): draft"):
            if not re.search(value, blocks["quality"]):
                raise Failed(f"quality does not offer {value}:\n{blocks['quality']}")
        if "ARGB64" not in text or "ARGB" not in text:
            raise Failed(f"the pad templates lack ARGB and ARGB64:\n{text}")
        print("gst-inspect-1.0 brivane shows the nine properties with their meanings, ranges and defaults, "
              "controllable")
        blacklisted = run([need("gst-inspect-1.0"), "-b"], self.env, self.work).stdout
        if "brivane" in blacklisted:
            raise Failed(f"GStreamer took a file of ours for a broken plug-in:\n{blacklisted}")
        print("GStreamer's scanner passes the effect library by")

    def case_missing_library(self):
        """The element without its library: gst-inspect still shows it; a run stops with one line naming the file."""
        if not hasattr(self, "plugin_dir"):
            raise Skipped("needs the built element to copy")
        alone = self.path("alone")
        os.makedirs(alone)
        shutil.copy(os.path.join(self.plugin_dir, "libgstbrivane.so"), alone)
        env = dict(self.env)
        env["GST_PLUGIN_PATH"] = alone
        env["GST_REGISTRY"] = self.path("alone-registry.bin")
        shown = run([need("gst-inspect-1.0"), "brivane"], env, self.work, expect_ok=False)
        if shown.returncode != 0 or "flake-size" not in shown.stdout:
            raise Failed(f"without its library gst-inspect-1.0 brivane fails:\n{shown.stdout}{shown.stderr}")
        done = self.gst("videotestsrc", "num-buffers=2", "!", "video/x-raw,format=ARGB,framerate=25/1", "!",
                        "brivane", "!", "fakesink", expect_ok=False, env=env)
        beside = os.path.join(alone, "brivane")
        said = [line for line in (done.stdout + done.stderr).splitlines()
                if line.startswith("ERROR") and beside in line]
        if done.returncode == 0 or len(said) != 1:
            raise Failed(f"without its library: exit {done.returncode}, expected one error naming {beside}:\n"
                         f"{done.stdout}{done.stderr}")
        print(f"without its library: {said[0]}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case")
    parser.add_argument("--brivane", required=True)
    parser.add_argument("--installed", action="store_true")
    parser.add_argument("--plugin-dir")
    parser.add_argument("--sanitized", default="0")
    options = parser.parse_args()
    if not options.installed and not options.plugin_dir:
        parser.error("--plugin-dir is needed unless --installed")
    return run_named_case(Case, options, "brivane-gst-",
                          "its element needs the sanitizer runtime, which gst-launch-1.0 does not load",
                          needs=["gst-launch-1.0"])


if __name__ == "__main__":
    sys.exit(main())
