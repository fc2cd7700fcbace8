# shellcheck shell=bash
# The copies of each adapter on this machine and the one each host loads,
# for scripts/install.sh (sourced; places.sh and manifest.sh first). A user
# copy and a system copy side by side are told apart here, so that nobody
# wonders why an update changed nothing.

shown() { # a path as the user would type it
  local path=$1
  if [ -n "${HOME:-}" ]; then
    case $path in "$HOME"/*) path="~/${path#"$HOME"/}" ;; esac
  fi
  printf '%s\n' "$path"
}

# What a copy is: the user's, the Debian package's, the system's, or a
# folder's.
copy_kind() {
  local path=$1 owner
  case $path in
    "${user_frei0r:-/nonexistent}"/* | "${user_mlt_modules:-/nonexistent}"/* | "${data_home:-/nonexistent}"/*)
      echo "the user copy"
      return ;;
  esac
  owner=$(package_owners "$path" | cut -f2)
  if [ -n "$owner" ]; then
    echo "the copy of the Debian package $owner"
    return
  fi
  case $path in
    /usr/local/lib/frei0r-1/* | /usr/lib/frei0r-1/* | "$mlt_modules"/* | "$gst_plugins"/*) echo "the system copy" ;;
    *) echo "the copy in $(shown "$(dirname "$path")")" ;;
  esac
}

# Whether FOLDER is one of the folders given.
one_of() {
  local folder=$1 other
  shift
  for other in "$@"; do
    [ "$(readlink -m "$folder")" != "$(readlink -m "$other")" ] || return 0
  done
  return 1
}

# The first FOLDER/FILE of the folders given that exists.
first_copy() {
  local file=$1 folder
  shift
  for folder in "$@"; do
    [ -n "$folder" ] || continue
    if [ -f "$folder/$file" ]; then
      printf '%s\n' "$folder/$file"
      return
    fi
  done
}

# "  copies: A (what), B (what)" over the folders given, each once.
list_copies() {
  local file=$1 folder path listed="" seen=$'\n'
  shift
  for folder in "$@"; do
    [ -n "$folder" ] && [ -f "$folder/$file" ] || continue
    path=$(readlink -m "$folder/$file")
    [[ $seen != *$'\n'$path$'\n'* ]] || continue
    seen+=$path$'\n'
    listed+="${listed:+, }$(shown "$folder/$file") ($(copy_kind "$folder/$file"))"
  done
  echo "  copies: ${listed:-none}"
}

# "HOSTS load PATH, the user copy" or "HOSTS find none".
loaded_by() {
  local hosts=$1 path=$2 why=$3
  if [ -n "$path" ]; then
    echo "  $hosts load $(shown "$path"), $(copy_kind "$path")${why:+: $why}"
  else
    echo "  $hosts find none${why:+: $why}"
  fi
}

# The folder an install of this kind put an adapter's host file in, from its
# manifest (for --prefix, whose layout the build chose).
manifest_folder() {
  local manifest=$manifest_dir/$1-install-manifest.txt file=$2
  [ -f "$manifest" ] || return 0
  sed -n "s|^file [0-9a-f]* \(.*\)/$file\$|\1|p" "$manifest" | sed -n 1p
}

report_frei0r() {
  local file=brivane.so extra=${1:-} ffmpeg melt
  local -a listed=() defaults=("$user_frei0r" /usr/local/lib/frei0r-1 /usr/lib/frei0r-1)
  [ -z "${FREI0R_PATH:-}" ] || IFS=: read -r -a listed <<<"$FREI0R_PATH"
  echo "$(adapter_field frei0r 2) ($file):"
  list_copies "$file" "${listed[@]}" "${defaults[@]}" "$extra"
  ffmpeg=$(first_copy "$file" "${listed[@]}" "${defaults[@]}")
  if [ ${#listed[@]} -gt 0 ]; then
    melt=$(first_copy "$file" "${listed[@]}")
  else
    melt=$ffmpeg
  fi
  if [ "$ffmpeg" = "$melt" ]; then
    loaded_by "ffmpeg, melt and GStreamer" "$ffmpeg" \
      "$([ ${#listed[@]} -gt 0 ] && echo "FREI0R_PATH first" || echo "$(shown "$user_frei0r") comes first, then /usr/local/lib/frei0r-1, /usr/lib/frei0r-1")"
  else
    loaded_by ffmpeg "$ffmpeg" "FREI0R_PATH, then its own folders"
    loaded_by "melt and GStreamer" "$melt" "FREI0R_PATH instead of their own folders"
  fi
  [ -z "$extra" ] || [ -z "$(first_copy "$file" "$extra")" ] || one_of "$extra" "${defaults[@]}" ||
    echo "  for the copy in $(shown "$extra"): export FREI0R_PATH=$extra:/usr/lib/frei0r-1"
}

report_mlt() {
  local file=libmltbrivane.so extra=${1:-} folder loaded why description shotcut_files
  echo "$(adapter_field mlt 2) ($file):"
  list_copies "$file" "${user_mlt_modules:-}" "$mlt_modules" "$extra" "${MLT_REPOSITORY:-}"
  if [ -n "${MLT_REPOSITORY:-}" ]; then
    folder=$MLT_REPOSITORY why="MLT reads one module folder, MLT_REPOSITORY"
  else
    folder=$mlt_modules why="MLT reads one module folder, its own (MLT_REPOSITORY is not set)"
  fi
  loaded=$(first_copy "$file" "$folder")
  loaded_by "melt, Kdenlive and Shotcut" "$loaded" "$why"
  for folder in "${user_mlt_modules:-}" "$extra"; do
    [ -n "$folder" ] && [ -f "$folder/$file" ] || continue
    ! one_of "$folder" "${MLT_REPOSITORY:-/nonexistent}" "$mlt_modules" || continue
    echo "  for $(copy_kind "$folder/$file"): export MLT_REPOSITORY=$folder (add the line to your shell profile, ~/.profile, and log in again)"
  done
  # Kdenlive reads every effects folder, the last one read winning, and
  # drops a description whose filter MLT does not load.
  description=
  for folder in /usr/share /usr/local/share "${data_home:-}"; do
    [ -z "$folder" ] || [ ! -f "$folder/kdenlive/effects/brivane.xml" ] || description=$folder/kdenlive/effects/brivane.xml
  done
  echo "  Kdenlive's description: $(if [ -n "$description" ]; then shown "$description"; else echo none; fi)" \
    "(Kdenlive reads /usr/share, /usr/local/share and ~/.local/share, and lists the filter where MLT loads it)"
  if [ -n "$extra" ] && [ -f "$prefix/share/kdenlive/effects/brivane.xml" ] && ! one_of "$prefix" /usr /usr/local; then
    echo "  for Kdenlive to read the description in $(shown "$prefix/share"): export XDG_DATA_DIRS=$prefix/share:/usr/local/share:/usr/share"
  fi
  if [ -f "$shotcut_share/qml/filters/brivane/meta_brivane.qml" ]; then
    echo "  Shotcut's: $(shown "$shotcut_share/qml/filters/brivane")"
  else
    echo "  Shotcut's: none (Shotcut reads filters only from its own folder $shotcut_share/qml/filters, which an install for every user reaches)"
  fi
}

report_gstreamer() {
  local file=libgstbrivane.so extra=${1:-} loaded
  local -a listed=()
  [ -z "${GST_PLUGIN_PATH:-}" ] || IFS=: read -r -a listed <<<"$GST_PLUGIN_PATH"
  echo "$(adapter_field gstreamer 2) ($file):"
  list_copies "$file" "${listed[@]}" "${data_home:+$data_home/gstreamer-1.0/plugins}" "$gst_plugins" "$extra"
  loaded=$(first_copy "$file" "${listed[@]}" "${data_home:+$data_home/gstreamer-1.0/plugins}" "$gst_plugins")
  loaded_by "GStreamer's programs" "$loaded" \
    "$([ ${#listed[@]} -gt 0 ] && echo "GST_PLUGIN_PATH first" || echo "the user's folder comes before GStreamer's own")"
  [ -z "$extra" ] || [ -z "$(first_copy "$file" "$extra")" ] || one_of "$extra" "$gst_plugins" ||
    echo "  for the copy in $(shown "$extra"): export GST_PLUGIN_PATH=$extra"
}

# The report for the adapters given (for --prefix, with the prefix's copies).
report() {
  local name
  for name in "$@"; do
    "report_$name" "$([ "$kind" = prefix ] && manifest_folder "$name" "$(adapter_field "$name" 4)")"
  done
}
