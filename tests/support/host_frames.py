"""What the tests of the adapters inside real hosts share (ffmpeg, melt,
gst-launch-1.0): a case's work folder and environment, a plate of frames to
draw on, the host's raw RGBA frames as the command's canonical A,R,G,B bytes,
and the frames `brivane render --checksum` gives for the same settings."""

import hashlib
import os

from case_outcome import Failed, Skipped, is_sanitized, need, outcome, run


def argb_sums(path, width, height):
    """SHA-256 of each RGBA frame of a raw file, taken over A,R,G,B bytes."""
    data = open(path, "rb").read()
    size = width * height * 4
    if not data or len(data) % size != 0:
        raise Failed(f"{path} holds {len(data)} bytes, not whole {width}x{height} RGBA frames")
    sums = []
    for start in range(0, len(data), size):
        rgba = data[start:start + size]
        argb = bytearray(size)
        argb[0::4] = rgba[3::4]
        argb[1::4] = rgba[0::4]
        argb[2::4] = rgba[1::4]
        argb[3::4] = rgba[2::4]
        sums.append(hashlib.sha256(argb).hexdigest())
    return sums


def write_melt_profile(path, rate_num, rate_den, width, height):
    """An MLT profile: progressive frames of WIDTH x HEIGHT square pixels at RATE_NUM/RATE_DEN."""
    with open(path, "w") as f:
        f.write(f"description={width}x{height}\nframe_rate_num={rate_num}\nframe_rate_den={rate_den}\n"
                f"width={width}\nheight={height}\nprogressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
                "display_aspect_num=16\ndisplay_aspect_den=9\ncolorspace=709\n")
    return path


def run_melt(args, out, env, cwd):
    """Runs melt, whose consumer writes the file OUT, and returns it finished.
    On a loaded machine melt's parallel consumer now and then ends at once and
    writes nothing, exit 0, with no filter at all as well: a run that wrote no
    byte is the host's and is tried again. A run that wrote frames is judged
    as it is."""
    for attempt in range(1, 4):
        done = run(args, env, cwd)
        if os.path.exists(out) and os.path.getsize(out) > 0:
            return done
        print(f"melt wrote nothing (attempt {attempt}); running it again")
    raise Failed(f"melt wrote no frame in three runs:\n{done.stderr[-2000:]}")


class FrameCase:
    """A case's work folder and environment (a HOME and a GStreamer registry
    of its own, so nothing of the user's is loaded), and the command's frames
    to hold the host's against."""

    def __init__(self, brivane, work):
        self.brivane = os.path.abspath(brivane)
        self.work = work
        self.env = dict(os.environ)
        self.env["HOME"] = work
        self.env["GST_REGISTRY"] = os.path.join(work, "gst-registry.bin")

    def path(self, name):
        return os.path.join(self.work, name)

    def plate(self, width, height, rate, frames, name="plate", alpha=True):
        """PNG frames name.0000.png ... with straight alpha that varies, or
        RGB without alpha (which ffmpeg converts to RGBA in a new frame)."""
        ffmpeg = need("ffmpeg")
        source = f"testsrc2=size={width}x{height}:rate={rate}," + (
            "format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':a='if(lt(X,W/2),255,40+mod(X+3*Y+7*N,200))'"
            if alpha else "format=rgb24")
        run([ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", source,
             "-frames:v", str(frames), "-start_number", "0", "-y", self.path(name + ".%04d.png")],
            self.env, self.work)
        return self.path(name + ".%04d.png")

    def clip(self, plate, rate, name):
        """The plate's PNG frames in a video file: MLT decodes it to the same RGBA."""
        clip = self.path(name)
        run([need("ffmpeg"), "-nostdin", "-hide_banner", "-loglevel", "error", "-framerate", rate,
             "-start_number", "0", "-i", plate, "-c:v", "png", "-pix_fmt", "rgba", "-y", clip], self.env, self.work)
        return clip

    def expected(self, plate, rate, first, last, flags=()):
        """The SHA-256 of each frame `brivane render --checksum` draws over the PNG files PLATE."""
        done = run([self.brivane, "render", "--input", plate, "--fps", rate,
                    "--frames", f"{first}-{last}", "--checksum", "--quiet", *flags], self.env, self.work)
        lines = [line.split() for line in done.stdout.splitlines()]
        frames = [int(frame) for frame, _ in lines]
        if frames != list(range(first, last + 1)):
            raise Failed(f"brivane render gave frames {frames}")
        return [digest for _, digest in lines]

    def compare(self, what, got, expected):
        if len(got) != len(expected):
            raise Failed(f"{what}: {len(got)} frames, the command line rendered {len(expected)}")
        wrong = [i for i, (a, b) in enumerate(zip(got, expected)) if a != b]
        if wrong:
            raise Failed(f"{what}: frames {wrong} (counted from the first) differ from brivane render")
        print(f"{what}: {len(got)} frames equal brivane render")


def run_named_case(case_class, options, work_prefix, sanitizer_reason, needs=()):
    """Runs the method case_<options.case> of CASE_CLASS on a case made in a
    fresh work folder; the exit code it stands for (2: no such case). A
    sanitizer build skips: its adapter needs the sanitizer runtime, which no
    host program loads (SANITIZER_REASON says which)."""
    method = getattr(case_class, "case_" + options.case, None)
    if method is None:
        print(f"no such case: {options.case}")
        return 2

    def case(work):
        if is_sanitized(options.sanitized):
            raise Skipped(f"sanitizer build: {sanitizer_reason}")
        for program in needs:
            need(program)
        method(case_class(options, work))

    return outcome(case, work_prefix)
