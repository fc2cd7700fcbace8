#!/usr/bin/env python3
"""The native MLT filter inside real hosts, headless: melt (and kdenlive_render)
draw snow over a small generated clip into raw RGBA frames, which are turned
into Brivane's canonical A,R,G,B bytes and compared frame by frame, by SHA-256,
with `brivane render --input <the same frames> --fps R --frames A-B --checksum`
given the same values and keyframes. The projects in data/ are as Kdenlive
22.12 and Shotcut 22.12 saved them.

Usage: melt_frames_test.py CASE --brivane BIN --module-dir DIR --sanitized 0|1
Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
"""

import argparse
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from case_outcome import Failed, need, run  # noqa: E402
from host_frames import FrameCase, argb_sums, run_melt, run_named_case, write_melt_profile  # noqa: E402

WIDTH, HEIGHT = 320, 180

# Values and keyframes in both tongues: MLT's properties, the command's flags.
SNOW = ["amount=2000", "shutter_angle=180"]
SNOW_FLAGS = ["--amount", "2000", "--shutter-angle", "180"]


def keyed(last):
    """Speed building up and Frequency changing over frames 0..last, as MLT
    keyframes and as the command's FRAME:VALUE lists."""
    middle = last // 2
    return ([f"speed=0=1;{last}=5", f"frequency=0=0.5;{middle}=2"],
            ["--speed", f"0:1,{last}:5", "--frequency", f"0:0.5,{middle}:2"])


