# shellcheck shell=bash
# The install manifests of scripts/install.sh (sourced): one per adapter and
# install kind, <adapter>-install-manifest.txt in the kind's own folder, one
# line per thing the install put there, the path last and whole:
#   file SHA256 PATH     a file, with the SHA-256 of what was installed
#   link SHA256 PATH     a symbolic link, with the SHA-256 of its target
#   dir PATH             a folder the install made (removed once empty)

entry_path() {
  case $1 in
    "dir "*) printf '%s\n' "${1#dir }" ;;
    *) local rest=${1#* }; printf '%s\n' "${rest#* }" ;;
  esac
}
entry_sum() { local rest=${1#* }; printf '%s\n' "${rest%% *}"; }
file_sum() { sha256sum <"$1" | cut -d' ' -f1; }
link_sum() { printf '%s' "$1" | sha256sum | cut -d' ' -f1; }

# Whether what an entry names is still what the install put there.
entry_unchanged() {
  local path
  path=$(entry_path "$1")
  case $1 in
    "file "*) [ -f "$path" ] && [ ! -L "$path" ] && [ "$(file_sum "$path")" = "$(entry_sum "$1")" ] ;;
    "link "*) [ -L "$path" ] && [ "$(link_sum "$(readlink -- "$path")")" = "$(entry_sum "$1")" ] ;;
    *) return 1 ;;
  esac
}

# "PATH<tab>PACKAGE" for each of the paths a Debian package owns: such a file
# is the package's, never ours to overwrite or remove.
package_owners() {
  [ $# -gt 0 ] && command -v dpkg-query >/dev/null || return 0
  dpkg-query -S -- "$@" 2>/dev/null | awk '!/^diversion / {
      split($0, parts, ": "); path = substr($0, length(parts[1]) + 3); print path "\t" parts[1] }' || true
}

# The folders other manifests of this kind say an install made: a folder one
# adapter made and another uses is made by both, so that whichever is
# removed last removes it.
sibling_folders() {
  local folder=$1 own=$2 manifest
  for manifest in "$folder"/*-install-manifest.txt; do
    [ -f "$manifest" ] && [ "$manifest" != "$own" ] || continue
    sed -n 's/^dir //p' "$manifest"
  done
}

# "dir" lines for the folders above PATH that are missing, or that a sibling
# install made.
folders_to_make() {
  local folder=$1 siblings=$2
  while [ "$folder" != / ] && [ "$folder" != . ]; do
    if [ ! -d "$folder" ] || grep -qxF -- "$folder" <<<"$siblings"; then
      printf 'dir %s\n' "$folder"
    fi
    folder=$(dirname "$folder")
  done
}

# Writes LINES to MANIFEST whole or not at all, a path listed twice keeping
# its last line, files and links before folders.
write_manifest() {
  local manifest=$1 lines=$2
  mkdir -p "$(dirname "$manifest")"
  awk '{ key = $1 == "dir" ? "dir" SUBSEP substr($0, 5) : "put" SUBSEP substr($0, 6 + index(substr($0, 6), " ")) }
       !(key in seen) { order[++n] = key }
       { seen[key] = $0 }
       END { for (i = 1; i <= n; i++) if (order[i] !~ /^dir/) print seen[order[i]]
             for (i = 1; i <= n; i++) if (order[i] ~ /^dir/) print seen[order[i]] }' <<<"$lines" >"$manifest.partial"
  mv -f -- "$manifest.partial" "$manifest"
}

# Removes the files and links LINES list that are as installed; a changed one,
# or one a package owns now, stays and is named. Counts into removed and kept,
# and adds the lines it kept to kept_lines.
remove_entries() {
  local lines=$1 line path owner
  local -A owners=()
  local -a paths=()
  while IFS= read -r line; do
    case $line in "file "* | "link "*) paths+=("$(entry_path "$line")") ;; esac
  done <<<"$lines"
  while IFS=$'\t' read -r path owner; do
    [ -n "$path" ] && owners[$path]=$owner
  done < <(package_owners "${paths[@]}")
  while IFS= read -r line; do
    case $line in "file "* | "link "*) ;; *) continue ;; esac
    path=$(entry_path "$line")
    [ -e "$path" ] || [ -L "$path" ] || continue
    if [ -n "${owners[$path]:-}" ]; then
      say "$path belongs to the Debian package ${owners[$path]} now: left in place"
    elif entry_unchanged "$line"; then
      rm -f -- "$path"
      removed=$((removed + 1))
      continue
    else
      say "$path changed since it was installed: left in place"
    fi
    kept=$((kept + 1))
    kept_lines+=$line$'\n'
  done <<<"$lines"
}

# Removes the folders listed, deepest first, each only once empty.
remove_empty_folders() {
  [ $# -gt 0 ] || return 0
  printf '%s\n' "$@" | sort -ru | while IFS= read -r folder; do
    rmdir -- "$folder" 2>/dev/null || true
  done
}
