#!/usr/bin/env python3
"""`brivane preview`'s server as a client meets it, over loopback: each case
starts the built program, talks HTTP to it and stops it with Ctrl-C.

  refusals     no token, a wrong one, a repeated one: 403 and an empty body,
               on every path and method; with it, the routes answer
  exact        frames over HTTP equal `brivane render --checksum` of the
               command line /commands gives for the same settings, over a
               video input asked out of order
  errors       wrong settings get 400 and the command's own message; the
               server goes on serving
  bounded      renders beyond the pool's bound get 503 at once; clients that
               give up on slow frames free the pool for the next one
  stop         Ctrl-C during slow renders ends the program within a second
  nothing_written  the preview's folder holds no new file after a session
  port         --port serves there; a port already taken is one error line
  open         --open hands the page's address to xdg-open

Usage: server_test.py CASE --brivane BIN [--sanitized 0|1]
(a sanitizer build gets ten times the time limits)
Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
"""

import argparse
import http.client
import json
import os
import shlex
import socket
import subprocess
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from case_outcome import Failed, outcome, run  # noqa: E402
from preview_process import Preview  # noqa: E402

SLOWER = 1  # how many times longer a build takes than the plain one


def checksums_of(brivane, command):
    """The frames' checksums of a page's command line, --out left out."""
    words = shlex.split(command)
    at = words.index("--out")
    lines = run([brivane] + words[1:at] + words[at + 2:] + ["--checksum", "--quiet"]).stdout.splitlines()
    return {int(frame): checksum for frame, checksum in (line.split() for line in lines)}


def case_refusals(brivane, work):
    with Preview(brivane, ["--size", "64x36"], slower=SLOWER) as preview:
        for path in ["/", "/session", "/commands", "/frame", "/nothing", "/../etc/passwd"]:
            for params, token in [({}, False), ({"token": ""}, False), ({"token": preview.token[:-1]}, False),
                                  ({"token": preview.token.upper()}, False), ({"frame": "0"}, False)]:
                for method in ["GET", "HEAD", "POST", "OPTIONS", "DELETE"]:
                    status, body = preview.request(path, params, method=method, token=token)
                    if status != 403 or body:
                        raise Failed(f"{method} {path} {params} answered {status} with {len(body)} bytes, not a bare 403")
        # A second token is refused too, even beside the right one (the same
        # pair twice is one pair to the HTTP library).
        status, body = preview.request("/session", [("token", preview.token), ("token", "0")], token=False)
        if (status, body) != (403, b""):
            raise Failed(f"a repeated token answered {status}")
        for path, status_wanted in [("/", 200), ("/session", 200), ("/nothing", 404), ("/commands", 400)]:
            status, _ = preview.request(path)
            if status != status_wanted:
                raise Failed(f"{path} with the token answered {status}, not {status_wanted}")


def case_exact(brivane, work):
    clip = os.path.join(work, "clip.mp4")
    run([brivane, "render", "--size", "96x54", "--frames", "30", "--amount", "400", "--quiet", "--out", clip])
    settings = {"amount": "1500", "speed": "0:0.5,20:2.5", "shutter-angle": "180", "flake-size": "3"}
    with Preview(brivane, ["--input", clip], slower=SLOWER) as preview:
        session = json.loads(preview.request("/session")[1])
        if (session["first"], session["last"], session["rate"]) != (0, 29, "24"):
            raise Failed(f"the session of a 30-frame clip at 24 fps is {session}")
        shown = {}
        for frame in [20, 21, 3, 29, 0, 21]:
            head, png = preview.frame({**settings, "frame": str(frame)})
            if png[:8] != b"\x89PNG\r\n\x1a\n" or len(png) != head["bytes"]:
                raise Failed(f"frame {frame} is not the PNG its header announces")
            shown[frame] = head["checksum"]
        command = preview.commands({**settings, "frame": "21"})["render"]
    expected = checksums_of(brivane, command)
    for frame, checksum in shown.items():
        if expected[frame] != checksum:
            raise Failed(f"frame {frame}: the page showed {checksum}, `{command}` renders {expected[frame]}")


def case_errors(brivane, work):
    with Preview(brivane, ["--size", "64x36"], slower=SLOWER) as preview:
        for params, message in [
            ({"frame": "5", "amount": "40000"}, "--amount: 40000 is outside the valid range of \"Amount\", 0 to 32000"),
            ({"frame": "5", "out": "/tmp/x.png"}, "unknown setting 'out'"),
            ({"frame": "999"}, "frame 999 is not in the preview's frames 0-239"),
            ({"frame": "5", "speed": "3:1,2:1"}, None),
            ({"frame": "5", "downsample": "x"}, None),
            ({"frame": "5", "pixel-aspect": "\u2744"}, None),
        ]:
            for path in ["/frame", "/commands"]:
                status, body = preview.request(path, params)
                if status != 400 or (message is not None and body.decode() != message):
                    raise Failed(f"{path} {params} answered {status} {body!r}")
        preview.frame({"frame": "5"})  # and it still renders


def slow(frame):
    return {"frame": str(frame), "amount": "32000", "flake-size": "50", "shutter-angle": "720"}


def slow_size():
    """A frame size at which slow() takes seconds, in any build."""
    return "1920x1080" if SLOWER == 1 else "960x540"


