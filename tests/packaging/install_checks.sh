# shellcheck shell=bash
# What the install tests share (sourced): trees before and after, and each
# host run against an install, asked through the dynamic loader which copy it
# really loaded.

fail() { echo "FAILED: $*"; exit 1; }
skip() { echo "skipped: $*"; exit 77; }

# A tree as a sorted list: every path with its type, mode and link target,
# every file with its SHA-256.
snapshot() {
  (cd "$1" && find . -printf '%p %y %m %l\n' | sort && find . -type f -exec sha256sum {} + | sort -k2)
}

# The path of the first library named NAME that COMMAND... loads (the loader
# names every path a host tries; it maps only the one it found).
loaded_copy() {
  local name=$1
  shift
  LD_DEBUG=files "$@" 2>&1 >/dev/null | sed -n "s|.*[[:space:]]file=\(/[^ ]*/$name\) \[0\];  generating link map|\1|p" | sed -n 1p
}

# The host programs, quiet and with nothing of theirs in the user's home.
ffmpeg_frame() { ffmpeg -nostdin -v error -f lavfi -i testsrc2=s=64x36 -frames:v 1 -vf format=rgba,frei0r=brivane -f null -; }
melt_frames() { # OUT [FILTER ARGUMENTS...]
  local out=$1
  shift
  melt -silent color:0x304050ff out=2 "$@" -consumer "avformat:$out" f=rawvideo vcodec=rawvideo pix_fmt=rgba
}

# The frei0r filter in FOLDER, found there by ffmpeg and melt (the
# environment's FREI0R_PATH, or none, decides where they look).
check_frei0r() {
  local folder=$1 what=$2 got
  got=$(loaded_copy brivane.so ffmpeg_frame)
  [ "$got" = "$folder/brivane.so" ] || fail "$what: ffmpeg loaded '$got', not $folder/brivane.so"
  ffmpeg_frame || fail "$what: ffmpeg could not run frei0r=brivane"
  melt -query filter=frei0r.brivane 2>/dev/null | grep -q 'title: Amount' ||
    fail "$what: melt -query filter=frei0r.brivane does not show the filter"
  echo "$what: ffmpeg and melt find the frei0r filter in $folder"
}

# The native MLT filter in the module folder MLT reads now (MLT_REPOSITORY,
# or MLT's own): listed by melt -query, loaded from FOLDER, and rendering
# beside MLT's own modules (a colour clip, the raw-video consumer).
check_mlt() {
  local folder=$1 what=$2 out=$3 got
  melt -query filter=brivane 2>/dev/null | grep -q 'identifier: brivane' ||
    fail "$what: melt -query filter=brivane does not list the native filter"
  got=$(loaded_copy libmltbrivane.so melt -query filter=brivane)
  [ "$got" = "$folder/libmltbrivane.so" ] || fail "$what: melt loaded '$got', not $folder/libmltbrivane.so"
  # melt renders on without a filter it cannot make: the snow must show.
  rm -f "$out" "$out.plain"
  melt_frames "$out" -filter brivane >/dev/null 2>&1 && melt_frames "$out.plain" >/dev/null 2>&1 &&
    [ -s "$out" ] && [ "$(stat -c %s "$out")" = "$(stat -c %s "$out.plain")" ] && ! cmp -s "$out" "$out.plain" ||
    fail "$what: melt did not render snow over a colour clip through the filter from $folder"
  echo "$what: melt lists the native filter from $folder and renders with MLT's own modules beside it"
}

# The GStreamer element in FOLDER, found there by gst-inspect-1.0 (the
# environment's GST_PLUGIN_PATH, or none, decides where it looks).
check_gstreamer() {
  local folder=$1 what=$2 text got
  text=$(gst-inspect-1.0 brivane 2>&1) || fail "$what: gst-inspect-1.0 does not know brivane: $text"
  # GStreamer names its own folder as /lib, the same as /usr/lib here.
  got=$(sed -n 's/^ *Filename *//p' <<<"$text")
  [ "$(readlink -f "$got")" = "$(readlink -f "$folder/libgstbrivane.so")" ] ||
    fail "$what: gst-inspect-1.0 brivane is from '$got', not $folder"
  echo "$what: gst-inspect-1.0 finds the element in $folder"
}
