#!/usr/bin/env bash
# Installs what is missing, builds the program, its tests and benchmarks, and
# runs every test; ends with ctest's summary. A test that leaves a process
# behind (a test program, a browser helper, a bus daemon it launched) fails
# the run.
source "$(dirname "$0")/scripts/common.sh"
ensure_packages
build -DNEMBRA_BUILD_TESTS=ON -DNEMBRA_BUILD_BENCH=ON
cd "$NEMBRA_BUILD"
others() { { pgrep -x dbus-daemon; pgrep -x QtWebEngineProc; true; } | sort; }
before=$(others)
# Browser tests need a display; everything else runs on the offscreen platform.
rc=0
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure "$@" || rc=$?
sleep 1
left=$( (pgrep -f "$NEMBRA_BUILD/bin/tst_" || true; comm -13 <(echo "$before") <(others)) | sort -u)
if [ -n "$left" ]; then
  echo "Tests left processes running:" >&2
  ps -o pid=,args= -p "$(echo $left | tr ' ' ',')" >&2
  exit 1
fi
exit "$rc"
