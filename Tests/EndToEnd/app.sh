# shellcheck shell=bash
# Drives the real app in the sandbox, for the end-to-end tests of its windows. Source check.sh first, then:
#
#   app_start DRIVER      starts the app's windows over the live services under Xvfb (DRIVER: the built app-driver),
#                         in the account named by $APP_AS when it is set
#   app COMMAND...        sends one command (each file in Probes/AppDriver/ lists its own) and prints its answer without
#                         the "ok"; an "error" answer, or an app that ended, fails the test
#   app_reply COMMAND...  the same, but prints the whole answer, "error ..." included, and never fails
#   app_wait_quit         waits until the app has quit after "close", and fails when it does not (60 s)
#
# The app's standard error goes to $APP_LOG (a file in a folder of its own by default), shown when a check fails.

app_start() {
    local driver=$1 folder
    folder=$(mktemp -d)
    APP_LOG=${APP_LOG:-$folder/app.log}
    mkfifo "$folder/in" "$folder/out"
    local as=()
    [ -z "${APP_AS:-}" ] || as=(sandboxctl as "$APP_AS" --)
    "${as[@]}" xvfb-run -a -s "-screen 0 1400x900x24" "$driver" <"$folder/in" >"$folder/out" 2>"$APP_LOG" &
    APP_PID=$!
    exec {APP_IN}>"$folder/in" {APP_OUT}<"$folder/out"
    trap 'app_stop' EXIT
}

app_reply() {
    echo "$*" >&"$APP_IN"
    local reply
    if ! read -r reply <&"$APP_OUT"; then
        echo "error the app ended"
        return
    fi
    echo "$reply"
}

app() {
    local reply
    reply=$(app_reply "$@")
    case $reply in
    ok) ;;
    ok\ *) echo "${reply#ok }" ;;
    *)
        tail -20 "$APP_LOG" >&2
        fail "app $*: ${reply#error }"
        ;;
    esac
}

app_wait_quit() {
    local reply
    read -r -t 60 reply <&"$APP_OUT" || fail "the app did not quit"
    expect_eq "the app's last word" "quit" "$reply"
}

app_stop() {
    [ -n "${APP_PID:-}" ] || return 0
    exec {APP_IN}>&-
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
}
