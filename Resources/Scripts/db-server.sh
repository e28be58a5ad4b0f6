#!/bin/sh
# Starts the database server of one offload folder on an external drive; launched by its launchd agent.
# Arguments: the server's id and its data folder on the drive. Written by Vintora, which replaces any other text.
ID="$1"; DATADIR="$2"
RUN="$HOME/.config/vintora/run"

# launchd starts this at every mount: without the drive there is nothing to serve.
[ -d "$DATADIR/mysql" ] || exit 0

SOCK="$RUN/$ID.sock"; PIDFILE="$RUN/$ID.pid"; LOG="$RUN/$ID.log"; CRASHED="$RUN/$ID.crashed"

# A server that crashed would run crash recovery on the same data at every mount; wait for the user to retry.
if [ -e "$CRASHED" ]; then
    echo "$(date '+%F %T') not started: its last run crashed ($CRASHED)"
    exit 0
fi

# The pid file outlives a power loss and its number may belong to another program by now, so the process must also
# name this server's socket.
if [ -f "$PIDFILE" ]; then
    PID="$(cat "$PIDFILE" 2>/dev/null)"
    if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null && [ -S "$SOCK" ] &&
        ps -ww -o command= -p "$PID" 2>/dev/null | grep -F -q -e "$SOCK"; then
        exit 0
    fi
fi

mkdir -p "$RUN"; chmod 700 "$RUN"; rm -f "$SOCK" "$PIDFILE"

# The transaction coordinator log stays on the Mac: launchd's shell may not touch files on removable volumes, and a
# clean shutdown that the drive's removal cut short leaves one whose first byte is "A", on which every start aborts.
TCLOG="$RUN/$ID.tc.log"
[ "$(head -c1 "$TCLOG" 2>/dev/null)" = "A" ] && rm -f "$TCLOG"

SERVER="$VINTORA_DB_SERVER"
if [ -z "$SERVER" ]; then
    for DIR in /opt/homebrew/bin /usr/local/bin /opt/homebrew/opt/mariadb/bin /usr/local/opt/mariadb/bin; do
        for NAME in mariadbd mysqld; do
            if [ -z "$SERVER" ] && [ -f "$DIR/$NAME" ] && [ -x "$DIR/$NAME" ]; then
                SERVER="$DIR/$NAME"
            fi
        done
    done
fi
if [ -z "$SERVER" ]; then
    echo "no mariadbd/mysqld found" >&2
    exit 1
fi

REAL="$(readlink -f "$SERVER" 2>/dev/null)"
[ -n "$REAL" ] || REAL="$SERVER"
BASE="$(cd "$(dirname "$REAL")/.." && pwd)"

DEFAULTS="--no-defaults"
[ -f "$RUN/server-options.cnf" ] && DEFAULTS="--defaults-file=$RUN/server-options.cnf"

# What the server logs from here on is this run's.
LOGGED="$(wc -l 2>/dev/null <"$LOG" || echo 0)"

# In the background rather than exec'd, so that this script sees how the server ended.
"$SERVER" "$DEFAULTS" --basedir="$BASE" --datadir="$DATADIR" --socket="$SOCK" --pid-file="$PIDFILE" \
    --log-error="$LOG" --log-tc="$TCLOG" --skip-networking --skip-grant-tables --innodb-buffer-pool-size=64M &
CHILD=$!
trap 'kill -TERM "$CHILD" 2>/dev/null' TERM INT HUP

# A trapped signal cuts the wait short; go on waiting while the server still shuts down.
while :; do
    wait "$CHILD"
    STATUS=$?
    kill -0 "$CHILD" 2>/dev/null || break
done

# A crash signal marks the server. SIGKILL is how a server whose drive went away is stopped, and its next start must
# run recovery, so it is no crash; nor is any end while the drive is gone, nor one that the drive's failing reads and
# writes caused: a drive pulled out and put back at once is there again by the time its server gives up.
case "$STATUS" in
    132 | 133 | 134 | 135 | 136 | 138 | 139)
        ERRORS="$(tail -n "+$((LOGGED + 1))" "$LOG" 2>/dev/null | grep -F -e '[FATAL]' -e '[ERROR]' | tail -n 3)"
        if [ -d "$DATADIR/mysql" ] && ! printf '%s\n' "$ERRORS" | grep -E -q \
            -e 'operating system error [56]([^0-9]|$)' -e 'Errcode: [56] ' -e 'Input/output error' \
            -e 'Device not configured'; then
            {
                date '+%F %T'
                printf '%s\n' "$ERRORS"
            } >"$CRASHED"
        fi
        ;;
esac
exit "$STATUS"
