#!/bin/sh
# Runs a test under strace and fails when any of its processes (the browser's
# helpers included) connects or sends to an address that is not loopback:
# no name server, no tile host, no probe of the way out. Local sockets and
# netlink are the machine's own. Without strace (or where tracing is not
# allowed) the test runs as it is.
exe=$1
shift
if ! command -v strace >/dev/null 2>&1 || ! strace -f -qq -e trace=none true >/dev/null 2>&1; then
  echo "strace is not available here: the test runs untraced"
  exec "$exe" "$@"
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
strace -f -qq -e trace=connect,sendto,sendmsg,sendmmsg -e signal=none -o "$log" "$exe" "$@"
rc=$?
# The addresses of Internet sockets, whatever the call.
outside=$(grep -oE 'sa_family=AF_INET6?, [^}]*' "$log" |
  grep -vE 'inet_addr\("127\.|inet_pton\(AF_INET6, "(::1|::ffff:127\.[0-9.]+)"' | sort | uniq -c)
if [ -n "$outside" ]; then
  echo "The test reached outside this machine:"
  echo "$outside"
  exit 1
fi
exit $rc
