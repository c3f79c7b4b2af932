#!/bin/bash
# The atlas of a real WAD (/ALL): it must render in Ghostscript with a page for every
# level, each page must draw what the level's own document draws, ps2pdf must make a PDF
# of that many pages, and a DSC page tool must pick one page that renders on its own.
# Last, a damaged level among good ones is left out with its message and status 1.
#   atlas.sh QUON WAD
# Exits 77 (skipped) when a tool or the WAD is missing.
set -uo pipefail

quon=$1
wad=$2
for tool in gs ps2pdf pdfinfo psselect; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (ghostscript, poppler-utils, psutils)"
        exit 77
    fi
done
if [[ ! -r $wad ]]; then
    echo "SKIP: $wad is not installed"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$wad")
cp "$wad" "$work/$name"
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$quon" /W "$name" /D >listing || { echo "FAIL: /D listing"; exit 1; }
awk '{ name[NR] = substr($0, index($0, "Name=") + 5) }
     END { for (i = 1; i < NR; i++) if (name[i + 1] == "THINGS" || name[i + 1] == "TEXTMAP") print i - 1, name[i] }' \
    listing >levels
level_count=$(wc -l <levels)

options="/S3 /MUL"
# shellcheck disable=SC2086
"$quon" /W "$name" /ALL $options >atlas.ps 2>atlas.err
status=$?
[[ $status -eq 0 && ! -s atlas.err ]] || fail "the atlas exited $status with: $(cat atlas.err)"

gs_err=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -sDEVICE=nullpage -sstdout=%stderr atlas.ps 2>&1 >/dev/null)
[[ -z $gs_err ]] || fail "Ghostscript: $gs_err"
pages=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox atlas.ps 2>&1 | grep -c '^%%BoundingBox')
[[ $pages -eq $level_count ]] || fail "Ghostscript counts $pages pages for $level_count levels"

# Each page, from its set-up to "showpage", against the level's own document without
# its procedure prologue.
page=0
while read -r _ level; do
    page=$((page + 1))
    # shellcheck disable=SC2086
    "$quon" /W "$name" /L "$level" $options >single.ps
    awk 'NR == FNR { if ($0 == "} def") last = FNR; next }
         /^currentscreen/ { on = 1 } /^\/l \{$/ { on = 0 } on || FNR > last { print }' \
        single.ps single.ps >single.page
    awk -v n="$page" '/^%%Page: / { count++ } count == n && /^currentscreen/ { on = 1 }
         on { print } on && /^showpage$/ { exit }' atlas.ps >atlas.page
    grep -q "^%%Page: $level $page\$" atlas.ps || fail "page $page is not labelled $level"
    cmp -s single.page atlas.page || fail "page $page ($level) differs from its own document"
done <levels

ps2pdf -sPAPERSIZE=letter atlas.ps atlas.pdf || fail "ps2pdf"
pdf_pages=$(pdfinfo atlas.pdf 2>/dev/null | awk '/^Pages:/ { print $2 }')
[[ $pdf_pages -eq $level_count ]] || fail "the PDF has $pdf_pages pages for $level_count levels"

middle=$(((level_count + 1) / 2))
psselect -q -p"$middle" atlas.ps one.ps 2>/dev/null || psselect -p"$middle" atlas.ps one.ps 2>/dev/null ||
    fail "psselect"
one_pages=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox one.ps 2>&1 | grep -c '^%%BoundingBox')
one_err=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage -sstdout=%stderr one.ps 2>&1 >/dev/null)
[[ $one_pages -eq 1 && -z $one_err ]] || fail "page $middle picked by psselect: $one_pages pages, $one_err"

