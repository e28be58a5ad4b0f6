# shellcheck shell=bash
# What the database scripts share: Homebrew's MariaDB running for the person at hand, and sites that name a database.

vhosts=/opt/homebrew/etc/httpd/extra/httpd-vhosts.conf

# Installs Apache (for its vhosts file) and MariaDB with brew and waits until the server answers.
start_mariadb() {
    brew install httpd mariadb >/dev/null
    brew services start mariadb >/dev/null
    eventually 30 mysql -e 'SELECT 1' || fail "MariaDB did not answer"
}

# Writes the managed block of the vhosts file with one site for each `name=database` pair: a folder in ~/Sites whose
# .env names the database.
sites() {
    local pair name
    {
        echo "# VINTORA BEGIN"
        for pair in "$@"; do
            name=${pair%%=*}
            mkdir -p "$HOME/Sites/$name"
            printf 'DB_DATABASE=%s\n' "${pair#*=}" >"$HOME/Sites/$name/.env"
            printf '<VirtualHost *:80>\n    ServerName %s.test\n    DocumentRoot "%s"\n</VirtualHost>\n\n' \
                "$name" "$HOME/Sites/$name"
        done
        echo "# VINTORA END"
    } >"$vhosts"
}

# The CHECKSUM TABLE lines of every base table of a database, in name order; of the server at the socket when one
# is given.
checksums() {
    local tables server=()
    [ -z "${2:-}" ] || server=(--no-defaults -S "$2")
    tables=$(mysql "${server[@]}" -N -e "SELECT GROUP_CONCAT(CONCAT('\`', table_name, '\`') ORDER BY table_name) FROM
        information_schema.tables WHERE table_schema = '$1' AND table_type = 'BASE TABLE'")
    [ "$tables" != NULL ] || return 0
    mysql "${server[@]}" -N -D "$1" -e "CHECKSUM TABLE $tables EXTENDED"
}

# What a database holds besides its tables: its views, triggers and routines with their definitions.
schema_objects() {
    mysql -N -e "
        SELECT table_name, view_definition FROM information_schema.views WHERE table_schema = '$1' ORDER BY 1;
        SELECT trigger_name, action_statement FROM information_schema.triggers WHERE trigger_schema = '$1' ORDER BY 1;
        SELECT routine_name, routine_type, routine_definition FROM information_schema.routines
            WHERE routine_schema = '$1' ORDER BY 1;"
}

# What vnta prints on standard output, less the notice that a Mac without a saved configuration gets on each run.
vnta_says() {
    local status=0
    vnta "$@" >"$scratch" 2>/dev/null || status=$?
    grep -v '^Failed to load config, using defaults: ' "$scratch" || true
    return "$status"
}

# A file for the scripts to hold what a command said.
scratch=$(mktemp)
