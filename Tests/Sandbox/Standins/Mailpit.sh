#!/usr/bin/env bash
# Mailpit as the sandbox plays it, with no network: the info request waits for the release look-up unless that is
# off, /livez answers at once, tags are cleaned, cut to 100 bytes and compared without case, tags set through the API
# replace a message's own, and messages are deleted by ID, all of them for an empty list.
# shellcheck source=/dev/null
source "$(dirname "$0")/kit.sh"
in_root <<'CHECKS'
mailpit=$PROGRAMS/../programs/mailpit
api=http://127.0.0.1:8025/api/v1
serve() {
    "$mailpit" --listen 127.0.0.1:8025 --smtp 127.0.0.1:1025 --database /tmp/mailpit.db "$@" >/tmp/mailpit.log 2>&1 &
    echo $! >/tmp/mailpit.pid
    for _ in $(seq 100); do
        curl -fs -m 1 -o /dev/null http://127.0.0.1:8025/livez && return 0
        sleep 0.1
    done
    return 1
}
send() { printf 'X-Tags: %s\nX-Vintora-Site: %s\nTo: bob@example.com\nFrom: a@b.test\nSubject: %s\n\nhi\n' "$1" "$2" "$3" |
    "$mailpit" sendmail -S 127.0.0.1:1025 -t; }
found() { curl -s -m 5 "$api/search?query=$1" | { grep -o '"Subject":"[^"]*"' || :; } | cut -d'"' -f4 | sort | paste -sd' '; }

check "Mailpit starts with the release look-up on" serve
check "/livez answers at once" prints 200 curl -s -m 2 -o /dev/null -w '%{http_code}' http://127.0.0.1:8025/livez
check "the info request waits for the look-up" fails_with 28 "" curl -s -m 3 "$api/info"
check "...and holds up nothing else" curl -fs -m 2 -o /dev/null http://127.0.0.1:8025/livez

long=$(printf 'a%.0s' {1..63}).$(printf 'b%.0s' {1..31})
send "site-${long}x.test" "${long}x.test" one
send "site-${long}y.test" "${long}y.test" two
send "site-Shop.test, x?y  z" Shop.test three
send "SITE-shop.test" shop.test four
check "tags are cleaned, cut to 100 bytes and spelt as they first came" \
    prints "[\"site-$long\",\"site-Shop.test\",\"x y z\"]" curl -s -m 5 "$api/tags"
check "a tag search finds the cut tag" prints "one two" found "tag:%22site-$long%22"
check "...but not the whole name" prints "" found "tag:%22site-${long}x.test%22"
check "...and compares without case" prints "four three" found "tag:%22SITE-SHOP.TEST%22"
id=$(curl -s -m 5 "$api/search?query=tag:%22site-$long%22" | grep -o '"ID":"[^"]*"' | head -n 1 | cut -d'"' -f4)
check "the headers come by their canonical names" \
    sh -c "curl -s -m 5 '$api/message/$id/headers' | grep -qF '\"X-Vintora-Site\":[\"${long}y.test\"]'"
check "tags set for a message replace its own" \
    curl -fs -m 5 -X PUT -d "{\"IDs\":[\"$id\"],\"Tags\":[\"site-SHOP.test\",\"new?tag\"]}" "$api/tags"
check "...cleaned and spelt as the mail spells them" \
    prints "[\"new tag\",\"site-$long\",\"site-Shop.test\",\"x y z\"]" curl -s -m 5 "$api/tags"
check "...so the message is found under them" prints "four three two" found "tag:%22site-shop.test%22"
check "a body that does not decode sets nothing" \
    prints 400 curl -s -m 5 -o /dev/null -w '%{http_code}' -X PUT -d '{"IDs":"x"}' "$api/tags"
check "a deletion by ID takes that message" curl -fs -m 5 -X DELETE -d "{\"IDs\":[\"$id\"]}" "$api/messages"
check "...and no other" prints "four one three" found "is:unread"
check "a deletion without IDs takes every message" curl -fs -m 5 -X DELETE "$api/messages"
check "...so none is left" prints "" found "is:unread"

kill "$(cat /tmp/mailpit.pid)"
sleep 0.5
check "Mailpit starts without the look-up" serve --disable-version-check
check "then the info request answers at once" \
    sh -c "curl -s -m 2 '$api/info' | grep -qF '\"LatestVersion\":\"disabled\"'"
kill "$(cat /tmp/mailpit.pid)"
CHECKS