def case_bounded(brivane, work):
    with Preview(brivane, ["--size", slow_size()], slower=SLOWER) as preview:
        workers = json.loads(preview.request("/session")[1])["workers"]
        bound = 2 * workers
        # One slow frame alone: how long a worker is held by one.
        started = time.monotonic()
        preview.frame(slow(200))
        one_slow = time.monotonic() - started
        # Clients that ask for slow frames and go away at once.
        for frame in range(bound):
            connection = socket.create_connection(("127.0.0.1", preview.port))
            query = urllib.parse.urlencode({**slow(frame), "token": preview.token})
            connection.sendall(f"GET /frame?{query} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
            connection.close()
        # Given up on, they are dropped or stopped: a quick frame gets
        # through in less than one slow frame's time, which it would have to
        # wait at least if they went on (every worker is given one).
        started = time.monotonic()
        while True:
            status, body = preview.request("/frame", {"frame": "1", "downsample": "4"})
            took = time.monotonic() - started
            if status == 200 and took < one_slow / 2:
                break
            if status != 503 or took > one_slow / 2:
                raise Failed(f"after the clients left, a frame answered {status} after {took:.2f} s "
                             f"(a slow frame takes {one_slow:.2f} s): {body[:200]!r}")
            time.sleep(0.02)
        # Clients that wait: one more than the bound, at once. The renders
        # take seconds, so one of them at least (more while frames given up
        # on above are still stopping) is told 503 at once.
        results = []
        lock = threading.Lock()

        def ask(frame):
            started = time.monotonic()
            try:
                status, _ = preview.request("/frame", slow(frame), timeout=300 * SLOWER)
            except (OSError, http.client.HTTPException):  # cut off by the stop at the end
                status = None
            with lock:
                results.append((status, time.monotonic() - started))

        threads = [threading.Thread(target=ask, args=(f,), daemon=True) for f in range(bound + 1)]
        for thread in threads:
            thread.start()
        deadline = time.monotonic() + 3 * SLOWER
        while time.monotonic() < deadline and not any(status == 503 for status, _ in results):
            time.sleep(0.05)
        busy = [took for status, took in results if status == 503]
        if not busy or min(busy) > 0.5 * SLOWER:
            raise Failed(f"{bound + 1} frames asked at once with room for {bound}: {results}")
        code = preview.stop()  # the waiting clients are answered too
        if code != 130:
            raise Failed(f"the preview exited {code} after Ctrl-C")


def ask_quietly(preview, params):
    try:
        preview.request("/frame", params)
    except (OSError, http.client.HTTPException):  # cut off by the stop
        pass


def case_stop(brivane, work):
    preview = Preview(brivane, ["--size", slow_size()], slower=SLOWER)
    for frame in range(4):
        threading.Thread(target=lambda f=frame: ask_quietly(preview, slow(f)), daemon=True).start()
    time.sleep(0.5 * SLOWER)
    started = time.monotonic()
    code = preview.stop()
    took = time.monotonic() - started
    if code != 130 or took > 1.5 * SLOWER:
        raise Failed(f"Ctrl-C during renders: exit {code} after {took:.2f} s")
    if "preview stopped" not in preview.process.stderr.read():
        raise Failed("the preview did not say it stopped")


def case_nothing_written(brivane, work):
    folder = os.path.join(work, "cwd")
    os.mkdir(folder)
    with Preview(brivane, ["--size", "64x36"], cwd=folder, slower=SLOWER) as preview:
        preview.frame({"frame": "3", "amount": "100"})
        preview.commands({"frame": "3"})
        preview.request("/")
    if os.listdir(folder):
        raise Failed(f"the preview left files in its folder: {os.listdir(folder)}")


def case_port(brivane, work):
    """--port serves there, and a port already taken is one clear error."""
    with Preview(brivane, ["--size", "64x36"], slower=SLOWER) as first:
        taken = subprocess.run([brivane, "preview", "--size", "64x36", "--port", str(first.port)],
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)
        lines = taken.stderr.strip().splitlines()
        if taken.returncode != 1 or taken.stdout or len(lines) != 1 or \
                not lines[0].startswith(f"brivane: error: cannot listen on 127.0.0.1:{first.port}: "):
            raise Failed(f"a second preview on a taken port exited {taken.returncode}: {taken.stdout!r} {taken.stderr!r}")
        port = first.port
    with Preview(brivane, ["--size", "64x36", "--port", str(port)]) as again:
        if again.port != port or again.request("/session")[0] != 200:
            raise Failed(f"--port {port} served on {again.port}")


def case_open(brivane, work):
    """--open hands the page's address to xdg-open, found on PATH."""
    bin_dir = os.path.join(work, "bin")
    os.mkdir(bin_dir)
    seen = os.path.join(work, "opened")
    opener = os.path.join(bin_dir, "xdg-open")
    with open(opener, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s' \"$*\" > {shlex.quote(seen)}\n")
    os.chmod(opener, 0o755)
    env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))
    with Preview(brivane, ["--size", "64x36", "--open"], env=env) as preview:
        deadline = time.monotonic() + 10
        while not os.path.exists(seen) and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.1)
        opened = open(seen).read() if os.path.exists(seen) else None
        if opened != preview.url:
            raise Failed(f"xdg-open was given {opened!r}, not {preview.url!r}")


CASES = {name[len("case_"):]: function for name, function in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--brivane", required=True)
    parser.add_argument("--sanitized", default="0")
    args = parser.parse_args()
    global SLOWER
    SLOWER = 10 if args.sanitized == "1" else 1
    return outcome(lambda work: CASES[args.case](args.brivane, work), "brivane-preview-")


if __name__ == "__main__":
    sys.exit(main())
