"""What the Python test scripts share: how a case ends (exit 0 passed, 1
failed, 77 skipped, the reason on stdout), and other programs run without a
shell and within a time limit, so that no case can hang the suite."""

import shutil
import subprocess
import tempfile

SKIP = 77
TIMEOUT = 240  # seconds a program a case runs may take


class Failed(Exception):
    pass


class Skipped(Exception):
    pass


def need(program):
    """The path of PROGRAM on PATH; the case is skipped without it."""
    path = shutil.which(program)
    if path is None:
        raise Skipped(f"{program} is not installed (scripts/setup.sh installs it)")
    return path


def run(args, env=None, cwd=None, expect_ok=True):
    """Runs a program (a list of arguments, no shell) and returns it finished,
    its output as text."""
    try:
        done = subprocess.run(args, env=env, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              errors="replace", timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failed(f"{args[0]} did not finish within {TIMEOUT} s: {' '.join(args)}")
    if expect_ok and done.returncode != 0:
        raise Failed(f"{' '.join(args)} exited {done.returncode}:\n{done.stderr[-3000:]}")
    return done


def outcome(case, work_prefix):
    """Runs case(work folder) in a fresh folder, removed afterwards, and
    returns the exit code it stands for."""
    try:
        with tempfile.TemporaryDirectory(prefix=work_prefix) as work:
            case(work)
    except Skipped as reason:
        print(f"skipped: {reason}")
        return SKIP
    except Failed as failure:
        print(f"FAILED: {failure}")
        return 1
    print("passed")
    return 0


def is_sanitized(flag):
    """Whether --sanitized says the build is instrumented (CMake's 1, ON, TRUE)."""
    return flag not in ("0", "", "OFF", "FALSE")
