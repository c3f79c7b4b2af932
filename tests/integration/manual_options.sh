#!/bin/bash
# The manual's OPTIONS against the program: every option the usage screen lists is
# described there, and every option described there does something (an option quon lacks
# would be ignored, as any other argument that is no option is).
#   manual_options.sh QUON MANUAL SAMPLE_WAD
set -uo pipefail
quon=$1
manual=$2
sample=$3
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The options each .TP of OPTIONS names, one a line, as typed ("\-" as "-").
described=$(awk '/^\.SH / { on = ($0 == ".SH OPTIONS"); next }
    on && /^\.TP/ { tag = 1; next }
    on && tag {
        tag = 0
        line = $0
        sub(/^\.[A-Z]+ /, "", line)
        gsub(/\\-/, "-", line)
        gsub(/"/, " ", line)
        n = split(line, word, /[ ,]+/)
        for (i = 1; i <= n; ++i) if (word[i] ~ /^[\/-]-?[A-Za-z0-9?]+$/) print word[i]
    }' "$manual")
listed=$("$quon" /? 2>&1 >/dev/null | sed -n 's/^  \(\/[^ ]*\).*/\1/p')
[[ -n $described ]] || fail "the manual's OPTIONS describe no option"
[[ -n $listed ]] || fail "the usage screen lists no option"

for option in $listed; do
    grep -qixF -- "$option" <<<"$described" || fail "$option is on the usage screen but not in the manual"
done

# An option the usage screen does not list must change what a plain run does.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$quon" /W "$sample" /L E1M1 >"$work/plain.out" 2>"$work/plain.err"
plain_status=$?
for option in $described; do
    grep -qixF -- "$option" <<<"$listed" && continue
    "$quon" /W "$sample" /L E1M1 "$option" >"$work/out" 2>"$work/err"
    status=$?
    if ((status == plain_status)) && cmp -s "$work/out" "$work/plain.out" &&
        cmp -s "$work/err" "$work/plain.err"; then
        fail "the manual describes $option, which quon ignores"
    fi
done

if ((failures)); then
    exit 1
fi
echo "manual options: $(wc -w <<<"$described") described, $(wc -w <<<"$listed") on the usage screen"
