#!/usr/bin/env bash
# Builds Brivane's adapters and installs each one the build made where its
# hosts look for it; or removes such an install; or tells which copies there
# are and which one each host loads.
#
#   ./scripts/install.sh               for every user, as root: the frei0r filter in
#                                      /usr/local/lib/frei0r-1, Kdenlive's descriptions in
#                                      /usr/local/share/kdenlive; MLT's module and metadata,
#                                      Shotcut's filter and the GStreamer element in those
#                                      hosts' own folders (they read nothing in /usr/local)
#   ./scripts/install.sh --user        ~/.frei0r-1/lib, ~/.local/share/kdenlive,
#                                      ~/.local/share/gstreamer-1.0/plugins, and a module
#                                      folder of MLT's for one user, ~/.local/lib/<multiarch>/mlt-7
#                                      (MLT_REPOSITORY; Shotcut cannot be reached)
#   ./scripts/install.sh --prefix DIR  DIR/lib/..., DIR/share/..., laid out as the Debian package
#   ... --only frei0r,mlt,gstreamer    those adapters only
#   ... --uninstall                    removes what installs of that kind put there
#   ... --status                       the copies of each adapter, and the one each host loads
#
# Each install writes a manifest per adapter into its kind's own folder
# (share/brivane/ below the prefix, /usr/local/share/brivane/ system-wide,
# ~/.local/share/brivane/ for --user): every file with its SHA-256, every link
# and every folder the install made. --uninstall removes those (a file changed
# since is left and named), then those folders once empty. The build folder is
# build/ (or $BRIVANE_BUILD_DIR); nothing is written there but the build.
set -euo pipefail
caller=$PWD
cd "$(dirname "$0")/.."
source scripts/install/places.sh
source scripts/install/manifest.sh
source scripts/install/status.sh

usage="usage: $0 [--user | --prefix DIR] [--only ADAPTERS] [--uninstall | --status]"
usage_error() { echo "install: $1 ($usage)" >&2; exit 2; }
say() { echo "install: $*" >&2; }
fail() { echo "install: error: $*" >&2; exit 1; }

