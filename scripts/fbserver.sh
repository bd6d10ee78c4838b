#!/usr/bin/env bash
# Starts (or stops) the Debian Firebird 3.0 server on 127.0.0.1 for the tests labelled "server".
# The SYSDBA password is the setting KV_FB_PASSWORD; the tests read the same setting.
set -euo pipefail
pw=${KV_FB_PASSWORD:-quillfern}
port=${KV_FB_PORT:-3050}
conf=/etc/firebird/3.0/firebird.conf
sec=/var/lib/firebird/3.0/system/security3.fdb

listening() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

case "${1:-start}" in
  start)
    if listening; then echo "fbserver: already listening on 127.0.0.1:$port"; exit 0; fi
    # only the loopback interface, never UDF access
    grep -q '^RemoteBindAddress' "$conf" || echo 'RemoteBindAddress = 127.0.0.1' >> "$conf"
    grep -q '^UdfAccess' "$conf" || echo 'UdfAccess = None' >> "$conf"
    # the password is set through the embedded engine while the server is down
    printf "create or alter user SYSDBA password '%s' using plugin Srp;\ncommit;\n" "${pw//\'/\'\'}" \
      | isql-fb -q -user SYSDBA "$sec" >/dev/null
    chown firebird:firebird "$sec"
    mkdir -p /tmp/firebird && chown firebird:firebird /tmp/firebird && chmod 0770 /tmp/firebird
    rm -f /tmp/firebird/fb_rename_guard
    # the guard's lock file lives here; a container's fresh /run may lack it, or be closed to other users
    install -d -o firebird -g firebird -m 0770 /run/firebird3.0
    su -s /bin/sh firebird -c 'test -w /run/firebird3.0' || chmod a+x /run
    su -s /bin/sh firebird -c "/usr/sbin/fbguard -daemon -forever"
    for _ in $(seq 1 100); do listening && { echo "fbserver: listening on 127.0.0.1:$port"; exit 0; }; sleep 0.1; done
    echo "fbserver: the server did not start" >&2; exit 1 ;;
  stop)
    pkill -x fbguard || true; pkill -x firebird || true ;;
  *) echo "usage: fbserver.sh start|stop" >&2; exit 2 ;;
esac
