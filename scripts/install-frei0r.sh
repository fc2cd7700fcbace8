#!/usr/bin/env bash
# The frei0r filter alone, as this script installed it before the other
# adapters came: scripts/install.sh --only frei0r, with the same options
# (--user | --prefix DIR, --uninstall) and the same manifest, so an install
# made with it is removed with either script.
exec bash "$(dirname "$0")/install.sh" --only frei0r "$@"
