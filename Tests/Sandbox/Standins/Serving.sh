#!/usr/bin/env bash
# The kegs together: Apache, PHP-FPM and MariaDB from `brew install` serve a PHP page that queries the database, each
# started the way its Homebrew service starts it.
# shellcheck source=/dev/null
source "$(dirname "$0")/kit.sh"
in_root <<'CHECKS'
as alice "brew install httpd php@8.2 mariadb >/dev/null"
check "the data folder was initialised" test -d /opt/homebrew/var/mysql/mysql

as alice "cd /opt/homebrew/var && setsid /opt/homebrew/opt/mariadb/bin/mariadbd --datadir=/opt/homebrew/var/mysql \
    </dev/null >/dev/null 2>&1 &"
as alice "setsid /opt/homebrew/opt/php@8.2/sbin/php-fpm --nodaemonize </dev/null >/dev/null 2>&1 &"
conf=/opt/homebrew/etc/httpd/httpd.conf
sed -i -e 's|^#\(LoadModule proxy_module\)|\1|' -e 's|^#\(LoadModule proxy_fcgi_module\)|\1|' "$conf"
printf '<FilesMatch "\\.php$">\n    SetHandler "proxy:fcgi://127.0.0.1:9000"\n</FilesMatch>\n' >>"$conf"
cat >/opt/homebrew/var/www/query.php <<'PHP'
<?php
$db = new mysqli('localhost', posix_getpwuid(posix_geteuid())['name']);
echo $db->query('SELECT CURRENT_USER()')->fetch_row()[0], ' on PHP ', PHP_MAJOR_VERSION, "\n";
PHP
check "apachectl -t tests a given file" fails_with 1 "/nonexistent" /opt/homebrew/bin/apachectl -t -f /nonexistent
# Its output is captured, so it must not keep the pipe open once the server runs.
check "apachectl restart starts a stopped Apache and returns" \
    timeout 10 sh -c 'out=$(/opt/homebrew/bin/apachectl restart 2>&1); echo "$out"'

for _ in $(seq 100); do
    [[ -S /tmp/mysql.sock ]] && curl -fs -o /dev/null http://127.0.0.1:8080/ && break
    sleep 0.1
done
check "the owner reaches MariaDB through the socket without a password" \
    prints alice@localhost as alice "mariadb -N -e 'SELECT CURRENT_USER()'"
check "root has its own account" prints root@localhost /opt/homebrew/bin/mariadb -N -e 'SELECT CURRENT_USER()'
check "the owner may do anything" as alice "mariadb -e 'CREATE DATABASE shop; DROP DATABASE shop'"
check "a PHP page queries MariaDB through Apache and PHP-FPM" \
    prints "alice@localhost on PHP 8" curl -fsS http://127.0.0.1:8080/query.php
check "the Apache master is called httpd" prints httpd cat "$(cat /opt/homebrew/var/run/httpd/httpd.pid | sed 's|^|/proc/|')/comm"
check "FPM is called php-fpm" pgrep -x php-fpm
check "Apache logs into Homebrew's log folder" test -s /opt/homebrew/var/log/httpd/access_log
master=$(cat /opt/homebrew/var/run/httpd/httpd.pid)
check "graceful keeps the master" sh -c "/opt/homebrew/bin/apachectl graceful && sleep 0.5 && kill -0 $master"
check "stop ends it" sh -c "/opt/homebrew/bin/apachectl stop && for _ in \$(seq 50); do kill -0 $master 2>/dev/null || exit 0; sleep 0.1; done; exit 1"
CHECKS
