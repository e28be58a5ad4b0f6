# Writes `count` mutants of the seed texts into `folder`/<n>: each takes one seed and changes it in one to three
# places, with lines from `hostile` (one a line) and pieces from `pieces` (one a line). The same `seed` gives the same
# mutants.
#
#   awk -v count=N -v folder=F -v seed=S -v hostile=H -v pieces=P -f allowlist-mutants.awk SEED...
function pick(n) { return int(rand() * n) + 1 }

function mixed_case(text,    out, i, c) {
    for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        out = out (rand() < 0.5 ? toupper(c) : tolower(c))
    }
    return out
}

function mutate(    i, j, kind, line, at, space, t) {
    i = pick(n)
    kind = pick(9)
    line = lines[i]
    if (kind == 1) {
        lines[i] = hostile_line[pick(hostile_count)]
    } else if (kind == 2) {
        for (j = n; j >= i; j--) lines[j + 1] = lines[j]
        lines[i] = hostile_line[pick(hostile_count)]
        n++
    } else if (kind == 3) {
        at = pick(length(line) + 1) - 1
        lines[i] = substr(line, 1, at) piece[pick(piece_count)] substr(line, at + 1)
    } else if (kind == 4) {
        match(line, /^ *[^ ]+/)
        lines[i] = substr(line, 1, RSTART - 1) mixed_case(substr(line, RSTART, RLENGTH)) substr(line, RSTART + RLENGTH)
    } else if (kind == 5) {
        lines[i] = line (rand() < 0.5 ? "\\" : " \\")
    } else if (kind == 6) {
        for (j = n; j >= i; j--) lines[j + 1] = lines[j]
        n++
    } else if (kind == 7) {
        for (j = i; j < n; j++) lines[j] = lines[j + 1]
        n--
    } else if (kind == 8) {
        j = pick(n)
        t = lines[i]; lines[i] = lines[j]; lines[j] = t
    } else {
        # A quoted value, a path mostly, made to point somewhere else: a piece of it replaced up to its end.
        if (match(line, /"[^"]*"/)) {
            space = piece[pick(piece_count)]
            lines[i] = substr(line, 1, RSTART + pick(RLENGTH - 2)) space substr(line, RSTART + RLENGTH - 1)
        }
    }
}

FNR == 1 { seeds++ }
{ seed_line[seeds, FNR] = $0; seed_size[seeds] = FNR }

END {
    srand(seed)
    while ((getline text < hostile) > 0) hostile_line[++hostile_count] = text
    while ((getline text < pieces) > 0) piece[++piece_count] = text
    for (m = 1; m <= count; m++) {
        s = pick(seeds)
        n = seed_size[s]
        delete lines
        for (k = 1; k <= n; k++) lines[k] = seed_line[s, k]
        changes = pick(3)
        for (c = 1; c <= changes && n > 0; c++) mutate()
        file = folder "/" m
        for (k = 1; k <= n; k++) print lines[k] > file
        close(file)
    }
}
