# The one line that every benchmark prints for each of its targets, and that Benchmarks/run gathers into its table:
#
#   result<TAB>target<TAB>measurement<TAB>baseline<TAB>ratio<TAB>aim<TAB>met|missed
#
# The baseline and the ratio are "-" when the aim bounds the measurement itself. Source this file, then:
#
#   ratio_result TARGET VALUE UNIT BASELINE-NAME BASELINE OP LIMIT     the aim bounds VALUE / BASELINE
#   value_result TARGET VALUE UNIT OP LIMIT [BASELINE-NAME BASELINE]   the aim bounds VALUE; a baseline shows scale
#
# VALUE and BASELINE are numbers as they are to be shown, in UNIT; OP is <=, <, >= or =, or - for a figure that is
# shown beside the targets and judged by none (LIMIT is then - too).
#
#   megabytes KILOBYTES             the size in MB to one decimal place
#   most_memory COMMAND…            the largest resident size of COMMAND, in MB
#   hyperfine_mean JSON N [SCALE]   the mean of the Nth command of hyperfine's --export-json file, in seconds times
#                                   SCALE (1000 gives milliseconds), to two places in seconds and one otherwise

# shellcheck shell=bash

benchmark_result() { # BOUNDS TARGET VALUE UNIT BASELINE-NAME BASELINE OP LIMIT
    awk -v bounds="$1" -v target="$2" -v value="$3" -v unit="$4" -v name="$5" -v baseline="$6" -v op="$7" \
        -v limit="$8" 'function shown(number) { return unit == "" ? number : number " " unit }
    function holds(x) {
        return op == "<=" ? x <= limit + 0 : op == "<" ? x < limit + 0 : op == ">=" ? x >= limit + 0 : x == limit + 0
    }
    BEGIN {
        words["<="] = "at most"; words["<"] = "under"; words[">="] = "at least"; words["="] = "exactly"
        words["-"] = "-"
        if (!(op in words)) { print "benchmark_result: no aim " op > "/dev/stderr"; exit 2 }
        against = name == "" ? "-" : name ": " shown(baseline)
        if (bounds == "ratio") {
            ratio = sprintf("%.2f", value / baseline)
            aim = words[op] " " limit " times"
            figure = value / baseline
        } else {
            ratio = name == "" || baseline + 0 == 0 ? "-" : sprintf("%.2f", value / baseline)
            aim = op == "-" ? "-" : words[op] " " shown(limit)
            figure = value
        }
        printf "result\t%s\t%s\t%s\t%s\t%s\t%s\n", target, shown(value), against, ratio, aim,
            op == "-" ? "-" : holds(figure + 0) ? "met" : "missed"
    }'
}

megabytes() { awk -v kilobytes="$1" 'BEGIN { printf "%.1f", kilobytes / 1024 }'; }

most_memory() { megabytes "$(/usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)"; }

hyperfine_mean() {
    sed -n 's/^ *"mean": \([0-9.e-]*\),$/\1/p' "$1" | sed -n "$2p" |
        awk -v scale="${3:-1}" '{ printf(scale == 1 ? "%.2f" : "%.1f", $1 * scale) }'
}

ratio_result() { benchmark_result ratio "$@"; }

value_result() {
    benchmark_result value "$1" "$2" "$3" "${6:-}" "${7:-}" "$4" "$5"
}