class MeltCase(FrameCase):
    def __init__(self, options, work):
        super().__init__(options.brivane, work)
        self.module_dir = options.module_dir
        self.env["MLT_REPOSITORY"] = self.module_dir
        self.env.pop("FREI0R_PATH", None)  # no frei0r filter of ours is used here

    def profile(self, rate):
        num, _, den = rate.partition("/")
        return write_melt_profile(self.path(f"profile-{num}-{den or 1}"), num, den or 1, WIDTH, HEIGHT)

    def melt_frames(self, args, out, rate="25", parallel=False, env=None):
        """Runs melt with a raw RGBA file consumer and returns the frames' sums."""
        consumer = ["-consumer", f"avformat:{self.path(out)}", "f=rawvideo", "vcodec=rawvideo", "pix_fmt=rgba",
                    "terminate_on_pause=1"] + (["real_time=-4"] if parallel else [])
        full = [need("melt"), "-profile", self.profile(rate), *args, *consumer]
        done = run_melt(full, self.path(out), env or self.env, self.work)
        return argb_sums(self.path(out), WIDTH, HEIGHT), done.stderr

    def opaque_clip(self, rate, frames):
        plate = self.plate(WIDTH, HEIGHT, rate, frames, alpha=False)
        return plate, self.clip(plate, rate, "clip.mov")

    def renumbered(self, plate, first, last, name):
        """Frames first..last of a plate as a plate of their own from 0."""
        for i, frame in enumerate(range(first, last + 1)):
            shutil.copy(plate % frame, self.path(f"{name}.{i:04d}.png"))
        return self.path(name + ".%04d.png")

    def case_rates_in_order_and_parallel(self):
        for rate, frames in [("25", 12), ("30000/1001", 12), ("50", 16), ("60", 16)]:
            plate = self.plate(WIDTH, HEIGHT, rate, frames, name="plate" + rate.replace("/", "_"))
            clip = self.clip(plate, rate, f"clip{rate.replace('/', '_')}.mov")
            values, flags = keyed(frames - 1)
            expected = self.expected(plate, rate, 0, frames - 1, SNOW_FLAGS + flags)
            args = [clip, "in=0", f"out={frames - 1}", "-filter", "brivane", *SNOW, *values]
            in_order, _ = self.melt_frames(args, "order.rgba", rate)
            self.compare(f"melt {rate} fps in order, keyframed Speed and Frequency, 180 degrees", in_order,
                         expected)
            parallel, _ = self.melt_frames(args, "parallel.rgba", rate, parallel=True)
            self.compare(f"melt {rate} fps with 4 parallel workers (real_time=-4)", parallel, expected)

    def case_in_point(self):
        # A clip trimmed to start at its frame 10 on melt's command line: the
        # filter added after it counts from the in point (0, 1, ...), and so do
        # its keyframes. (Kdenlive's clip effects count the source's frames:
        # kdenlive_project.)
        plate, clip = self.opaque_clip("25", 24)
        values, flags = keyed(11)
        got, _ = self.melt_frames([clip, "in=10", "out=21", "-filter", "brivane", *SNOW, *values], "in.rgba",
                                  parallel=True)
        self.compare("melt, a clip from its frame 10 on", got,
                     self.expected(self.renumbered(plate, 10, 21, "trimmed"), "25", 0, 11, SNOW_FLAGS + flags))

    def case_playlist(self):
        # Two cuts of one clip in a playlist, the filter on the playlist: it
        # counts the playlist's frames, straight across the cut.
        plate, clip = self.opaque_clip("25", 20)
        for frame in range(6):
            shutil.copy(plate % frame, self.path(f"cut.{frame:04d}.png"))
            shutil.copy(plate % (12 + frame), self.path(f"cut.{6 + frame:04d}.png"))
        values, flags = keyed(11)
        properties = "".join(f"<property name=\"{v.split('=', 1)[0]}\">{v.split('=', 1)[1]}</property>"
                             for v in SNOW + values)
        with open(self.path("cuts.mlt"), "w") as f:
            f.write(f"""<?xml version="1.0"?>
<mlt><producer id="clip"><property name="resource">{clip}</property></producer>
<playlist id="cuts"><entry producer="clip" in="0" out="5"/><entry producer="clip" in="12" out="17"/>
<filter><property name="mlt_service">brivane</property>{properties}</filter></playlist></mlt>
""")
        got, _ = self.melt_frames([self.path("cuts.mlt")], "cuts.rgba", parallel=True)
        self.compare("melt, a playlist of two cuts", got,
                     self.expected(self.path("cut.%04d.png"), "25", 0, 11, SNOW_FLAGS + flags))

    def case_sliced(self):
        # threads=0, as some editors set it on filters: the filter draws each
        # frame whole all the same.
        plate = self.plate(WIDTH, HEIGHT, "25", 8)
        clip = self.clip(plate, "25", "clip.mov")
        got, _ = self.melt_frames([clip, "in=0", "out=7", "-filter", "brivane", "threads=0", *SNOW], "sliced.rgba",
                                  parallel=True)
        self.compare("melt with threads=0 on the filter", got, self.expected(plate, "25", 0, 7, SNOW_FLAGS))

    def case_query(self):
        done = run([need("melt"), "-query", "filter=brivane"], self.env, self.work)
        text = done.stdout
        for name in ["Amount", "Speed", "Amplitude", "Frequency", "Flake Size", "Source Depth", "Opacity",
                     "Shutter Angle", "Quality"]:
            if f"title: {name}" not in text:
                raise Failed(f"melt -query does not show the parameter {name}:\n{text}")
        for shown in ["identifier: flake_size", "maximum: 32000", "minimum: -30", "2.5 flakes per unit",
                      "minimum: -720"]:
            if shown not in text:
                raise Failed(f"melt -query does not show '{shown}':\n{text}")
        if text.count("animation: yes") != 8:
            raise Failed(f"not every slider and the shutter can be keyframed:\n{text}")
        print("melt -query shows the nine parameters, eight of them animatable")

    def case_without_library(self):
        # The module alone in a folder of modules, without its brivane/ folder:
        # frames pass through unchanged and one line says why.
        alone = self.path("modules")
        os.mkdir(alone)
        for name in os.listdir(self.module_dir):
            source = os.path.join(self.module_dir, name)
            if name.endswith(".so") and name != "libmltbrivane.so":
                os.symlink(os.path.realpath(source), os.path.join(alone, name))
        shutil.copy(os.path.realpath(os.path.join(self.module_dir, "libmltbrivane.so")),
                    os.path.join(alone, "libmltbrivane.so"))
        env = dict(self.env)
        env["MLT_REPOSITORY"] = alone
        plate = self.plate(WIDTH, HEIGHT, "25", 4)
        clip = self.clip(plate, "25", "clip.mov")
        got, said = self.melt_frames([clip, "in=0", "out=3", "-filter", "brivane", *SNOW], "passed.rgba", env=env)
        plain, _ = self.melt_frames([clip, "in=0", "out=3"], "plain.rgba", env=env)
        if got != plain:
            raise Failed("without the plug-in library the frames did not pass through unchanged")
        told = [line for line in said.splitlines() if "brivane:" in line]
        if len(told) != 1 or "libbrivane.so" not in told[0] or "pass through unchanged" not in told[0]:
            raise Failed(f"expected one line naming the missing library, got:\n{said}")
        print(f"frames passed through; told once: {told[0].strip()}")

    def project(self, name, root):
        text = open(os.path.join(HERE, "data", name)).read().replace("@ROOT@", root)
        path = self.path(name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def case_kdenlive_project(self):
        # Kdenlive's clip effects count the source's frames: the clip starts
        # at its frame 10 (0.4 s), keyframes at 00:00:00.000, 00:00:00.800
        # (Speed) and 00:00:00.400, 00:00:01.000 (Frequency). The project's
        # black track runs 20 minutes: rendered up to out=20.
        plate, _ = self.opaque_clip("25", 50)
        project = self.project("snow.kdenlive", self.work)
        flags = SNOW_FLAGS + ["--speed", "0:1,20:4", "--frequency", "10:0.5,25:2"]
        expected = self.expected(plate, "25", 10, 30, flags)
        got, _ = self.melt_frames([project, "out=20"], "kdenlive.rgba", parallel=True)
        self.compare("melt, a Kdenlive 22.12 project, keyframed Speed and Frequency", got, expected)
        render = shutil.which("kdenlive_render")
        if render is None:
            print("kdenlive_render is not installed: the project was rendered by melt alone")
            return
        # As Kdenlive renders: the project with its consumer in it, through kdenlive_render.
        with open(project) as f:
            text = f.read()
        target = self.path("kdenlive_render.rgba")
        consumer = (f'<consumer mlt_service="avformat" target="{target}" f="rawvideo" vcodec="rawvideo" '
                    'pix_fmt="rgba" real_time="-4" in="0" out="20" terminate_on_pause="1"/>\n</mlt>')
        with open(self.path("render.mlt"), "w") as f:
            f.write(text.replace("</mlt>", consumer))
        env = dict(self.env)
        env["QT_QPA_PLATFORM"] = "offscreen"
        run([render, need("melt"), self.path("render.mlt"), target], env, self.work)
        self.compare("kdenlive_render, the same project", argb_sums(target, WIDTH, HEIGHT), expected)

    def case_shotcut_project(self):
        # Shotcut puts a new filter's in point at the clip's: the clip from
        # source frame 10 is the filter's frame 0, and so are its keyframes.
        plate, _ = self.opaque_clip("25", 50)
        project = self.project("snow.mlt", self.work)
        flags = SNOW_FLAGS + ["--speed", "0:1,20:4", "--frequency", "0:0.5,15:2"]
        got, _ = self.melt_frames([project], "shotcut.rgba", parallel=True)
        self.compare("melt, a Shotcut 22.12 project, keyframed Speed and Frequency", got,
                     self.expected(self.renumbered(plate, 10, 30, "trimmed"), "25", 0, 20, flags))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case")
    parser.add_argument("--brivane", required=True)
    parser.add_argument("--module-dir", required=True)
    parser.add_argument("--sanitized", default="0")
    options = parser.parse_args()
    return run_named_case(MeltCase, options, "brivane-mlt-",
                          "its module needs the sanitizer runtime, which melt does not load", needs=["melt"])


if __name__ == "__main__":
    sys.exit(main())