# On a named paper each page is headed, and bookmarked, by the level's own title: here from
# the WAD's DEHACKED strings (HUSTR_ExMy, HUSTR_n), and from a ZMAPINFO "map MAPnn lookup"
# over them, whose looked-up text loses its "DMnn: " header.
lump() {
    awk -v want="$1" 'substr($0, index($0, "Name=") + 5) == want {
        sub(/.*Start= */, ""); start = $0; sub(/,.*/, "", start)
        sub(/.*Len= */, ""); sub(/,.*/, ""); print start, $0; exit }' listing |
        { read -r start length && [[ -n $start ]] && dd if="$name" bs=1 skip="$start" count="$length" 2>/dev/null; }
}
lump DEHACKED | tr -d '\r' | awk -F ' = ' '/^HUSTR_/ { sub(/^HUSTR_/, "", $1); print $1 "\t" $2 }' >strings
lump ZMAPINFO | tr -d '\r' | awk '$1 == "map" && $3 == "lookup" { gsub(/"/, "", $4); print $2 "\t" $4 }' >lookups
while read -r _ level; do
    if [[ $level =~ ^MAP0*([0-9]+)$ ]]; then key=${BASH_REMATCH[1]}; else key=$level; fi
    title=$(awk -F '\t' -v k="$key" '$1 == k { print $2 }' strings)
    looked=$(awk -F '\t' -v l="$level" '$1 == l { sub(/^HUSTR_/, "", $2); print $2 }' lookups)
    if [[ -n $looked ]]; then
        text=$(awk -F '\t' -v k="$looked" '$1 == k { print $2 }' strings)
        title="$level: ${text#*"$key: "}"
    fi
    echo "${title:-$level}"
done <levels >titles
"$quon" /W "$name" /ALL /P A4 >paper.ps 2>paper.err || fail "the atlas on A4: $(cat paper.err)"
ps2pdf paper.ps paper.pdf 2>/dev/null || fail "ps2pdf of the atlas on A4"
if command -v qpdf >/dev/null; then
    qpdf --json --json-key=outlines paper.pdf | sed -n 's/^ *"title": "\(.*\)",*$/\1/p' >outline
    cmp -s outline titles || fail "the outline lists $(tr '\n' '|' <outline), not $(tr '\n' '|' <titles)"
fi
sed -n 's/^36 18 moveto (\(.*\)  [^ ]*) show$/\1/p' paper.ps >headings
cmp -s headings titles || fail "the pages are headed $(tr '\n' '|' <headings), not $(tr '\n' '|' <titles)"

# In colour: every page renders, inside the page.
# shellcheck disable=SC2086
"$quon" /W "$name" /ALL $options /C >colour.ps 2>colour.err || fail "the atlas in colour: $(cat colour.err)"
colour_err=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage -sstdout=%stderr colour.ps 2>&1 >/dev/null)
[[ -z $colour_err ]] || fail "Ghostscript, in colour: $colour_err"
gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox colour.ps 2>&1 | grep '^%%HiResBoundingBox' >colour.boxes
[[ $(wc -l <colour.boxes) -eq $level_count ]] || fail "in colour: $(wc -l <colour.boxes) pages"
awk '$2 < 0 || $3 < 0 || $4 > 612 || $5 > 792 { print "FAIL: in colour, page " NR " leaves the page: " $0 }' \
    colour.boxes >colour.outside
[[ -s colour.outside ]] && fail "$(cat colour.outside)"

# Damage the second level: its THINGS lump is renamed, so its marker no longer starts a
# level, and the renamed entry, followed by the other lumps, is a level without THINGS.
# The atlas leaves it out, says so, and keeps the others.
read -r index _ < <(sed -n 2p levels)
directory=$(od -An -t d4 -j 8 -N 4 "$name" | tr -d ' ')
printf 'DAMAGED\0' | dd of="$name" bs=1 seek=$((directory + 16 * (index + 1) + 8)) conv=notrunc 2>/dev/null
# shellcheck disable=SC2086
"$quon" /W "$name" /ALL $options >damaged.ps 2>damaged.err
status=$?
[[ $status -eq 1 ]] || fail "a damaged level gives status $status"
[[ $(cat damaged.err) == "Error: Level DAMAGED has no THINGS lump." ]] ||
    fail "the damaged level's message: $(cat damaged.err)"
damaged_pages=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox damaged.ps 2>&1 | grep -c '^%%BoundingBox')
[[ $damaged_pages -eq $((level_count - 1)) ]] || fail "with a damaged level: $damaged_pages pages"

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "$name: an atlas of $level_count pages, each equal to its level's own document"
