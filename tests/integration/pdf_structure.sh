#!/bin/bash
# The PDF writer's documents through the real tools, for single levels and atlases, with and
# without a named paper, a Latin-1 title among them: qpdf finds no error or warning; poppler
# counts a page a level, each of the paper's size and unrotated, with Helvetica (and
# Helvetica-Bold where things are drawn) as standard Type 1 fonts in WinAnsi, not embedded;
# the Info title is the PostScript's, the outline is its bookmarks (an atlas's only), the
# page labels are the level names, and pdftotext reads each page's heading; MuPDF and
# Ghostscript draw it without a word. Two runs give the same bytes, and an atlas from a
# pipe is the one from a file. Last, every SVG of a WAD's levels is well-formed XML.
#   pdf_structure.sh QUON WADDIR
# WADDIR holds freedoom1.wad, freedoom2.wad and freedm.wad. Exits 77 (skipped) when a tool
# or a WAD is missing.
set -uo pipefail

quon=$1
waddir=$2
for tool in qpdf pdfinfo pdffonts pdftotext mutool gs xmllint; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (qpdf, poppler-utils, mupdf-tools, ghostscript, libxml2-utils)"
        exit 77
    fi
done
for wad in freedoom1 freedoom2 freedm; do
    if [[ ! -r $waddir/$wad.wad ]]; then
        echo "SKIP: $waddir/$wad.wad is not installed"
        exit 77
    fi
done
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# latin1.wad: MAP01 titled "Entrée à l’Est" (é and à in Latin-1, the quote outside it).
# shellcheck source=latin1_wad.sh
source "$here/latin1_wad.sh"
make_latin1_wad "$waddir"

