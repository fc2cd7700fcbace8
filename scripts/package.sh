#!/usr/bin/env bash
# Makes what a user installs, into out/packages/:
#
#   ./scripts/package.sh            brivane_<version>_<arch>.deb, from build/ (preset default)
#   ./scripts/package.sh --windows  brivane-<version>-win64.zip, from build-windows/ (preset windows)
#
# The version is the project's (CMakeLists.txt); what each holds is
# packaging/CMakeLists.txt. Both are built first, as far as they need.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "")
    # The package holds every adapter: their hosts' development files too.
    ./scripts/setup.sh --package
    configure=default package=deb ;;
  --windows)
    # The Windows build configures with its tests, which need the test tools.
    ./scripts/setup.sh --test
    configure=windows package=windows-zip ;;
  *) echo "usage: $0 [--windows]" >&2; exit 2 ;;
esac

cmake --preset "$configure" >/dev/null
cmake --build --preset "$configure" --target brivane_shipped
if [ "$package" = deb ]; then
  # An adapter whose host's files were missing is left out of the build
  # with a note; a package must not be made without it.
  for adapter in lib/mlt-7/libmltbrivane.so bin/gstreamer-1.0/libgstbrivane.so; do
    [ -e "build/$adapter" ] || { echo "package: build/$adapter was not built (see the configure's notes)" >&2; exit 1; }
  done
fi
made=$(cpack --preset "$package" | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
rm -rf out/packages/_CPack_Packages
[ -f "$made" ] || { echo "package: cpack made no package" >&2; exit 1; }
echo "package: $made" >&2
