"""What the preview's Python tests share: a running `brivane preview` that
is stopped with Ctrl-C on leaving, and HTTP requests to it. (How a case ends
and how other programs run: tests/support/case_outcome.py.)"""

import http.client
import json
import signal
import os
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from case_outcome import Failed  # noqa: E402


class Preview:
    """`brivane preview ARGS`, its address read from its first line."""

    def __init__(self, brivane, args, cwd=None, env=None, slower=1):
        self.slower = slower  # the waits are this many times longer (a sanitizer build)
        self.process = subprocess.Popen([brivane, "preview", *args], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, cwd=cwd, env=env)
        self.url = self.process.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            self.process.kill()
            raise Failed("the preview printed no address: " + repr(self.url) + " " + self.process.stderr.read())
        parsed = urllib.parse.urlsplit(self.url)
        self.port = parsed.port
        self.token = urllib.parse.parse_qs(parsed.query)["token"][0]
        self.code = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def stop(self, within=None):
        """Ctrl-C; the exit code."""
        within = within or 10 * self.slower
        if self.code is not None:
            return self.code
        self.process.send_signal(signal.SIGINT)
        try:
            self.code = self.process.wait(timeout=within)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise Failed(f"the preview did not stop within {within} s of Ctrl-C")
        return self.code

    def request(self, path, params=None, method="GET", token=True, timeout=None):
        """(status, body); `params` a dict or a list of pairs, the token added."""
        timeout = timeout or 60 * self.slower
        query = list((params or {}).items()) if isinstance(params, dict) else list(params or [])
        if token:
            query.append(("token", self.token))
        target = path + ("?" + urllib.parse.urlencode(query) if query else "")
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            connection.request(method, target)
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def frame(self, params):
        """The header and the PNG of /frame."""
        status, body = self.request("/frame", params)
        if status != 200:
            raise Failed(f"/frame {params} answered {status}: {body[:300]!r}")
        end = body.index(b"\n")
        head = json.loads(body[:end])
        if "error" in head:
            raise Failed(f"/frame {params}: {head['error']}")
        return head, body[end + 1:]

    def commands(self, params):
        status, body = self.request("/commands", params)
        if status != 200:
            raise Failed(f"/commands {params} answered {status}: {body[:300]!r}")
        return json.loads(body)
