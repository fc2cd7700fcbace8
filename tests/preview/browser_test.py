#!/usr/bin/env python3
"""`brivane preview` in a real browser: Debian's chromium, headless, driven by
Selenium through chromedriver. A person's session, step by step: open the
page, move Amount (typed) and Speed (the slider, by keyboard), key Speed at
frame 0, step to frame 12 with the next-frame button, move Speed again (a
second key) and key Opacity, wait for the image, then check that the PNG the
page shows is byte for byte what `brivane render` of the command line the
page shows writes for frame 12, with the same checksum. Then play for two
seconds (the frames must advance) and check that requests without the token
are refused, from outside the browser and from inside it.

Usage: browser_test.py --brivane BIN [--screenshot PNG] [--sanitized 0|1]
(a sanitizer build renders too slowly to show frames in real time: there the
playback clock alone is checked)
Exit 0 passed, 1 failed, 77 skipped (the reason on stdout).
"""

import argparse
import base64
import os
import shlex
import shutil
import sys
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from case_outcome import Failed, Skipped, outcome, run  # noqa: E402
from preview_process import Preview  # noqa: E402


def chromium_and_driver():
    browser = os.environ.get("BRIVANE_CHROMIUM") or shutil.which("chromium")
    driver = os.environ.get("BRIVANE_CHROMEDRIVER") or shutil.which("chromedriver")
    if not browser or not driver:
        raise Skipped("chromium or chromedriver is not installed (scripts/setup.sh installs chromium and chromium-driver)")
    try:
        import selenium  # noqa: F401
    except ImportError:
        raise Skipped("Selenium is not installed for " + sys.executable + " (Debian's python3-selenium)")
    return browser, driver


def status_of(url):
    try:
        with urllib.request.urlopen(url, timeout=10) as response:
            return response.status, response.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def check_refusals(url):
    base = url.split("/?")[0]
    token = url.split("token=")[1]
    other = token[:-1] + ("1" if token[-1] == "0" else "0")
    for asked in [base + "/", base + "/session", base + "/frame?frame=0", base + "/?token=" + other,
                  base + "/session?token=", base + "/nothing-here"]:
        status, body = status_of(asked)
        if status != 403 or body:
            raise Failed(f"{asked} without the right token answered {status} with {len(body)} bytes, not a bare 403")
    status, _ = status_of(base + "/session?token=" + token)
    if status != 200:
        raise Failed(f"/session with the token answered {status}")


def make_driver(browser, driver_path, profile):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = browser
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                 "--window-size=1500,1150"]:
        options.add_argument(flag)
    # Chromium will not start as root with its sandbox; users are not root.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service(executable_path=driver_path), options=options)


def wait_for(what, condition, timeout=30, slower=1):
    deadline = time.monotonic() + timeout * slower
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise Failed("timed out waiting for " + what)


def settled(driver, frame):
    """The page shows `frame`, no render is pending and the command line is
    the one of the settings of the frame shown."""
    return driver.execute_script(
        "const img = document.getElementById('frame');"
        "const command = document.getElementById('renderCommand');"
        "return document.body.dataset.busy === '0' && img.dataset.frame === arguments[0] &&"
        " command.dataset.query === img.dataset.query && command.textContent.length > 0;", str(frame))


def render_of_command_line(brivane, command, frame, work):
    """The checksum of `frame` and its PNG, as `brivane render` of the page's
    command line gives them."""
    words = shlex.split(command)
    if words[:2] != ["brivane", "render"] or "--out" not in words:
        raise Failed("not a render command line: " + command)
    at = words.index("--out")
    base = [brivane] + words[1:at] + words[at + 2:]
    checksums = run(base + ["--checksum", "--quiet"]).stdout.splitlines()
    line = next((l for l in checksums if l.split()[0] == str(frame)), None)
    if line is None:
        raise Failed(f"the command line's render printed no checksum for frame {frame}")
    if "--frames" in base:
        at = base.index("--frames")
        base = base[:at] + base[at + 2:]
    png = os.path.join(work, "frame.png")
    run(base + ["--frame", str(frame), "--out", png, "--quiet"])
    with open(png, "rb") as f:
        return line.split()[1], f.read()


