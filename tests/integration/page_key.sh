#!/bin/bash
# Pages laid out on a named paper, through the real tools, for every level of each WAD with
# /ALL /S3 /C: Ghostscript draws each atlas without error and inside the paper (144x144,
# 300x300, A5, A4, A0); on A4, 300x300 and 144x144, ps2pdf leaves every page unrotated, the
# key's band shows exactly the tags and names the key lists, each tag beside its name and
# every tag drawn on the map listed (or counted in "and N more"), the names are those of
# docs/things.md, no word lies outside the paper, and MuPDF finds every character upright.
#   page_key.sh QUON WAD...
# Exits 77 (skipped) when a tool or a WAD is missing.
set -uo pipefail

quon=$1
shift
things=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/docs/things.md
for tool in gs ps2pdf pdfinfo pdftotext mutool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (ghostscript, poppler-utils, mupdf-tools)"
        exit 77
    fi
done
for wad in "$@"; do
    if [[ ! -r $wad ]]; then
        echo "SKIP: $wad is not installed"
        exit 77
    fi
done
[[ -r $things ]] || { echo "FAIL: no $things to take the things' names from"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
report() { # a file of FAIL lines, when it has any
    if [[ -s $1 ]]; then
        head -5 "$1"
        failures=$((failures + 1))
    fi
}

# Doom's things by the tables of docs/things.md: class (m for monsters and player starts, whose
# lines end in m; o for objects), tag, name without its parenthesis.
awk -v OFS='\t' '/^## Doom$/ { on = 1; next }
    on && /^## / { exit }
    on && /^\*\*(Monsters|Player starts)/ { class = "m" }
    on && /^\*\*Objects/ { class = "o" }
    on && /^\| \(/ {
        split($0, f, "|")
        tag = f[2]; gsub(/[ ()]/, "", tag)
        name = f[4]; gsub(/^ +| +$/, "", name); sub(/ \(.*\)$/, "", name)
        print class, tag, name
    }' "$things" >names
[[ -s names ]] || { echo "FAIL: $things has no table of Doom's things"; exit 1; }

# What each page's PostScript says: its key's symbols (S page class tag x y) and texts
# (T page x y text, the last one "and N more" where entries are left out), and the tags
# drawn on its map (D page class tag), from the thing lines after its currentscreen.
ps_key() {
    awk -v OFS='\t' '
    function text_of(line,   t) {
        t = substr(line, index(line, " moveto (") + 9)
        sub(/\) show$/, "", t)
        gsub(/\\\(/, "(", t); gsub(/\\\)/, ")", t); gsub(/\\\\/, "\\", t)
        return t
    }
    function tag_of(line,   t) {
        t = substr(line, index(line, "(") + 1)
        return substr(t, 1, index(t, ")") - 1)
    }
    /^%%Page:/ { page++; on_map = 0; in_key = 0; next }
    page == 0 { next }
    /^currentscreen / { on_map = 1; next }
    on_map {
        if ($0 ~ /^\([^)]*\) .* [mak]$/) {
            class = $NF == "m" ? "m" : "o"
            tag = tag_of($0)
            if (!((page, class, tag) in drawn)) {
                drawn[page, class, tag] = 1
                print "D", page, class, tag
            }
        }
        next
    }
    $0 == "/minr 0 def" { in_key = 1; next }
    in_key && $0 == "grestore" { in_key = 0; next }
    in_key && /^\(.* m$/ { print "S", page, "m", tag_of($0), $(NF - 2), $(NF - 1); next }
    in_key && /^gsave .* translate .* grestore$/ { print "S", page, "o", tag_of($0), $2, $3; next }
    in_key && / moveto \(.*\) show$/ { print "T", page, $1, $2, text_of($0) }
    ' "$1"
}

# Every word pdftotext finds: W page width height xMin yMin xMax yMax text (y down).
pdf_words() {
    pdftotext -bbox "$1" - | awk -v OFS='\t' '
    /<page / {
        page++
        match($0, /width="[^"]*"/); width = substr($0, RSTART + 7, RLENGTH - 8)
        match($0, /height="[^"]*"/); height = substr($0, RSTART + 8, RLENGTH - 9)
    }
    /<word / {
        n = split($0, q, "\"")
        text = $0; sub(/^.*">/, "", text); sub(/<\/word>.*$/, "", text)
        gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
        gsub(/&apos;/, "\047", text); gsub(/&#39;/, "\047", text); gsub(/&amp;/, "\\&", text)
        print "W", page, width, height, q[2], q[4], q[6], q[8], text
    }'
}

# The band is the key's rows from the bottom margin up: 10 points a row, its top row's
# baseline 7.5 points below the band's top. Its words must be the key's tags and names
# word for word, each tag just left of its name on its row; the key must list each tag
# the map draws, or count the ones it leaves out; each name is that of docs/things.md (or
# its start cut with "..."), a shared tag's names joined by " / ".
check_key() { # ps-records words label
    awk -F'\t' -v label="$3" '
    function fail(message) { print "FAIL: " label " page " p ": " message; bad++ }
    function is_name(class, tag, part) {
        if ((class, tag, part) in known) return 1
        return part ~ /\.\.\.$/ && index(known_of[class, tag], "\n" substr(part, 1, length(part) - 3)) > 0
    }
    FILENAME == ARGV[1] { known[$1, $2, $3] = 1; known_of[$1, $2] = known_of[$1, $2] "\n" $3; next }
    FILENAME == ARGV[2] {
        p = $2; pages = p > pages ? p : pages
        if ($1 == "D") { drawn[p, $3, $4] = 1; drawn_list[p] = drawn_list[p] " " $3 ":" $4 }
        if ($1 == "S") { s = ++symbols[p]; sc[p, s] = $3; st[p, s] = $4; sx[p, s] = $5; sy[p, s] = $6 }
        if ($1 == "T") { t = ++texts[p]; tx[p, t] = $3; ty[p, t] = $4; tt[p, t] = $5
                         top[p] = $4 + 7.5 > top[p] ? $4 + 7.5 : top[p] }
        next
    }
    {
        p = $2; pages = p > pages ? p : pages
        w = ++words[p]; ww[p, w] = $3; wh[p, w] = $4; page_height[p] = $4
        x0[p, w] = $5; y0[p, w] = $6; x1[p, w] = $7; y1[p, w] = $8; wt[p, w] = $9
    }
    END {
        for (p = 1; p <= pages; p++) {
            band_top = p in top ? top[p] : 36
            delete shown
            for (w = 1; w <= words[p]; w++) {
                if (x0[p, w] < 0 || y0[p, w] < 0 || x1[p, w] > ww[p, w] || y1[p, w] > wh[p, w])
                    fail("\"" wt[p, w] "\" at " x0[p, w] "," y0[p, w] " " x1[p, w] "," y1[p, w] \
                         " lies outside the paper")
                if (y0[p, w] >= wh[p, w] - band_top - 0.5 && y1[p, w] <= wh[p, w] - 36 + 0.5)
                    shown[wt[p, w]]--
            }
            more = texts[p] > symbols[p] ? texts[p] : 0
            if (texts[p] - symbols[p] > 1 || texts[p] < symbols[p])
                fail(symbols[p] " symbols but " texts[p] " texts in the key")
            delete listed
            for (s = 1; s <= symbols[p]; s++) {
                class = sc[p, s]; tag = st[p, s]; name = tt[p, s]
                listed[class, tag] = 1
                if (!((p, class, tag) in drawn)) fail("the key lists " tag " (" class "), which the map does not draw")
                shown[tag]++
                n = split(name, nw, " ")
                for (k = 1; k <= n; k++) shown[nw[k]]++
                parts = split(name, part, " / ")
                for (k = 1; k <= parts; k++)
                    if (!is_name(class, tag, part[k])) fail(tag " is named \"" part[k] "\", not as docs/things.md names it")
                # The tag in its symbol just left of its name, on its row.
                found_tag = 0; found_name = 0
                baseline = page_height[p] - ty[p, s]
                for (w = 1; w <= words[p]; w++) {
                    if (wt[p, w] == tag && x1[p, w] <= tx[p, s] && x1[p, w] >= tx[p, s] - 8 &&
                        (y0[p, w] + y1[p, w]) / 2 > wh[p, w] - sy[p, s] - 2 &&
                        (y0[p, w] + y1[p, w]) / 2 < wh[p, w] - sy[p, s] + 2) found_tag = 1
                    if (wt[p, w] == nw[1] && x0[p, w] > tx[p, s] - 0.5 && x0[p, w] < tx[p, s] + 0.5 &&
                        y1[p, w] > baseline && y1[p, w] < baseline + 3) found_name = 1
                }
                if (!found_tag) fail("no " tag " in its symbol left of \"" name "\"")
                if (!found_name) fail("no \"" name "\" at " tx[p, s] "," ty[p, s])
            }
            if (more) {
                n = split(tt[p, more], nw, " ")
                for (k = 1; k <= n; k++) shown[nw[k]]++
            }
            for (word in shown)
                if (shown[word] != 0) fail("the band shows \"" word "\" " (shown[word] < 0 ? -shown[word] " times more" : shown[word] " times fewer") " than the key lists")
            missing = 0
            n = split(drawn_list[p], d, " ")
            for (k = 1; k <= n; k++) {
                split(d[k], ct, ":")
                if (!((ct[1], ct[2]) in listed)) { missing++; missing_tags = missing_tags " " ct[2] }
            }
            said = more ? tt[p, more] : "nothing more"
            if (more ? said != "and " missing " more" : missing != 0)
                fail("the key leaves out" missing_tags " (" missing ") but says \"" said "\"")
            missing_tags = ""
        }
    }' names "$1" "$2"
}

# Each MuPDF text line runs left to right (dir "1 0", wmode 0), each character's quad upright
# (bar the spaces MuPDF puts between words, which join glyphs wherever they are).
check_upright() { # stext label
    awk -v label="$2" '
    /<page / { page++ }
    /<line / && !(/ wmode="0"/ && / dir="1 0"/) {
        print "FAIL: " label " page " page ": a line not upright: " $0; bad++
    }
    /<char / && !/ c=" "/ {
        match($0, /quad="[^"]*"/)
        split(substr($0, RSTART + 6, RLENGTH - 7), q, " ")
        d = q[2] - q[4]; e = q[1] - q[5]
        if (d < -0.01 || d > 0.01 || e < -0.01 || e > 0.01 || q[3] < q[1] || q[6] <= q[2]) {
            print "FAIL: " label " page " page ": a character not upright: " $0; bad++
        }
    }
    ' "$1"
}

for wad in "$@"; do
    name=$(basename "$wad")
    for paper in 144x144:144:144 300x300:300:300 A5:420:595 A4:595:842 A0:2384:3370; do
        IFS=: read -r size width height <<<"$paper"
        label="$name $size"
        "$quon" /W "$wad" /ALL /S3 /C /P "$size" >atlas.ps 2>atlas.err ||
            { fail "$label: quon: $(cat atlas.err)"; continue; }
        pages=$(grep -c '^%%Page:' atlas.ps)
        # The bbox device draws every page: anything but its boxes is an error.
        gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox atlas.ps >bbox 2>&1 ||
            fail "$label: Ghostscript: $(grep -v BoundingBox bbox | head -3)"
        grep -v '^%%\(HiRes\)\?BoundingBox:' bbox | head -3 >gs.err
        [[ -s gs.err ]] && fail "$label: Ghostscript says: $(cat gs.err)"
        boxes=$(grep -c '^%%HiResBoundingBox:' bbox)
        [[ $boxes -eq $pages ]] || fail "$label: Ghostscript drew $boxes of $pages pages"
        awk -v label="$label" -v w="$width" -v h="$height" '/^%%HiResBoundingBox:/ {
            n++
            if ($2 < 0 || $3 < 0 || $4 > w || $5 > h) print "FAIL: " label " page " n ": marks outside the paper: " $0
        }' bbox >outside
        report outside

        [[ $size == A4 || $size == 300x300 || $size == 144x144 ]] || continue
        ps2pdf atlas.ps atlas.pdf 2>/dev/null || { fail "$label: ps2pdf"; continue; }
        pdfinfo -f 1 -l "$pages" atlas.pdf | awk -v label="$label" '
            /^Page +[0-9]+ rot:/ { n++; if ($4 != 0) print "FAIL: " label " page " $2 " is turned " $4 }
            END { if (n != '"$pages"') print "FAIL: " label ": pdfinfo gives " n " pages" }' >rotated
        report rotated
        ps_key atlas.ps >key
        pdf_words atlas.pdf >words
        check_key key words "$label" >band
        report band
        mutool draw -F stext -o stext.xml atlas.pdf 2>/dev/null || { fail "$label: mutool"; continue; }
        check_upright stext.xml "$label" >upright
        report upright
    done
done

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "keys, upright text and pages inside the paper on every level of $*: all good"
