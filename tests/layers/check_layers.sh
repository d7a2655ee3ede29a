#!/usr/bin/env bash
# The layers as the linker sees them: the core references no symbol of Qt
# Widgets, and the script bridge knows neither the forms nor the application.
# The map picker's module holds no copy of the core or of the window shims
# (it uses the program's: one message seam, one error guard), and the
# program itself needs no browser engine, network library, secret store or
# any of the libraries it loads at first use.
# Usage: check_layers.sh CORE_LIB BRIDGE_LIB QT_WIDGETS_LIB MODULE PROGRAM
set -euo pipefail
core=$1 bridge=$2 widgets=$3 module=$4 program=$5
status=0

widget_symbols=$(mktemp)
trap 'rm -f "$widget_symbols"' EXIT
nm -D --defined-only "$widgets" | awk '{print $NF}' | sed 's/@.*//' | sort -u >"$widget_symbols"
from_widgets=$(nm --undefined-only "$core" | awk '{print $NF}' | sort -u | comm -12 - "$widget_symbols")
if [ -n "$from_widgets" ]; then
  echo "FAIL: the core library references Qt Widgets:"
  echo "$from_widgets" | c++filt | head -20
  status=1
fi

forms=$(nm -C "$bridge" | grep -wE 'TForm1|TForm2|TFormAbout|TListSelectDlg|NembraApplication|TStringGrid' || true)
if [ -n "$forms" ]; then
  echo "FAIL: the script bridge references the forms or the application:"
  echo "$forms" | head -20
  status=1
fi

# Inline functions (weak symbols) may be anywhere; the core's own are not.
core_in_module=$(nm -D --defined-only "$module" | awk '$2 ~ /^[TBDR]$/ {print $NF}' | c++filt |
  grep -E '^(messages\(\)|AppSettings::|ProfileFile::|ElevationService::|Geocoder::|MapGrid::)' || true)
if [ -n "$core_in_module" ]; then
  echo "FAIL: the map module holds its own copy of the program's core or shims:"
  echo "$core_in_module" | head -20
  status=1
fi
if readelf -d "$program" | grep -q 'NEEDED.*WebEngine'; then
  echo "FAIL: the program loads the browser engine at its start"
  status=1
fi
# What it loads when first needed (the network module, the late libraries)
# is not linked either.
linked=$(readelf -d "$program" | grep -E 'NEEDED.*(Network|keychain|sqlite|exif|proj|heif|Svg)' || true)
if [ -n "$linked" ]; then
  echo "FAIL: the program links at its start what it loads when first needed:"
  echo "$linked"
  status=1
fi

[ "$status" -eq 0 ] && echo "layers: core without widgets, bridge without forms, the map module on the program's core"
exit "$status"
