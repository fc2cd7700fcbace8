#!/usr/bin/env bash
# Installs the Debian packages the project needs, when they are missing.
#
#   ./scripts/setup.sh          what building and running need (./scripts/demo.sh)
#   ./scripts/setup.sh --test   that, and what the tests add (./scripts/test.sh)
#
# Safe to run repeatedly: it only calls apt-get when something is absent.
set -euo pipefail

# Building and running: the compiler and build tools, the libraries the
# command links, ffmpeg for video in and out, and frei0r's header for the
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
  # the frei0r filter in the real hosts, beside the stock filters
  python3
  frei0r-plugins
  melt
  # the native MLT filter (found through pkg-config), and the editors
  # whose projects and descriptions the tests check (Shotcut under Xvfb)
  pkg-config
  libmlt-dev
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
)

packages=("${build_packages[@]}")
case "${1:-}" in
  "") ;;
  --test) packages+=("${test_packages[@]}") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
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
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
after=$(dpkg-query -W -f='${Status}\n' | grep -c 'install ok installed' || true)
echo "setup: installed $((after - before)) packages (with what they need) in $(($(date +%s) - start)) s" >&2
