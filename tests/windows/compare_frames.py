#!/usr/bin/env python3
"""Renders the scenes of a table with the Linux brivane and with brivane.exe
under Wine, and requires the two to print the same frame checksums.

    compare_frames.py --linux BRIVANE --wine RUNNER --windows BRIVANE.EXE
                      --scenes scenes.txt --work FOLDER

The input pictures are made here, in FOLDER, as small PNG files of several
kinds (RGBA 8-bit, RGB 16-bit, grey with alpha, grey 16-bit, and a sequence
plate.0000.png to plate.0002.png), so that both
builds' PNG readers are compared too; some have names beyond ASCII. Then each
build writes a PNG of its own (8- and 16-bit), and the Linux build must read
the two back as the same pixels; likewise for files and a sequence with names
beyond ASCII, which must appear under exactly those UTF-8 names.
Prints one line per scene and "N passed, N failed"; exits 1 on any failure.
"""
import argparse
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import zlib

WIDTH, HEIGHT = 72, 48
# Input names that the ANSI code page cannot hold; scenes.txt uses them.
NON_ASCII_INPUT = "\u00efn.png"                         # ïn.png
NON_ASCII_SEQUENCE = "\u2744 plates/s_\u00f4_%04d.png"   # ❄ plates/s_ô_%04d.png


