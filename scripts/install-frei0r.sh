#!/usr/bin/env bash
# Builds the frei0r filter and installs it where ffmpeg, MLT (melt, Kdenlive)
# and GStreamer look for frei0r filters, with the editors' descriptions; or
# removes such an install.
#
#   ./scripts/install-frei0r.sh              /usr/local (as root): lib/frei0r-1/brivane.so,
#                                            lib/frei0r-1/brivane/libbrivane.so,
#                                            share/kdenlive/effects/, share/mlt-7/frei0r/
#   ./scripts/install-frei0r.sh --user       ~/.frei0r-1/lib/ and ~/.local/share/kdenlive/effects/
#   ./scripts/install-frei0r.sh --prefix DIR DIR/lib/frei0r-1/ and DIR/share/...
#   ... --uninstall                          removes what that install put there
#
# Each install writes a manifest into its own place (share/brivane/ below
# the prefix, ~/.local/share/brivane/ for --user): every file with its
# SHA-256 and every folder the install made. --uninstall removes those files
# (a file changed since is left, and named), then those folders once empty.
# The build folder is build/ (or $BRIVANE_BUILD_DIR); nothing is written there
# but the build.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 [--user | --prefix DIR] [--uninstall]" >&2; exit 2; }
fail() { echo "install-frei0r: $*" >&2; exit 1; }

build=${BRIVANE_BUILD_DIR:-build}
prefix=/usr/local
kind=system
uninstall=0
while [ $# -gt 0 ]; do
  case $1 in
    --user) [ "$kind" = system ] || usage; kind=user ;;
    --prefix)
      [ "$kind" = system ] && [ $# -ge 2 ] && [ -n "$2" ] || { echo "install-frei0r: --prefix needs a folder" >&2; usage; }
      kind=prefix; prefix=$2; shift ;;
    --uninstall) uninstall=1 ;;
    *) usage ;;
  esac
  shift
done
if [ "$kind" = user ]; then
  [ -n "${HOME:-}" ] || fail "--user needs HOME"
  data_home=$HOME/.local/share
  manifest=$data_home/brivane/frei0r-install-manifest.txt
else
  case $prefix in /*) ;; *) prefix=$caller/$prefix ;; esac
  manifest=$prefix/share/brivane/frei0r-install-manifest.txt
fi
case $manifest in *$'\n'*) fail "a folder name with a line break is not supported" ;; esac

# --- Uninstall -------------------------------------------------------------
# Manifest lines: "file SHA256 PATH" and "dir PATH", the path last and whole.
if [ "$uninstall" -eq 1 ]; then
  [ -f "$manifest" ] || fail "nothing to remove: there is no install manifest $manifest"
  files=() sums=() folders=()
  while IFS= read -r line; do
    case $line in
      "file "*) rest=${line#file }; sums+=("${rest%% *}"); files+=("${rest#* }") ;;
      "dir "*) folders+=("${line#dir }") ;;
    esac
  done <"$manifest"
  kept=0 removed=0
  for i in "${!files[@]}"; do
    path=${files[i]}
    [ -f "$path" ] && [ ! -L "$path" ] || continue
    if [ "$(sha256sum <"$path" | cut -d' ' -f1)" = "${sums[i]}" ]; then
      rm -f -- "$path"
      removed=$((removed + 1))
    else
      echo "install-frei0r: $path changed since it was installed: left in place" >&2
      kept=$((kept + 1))
    fi
  done
  rm -f -- "$manifest"
  # The folders the install made, deepest first, each only once empty.
  if [ ${#folders[@]} -gt 0 ]; then
    printf '%s\n' "${folders[@]}" | sort -r | while IFS= read -r folder; do
      rmdir -- "$folder" 2>/dev/null || true
    done
  fi
  echo "install-frei0r: removed $removed files" >&2
  [ "$kept" -eq 0 ] || fail "$kept changed files left in place (see above)"
  exit 0
fi

# --- Install ---------------------------------------------------------------
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset default -B "$build" >/dev/null
fi
cmake --build "$build" --target brivane brivane_frei0r brivane_frei0r_descriptions
if [ ! -f "$build/bin/frei0r-1/brivane.so" ]; then
  fail "the filter was not built: frei0r.h is missing (apt-get install frei0r-plugins-dev)"
fi
if [ "$kind" = system ] && [ "$(id -u)" -ne 0 ]; then
  fail "installing into $prefix needs root (or use --user, or --prefix DIR)"
fi

# The filter's install component, into a folder of our own: the build's
# packaging rules alone, so that no install manifest of CMake's is written
# into the build folder.
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
cmake -DCMAKE_INSTALL_PREFIX="$staging/root" -DCMAKE_INSTALL_COMPONENT=frei0r \
  -P "$build/packaging/cmake_install.cmake" >/dev/null

# Where each staged file goes. Per user: the folders every host searches in
# the home directory. MLT reads metadata files only from its own data
# folder, and needs none: it builds the parameters from the filter itself.
destination() {
  local relative=$1
  if [ "$kind" != user ]; then
    printf '%s\n' "$prefix/$relative"
    return
  fi
  case $relative in
    lib/frei0r-1/*) printf '%s\n' "$HOME/.frei0r-1/lib/${relative#lib/frei0r-1/}" ;;
    share/mlt-7/*) ;;
    share/*) printf '%s\n' "$data_home/${relative#share/}" ;;
    *) fail "no per-user place for $relative" ;;
  esac
}

# The folders this install makes, one "dir" line each.
folders_to_make() {
  local folder=$1
  while [ ! -d "$folder" ]; do
    printf 'dir %s\n' "$folder"
    folder=$(dirname "$folder")
  done
}

# The manifest holds what an earlier install here listed too (the folders
# it made are this install's as well); a path listed twice keeps its last
# line.
entries=$staging/entries
: >"$entries"
[ -f "$manifest" ] && cat "$manifest" >>"$entries"
folders_to_make "$(dirname "$manifest")" >>"$entries"
plan=()
while IFS= read -r -d '' staged; do
  target=$(destination "${staged#"$staging/root/"}")
  [ -n "$target" ] || continue
  folders_to_make "$(dirname "$target")" >>"$entries"
  printf 'file %s %s\n' "$(sha256sum <"$staged" | cut -d' ' -f1)" "$target" >>"$entries"
  plan+=("$staged" "$target")
done < <(find "$staging/root" -type f -print0 | sort -z)

# The manifest first, so that an install cut short can still be removed.
mkdir -p "$(dirname "$manifest")"
awk '{ key = $1 == "file" ? substr($0, 6 + index(substr($0, 6), " ")) : substr($0, 5) }
     !((key, $1) in seen) { order[++n] = key SUBSEP $1 }
     { seen[key, $1] = $0 }
     END { for (i = 1; i <= n; i++) print seen[order[i]] }' "$entries" >"$manifest.partial"
mv "$manifest.partial" "$manifest"

for ((i = 0; i < ${#plan[@]}; i += 2)); do
  staged=${plan[i]} target=${plan[i + 1]}
  mkdir -p "$(dirname "$target")"
  install -m "$(stat -c %a "$staged")" "$staged" "$target"
  echo "install-frei0r: $target" >&2
done
how=
case $kind in user) how=" --user" ;; prefix) how=" --prefix $prefix" ;; esac
echo "install-frei0r: installed; remove with: $0$how --uninstall" >&2
