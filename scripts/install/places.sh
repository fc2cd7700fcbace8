# shellcheck shell=bash
# Where each host looks for what an install puts, for scripts/install.sh
# (sourced). Measured with strace on Debian 12 (ffmpeg 5.1, MLT 7.12,
# Kdenlive 22.12, Shotcut 22.12, GStreamer 1.22):
#   frei0r filters  FREI0R_PATH, ~/.frei0r-1/lib, /usr/local/lib/frei0r-1,
#                   /usr/lib/frei0r-1, the first copy found wins in all three
#                   hosts; FREI0R_PATH comes before the others in ffmpeg and
#                   replaces them in MLT and GStreamer.
#   MLT modules     one folder: MLT_REPOSITORY, or MLT's own
#                   (/usr/lib/<multiarch>/mlt-7); melt, Kdenlive and Shotcut
#                   alike. MLT's data (metadata files) only in /usr/share/mlt-7.
#   Kdenlive        effects/ in /usr/share/kdenlive, /usr/local/share/kdenlive,
#                   then ~/.local/share/kdenlive, the last one read wins; a
#                   description whose MLT service is missing is dropped.
#   Shotcut         its own share/shotcut/qml/filters (beside its program) only.
#   GStreamer       GST_PLUGIN_PATH, ~/.local/share/gstreamer-1.0/plugins, then
#                   /usr/lib/<multiarch>/gstreamer-1.0 (never /usr/local), each
#                   with its subfolders; the first copy found wins.

# The adapters, one line each: component, what it is, the Debian packages its
# build needs, the file its hosts load.
adapter_table="frei0r|the frei0r filter|frei0r-plugins-dev|brivane.so
mlt|the native MLT filter|libmlt-dev|libmltbrivane.so
gstreamer|the GStreamer element|libgstreamer1.0-dev, libgstreamer-plugins-base1.0-dev|libgstbrivane.so"
adapter_names=$(cut -d'|' -f1 <<<"$adapter_table")
adapter_field() { awk -F'|' -v name="$1" -v field="$2" '$1 == name { print $field }' <<<"$adapter_table"; }

# The hosts' own folders, asked of their development files where they are
# installed (the build needed them), else Debian's.
find_host_folders() {
  multiarch=$(gcc -print-multiarch 2>/dev/null || true)
  [ -n "$multiarch" ] || multiarch=$(uname -m)-linux-gnu
  ask() { pkg-config --variable="$2" "$1" 2>/dev/null || true; }
  mlt_modules=$(ask mlt-framework-7 moduledir)
  mlt_modules=${mlt_modules:-/usr/lib/$multiarch/mlt-7}
  mlt_data=$(ask mlt-framework-7 mltdatadir)
  mlt_data=${mlt_data:-/usr/share/mlt-7}
  gst_plugins=$(ask gstreamer-1.0 pluginsdir)
  gst_plugins=${gst_plugins:-/usr/lib/$multiarch/gstreamer-1.0}
  # Shotcut reads share/shotcut beside the folder of its program.
  local shotcut
  shotcut=$(command -v shotcut 2>/dev/null || true)
  if [ -n "$shotcut" ]; then
    shotcut_share=$(dirname "$(dirname "$(readlink -f "$shotcut")")")/share/shotcut
  else
    shotcut_share=/usr/share/shotcut
  fi
  if [ -n "${HOME:-}" ]; then
    case ${XDG_DATA_HOME:-} in /*) data_home=$XDG_DATA_HOME ;; *) data_home=$HOME/.local/share ;; esac
    user_frei0r=$HOME/.frei0r-1/lib
    user_mlt_modules=$HOME/.local/lib/$multiarch/mlt-7
  fi
}

# Where an install of KIND (system, user, prefix) below PREFIX puts a file the
# packaging rules put at REL below theirs: "to PATH", or "skip REASON" where
# that kind has no place a host reads. System-wide is /usr/local where the
# hosts read it, else their own folders: MLT, Shotcut and GStreamer read
# nothing in /usr/local.
destination() {
  local kind=$1 prefix=$2 rel=$3
  if [ "$kind" = prefix ]; then
    echo "to $prefix/$rel"
    return
  fi
  case $kind:$rel in
    system:lib/frei0r-1/* | system:share/kdenlive/*) echo "to $prefix/$rel" ;;
    system:share/mlt-7/*) echo "to $mlt_data/${rel#share/mlt-7/}" ;;
    system:share/shotcut/*) echo "to $shotcut_share/${rel#share/shotcut/}" ;;
    system:lib/mlt-7/* | system:lib/*/mlt-7/*) echo "to $mlt_modules/${rel#*/mlt-7/}" ;;
    system:lib/gstreamer-1.0/* | system:lib/*/gstreamer-1.0/*) echo "to $gst_plugins/${rel#*/gstreamer-1.0/}" ;;
    user:lib/frei0r-1/*) echo "to $user_frei0r/${rel#lib/frei0r-1/}" ;;
    user:share/kdenlive/*) echo "to $data_home/${rel#share/}" ;;
    user:share/mlt-7/*) echo "skip MLT reads metadata files only from its own folder $mlt_data, and makes the same from the filter" ;;
    user:share/shotcut/*) echo "skip Shotcut reads filters only from its own folder $shotcut_share/qml/filters: an install for one user cannot reach Shotcut" ;;
    user:lib/mlt-7/* | user:lib/*/mlt-7/*) echo "to $user_mlt_modules/${rel#*/mlt-7/}" ;;
    user:lib/gstreamer-1.0/* | user:lib/*/gstreamer-1.0/*) echo "to $data_home/gstreamer-1.0/plugins/${rel#*/gstreamer-1.0/}" ;;
    *) echo "skip no place is known for $rel (scripts/install/places.sh)" ;;
  esac
}

# MLT reads one module folder: one of our own needs links to MLT's own
# modules beside ours, or melt could not even read a clip. One "NAME TARGET"
# line per module (a copy of ours in MLT's folder is not linked: ours is here).
stock_module_links() {
  local folder=$1 module
  [ "$(readlink -m "$folder")" != "$(readlink -m "$mlt_modules")" ] || return 0
  for module in "$mlt_modules"/*.so; do
    [ -f "$module" ] || continue
    [ "${module##*/}" != libmltbrivane.so ] || continue
    printf '%s %s\n' "${module##*/}" "$module"
  done
}