def png_bytes(width, height, colour_type, bit_depth, rows):
    """A PNG file from rows of samples (lists of ints), unfiltered."""
    channels = {0: 1, 2: 3, 4: 2, 6: 4}[colour_type]
    sample = "B" if bit_depth == 8 else ">H"
    raw = bytearray()
    for row in rows:
        assert len(row) == width * channels
        raw.append(0)
        for value in row:
            raw += struct.pack(sample, value)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def make_inputs(folder):
    """Gradients with a ramp of alpha: every pixel differs from its neighbours."""
    def rows(channels, full, alpha, shift=0):
        out = []
        for y in range(HEIGHT):
            row = []
            for x in range(WIDTH):
                r = (((x + shift) % WIDTH) * full) // (WIDTH - 1)
                g = (y * full) // (HEIGHT - 1)
                b = ((x * 7 + y * 13) * full // 977) % (full + 1)
                a = full - ((x + y) * full) // (WIDTH + HEIGHT) if alpha else None
                grey = (r + g + b) // 3
                values = {1: [grey], 2: [grey, a], 3: [r, g, b], 4: [r, g, b, a]}[channels]
                row += values
            out.append(row)
        return out

    pictures = {
        "rgba8.png": (6, 8, rows(4, 255, True)),
        "rgb16.png": (2, 16, rows(3, 65535, False)),
        "grey-alpha8.png": (4, 8, rows(2, 255, True)),
        "grey16.png": (0, 16, rows(1, 65535, False)),
    }
    pictures[NON_ASCII_INPUT] = (6, 8, rows(4, 255, True, shift=5))
    for frame in range(3):  # image sequences, each frame its own picture
        pictures["plate.%04d.png" % frame] = (6, 8, rows(4, 255, True, shift=9 * frame))
        pictures[NON_ASCII_SEQUENCE % frame] = (2, 16, rows(3, 65535, False, shift=7 * frame))
    os.makedirs(os.path.join(folder, os.path.dirname(NON_ASCII_SEQUENCE)), exist_ok=True)
    for name, (colour_type, depth, picture_rows) in pictures.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(png_bytes(WIDTH, HEIGHT, colour_type, depth, picture_rows))


def read_scenes(path):
    scenes = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, _, flags = line.partition(" ")
            if not flags.strip():
                raise SystemExit("%s:%d: a scene needs a name and flags" % (path, number))
            scenes.append((name, shlex.split(flags)))
    return scenes


def run(command, folder):
    result = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    stdout = result.stdout.decode("utf-8", "replace").replace("\r\n", "\n")
    stderr = result.stderr.decode("utf-8", "replace").replace("\r\n", "\n")
    return result.returncode, [line for line in stdout.split("\n") if line], stderr.strip()


class Comparison:
    def __init__(self, linux, windows, folder):
        self.linux = linux
        self.windows = windows
        self.folder = folder
        self.passed = 0
        self.failed = 0

    def report(self, name, problem, details=()):
        if problem is None:
            self.passed += 1
            print("PASS %s" % name)
        else:
            self.failed += 1
            print("FAIL %s: %s" % (name, problem))
            for line in details:
                print("    %s" % line)

    def both(self, args):
        return run(self.linux + args, self.folder), run(self.windows + args, self.folder)

    def scene(self, name, flags):
        args = ["render"] + flags + ["--checksum", "--quiet"]
        (linux_code, linux_lines, linux_err), (win_code, win_lines, win_err) = self.both(args)
        if linux_code != 0 or win_code != 0:
            self.report(name, "exit codes: Linux %d, Windows %d" % (linux_code, win_code),
                        ["Linux: " + linux_err, "Windows: " + win_err])
        elif not linux_lines:
            self.report(name, "the Linux build printed no checksum")
        elif linux_lines != win_lines:
            details = ["Linux   %s" % line for line in linux_lines] + ["Windows %s" % line for line in win_lines]
            self.report(name, "checksums differ", details)
        else:
            self.report(name, None)

    def written_png(self, name, depth, flags):
        """Both builds write a PNG; the Linux build must read both as the same pixels."""
        flags = flags + ["--depth", depth]
        outputs = []
        for label, command in (("linux", self.linux), ("windows", self.windows)):
            out = "%s-%s.png" % (name, label)
            code, _, err = run(command + ["render"] + flags + ["--out", out, "--quiet"], self.folder)
            if code != 0:
                self.report(name, "%s build could not write %s: %s" % (label, out, err))
                return
            outputs.append(out)
        sums = []
        for out in outputs:
            # No flakes: the output is the input's pixels, as read back.
            code, lines, err = run(self.linux + ["render", "--input", out, "--amount", "0", "--depth", depth,
                                                 "--checksum", "--quiet"], self.folder)
            if code != 0 or not lines:
                self.report(name, "cannot read back %s: %s" % (out, err))
                return
            sums.append(lines)
        self.report(name, None if sums[0] == sums[1] else "written pictures differ",
                    ["%s %s" % (out, s) for out, s in zip(outputs, sums)])


def written_non_ascii_names(comparison):
    """Both builds write a sequence and a still under names beyond ASCII, in a
    folder named so too: exactly those UTF-8 names appear, nothing else, and
    the Linux build reads the same pixels from both builds' files."""
    names = ["s_\u00f4_%04d.png" % frame for frame in range(3)] + ["\u2744 \u00efn.png"]
    sums = {}
    for label, command in (("linux", comparison.linux), ("windows", comparison.windows)):
        folder = "out-%s-\u2744" % label
        os.makedirs(os.path.join(comparison.folder, folder))
        for flags in (["--frames", "0-2", "--out", folder + "/s_\u00f4_%04d.png"],
                      ["--frame", "1", "--out", folder + "/\u2744 \u00efn.png"]):
            code, _, err = run(command + ["render", "--input", NON_ASCII_INPUT, "--quiet"] + flags,
                               comparison.folder)
            if code != 0:
                comparison.report("written-non-ascii-names", "%s build failed: %s" % (label, err))
                return
        found = sorted(os.listdir(os.path.join(comparison.folder, folder).encode("utf-8")))
        expected = sorted(name.encode("utf-8") for name in names)
        if found != expected:
            comparison.report("written-non-ascii-names", "%s build wrote other names" % label,
                              ["expected %r" % expected, "found    %r" % found])
            return
        for name in names:
            code, lines, err = run(comparison.linux + ["render", "--input", folder + "/" + name, "--amount", "0",
                                                       "--checksum", "--quiet"], comparison.folder)
            if code != 0 or not lines:
                comparison.report("written-non-ascii-names", "cannot read back %s: %s" % (name, err))
                return
            sums.setdefault(name, []).append(lines)
    differing = [name for name, (linux, windows) in sums.items() if linux != windows]
    comparison.report("written-non-ascii-names", "written pictures differ: %r" % differing if differing else None)


def sequence_behind_backslash(comparison):
    """brivane.exe takes a sequence in a folder named with Windows' own
    separator, and reads the frames the Linux build reads behind '/'."""
    linux = run(comparison.linux + ["render", "--input", NON_ASCII_SEQUENCE, "--checksum", "--quiet"],
                comparison.folder)
    windows = run(comparison.windows + ["render", "--input", NON_ASCII_SEQUENCE.replace("/", "\\"), "--checksum",
                                        "--quiet"], comparison.folder)
    if linux[0] != 0 or windows[0] != 0 or not linux[1]:
        comparison.report("sequence-behind-backslash", "exit codes: Linux %d, Windows %d" % (linux[0], windows[0]),
                          ["Linux: " + linux[2], "Windows: " + windows[2]])
    else:
        comparison.report("sequence-behind-backslash", None if linux[1] == windows[1] else "checksums differ")


def console_shows_characters(comparison):
    """On a console (Wine makes one of a terminal, here one that `script`
    gives), the error line shows the characters of a name beyond ASCII, not
    its UTF-8 bytes read in the console's code page."""
    name = "console-shows-characters"
    script = shutil.which("script")
    if script is None:
        comparison.report(name, "`script` (util-linux) is not installed")
        return
    command = " ".join(shlex.quote(arg) for arg in comparison.windows + ["render", "--input", "\u2744-missing.png"])
    result = subprocess.run([script, "-qec", command, "/dev/null"], cwd=comparison.folder,
                            env=dict(os.environ, BRIVANE_WINE_ON_TERMINAL="1"), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    # The console draws with cursor movements; only the characters matter.
    shown = re.sub(rb"\x1b\[[?0-9;]*[A-Za-z]", b"", result.stdout)
    wanted = "'\u2744-missing.png'".encode("utf-8")
    comparison.report(name, None if result.returncode == 1 and wanted in shown else
                      "exit code %d, the terminal shows %r" % (result.returncode, shown))


def plugin_found_in_non_ascii_folder(comparison):
    """brivane.exe finds the DLL beside it when its folder's name is beyond
    ASCII, and loads a DLL that --plugin names so."""
    folder = os.path.join(comparison.folder, "bin \u2744\u00f4")
    os.makedirs(folder)
    windows_bin = os.path.dirname(comparison.windows[-1])
    for name in ("brivane.exe", "brivane.dll"):
        shutil.copy(os.path.join(windows_bin, name), folder)
    shutil.copy(os.path.join(windows_bin, "brivane.dll"), os.path.join(folder, "\u2744.dll"))
    for name, command in (
            ("plugin-in-non-ascii-folder", [os.path.join(folder, "brivane.exe"), "info"]),
            ("plugin-named-beyond-ascii", [comparison.windows[-1], "info", "--plugin", "bin \u2744\u00f4/\u2744.dll"])):
        code, lines, err = run(comparison.windows[:-1] + command, comparison.folder)
        agreed = any("property list agree" in line for line in lines)
        comparison.report(name, None if code == 0 and agreed else "exit code %d: %s" % (code, err))


def expect_refusal(comparison, name, args, words, leaves_no):
    """brivane.exe refuses bad input with one printable line naming it, a
    non-zero exit and no file."""
    code, _, err = run(comparison.windows + args, comparison.folder)
    problem = None
    if code == 0:
        problem = "exit code 0"
    elif len(err.splitlines()) != 1 or words not in err:
        problem = "expected one line with %r, got %r" % (words, err)
    elif any(ord(c) < 0x20 or ord(c) == 0x7F for c in err):
        problem = "the line has control characters: %r" % err
    elif os.path.exists(os.path.join(comparison.folder, leaves_no)):
        problem = "%s was left behind" % leaves_no
    comparison.report(name, problem)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--linux", required=True, help="the Linux build's brivane")
    parser.add_argument("--wine", required=True, help="the program that runs a Windows program")
    parser.add_argument("--windows", required=True, help="the Windows build's brivane.exe")
    parser.add_argument("--scenes", required=True)
    parser.add_argument("--work", required=True, help="a scratch folder, emptied first")
    args = parser.parse_args()

    for program in (args.linux, args.wine, args.windows):
        if not os.path.isfile(program):
            print("FAIL: %s does not exist" % program)
            return 1
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    make_inputs(args.work)

    comparison = Comparison([os.path.abspath(args.linux)],
                            [os.path.abspath(args.wine), os.path.abspath(args.windows)], args.work)
    for name, flags in read_scenes(args.scenes):
        comparison.scene(name, flags)
    comparison.written_png("written-png-8", "8", ["--input", "rgba8.png", "--frame", "1"])
    comparison.written_png("written-png-16", "16", ["--input", "rgb16.png", "--frame", "1"])
    written_non_ascii_names(comparison)
    plugin_found_in_non_ascii_folder(comparison)
    sequence_behind_backslash(comparison)
    console_shows_characters(comparison)

    with open(os.path.join(args.work, "broken.png"), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + b"\0\0\0\rIHDR truncated")
    # A few hundred bytes whose header claims 30000x30000: stb's own header
    # reader refuses it, and the command must still name the size.
    with open(os.path.join(args.work, "bomb.png"), "wb") as f:
        f.write(png_bytes(30000, 30000, 2, 8, [])[:33] + png_bytes(1, 1, 2, 8, [[0, 0, 0]])[33:])
    with open(os.path.join(args.work, "control-chunk.png"), "wb") as f:
        # After the header (8 + 25 bytes), an empty chunk whose type is an
        # escape sequence: the decoder quotes a chunk type it does not know.
        valid = png_bytes(4, 4, 2, 8, [[0] * 12] * 4)
        kind = b"\x1b[2J"
        f.write(valid[:33] + struct.pack(">I", 0) + kind + struct.pack(">I", zlib.crc32(kind)) + valid[33:])
    refusals = [
        # name, arguments, words of the one error line, the output that must not appear
        ("refuses-video-output", ["--size", "16x16", "--out", "snow.mp4"], "video files are not supported",
         "snow.mp4"),
        ("refuses-missing-input", ["--input", "missing.png", "--out", "out.png"], "missing.png", "out.png"),
        ("refuses-broken-png", ["--input", "broken.png", "--out", "out.png"], "cannot read image 'broken.png'",
         "out.png"),
        ("refuses-unwritable-format", ["--size", "16x16", "--out", "out.tif"], "out.tif", "out.tif"),
        ("refuses-image-bomb", ["--input", "bomb.png", "--out", "out.png"],
         "'bomb.png' is too large: 30000x30000 is 900.0 megapixels", "out.png"),
        ("refuses-backdrop-over-the-limit", ["--size", "32768x32768", "--out", "out.png"],
         "32768x32768 is 1073.8 megapixels, over the limit of 150", "out.png"),
        ("refuses-missing-non-ascii-input", ["--input", "\u2744-missing.png", "--out", "out.png"],
         "input file '\u2744-missing.png' does not exist", "out.png"),
        ("refuses-control-bytes-in-name", ["--input", "a\x1b[31m\nb.png", "--out", "out.png"],
         "input file 'a\\x1B[31m\\nb.png' does not exist", "out.png"),
        ("refuses-control-chunk-type", ["--input", "control-chunk.png", "--out", "out.png"],
         "cannot read image 'control-chunk.png': \\x1B[2J", "out.png"),
    ]
    for name, render_args, words, output in refusals:
        expect_refusal(comparison, name, ["render"] + render_args, words, output)

    print("%d passed, %d failed" % (comparison.passed, comparison.failed))
    return 1 if comparison.failed or not comparison.passed else 0


if __name__ == "__main__":
    sys.exit(main())
