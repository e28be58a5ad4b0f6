#!/usr/bin/env bash
# brew: kegs laid and taken away, the listings, the errors of the real one.
# shellcheck source=/dev/null
source "$(dirname "$0")/kit.sh"
in_root <<'CHECKS'
check "nothing is installed at first" prints "" as alice "brew list --formula -1"
check "an unknown formula fails like Homebrew" \
    fails_with 1 'Error: No available formula with the name "nosuch".' as alice "brew install nosuch"
check "the old PHP versions need their tap" \
    fails_with 1 'No available formula with the name "php@8.1"' as alice "brew install php@8.1"
check "root may not install" fails_with 1 "Running Homebrew as root" /opt/homebrew/bin/brew install httpd
check "bob, who does not own Homebrew, may not install" fails_with 1 "not writable by your user" as bob "brew install httpd"

check "httpd installs" as alice "brew install httpd >/dev/null"
check "a second install only warns" fails_with 0 "httpd 2.4" as alice "brew install httpd"
check "httpd runs Debian's Apache under its own name" \
    prints /usr/sbin/apache2 readlink /opt/homebrew/Cellar/httpd/*/libexec/httpd
check "httpd reads Homebrew's configuration" as alice "httpd -t"
check "a later -f wins" fails_with 1 "/nonexistent" as alice "httpd -t -f /nonexistent"
check "the modules folder is Debian's" test -e /opt/homebrew/opt/httpd/lib/httpd/modules/mod_ssl.so
check "apachectl -M lists modules" as alice "apachectl -M | grep -q 'dir_module'"
check "Homebrew's configuration belongs to its owner" prints alice stat -c %U /opt/homebrew/etc/httpd/httpd.conf
check "the vhosts file exists" test -f /opt/homebrew/etc/httpd/extra/httpd-vhosts.conf

check "php@8.3 and a tap's php@8.1 install" as alice "brew install php@8.3 shivammathur/php/php@8.1 >/dev/null"
check "versioned PHP is keg-only" test ! -e /opt/homebrew/bin/php
check "php@8.3 answers with its own version" prints 8.3.29 as alice "/opt/homebrew/opt/php@8.3/bin/php -r 'echo PHP_VERSION;'"
check "php -v names its own version" as alice "/opt/homebrew/opt/php@8.1/bin/php -v | grep -q '^PHP 8.1.34 (cli)'"
check "php-config knows it too" prints 8.3.29 /opt/homebrew/opt/php@8.3/bin/php-config --version
check "other code runs on Debian's PHP" prints 8 as alice "/opt/homebrew/opt/php@8.3/bin/php -r 'echo PHP_MAJOR_VERSION;'"
check "the ini folder is shared and the owner's" \
    as alice "test -w /opt/homebrew/etc/php/8.3/conf.d && test -f /opt/homebrew/etc/php/8.3/php-fpm.d/www.conf"
check "PHP reads its own ini folder" \
    as alice "/opt/homebrew/opt/php@8.3/bin/php --ini | grep -q 'Scan for additional .ini files in: /opt/homebrew/etc/php/8.3/conf.d'"
check "PHP finds MariaDB at /tmp/mysql.sock" \
    prints /tmp/mysql.sock as alice "/opt/homebrew/opt/php@8.3/bin/php -r 'echo ini_get(\"pdo_mysql.default_socket\");'"
check "php-fpm tests its configuration" as alice "/opt/homebrew/opt/php@8.3/sbin/php-fpm -t 2>&1 | grep -q 'test is successful'"
check "php@8.4 is php itself" as alice "brew install php@8.4 >/dev/null && brew list --formula -1 | grep -qx php"
check "php@8.4 is an opt link into php's keg" prints "../Cellar/php/8.4.16" readlink /opt/homebrew/opt/php@8.4
check "list --versions" prints "httpd $(ls /opt/homebrew/Cellar/httpd)" as alice "brew list --versions httpd"
check "the prefixes" prints "/opt/homebrew /opt/homebrew/opt/httpd /opt/homebrew/Cellar" \
    as alice 'echo $(brew --prefix) $(brew --prefix httpd) $(brew --cellar)'
check "shellenv puts Homebrew first" prints /opt/homebrew/bin/brew as alice 'PATH=/usr/bin:/bin; eval "$(/opt/homebrew/bin/brew shellenv)"; command -v brew'

mkdir -p /opt/homebrew/var && touch /opt/homebrew/var/mysql
check "an install that cannot finish fails" fails_with 1 "Failed to initialise" as alice "brew install mariadb"
check "...and leaves no keg behind" test ! -e /opt/homebrew/Cellar/mariadb
check "...so it is not listed" prints "" as alice "brew list --formula -1 | grep -x mariadb || true"
rm /opt/homebrew/var/mysql

check "nginx, mkcert and composer install" as alice "brew install nginx mkcert composer >/dev/null"
check "nginx tests Homebrew's configuration" \
    as alice "nginx -t -c /opt/homebrew/etc/nginx/nginx.conf 2>&1 | grep -q 'test is successful'"
check "mkcert is Debian's, under Homebrew" prints /Users/alice/.local/share/mkcert as alice "mkcert -CAROOT"
check "composer runs as a PHP script under a keg's PHP" \
    as alice "/opt/homebrew/opt/php@8.3/bin/php /opt/homebrew/bin/composer --version 2>/dev/null | grep -q '^Composer version'"

check "uninstall takes the keg and its links" \
    as alice "brew uninstall httpd >/dev/null && test ! -e /opt/homebrew/opt/httpd && test ! -L /opt/homebrew/bin/httpd"
check "the configuration outlives the keg" test -f /opt/homebrew/etc/httpd/httpd.conf
check "an unknown command fails" fails_with 1 "Unknown command" as alice "brew frobnicate"
check "an unknown option fails" fails_with 1 "invalid option: --cask" as alice "brew install --cask httpd"
CHECKS