# The PostScript's texts in UTF-8, one a line: the DOCINFO title (I), the bookmarks (O),
# the pages' DSC labels (L) and each page's heading (H page text), from its strings:
# (...) with escapes, Latin-1 bytes as on the page, or <FEFF...> in UTF-16.
ps_texts() {
    LC_ALL=C awk -v wad="$2" '
    function utf8(c) {
        if (c < 128) return sprintf("%c", c)
        if (c < 2048) return sprintf("%c%c", 192 + int(c / 64), 128 + c % 64)
        if (c < 65536) return sprintf("%c%c%c", 224 + int(c / 4096), 128 + int(c / 64) % 64, 128 + c % 64)
        return sprintf("%c%c%c%c", 240 + int(c / 262144), 128 + int(c / 4096) % 64, 128 + int(c / 64) % 64, 128 + c % 64)
    }
    function hex(s,   i, v) {
        for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789ABCDEF", toupper(substr(s, i, 1))) - 1
        return v
    }
    function byte(ch,   i) {
        for (i = 1; i < 256; i++) if (sprintf("%c", i) == ch) return i
        return 0
    }
    # The string at the start of s.
    function string_of(s,   out, i, ch, n, code, low) {
        if (substr(s, 1, 5) == "<FEFF") {
            s = substr(s, 6, index(s, ">") - 6)
            for (i = 1; i <= length(s); i += 4) {
                code = hex(substr(s, i, 4))
                if (code >= 55296 && code < 56320) {
                    low = hex(substr(s, i + 4, 4)); i += 4
                    code = 65536 + (code - 55296) * 1024 + low - 56320
                }
                out = out utf8(code)
            }
            return out
        }
        for (i = 2; i <= length(s); i++) {
            ch = substr(s, i, 1)
            if (ch == ")") return out
            if (ch != "\\") { out = out utf8(byte(ch)); continue }
            ch = substr(s, ++i, 1)
            if (ch ~ /[0-7]/) {
                for (n = 0; n < 3 && substr(s, i, 1) ~ /[0-7]/; n++) code = code * 8 + substr(s, i++, 1)
                out = out utf8(code); code = 0; i--
            } else out = out (ch == "n" ? "\n" : ch == "t" ? "\t" : ch == "r" ? "\r" : ch)
        }
        return out
    }
    /^%%Page: / { page++; print "L", $2; next }
    /^\[ \/Title .* \/DOCINFO pdfmark$/ { print "I", string_of(substr($0, 10)); next }
    /^\[ \/Title .* \/OUT pdfmark$/ { print "O", string_of(substr($0, 10)); next }
    / moveto \(.*\) show$/ && index($0, "  " wad ") show") {
        print "H", (page ? page : 1), string_of(substr($0, index($0, " moveto (") + 8))
    }' "$1"
}

# The outline: title and page of each entry, from qpdf's JSON.
outline() {
    qpdf --json --json-key=outlines "$1" | LC_ALL=C awk '
    /"destpageposfrom1":/ { page = $2; sub(/,$/, "", page) }
    /"kids": \[$/ { print "nested" }
    /^ *"title": / {
        t = $0; sub(/^ *"title": "/, "", t); sub(/",?$/, "", t)
        gsub(/\\"/, "\"", t); gsub(/\\\\/, "\\", t)
        print page "\t" t
    }'
}

# The page labels, a line each page, from qpdf's JSON: a prefix alone, or the prefix and
# its style's number (written as style:number, which no level is named).
page_labels() {
    qpdf --json --json-key=pagelabels "$1" | LC_ALL=C awk -v pages="$2" '
    /"index":/ { i = $2 + 0; prefix[i] = ""; style[i] = ""; first[i] = 1; indices[++n] = i }
    /"\/P":/ { p = $0; sub(/^ *"\/P": "/, "", p); sub(/",?$/, "", p); sub(/^u:/, "", p); prefix[i] = p }
    /"\/S":/ { s = $2; gsub(/[",]/, "", s); style[i] = s }
    /"\/St":/ { f = $2; sub(/,$/, "", f); first[i] = f }
    END {
        for (page = 0; page < pages; page++) {
            at = -1
            for (k = 1; k <= n; k++) if (indices[k] <= page && indices[k] > at) at = indices[k]
            if (at < 0) print "(no label)"
            else print prefix[at] (style[at] == "" ? "" : style[at] ":" (first[at] + page - at))
        }
    }'
}

# label | WAD | level, or ALL for an atlas | options | page size in points
while IFS='|' read -r -u 3 label wad level options size; do
    if [[ $level == ALL ]]; then
        select=(/ALL)
    else
        select=(/L "$level")
    fi
    [[ $wad == latin1 ]] && file=latin1.wad || file=$waddir/$wad.wad
    name=$(basename "$file" | tr '[:lower:]' '[:upper:]')
    # shellcheck disable=SC2086
    "$quon" /W "$file" "${select[@]}" $options >doc.ps 2>doc.err || { fail "$label: quon: $(cat doc.err)"; continue; }
    # shellcheck disable=SC2086
    "$quon" /W "$file" "${select[@]}" $options /F PDF >doc.pdf 2>doc.err
    status=$?
    [[ $status -eq 0 && ! -s doc.err ]] || { fail "$label: quon /F PDF exits $status: $(cat doc.err)"; continue; }
    # shellcheck disable=SC2086
    "$quon" /W "$file" "${select[@]}" $options /F PDF >again.pdf 2>/dev/null
    cmp -s doc.pdf again.pdf || fail "$label: two runs give different PDFs"

    checked=$(qpdf --check doc.pdf 2>&1)
    status=$?
    if [[ $status -ne 0 ]] || grep -qi 'warning\|error:' <<<"$checked"; then
        fail "$label: qpdf --check exits $status: $(grep -i 'warning\|error' <<<"$checked" | head -5)"
    fi

    ps_texts doc.ps "$name" >texts
    if [[ $level == ALL ]]; then
        grep '^L ' texts | cut -c3- >levels
    else
        echo "$level" >levels
    fi
    pages=$(wc -l <levels)
    info=$(pdfinfo -f 1 -l "$pages" doc.pdf 2>&1)
    count=$(awk '/^Pages:/ { print $2 }' <<<"$info")
    [[ $count == "$pages" ]] || fail "$label: pdfinfo counts ${count:-no} pages for $pages levels"
    awk -v label="$label" -v size="$size" '
        /^Page +[0-9]+ size:/ { if ($4 "x" $6 != size) print "FAIL: " label ": page " $2 " is " $4 "x" $6 ", not " size }
        /^Page +[0-9]+ rot:/ { if ($4 != 0) print "FAIL: " label ": page " $2 " has /Rotate " $4 }
        /^Syntax (Error|Warning)/ { print "FAIL: " label ": pdfinfo: " $0 }' <<<"$info" >pages.bad
    [[ -s pages.bad ]] && { head -5 pages.bad; failures=$((failures + 1)); }

    # Info: the DOCINFO title on a named paper; else an atlas's %%Title, the WAD's name, and
    # for a level "LEVEL  WAD".
    if [[ $options == */P* ]]; then
        title=$(sed -n 's/^I //p' texts)
    elif [[ $level == ALL ]]; then
        title=$name
    else
        title="$level  $name"
    fi
    got=$(sed -n 's/^Title: *//p' <<<"$info")
    [[ $got == "$title" ]] || fail "$label: the Info title is \"$got\", not \"$title\""
    got=$(sed -n 's/^Creator: *//p' <<<"$info")
    [[ $got == "QUON: The Vellograph, Version RQX 1.3a" ]] || fail "$label: the Info creator is \"$got\""

    fonts=$(pdffonts doc.pdf 2>&1 | tail -n +3 | awk '{ print $1, $2, $3, $4, $5 }' | sort -u)
    others=$(grep -vx 'Helvetica\(-Bold\)\? Type 1 WinAnsi no' <<<"$fonts")
    bold=yes
    [[ $options == */S* ]] && ! grep -qx 'Helvetica-Bold Type 1 WinAnsi no' <<<"$fonts" && bold=
    if ! grep -qx 'Helvetica Type 1 WinAnsi no' <<<"$fonts" || [[ -n $others || -z $bold ]]; then
        fail "$label: pdffonts lists $(tr '\n' '|' <<<"$fonts")"
    fi

    # The outline: an atlas's only, an entry a page in order, titled as the PostScript's
    # bookmarks, or without a named paper by the level names.
    outline doc.pdf >outline.txt
    if [[ $level == ALL ]]; then
        if [[ $options == */P* ]]; then
            sed -n 's/^O //p' texts >titles
        else
            cp levels titles
        fi
        awk '{ print NR "\t" $0 }' titles | cmp -s - outline.txt ||
            fail "$label: the outline is $(head -3 outline.txt | tr '\n\t' '| ')..., not $(head -3 titles | tr '\n' '|')..."
    else
        [[ ! -s outline.txt ]] || fail "$label: a single level has an outline: $(head -3 outline.txt | tr '\n' '|')"
    fi
    page_labels doc.pdf "$pages" | cmp -s - levels ||
        fail "$label: the page labels are $(page_labels doc.pdf "$pages" | head -3 | tr '\n' '|')..., not $(head -3 levels | tr '\n' '|')..."

    # Each page's heading as pdftotext reads it (blanks squeezed), and nothing on stderr.
    grep '^H ' texts | while read -r _ page heading; do
        text=$(pdftotext -f "$page" -l "$page" doc.pdf - 2>&1 | tr -s ' \n' '  ')
        [[ $text == *"$(tr -s ' ' <<<"$heading")"* ]] || echo "FAIL: $label: page $page does not read \"$heading\""
    done >headings.bad
    [[ -s headings.bad ]] && { head -3 headings.bad; failures=$((failures + 1)); }
    said=$(pdftotext doc.pdf /dev/null 2>&1 | sort | uniq -c | head -3)
    [[ -z $said ]] || fail "$label: pdftotext says $said"
    said=$(mutool draw -q -o /dev/null doc.pdf 2>&1 | grep -v '^warning: ICC support is not available$' | sort | uniq -c | head -3)
    [[ -z $said ]] || fail "$label: mutool draw says $said"
    said=$(gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage doc.pdf 2>&1 | head -3)
    [[ -z $said ]] || fail "$label: Ghostscript says $said"

    # An atlas from a pipe: the document of a file named as standard input is named, "-".
    if [[ $level == ALL ]]; then
        mkdir -p piped
        cp "$file" piped/-
        # shellcheck disable=SC2086
        (cd piped && "$quon" /W ./- /ALL $options /F PDF >../file.pdf 2>/dev/null)
        # shellcheck disable=SC2086
        "$quon" /W - /ALL $options /F PDF <"$file" >pipe.pdf 2>/dev/null
        # shellcheck disable=SC2002,SC2086 # a pipe, not a file
        cat "$file" | "$quon" /W - /ALL $options /F PDF >cat.pdf 2>/dev/null
        if ! cmp -s file.pdf cat.pdf || ! cmp -s file.pdf pipe.pdf; then
            fail "$label: the atlas from a pipe differs from the atlas from the file"
        fi
        rm -rf piped
    fi
    echo "$label: $pages pages, checked"
done 3<<'EOF'
freedoom2 MAP01|freedoom2|MAP01||612x792
freedoom2 MAP02 /S3 /C, turned|freedoom2|MAP02|/S3 /C|612x792
freedoom2 MAP07 /S3 /C /P A4|freedoom2|MAP07|/S3 /C /P A4|595x842
freedoom1 E1M1 /S3, 144x144|freedoom1|E1M1|/S3 /P 144x144|144x144
Latin-1 title /S3 /P LETTER|latin1|MAP01|/S3 /P LETTER|612x792
freedoom2 atlas|freedoom2|ALL||612x792
freedoom2 atlas /P A4 /C /S3|freedoom2|ALL|/P A4 /C /S3|595x842
freedoom1 atlas /S4 /MUL /P A5|freedoom1|ALL|/S4 /MUL /P A5|420x595
freedm atlas /S3|freedm|ALL|/S3|612x792
Latin-1 atlas /P LETTER|latin1|ALL|/P LETTER|612x792
EOF

# The SVG of every level of freedoom2, and of the Latin-1 title, is well-formed XML.
"$quon" /W "$waddir/freedoom2.wad" /D |
    awk '{ name[NR] = substr($0, index($0, "Name=") + 5) }
         END { for (i = 1; i < NR; i++) if (name[i + 1] == "THINGS") print name[i] }' >svg.levels
svgs=0
while read -r -u 3 level; do
    for options in "" "/S3 /C /P A4"; do
        # shellcheck disable=SC2086
        "$quon" /W "$waddir/freedoom2.wad" /L "$level" $options /F SVG >doc.svg 2>doc.err ||
            { fail "$level $options: quon /F SVG: $(cat doc.err)"; continue; }
        said=$(xmllint --noout doc.svg 2>&1 | head -3)
        [[ $? -eq 0 && -z $said ]] || fail "$level $options: xmllint: $said"
        svgs=$((svgs + 1))
    done
done 3<svg.levels
"$quon" /W latin1.wad /L MAP01 /S3 /P LETTER /F SVG >doc.svg 2>doc.err || fail "latin1.wad: quon /F SVG: $(cat doc.err)"
said=$(xmllint --noout doc.svg 2>&1 | head -3)
[[ -z $said ]] || fail "latin1.wad MAP01: xmllint: $said"
grep -q 'Entrée' doc.svg || fail "latin1.wad MAP01: the SVG does not hold the title in UTF-8"
echo "$svgs SVG documents of freedoom2 and the Latin-1 title: xmllint"

if [[ $failures -ne 0 ]]; then
    exit 1
fi
echo "PDF documents and SVG documents: all good"
