#!/usr/bin/env bash
# Installs the named Debian packages when missing, then runs the command
# after "--". Usage: with_packages.sh PACKAGE… -- COMMAND…
source "$(dirname "$0")/common.sh"
NEMBRA_PACKAGES=()
while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
  NEMBRA_PACKAGES+=("$1")
  shift
done
shift
ensure_packages
exec "$@"
