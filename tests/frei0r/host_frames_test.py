#!/usr/bin/env python3
"""The frei0r filter inside real hosts, headless: each case has ffmpeg, melt or
GStreamer draw snow over a small generated plate into raw RGBA frames, turns
them into Brivane's canonical A,R,G,B bytes and compares each frame's SHA-256
with `brivane render --input <the same plate> --fps R --frames A-B --checksum`.

Usage: host_frames_test.py CASE --brivane BIN --frei0r-dir DIR --share-dir DIR --sanitized 0|1
       host_frames_test.py CASE --brivane BIN --installed     (the filter as installed: no FREI0R_PATH)
Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
"""

import argparse
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from case_outcome import Failed, Skipped, need, run  # noqa: E402
from host_frames import FrameCase, argb_sums, run_melt, run_named_case, write_melt_profile  # noqa: E402


def mlt_data_folder():
    for folder in ("/usr/share/mlt-7", "/usr/local/share/mlt-7"):
        if os.path.isdir(os.path.join(folder, "frei0r")):
            return folder
    raise Skipped("MLT's data folder (share/mlt-7) was not found")


class Case(FrameCase):
    def __init__(self, options, work):
        super().__init__(options.brivane, work)
        self.frei0r_dir = options.frei0r_dir
        self.share_dir = options.share_dir
        self.installed = getattr(options, "installed", False)
        if self.installed:
            self.env.pop("FREI0R_PATH", None)  # the hosts' own folders
        else:
            self.env["FREI0R_PATH"] = self.frei0r_dir
        self.env.pop("BRIVANE_FREI0R_TIME_UNIT", None)

    # --- ffmpeg ---------------------------------------------------------

    def ffmpeg(self, plate, rate, params, out, width, height, before_input=(), frei0r_path=None):
        ffmpeg = need("ffmpeg")
        env = dict(self.env)
        if frei0r_path is not None:
            env["FREI0R_PATH"] = frei0r_path
        filter_text = "format=rgba,frei0r=filter_name=brivane" + (f":filter_params={params}" if params else "")
        done = run([ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "warning", *before_input,
                    "-framerate", rate, "-start_number", "0", "-i", plate, "-vf", filter_text,
                    "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "rgba", "-y", self.path(out)],
                   env, self.work)
        return argb_sums(self.path(out), width, height), done.stderr

    def need_ffmpeg_frei0r(self):
        done = run([need("ffmpeg"), "-hide_banner", "-filters"], self.env, self.work)
        if " frei0r " not in done.stdout:
            raise Skipped("this ffmpeg has no frei0r filter")

    def case_ffmpeg_25(self):
        self.need_ffmpeg_frei0r()
        plate = self.plate(320, 180, 25, 10)
        # Amount, Speed, Amplitude, Frequency, Flake Size, Source Depth, Opacity, Shutter, Quality, Rate
        got, _ = self.ffmpeg(plate, "25", "0.5|0.75|0.4|0.5|0.6|0.5|0.8|0.5|y|auto", "out.rgba", 320, 180)
        self.compare("ffmpeg 25 fps, sliders and a 180 degree shutter", got,
                     self.expected(plate, "25", 0, 9, ["--amount", "2000", "--speed", "1.5", "--frequency", "1.5",
                                                       "--flake-size", "3", "--source-depth", "0.5",
                                                       "--opacity", "0.8", "--shutter-angle", "180"]))

    def case_ffmpeg_ntsc(self):
        self.need_ffmpeg_frei0r()
        plate = self.plate(320, 180, "30000/1001", 10)
        got, _ = self.ffmpeg(plate, "30000/1001", "0.25|-0.5|0.4|0.3333333333333333|0.4|1|0.5|0.5|n|30000/1001",
                             "set.rgba", 320, 180)
        self.compare("ffmpeg 30000/1001 set, rising snow (Speed -0.5 gives -1), draft, 180 degrees", got,
                     self.expected(plate, "30000/1001", 0, 9,
                                   ["--speed", "-1", "--quality", "draft", "--shutter-angle", "180"]))
        got, _ = self.ffmpeg(plate, "30000/1001", "", "auto.rgba", 320, 180)
        self.compare("ffmpeg 30000/1001 inferred", got, self.expected(plate, "30000/1001", 0, 9))

    def case_ffmpeg_copyts(self):
        self.need_ffmpeg_frei0r()
        plate = self.plate(320, 180, 25, 12)
        # The input starts at 0.2 s and keeps its time: the filter sees 200 ms first.
        got, _ = self.ffmpeg(plate, "25", "0.5|0.75", "later.rgba", 320, 180, before_input=["-copyts", "-ss", "0.2"])
        self.compare("ffmpeg -ss 0.2 -copyts (frames 5-11)", got,
                     self.expected(plate, "25", 5, 11, ["--amount", "2000", "--speed", "1.5"]))
        # At 30000/1001 the first time is 200.2 ms: frame 6, whether the rate is set or inferred
        # (200.2 ms is a whole frame at 30000/1001, not at 25).
        plate = self.plate(320, 180, "30000/1001", 12, name="ntsc")
        got, _ = self.ffmpeg(plate, "30000/1001", "0.5|0.75|0.4|0.3333333333333333|0.4|1|0.5|0.5|y|30000/1001",
                             "ntsc.rgba", 320, 180, before_input=["-copyts", "-ss", "0.2"])
        if len(got) != 6:
            raise Failed(f"ffmpeg -ss 0.2 at 30000/1001 gave {len(got)} frames, not frames 6-11")
        expected = self.expected(plate, "30000/1001", 6, 11, ["--amount", "2000", "--speed", "1.5",
                                                               "--shutter-angle", "180"])
        self.compare("ffmpeg -ss 0.2 -copyts at 30000/1001, Frame Rate set (frames 6-11)", got, expected)
        got, _ = self.ffmpeg(plate, "30000/1001", "0.5|0.75|0.4|0.3333333333333333|0.4|1|0.5|0.5|y|auto",
                             "ntsc-auto.rgba", 320, 180, before_input=["-copyts", "-ss", "0.2"])
        self.compare("ffmpeg -ss 0.2 -copyts at 30000/1001, rate inferred (frames 6-11)", got, expected)

    def case_ffmpeg_width_720(self):
        self.need_ffmpeg_frei0r()
        # An RGB plate: ffmpeg converts each frame to RGBA in a buffer whose rows
        # are padded, and then passes its broken time for every frame.
        plate = self.plate(720, 48, 25, 6, alpha=False)
        got, said = self.ffmpeg(plate, "25", "0.25|0.5|0.4|0.3333333333333333|0.4|1|0.5|0.5", "wide.rgba", 720, 48)
        # ffmpeg passes -3.7e20 for every frame here: each renders as the next one.
        self.compare("ffmpeg at width 720 (no time from the host)", got,
                     self.expected(plate, "25", 0, 5, ["--shutter-angle", "180"]))
        if len(set(got)) != len(got):
            raise Failed("the snow stood still: two frames are the same")
        told = [line for line in said.splitlines() if "no frame time" in line]
        if len(told) != 1:
            raise Failed(f"the broken time was told {len(told)} times, not once:\n{said}")
        print(f"told once: {told[0]}")

    def filter_lines(self, said):
        return [line for line in said.splitlines() if line.startswith("brivane frei0r filter:")]

    def case_ffmpeg_widths(self):
        """ffmpeg 5.1 pads each row to 16 pixels: every width is drawn exactly,
        vertical video among them, whether ffmpeg hands the decoded frame over
        (its rows padded alike) or copies it first (and drops its time)."""
        self.need_ffmpeg_frei0r()
        # Amount, Speed, Amplitude, Frequency, Flake Size, Source Depth, Opacity, Shutter, Quality, Rate
        params = "0.5|0.75|0.4|0.3333333333333333|0.4|1|0.5|0.5|y|25"
        flags = ["--amount", "2000", "--speed", "1.5", "--shutter-angle", "180"]
        # 321 and 721: where rows a packed writer never reaches were taken for a
        # host bug zeroing the bottom of every other frame.
        for width, height, frames in ((1080, 1920, 3), (854, 480, 4), (721, 405, 6), (321, 180, 6), (1, 64, 4),
                                      (7680, 16, 3)):
            plate = self.plate(width, height, 25, frames, name=f"w{width}", alpha=width != 1080)
            got, said = self.ffmpeg(plate, "25", params, f"w{width}.rgba", width, height)
            self.compare(f"ffmpeg at {width}x{height}", got, self.expected(plate, "25", 0, frames - 1, flags))
            passed = [line for line in self.filter_lines(said) if "pass through" in line]
            if passed:
                raise Failed(f"at {width}x{height} the frames passed through: {passed}")
        # The issue's own command: testsrc2 straight into the filter, against
        # brivane render of the same frames.
        ffmpeg = need("ffmpeg")
        source = "testsrc2=s=1080x1920:r=25"
        run([ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", source, "-frames:v", "3",
             "-vf", "format=rgba,frei0r=brivane", "-f", "rawvideo", "-pix_fmt", "rgba", "-y", self.path("src.rgba")],
            self.env, self.work)
        run([ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", source, "-frames:v", "3",
             "-start_number", "0", "-y", self.path("src.%04d.png")], self.env, self.work)
        self.compare("ffmpeg -f lavfi -i testsrc2=s=1080x1920:r=25 -vf format=rgba,frei0r=brivane",
                     argb_sums(self.path("src.rgba"), 1080, 1920), self.expected(self.path("src.%04d.png"), "25", 0, 2))

    def case_ffmpeg_rate_advice(self):
        """With a shutter and Frame Rate on auto the first frame fits every
        rate: one line says to set Frame Rate; set, as a decimal too, the
        frames are exact and nothing is said."""
        self.need_ffmpeg_frei0r()
        plate = self.plate(320, 180, 50, 6)
        _, said = self.ffmpeg(plate, "50", "0.5|0.75|0.4|0.3333333333333333|0.4|1|0.5|0.5|y|auto", "auto.rgba", 320, 180)
        told = self.filter_lines(said)
        if len(told) != 1 or "set Frame Rate to the video's frame rate" not in told[0] or "25 fps" not in told[0]:
            raise Failed(f"expected one line advising Frame Rate, got:\n{said}")
        print(f"told once: {told[0]}")
        flags = ["--amount", "2000", "--speed", "1.5", "--shutter-angle", "180"]
        got, said = self.ffmpeg(plate, "50", "0.5|0.75|0.4|0.3333333333333333|0.4|1|0.5|0.5|y|50", "set.rgba", 320, 180)
        self.compare("ffmpeg 50 fps, Frame Rate 50", got, self.expected(plate, "50", 0, 5, flags))
        if self.filter_lines(said):
            raise Failed(f"with Frame Rate set the filter said:\n{said}")
        for decimal, rate in (("59.94", "60000/1001"), ("29.97", "30000/1001"), ("23.976", "24000/1001")):
            plate = self.plate(320, 180, rate, 4, name=decimal)
            got, said = self.ffmpeg(plate, rate, f"0.5|0.75|0.4|0.3333333333333333|0.4|1|0.5|0.5|y|{decimal}",
                                    f"{decimal}.rgba", 320, 180)
            self.compare(f"ffmpeg at {rate}, Frame Rate {decimal}", got, self.expected(plate, rate, 0, 3, flags))
            if self.filter_lines(said):
                raise Failed(f"with Frame Rate {decimal} the filter said:\n{said}")

    def readme_ffmpeg_filter(self):
        """The -vf of the README's ffmpeg line, as users copy it."""
        readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
        for line in open(readme, encoding="utf-8"):
            match = re.match(r'ffmpeg -i \S+ -vf "([^"]*frei0r=brivane[^"]*)"', line.strip())
            if match:
                return match.group(1)
        raise Failed("the README has no ffmpeg line with frei0r=brivane")

    def case_ffmpeg_without_library(self):
        """However the library is unusable, the README's line runs: the same
        parameters are declared, frames pass through, and one line says why."""
        self.need_ffmpeg_frei0r()
        ffmpeg = need("ffmpeg")
        plate = self.plate(160, 90, 25, 4)
        vf = self.readme_ffmpeg_filter()

        def through(filter_text, out, frei0r_path):
            env = dict(self.env)
            env["FREI0R_PATH"] = frei0r_path
            done = run([ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "warning", "-framerate", "25",
                        "-start_number", "0", "-i", plate, "-vf", filter_text, "-f", "rawvideo", "-y",
                        self.path(out)], env, self.work)
            return open(self.path(out), "rb").read(), done.stderr

        # The same chain of formats without the filter: what passing through gives.
        plain, _ = through(",".join(f for f in vf.split(",") if not f.startswith("frei0r=")), "plain.yuv",
                           self.frei0r_dir)
        library = os.path.join(self.frei0r_dir, "brivane", "libbrivane.so")
        states = {
            "missing": lambda path: None,
            "empty": lambda path: open(path, "wb").close(),
            "a folder": lambda path: os.mkdir(path),
            # The filter itself: a shared library without the plug-in's exports.
            "lacking the exports": lambda path: shutil.copy(os.path.join(self.frei0r_dir, "brivane.so"), path),
            # Cut inside its first header; a cut further on is the loader's file check.
            "cut short": lambda path: open(path, "wb").write(open(library, "rb").read(48)),
        }
        for number, (state, make) in enumerate(states.items()):
            alone = self.path(f"alone{number}")
            os.makedirs(os.path.join(alone, "brivane"))
            shutil.copy(os.path.join(self.frei0r_dir, "brivane.so"), alone)
            beside = os.path.join(alone, "brivane", "libbrivane.so")
            make(beside)
            got, said = through(vf, f"passed{number}.yuv", alone)
            if got != plain:
                raise Failed(f"library {state}: the README's line did not pass the frames through unchanged")
            told = [line for line in said.splitlines() if line.startswith("brivane frei0r filter:")]
            if len(told) != 1 or beside not in told[0] or "pass through unchanged" not in told[0]:
                raise Failed(f"library {state}: expected one line naming {beside}, got:\n{said}")
            print(f"library {state}: the README's line passed the frames through; told once: {told[0]}")

    def plain_frames(self, plate, width, height):
        """The plate's frames as ffmpeg hands them to a filter, untouched."""
        run([need("ffmpeg"), "-nostdin", "-hide_banner", "-loglevel", "error", "-framerate", "25", "-start_number",
             "0", "-i", plate, "-vf", "format=rgba", "-f", "rawvideo", "-pix_fmt", "rgba", "-y",
             self.path("plain.rgba")], self.env, self.work)
        return argb_sums(self.path("plain.rgba"), width, height)

    def case_ffmpeg_cut_library(self):
        # The library beside the filter cut short: ffmpeg used to die of SIGBUS.
        self.need_ffmpeg_frei0r()
        plate = self.plate(160, 90, 25, 4)
        plain = self.plain_frames(plate, 160, 90)
        whole = open(os.path.join(self.frei0r_dir, "brivane", "libbrivane.so"), "rb").read()
        for cut in (5000, len(whole) - 1):
            folder = self.path(f"cut-{cut}")
            os.makedirs(os.path.join(folder, "brivane"))
            shutil.copy(os.path.join(self.frei0r_dir, "brivane.so"), folder)
            library = os.path.join(folder, "brivane", "libbrivane.so")
            with open(library, "wb") as f:
                f.write(whole[:cut])
            got, said = self.ffmpeg(plate, "25", "0.5", f"cut-{cut}.rgba", 160, 90, frei0r_path=folder)
            if got != plain:
                raise Failed(f"with the library cut at {cut} bytes the frames did not pass through unchanged")
            told = [line for line in said.splitlines() if line.startswith("brivane frei0r filter:")]
            if (len(told) != 1 or f"cannot load plug-in '{library}'" not in told[0]
                    or "cut short or damaged" not in told[0] or "pass through unchanged" not in told[0]):
                raise Failed(f"expected one line naming the cut library, got:\n{said}")
            print(f"cut at {cut} bytes: frames passed through; told once: {told[0]}")

    def case_ffmpeg_far_frames(self):
        # At 2^32 - 1 frames a second the second frame is 171 million frames
        # from time 0: its motion took minutes to sum, the next ones longer.
        self.need_ffmpeg_frei0r()
        plate = self.plate(160, 90, 25, 4)
        plain = self.plain_frames(plate, 160, 90)
        got, said = self.ffmpeg(plate, "25", "0.25|0.5|0.4|0.3333333333333333|0.4|1|0.5|0|y|4294967295/1",
                                "far.rgba", 160, 90)
        self.compare("ffmpeg at 4294967295/1, frame 0", got[:1], self.expected(plate, "4294967295", 0, 0))
        if got[1:] != plain[1:]:
            raise Failed("the frames beyond reach did not pass through unchanged")
        told = [line for line in said.splitlines() if line.startswith("brivane frei0r filter:")]
        if len(told) != 1 or "layer frames from time 0" not in told[0] or "pass through unchanged" not in told[0]:
            raise Failed(f"expected one line saying why the frames pass through, got:\n{said}")
        print(f"frames 1-3 passed through; told once: {told[0]}")

    # --- melt -----------------------------------------------------------

    def melt(self, clip, frames, settings, out, consumer_extra=(), rate=(25, 1)):
        profile = write_melt_profile(self.path("profile"), rate[0], rate[1], 320, 180)
        args = [need("melt"), "-profile", profile, clip, "in=0", f"out={frames - 1}", "-filter", "frei0r.brivane",
                *settings, "-consumer", f"avformat:{self.path(out)}", "f=rawvideo", "vcodec=rawvideo",
                "pix_fmt=rgba", "terminate_on_pause=1", *consumer_extra]
        self.melt_said = run_melt(args, self.path(out), self.env, self.work).stderr
        return argb_sums(self.path(out), 320, 180)

    def case_melt_in_order_and_parallel(self):
        need("melt")
        plate = self.plate(320, 180, 25, 12)
        clip = self.clip(plate, "25", "clip.mov")
        settings = ["Amount=0.5", "Flake Size=0.6", "Shutter Angle=0.5"]
        expected = self.expected(plate, "25", 0, 11, ["--amount", "2000", "--flake-size", "3",
                                                      "--shutter-angle", "180"])
        in_order = self.melt(clip, 12, settings, "order.rgba")
        self.compare("melt in order, rate inferred", in_order, expected)
        parallel = self.melt(clip, 12, settings + ["Frame Rate=25"], "parallel.rgba", ["real_time=-4"])
        self.compare("melt with 4 parallel workers (real_time=-4)", parallel, expected)
        if parallel != in_order:
            raise Failed("the parallel run differs from the run in order")
        # At 30000/1001 the workers are told the rate (each sees only every few frames).
        plate = self.plate(320, 180, "30000/1001", 12, name="ntsc")
        clip = self.clip(plate, "30000/1001", "ntsc.mov")
        parallel = self.melt(clip, 12, settings + ["Frame Rate=30000/1001", "Speed=-0.25"], "ntsc.rgba",
                             ["real_time=-4"], rate=(30000, 1001))
        self.compare("melt 30000/1001 with 4 parallel workers, Frame Rate set, Speed -0.25 (-0.5)", parallel,
                     self.expected(plate, "30000/1001", 0, 11, ["--amount", "2000", "--flake-size", "3",
                                                                "--shutter-angle", "180", "--speed", "-0.5"]))
        # Inferred, without a shutter: a worker whose first frame is 0 starts at 25 fps, which
        # draws frame 0 alike; the others read 30000/1001 from their first time.
        parallel = self.melt(clip, 12, ["Amount=0.5", "Speed=-0.25"], "ntsc-auto.rgba", ["real_time=-4"],
                             rate=(30000, 1001))
        self.compare("melt 30000/1001 with 4 parallel workers, rate inferred", parallel,
                     self.expected(plate, "30000/1001", 0, 11, ["--amount", "2000", "--speed", "-0.5"]))

    def case_melt_rate_advice(self):
        """MLT's parallel workers each see every few frames of a 50 fps
        clip, times that fit 25 as well: with a shutter and Frame Rate on auto
        one line for all four says to set Frame Rate, and set, the frames
        equal the command line's."""
        need("melt")
        plate = self.plate(320, 180, 50, 12)
        clip = self.clip(plate, "50", "clip50.mov")
        settings = ["Amount=0.5", "Shutter Angle=0.5"]
        self.melt(clip, 12, settings, "auto.rgba", ["real_time=-4"], rate=(50, 1))
        told = self.filter_lines(self.melt_said)
        if len(told) != 1 or "set Frame Rate to the video's frame rate" not in told[0]:
            raise Failed(f"expected one line advising Frame Rate, got:\n{self.melt_said}")
        print(f"told once for four workers: {told[0]}")
        got = self.melt(clip, 12, settings + ["Frame Rate=50"], "set.rgba", ["real_time=-4"], rate=(50, 1))
        self.compare("melt 50 fps with 4 parallel workers, Frame Rate 50", got,
                     self.expected(plate, "50", 0, 11, ["--amount", "2000", "--shutter-angle", "180"]))
        if self.filter_lines(self.melt_said):
            raise Failed(f"with Frame Rate set the filter said:\n{self.melt_said}")

    def case_melt_sliced(self):
        # threads=0 on the filter: MLT cuts each frame into slices, builds the
        # instance at the slice's height and updates it from several threads
        # at once. The filter serialises the calls: no crash, every frame drawn.
        need("melt")
        plate = self.plate(320, 180, 25, 6)
        clip = self.clip(plate, "25", "clip.mov")
        sliced = self.melt(clip, 6, ["threads=0", "Amount=0.5"], "sliced.rgba", ["real_time=-2"])
        plain = self.melt(clip, 6, ["Amount=0"], "plain.rgba")
        if len(sliced) != 6 or any(a == b for a, b in zip(sliced, plain)):
            raise Failed("sliced rendering did not draw snow on every frame")
        print("melt with threads=0: 6 frames, each with snow")

    def case_melt_query(self):
        melt = need("melt")
        done = run([melt, "-query", "filter=frei0r.brivane"], self.env, self.work)
        text = " ".join(done.stdout.split())  # YAML folds long descriptions
        for name in ["Amount", "Speed", "Amplitude", "Frequency", "Flake Size", "Source Depth", "Opacity",
                     "Shutter Angle", "Quality", "Frame Rate"]:
            if f"title: {name}" not in text:
                raise Failed(f"melt -query does not show the parameter {name}:\n{done.stdout}")
        for explanation in ["2.5 flakes per unit", "0 to 1 maps to Amount 0 to 4000",
                            "0 to 1 maps to a shutter of 0 to 360 degrees", "N, N/M or a decimal"]:
            if explanation not in text:
                raise Failed(f"melt -query does not show '{explanation}':\n{done.stdout}")
        print("melt -query shows the ten parameters with their explanations")
        if self.installed:
            # The installed metadata file, in MLT's own data folder.
            for shown in ["title: Brivane snow", "maximum: 8", "animation: no"]:
                if shown not in text:
                    raise Failed(f"melt -query does not show the installed metadata ('{shown}'):\n{done.stdout}")
            print("melt -query reads the installed metadata file")
            return
        # The metadata file the build writes replaces the generated one where
        # MLT reads its data: a copy of MLT's data folder with the file added.
        data = self.path("mlt-data")
        shutil.copytree(mlt_data_folder(), data)
        shutil.copy(os.path.join(self.share_dir, "mlt-7", "frei0r", "filter_frei0r.brivane.yml"),
                    os.path.join(data, "frei0r"))
        env = dict(self.env)
        env["MLT_DATA"] = data
        done = run([melt, "-query", "filter=frei0r.brivane"], env, self.work)
        text = " ".join(done.stdout.split())
        for shown in ["title: Brivane snow", "title: Flake Size", "maximum: 8", "minimum: -15", "animation: no"]:
            if shown not in text:
                raise Failed(f"with the built metadata file melt -query does not show '{shown}':\n{done.stdout}")
        print("melt -query reads the built metadata file")

    # --- GStreamer ------------------------------------------------------

    def gst_frames(self, properties, out, caps):
        gst = need("gst-launch-1.0")
        chain = ["frei0r-filter-brivane", *properties, "!"] if properties is not None else []
        run([gst, "-q", "videotestsrc", "num-buffers=8", "pattern=ball", "background-color=0x40102030", "!", caps,
             "!", *chain, "filesink", f"location={self.path(out)}"], self.env, self.work)

    def case_gst_launch(self):
        need("gst-launch-1.0")
        caps = "video/x-raw,format=RGBA,width=320,height=180,framerate=30000/1001"
        self.gst_frames(None, "source.rgba", caps)
        run([need("ffmpeg"), "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgba",
             "-s", "320x180", "-i", self.path("source.rgba"), "-start_number", "0", "-y", self.path("gst.%04d.png")],
            self.env, self.work)
        plate = self.path("gst.%04d.png")
        self.gst_frames(["amount=0.5", "shutter-angle=0.5", "frame-rate=30000/1001"], "snow.rgba", caps)
        self.compare("gst-launch-1.0 30000/1001, a 180 degree shutter", argb_sums(self.path("snow.rgba"), 320, 180),
                     self.expected(plate, "30000/1001", 0, 7, ["--amount", "2000", "--shutter-angle", "180"]))
        self.gst_frames([], "auto.rgba", caps)
        self.compare("gst-launch-1.0 30000/1001 inferred", argb_sums(self.path("auto.rgba"), 320, 180),
                     self.expected(plate, "30000/1001", 0, 7))

    def case_gst_far_frames(self):
        gst = need("gst-launch-1.0")
        caps = "video/x-raw,format=RGBA,width=320,height=180,framerate=30000/1001"
        self.gst_frames(None, "source.rgba", caps)
        run([need("ffmpeg"), "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgba",
             "-s", "320x180", "-i", self.path("source.rgba"), "-start_number", "0", "-y", self.path("gst.%04d.png")],
            self.env, self.work)
        done = run([gst, "-q", "videotestsrc", "num-buffers=8", "pattern=ball", "background-color=0x40102030", "!",
                    caps, "!", "frei0r-filter-brivane", "frame-rate=4294967295/1", "!", "filesink",
                    f"location={self.path('far.rgba')}"], self.env, self.work)
        got = argb_sums(self.path("far.rgba"), 320, 180)
        self.compare("gst-launch-1.0 at 4294967295/1, frame 0", got[:1],
                     self.expected(self.path("gst.%04d.png"), "4294967295", 0, 0))
        if got[1:] != argb_sums(self.path("source.rgba"), 320, 180)[1:]:
            raise Failed("the frames beyond reach did not pass through unchanged")
        told = [line for line in done.stderr.splitlines() if line.startswith("brivane frei0r filter:")]
        if len(told) != 1 or "layer frames from time 0" not in told[0]:
            raise Failed(f"expected one line saying why the frames pass through, got:\n{done.stderr}")
        print(f"frames 1-7 passed through; told once: {told[0]}")

    def case_gst_inspect(self):
        inspect = need("gst-inspect-1.0")
        done = run([inspect, "frei0r-filter-brivane"], self.env, self.work, expect_ok=False)
        if done.returncode != 0:
            raise Failed(f"gst-inspect-1.0 does not know frei0r-filter-brivane:\n{done.stdout}{done.stderr}")
        for prop in ["amount", "speed", "amplitude", "frequency", "flake-size", "source-depth", "opacity",
                     "shutter-angle", "quality", "frame-rate"]:
            if f"  {prop} " not in done.stdout:
                raise Failed(f"gst-inspect-1.0 does not show the property {prop}:\n{done.stdout}")
        if "2.5 flakes per unit" not in done.stdout:
            raise Failed(f"gst-inspect-1.0 does not show the explanations:\n{done.stdout}")
        print("gst-inspect-1.0 shows the ten properties with their explanations")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case")
    parser.add_argument("--brivane", required=True)
    parser.add_argument("--installed", action="store_true")
    parser.add_argument("--frei0r-dir")
    parser.add_argument("--share-dir")
    parser.add_argument("--sanitized", default="0")
    options = parser.parse_args()
    if not options.installed and not (options.frei0r_dir and options.share_dir):
        parser.error("--frei0r-dir and --share-dir are needed unless --installed")
    return run_named_case(Case, options, "brivane-frei0r-",
                          "its filter needs the sanitizer runtime, which no host program loads")


if __name__ == "__main__":
    sys.exit(main())
