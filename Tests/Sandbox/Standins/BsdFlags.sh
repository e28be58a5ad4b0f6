#!/usr/bin/env bash
# The Mac's flags of base64, mv, chmod, stat and chown at the paths the root helper names, with GNU's calls passed on.
# shellcheck source=/dev/null
source "$(dirname "$0")/kit.sh"
in_root <<'CHECKS'
cd /tmp
printf 'hello\n' >plain
check "base64 -D decodes" prints hello sh -c 'printf aGVsbG8K | /usr/bin/base64 -D'
check "base64 -i -o name files" sh -c '/usr/bin/base64 -i plain -o encoded && /usr/bin/base64 -D -i encoded | grep -qx hello'
check "the Mac's base64 writes one line" prints 1 sh -c 'head -c 300 /dev/zero | /usr/bin/base64 -b 0 | wc -l'
check "GNU's base64 still wraps" prints 6 sh -c 'head -c 300 /dev/zero | /usr/bin/base64 | wc -l'
check "GNU's base64 -d -i still ignores garbage" prints hello sh -c 'printf "aGVs!bG8K" | /usr/bin/base64 -d -i'

mkdir folder target
ln -s folder link
touch new
check "mv -fh replaces a link to a folder instead of moving into it" \
    sh -c '/bin/mv -fh new link && test -f link && test ! -L link && test ! -e folder/new'
ln -s target link2
check "GNU mv still moves into a folder" sh -c 'touch other && /bin/mv other link2 && test -f target/other'

check "chmod +a grants an account read and search, inherited" sh -c '
    /bin/chmod +a "user:bob allow list,search,read,readattr,readextattr,file_inherit,directory_inherit" folder &&
    getfacl -p folder | grep -qx "user:bob:r-x" && getfacl -p folder | grep -qx "default:user:bob:r-x"'
check "chmod -N takes every entry away" sh -c '/bin/chmod -N folder && ! getfacl -p folder | grep -q bob'
check "chmod +a refuses what it cannot express" fails_with 1 "Unable to translate" /bin/chmod +a "user:bob deny read" folder
check "GNU chmod still works" sh -c '/bin/chmod 640 plain && test "$(stat -c %a plain)" = 640'

chown bob plain
check "stat -f reads owner, name, links and size" prints "502 bob 1 6" /usr/bin/stat -f '%u %Su %l %z' plain
check "stat -f %p is the whole mode in octal" prints "100640 640" /usr/bin/stat -f '%p %Lp' plain
check "stat -f fails for a missing file" fails_with 1 "No such file" /usr/bin/stat -f %u /nonexistent
check "GNU stat -f still reports a file system" sh -c '/usr/bin/stat -f -c %T / >/dev/null && /usr/bin/stat -f --format=%T / >/dev/null'
check "GNU stat -c still works" prints 6 /usr/bin/stat -c %s plain
check "/usr/sbin/chown changes owners" sh -c '/usr/sbin/chown -h alice:staff plain && test "$(stat -c %U:%G plain)" = alice:staff'
CHECKS