def browser_session(args, browser, driver_path, work):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    preview = Preview(args.brivane, ["--size", "640x360", "--fps", "24"])
    url = preview.url
    driver = None
    try:
        check_refusals(url)
        driver = make_driver(browser, driver_path, os.path.join(work, "profile"))
        driver.get(url)
        slower = 10 if args.sanitized else 1
        wait_for("the first frame", lambda: settled(driver, 0), slower=slower)

        amount = driver.find_element(By.ID, "number-amount")
        amount.clear()
        amount.send_keys("1800", Keys.TAB)
        speed = driver.find_element(By.CSS_SELECTOR, "#control-speed input[type=range]")
        speed.send_keys(*[Keys.ARROW_RIGHT] * 30)  # 1 + 30 x 0.01
        driver.find_element(By.CSS_SELECTOR, "#control-speed button.key").click()
        for _ in range(12):
            driver.find_element(By.ID, "next").click()
        speed.send_keys(*[Keys.ARROW_RIGHT] * 50)  # a second key, at frame 12
        driver.find_element(By.CSS_SELECTOR, "#control-opacity button.key").click()
        wait_for("frame 12 with the keys", lambda: settled(driver, 12), slower=slower)

        command = driver.find_element(By.ID, "renderCommand").text
        for expected in ["--amount 1800", "--speed 0:1.3,12:1.8", "--opacity 12:0.5"]:
            if expected not in command:
                raise Failed(f"the command line lacks '{expected}': {command}")
        marks = driver.execute_script("return [...document.querySelectorAll('#keymarks span')].map(m => m.dataset.frame)")
        if sorted(marks) != ["0", "12"]:
            raise Failed(f"the frame slider shows keys at {marks}, not at 0 and 12")
        shown = driver.execute_script(
            "const f = window.brivanePreview.lastFrame; let s = '';"
            "for (const b of f.png) s += String.fromCharCode(b);"
            "return [f.frame, f.checksum, btoa(s)];")
        if shown[0] != 12:
            raise Failed(f"the page shows frame {shown[0]}, not 12")
        checksum, png = render_of_command_line(args.brivane, command, 12, work)
        if shown[1] != checksum:
            raise Failed(f"the page's checksum {shown[1]} is not the command line's {checksum}")
        if base64.b64decode(shown[2]) != png:
            raise Failed("the PNG the page shows is not the one `brivane render` writes for its command line")
        if args.screenshot:
            driver.save_screenshot(args.screenshot)

        driver.find_element(By.ID, "play").click()
        time.sleep(2.0)
        driver.find_element(By.ID, "play").click()
        played = int(driver.find_element(By.ID, "played").text)
        dropped = int(driver.find_element(By.ID, "dropped").text)
        # The clock runs in real time whatever the machine's load: two
        # seconds pass 48 frame times, each shown or dropped.
        if (played < 2 and not args.sanitized) or played + dropped < 40:
            raise Failed(f"two seconds of play at 24 fps showed {played} frames and dropped {dropped}")
        print(f"played {played} frames in 2 s, {dropped} dropped")

        refused = driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch('/session').then(r => r.text().then(t => done([r.status, t.length])));")
        if refused != [403, 0]:
            raise Failed(f"the page's own request without the token got {refused}, not a bare 403")
    finally:
        if driver is not None:
            driver.quit()
        started = time.monotonic()
        code = preview.stop()
    if code != 130:
        raise Failed(f"the preview exited {code} after Ctrl-C, not 130: {preview.process.stderr.read()}")
    print(f"stopped {time.monotonic() - started:.2f} s after Ctrl-C")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--brivane", required=True)
    parser.add_argument("--screenshot")
    parser.add_argument("--sanitized", type=lambda text: text == "1", default=False)
    args = parser.parse_args()

    def case(work):
        browser, driver = chromium_and_driver()
        browser_session(args, browser, driver, work)

    return outcome(case, "brivane-preview-")


if __name__ == "__main__":
    sys.exit(main())
