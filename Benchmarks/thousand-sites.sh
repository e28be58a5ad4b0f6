# shellcheck shell=bash
# For the app's benchmarks, inside a ready sandbox: the managed block of the vhosts file holds 1,000 sites, each
# with a folder of its own, so that no site reads as missing. Source it after check.sh.

eventually 20 vnta stack status || fail "the stack of the ready state is not running"
vhosts=$(jq -r .vhostsPath ~/.config/vintora/config.json)
mkdir -p ~/Sites/site{1..1000}
{
    sed '/^# VINTORA BEGIN/,$d' "$vhosts"
    echo "# VINTORA BEGIN"
    for n in $(seq 1000); do
        printf '<VirtualHost *:80>\n    ServerName site%s.test\n    DocumentRoot "/Users/alice/Sites/site%s"\n</VirtualHost>\n\n' "$n" "$n"
    done
    echo "# VINTORA END"
} >"$vhosts.new"
mv "$vhosts.new" "$vhosts"
[ "$(vnta list | grep -c '\.test')" -eq 1000 ] || fail "the vhosts file does not list 1,000 sites"