build=${BRIVANE_BUILD_DIR:-build}
kind=system prefix=/usr/local action=install only=
while [ $# -gt 0 ]; do
  case $1 in
    --user)
      [ "$kind" = system ] || usage_error "--user and --prefix do not go together"
      kind=user ;;
    --prefix)
      [ "$kind" = system ] || usage_error "--user and --prefix do not go together"
      [ $# -ge 2 ] && [ -n "$2" ] || usage_error "--prefix needs a folder"
      kind=prefix prefix=$2
      shift ;;
    --only)
      [ $# -ge 2 ] && [ -n "$2" ] || usage_error "--only needs adapters, separated by commas"
      only=$2
      shift ;;
    --uninstall | --status)
      [ "$action" = install ] || usage_error "--uninstall and --status do not go together"
      action=${1#--} ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) usage_error "unknown option '$1'" ;;
  esac
  shift
done

selected=$adapter_names
if [ -n "$only" ]; then
  selected=$(tr ',' '\n' <<<"$only" | awk 'NF && !seen[$0]++')
  for name in $selected; do
    grep -qxF -- "$name" <<<"$adapter_names" ||
      usage_error "no adapter is called '$name' (they are: $(paste -sd, <<<"$adapter_names"))"
  done
fi

find_host_folders
if [ "$kind" = user ]; then
  [ -n "${HOME:-}" ] || fail "--user needs HOME"
  manifest_dir=$data_home/brivane
else
  case $prefix in /*) ;; *) prefix=$caller/$prefix ;; esac
  prefix=$(realpath -m -s -- "$prefix")
  prefix=${prefix%/}
  manifest_dir=$prefix/share/brivane
fi
case $manifest_dir${HOME:-} in *$'\n'*) fail "a folder name with a line break is not supported" ;; esac
if [ "$action" = status ]; then
  # shellcheck disable=SC2086 # one word per adapter
  report $selected
  exit 0
fi
if [ "$kind" = system ] && [ "$(id -u)" -ne 0 ]; then
  fail "installing for every user needs root (or use --user, or --prefix DIR)"
fi

# --- Uninstall -------------------------------------------------------------
if [ "$action" = uninstall ]; then
  removed=0 kept=0 kept_lines='' manifests=()
  made=()
  for name in $selected; do
    [ ! -f "$manifest_dir/$name-install-manifest.txt" ] || manifests+=("$manifest_dir/$name-install-manifest.txt")
  done
  [ ${#manifests[@]} -gt 0 ] || fail "nothing to remove: there is no install manifest in $manifest_dir"
  for manifest in "${manifests[@]}"; do
    lines=$(cat "$manifest")
    remove_entries "$lines"
    mapfile -t -O ${#made[@]} made < <(sed -n 's/^dir //p' <<<"$lines")
    module=$(sed -n 's|^file [0-9a-f]* \(.*\)/libmltbrivane.so$|\1|p' <<<"$lines")
    if [ -n "$module" ] && [ "$(readlink -m "$module")" != "$(readlink -m "$mlt_modules")" ]; then
      say "remove the line 'export MLT_REPOSITORY=$module' from your shell profile if you added it"
    fi
    rm -f -- "$manifest"
  done
  remove_empty_folders "${made[@]}"
  say "removed $removed files and links"
  [ "$kept" -eq 0 ] || fail "left in place: $kept, named above"
  exit 0
fi

# --- Install ---------------------------------------------------------------
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset default -B "$build" >/dev/null
fi
cmake --build "$build" --target brivane_shipped

# Each adapter's install component, into a folder of our own: the build's
# packaging rules alone, so that no install manifest of CMake's is written
# into the build folder.
staging=$(mktemp -d)
partial=
trap 'rm -rf "$staging"; [ -z "$partial" ] || rm -f -- "$partial"' EXIT
installing=()
for name in $selected; do
  cmake -DCMAKE_INSTALL_PREFIX="$staging/$name" -DCMAKE_INSTALL_COMPONENT="$name" \
    -P "$build/packaging/cmake_install.cmake" >/dev/null
  if [ -n "$(find "$staging/$name" -mindepth 1 -print -quit 2>/dev/null)" ]; then
    installing+=("$name")
  elif [ -n "$only" ]; then
    fail "$(adapter_field "$name" 2) was not built (it needs $(adapter_field "$name" 3) when $build is configured)"
  else
    say "$(adapter_field "$name" 2) was not built (it needs $(adapter_field "$name" 3) when $build is configured): skipped"
  fi
done
[ ${#installing[@]} -gt 0 ] || fail "the build made none of the adapters"

# What goes where, every adapter first, so that nothing is written when any
# place is taken: one "file SOURCE" or "link TARGET" per destination.
declare -A plan_of=() said=()
for name in "${installing[@]}"; do
  odd=$(find "$staging/$name" -not -type f -not -type d -print -quit)
  [ -z "$odd" ] || fail "the packaging rules install ${odd#"$staging/$name/"}, which is not a file: this script installs files only"
  plan=
  while IFS= read -r -d '' staged; do
    rel=${staged#"$staging/$name/"}
    place=$(destination "$kind" "$prefix" "$rel")
    if [ "${place%% *}" = skip ]; then
      [ -n "${said[$place]:-}" ] || say "not installed: $rel (${place#skip })"
      said[$place]=1
      continue
    fi
    target=${place#to }
    plan+="$target"$'\t'"file $staged"$'\n'
    if [[ $rel == *mlt-7/libmltbrivane.so ]]; then
      while read -r module stock; do
        plan+="$(dirname "$target")/$module"$'\t'"link $stock"$'\n'
      done < <(stock_module_links "$(dirname "$target")")
    fi
  done < <(find "$staging/$name" -type f -print0 | sort -z)
  plan_of[$name]=$plan
done

# A place holding something that no earlier install of this kind put there
# is someone else's, and a file a Debian package owns is the package's.
mapfile -t targets < <(for name in "${installing[@]}"; do cut -f1 <<<"${plan_of[$name]}"; done | sed '/^$/d')
if [ "$kind" != user ]; then
  owned=$(package_owners "${targets[@]}" | sed -n 1p)
  [ -z "$owned" ] || fail "${owned%%$'\t'*} belongs to the Debian package ${owned#*$'\t'}: remove the package, or install with --user or --prefix DIR"
fi
for name in "${installing[@]}"; do
  ours=$(sed -n 's/^\(file\|link\) [0-9a-f]* //p' "$manifest_dir/$name-install-manifest.txt" 2>/dev/null || true)
  while IFS=$'\t' read -r target _; do
    [ -n "$target" ] || continue
    if { [ -e "$target" ] || [ -L "$target" ]; } && ! grep -qxF -- "$target" <<<"$ours"; then
      fail "$target is there already and no install of this kind put it there: move it away first"
    fi
  done <<<"${plan_of[$name]}"
done

# Puts SOURCE (a file, or for a link its target) at TARGET through a new
# name beside it, so that a host running meanwhile sees the old file or the
# new one, never half of one.
put() {
  local how=$1 source=$2 target=$3
  partial=$(mktemp -u -- "$(dirname "$target")/.brivane-install.XXXXXX")
  if [ "$how" = link ]; then
    ln -s -- "$source" "$partial"
  else
    install -m "$(stat -c %a "$source")" -T -- "$source" "$partial"
  fi
  mv -f -T -- "$partial" "$target"
  partial=
}

for name in "${installing[@]}"; do
  manifest=$manifest_dir/$name-install-manifest.txt
  old=$(cat "$manifest" 2>/dev/null || true)
  siblings=$(sibling_folders "$manifest_dir" "$manifest")
  entries='' folders=$(sed -n '/^dir /p' <<<"$old")$'\n'$(folders_to_make "$manifest_dir" "$siblings")
  while IFS=$'\t' read -r target what; do
    [ -n "$target" ] || continue
    folders+=$'\n'$(folders_to_make "$(dirname "$target")" "$siblings")
    case $what in
      "file "*) entries+="file $(file_sum "${what#file }") $target"$'\n' ;;
      "link "*) entries+="link $(link_sum "${what#link }") $target"$'\n' ;;
    esac
  done <<<"${plan_of[$name]}"
  folders=$(sed '/^$/d' <<<"$folders")

  # The manifest first, with what an earlier install put, so that an install
  # cut short can still be removed.
  write_manifest "$manifest" "$old"$'\n'"$entries$folders"
  while IFS=$'\t' read -r target what; do
    [ -n "$target" ] || continue
    mkdir -p -- "$(dirname "$target")"
    put "${what%% *}" "${what#* }" "$target"
    [ "${what%% *}" = link ] || say "$target"
  done <<<"${plan_of[$name]}"

  # What an earlier install put and this one does not (a file a newer build
  # no longer has, a module MLT no longer has) goes, if unchanged.
  removed=0 kept=0 kept_lines=''
  stale=$(grep -E '^(file|link) ' <<<"$old" | while IFS= read -r line; do
    grep -qxF -- "$(entry_path "$line")" <(cut -d' ' -f3- <<<"$entries") || printf '%s\n' "$line"
  done || true)
  if [ -n "$stale" ]; then
    remove_entries "$stale"
    mapfile -t made < <(sed -n 's/^dir //p' <<<"$folders")
    remove_empty_folders "${made[@]}"
    folders=$(while IFS= read -r line; do [ ! -d "${line#dir }" ] || printf '%s\n' "$line"; done <<<"$folders")
  fi
  write_manifest "$manifest" "$entries$kept_lines$folders"
done

how=
case $kind in user) how=" --user" ;; prefix) how=" --prefix $prefix" ;; esac
say "installed $(printf '%s\n' "${installing[@]}" | paste -sd, -); remove with: $0$how --uninstall"
report "${installing[@]}" >&2
