#!/bin/sh
# Runs a test in a network namespace of its own that has only its loopback
# interface: no route leads anywhere. As root a plain namespace, else one of
# a user namespace. Exit 77 (skipped) where no namespace can be made.
if unshare -n true 2>/dev/null; then
  exec unshare -n sh -c 'ip link set lo up && NEMBRA_NO_ROUTE=1 exec "$@"' sh "$@"
elif unshare -rn true 2>/dev/null; then
  exec unshare -rn sh -c 'ip link set lo up && NEMBRA_NO_ROUTE=1 exec "$@"' sh "$@"
fi
echo "no network namespace here: skipped"
exit 77
