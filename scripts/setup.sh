#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing.
#
#   ./scripts/setup.sh            what building and running the command need (./scripts/demo.sh)
#   ./scripts/setup.sh --package  that, and what the native MLT and GStreamer adapters
#                                 build with (./scripts/package.sh: the package holds them)
#   ./scripts/setup.sh --test     all of that, and what the tests add (./scripts/test.sh)
#
# Safe to run repeatedly: it only calls apt-get when something is absent.
set -euo pipefail

# Building and running: the compiler and build tools, the libraries the
# command links, ffmpeg for video in and out, frei0r's header for the
# filter. openimageio-tools: OpenImageIO's CMake files check for its programs.
# dpkg-shlibdeps (dpkg-dev, with build-essential) fills the package's Depends.
build_packages=(
  build-essential
  cmake
  ninja-build
  libcli11-dev
  libopenimageio-dev
  openimageio-tools
  libssl-dev
  ffmpeg
  frei0r-plugins-dev
  # the preview's HTTP server, found through pkg-config
  libcpp-httplib-dev
  pkg-config
)

# The native adapters, each built only where its host's development files
# are (the demo needs neither): MLT's, and GStreamer's (its check library, in
# libgstreamer1.0-dev, also drives the element's tests).
adapter_packages=(
  libmlt-dev
  libgstreamer1.0-dev
  libgstreamer-plugins-base1.0-dev
)

# The tests, the benchmarks, the Windows build and the fuzzers.
test_packages=(
  # GoogleTest (its sources too, for the Windows build) and Google Benchmark
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  # nm and objcopy on the library file
  binutils
  # the Windows build, its checks and Wine to run it
  g++-mingw-w64-x86-64
  binutils-mingw-w64-x86-64
  libstb-dev
  wine64
  python3-pefile
  # the frei0r filter, the MLT filter and the GStreamer element in the real
  # hosts (gst-launch-1.0, videotestsrc, rawvideoparse, videoconvert)
  python3
  frei0r-plugins
  melt
  # the editors whose projects and descriptions the tests check (Shotcut
  # under Xvfb)
  kdenlive
  shotcut
  xvfb
  gstreamer1.0-tools
  gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad
  # a one-node render farm
  slurm-wlm
  munge
  # the fuzzers and their coverage report
  clang
  libclang-rt-14-dev
  llvm-14
  # the manual page as man shows it
  man-db
  # the preview's page in a real browser
  chromium
  chromium-driver
  python3-selenium
)

packages=("${build_packages[@]}")
case "${1:-}" in
  "") ;;
  --package) packages+=("${adapter_packages[@]}") ;;
  --test) packages+=("${adapter_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [--package|--test]" >&2; exit 2 ;;
esac

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these Debian packages are missing: ${missing[*]}" >&2
  echo "setup: run this script as root (or install them with: sudo apt-get install ${missing[*]})" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}" >&2
start=$(date +%s)
before=$(dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed' || true)
export DEBIAN_FRONTEND=noninteractive
# Another apt or dpkg run (an unattended upgrade, a package being installed)
# holds the lock for a while: wait for it rather than fail.
wait_for_lock=(-o DPkg::Lock::Timeout=600)
apt-get "${wait_for_lock[@]}" update -qq
apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >&2
after=$(dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed' || true)
echo "setup: installed $((after - before)) packages (with what they need) in $(($(date +%s) - start)) s" >&2
