#!/usr/bin/env bash
# Starts (or stops) a CUPS scheduler of its own with two printer queues, the default one among
# them, as a developer's machine has: for CI, which shows with it that the tests keep off the
# printers of the machine they run on. It listens only on a local socket in its folder
# (KV_CUPS_DIR, default $XDG_RUNTIME_DIR/kv-cups or /tmp/kv-cups-<uid>), never on the machine's
# own scheduler socket or a port; `start` prints the line that points the programs at it:
#   eval "$(scripts/cups.sh start)"   # export CUPS_SERVER=<folder>/cups.sock
# The queues send nowhere (a closed port on 127.0.0.1). Needs cups-daemon and cups-client
# (scripts/setup.sh --ci).
set -euo pipefail
dir=${KV_CUPS_DIR:-${XDG_RUNTIME_DIR:-/tmp}/kv-cups-$(id -u)}
socket=$dir/cups.sock

running() { [ -f "$dir/cupsd.pid" ] && kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; }

case "${1:-start}" in
  start)
    if ! running; then
      command -v cupsd >/dev/null && command -v lpadmin >/dev/null \
        || { echo "cups: cupsd or lpadmin missing (scripts/setup.sh --ci installs them)" >&2; exit 1; }
      rm -rf "$dir"
      mkdir -p "$dir"/{etc/ppd,spool/tmp,cache,state,log}
      chmod 0755 "$dir" "$dir/etc"
      cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
EOF
      cat >"$dir/etc/cupsd.conf" <<EOF
Listen $socket
Browsing No
WebInterface No
LogLevel warn
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
      cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
      echo $! >"$dir/cupsd.pid"
      for _ in $(seq 1 100); do [ -S "$socket" ] && running && break; sleep 0.1; done
      [ -S "$socket" ] || { echo "cups: the scheduler did not start" >&2; cat "$dir"/log/* >&2 || true; exit 1; }
      for q in Labor-Laser Briefdrucker; do
        lpadmin -h "$socket" -p "$q" -E -v ipp://127.0.0.1:9/ipp/print >/dev/null 2>&1
      done
      lpadmin -h "$socket" -d Labor-Laser
    fi
    echo "export CUPS_SERVER=$socket" ;;
  stop)
    if running; then
      pid=$(cat "$dir/cupsd.pid")
      kill "$pid"
      for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
    rm -rf "$dir" ;;
  *) echo "usage: cups.sh start|stop" >&2; exit 2 ;;
esac
