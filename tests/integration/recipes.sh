#!/bin/bash
# Every command the README and the manual page show is run, so that none can drift from
# what quon does: the README's indented blocks and the blocks of the manual's EXAMPLES, one
# document's blocks after another in one folder (as a reader would run them), with QUON as
# build/quon and as quon. Each block must exit with status 0 and write something, to
# standard output or to a file, and leave no file empty; a PNG holds one page. A command
# that cannot run here is on the list of exemptions below, and every exemption must still
# match a command shown.
#   recipes.sh QUON SOURCE_DIR EXAMPLES_WAD
# Exits 77 (skipped) when a tool or a WAD the recipes use is missing.
set -uo pipefail

quon=$(realpath "$1")
source_dir=$2
sample=$(realpath "$3")

# Commands shown but not run, each a pattern (an extended regular expression matched
# against one command of a line, the line split at " && ") and, after " ## ", the reason.
exemptions=(
    '^apt-get  ## installs packages, as root'
    '^cmake  ## builds quon, as this test is run from the build'
    '^ctest  ## runs the tests, this one among them'
    '\| lp$ ## prints, on a printer CUPS knows'
    '^lp  ## prints, on a printer CUPS knows'
    '^gs -sPAPERSIZE=[a-z0-9]+ [^ ]+$ ## shows the page in a window'
)

for tool in gs ps2pdf poster zip unzip awk xargs rsvg-convert pdftoppm; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (ghostscript, poster, zip, unzip, librsvg2-bin, poppler-utils)"
        exit 77
    fi
done
for wad in /usr/share/games/doom/freedoom2.wad /usr/share/games/doom/freedoom1.wad; do
    if [[ ! -r $wad ]]; then
        echo "SKIP: $wad is not installed (freedoom)"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The blocks of a document, each ended by a line "@@end".
readme_blocks() { # the README's indented blocks
    awk '/^    / { sub(/^    /, ""); print; open = 1; next }
         open { print "@@end"; open = 0 }
         END { if (open) print "@@end" }' "$1"
}
manual_blocks() { # the manual's EXAMPLES: each .RS ... .RE, its .B lines as commands
    awk '/^\.SH / { on = ($0 == ".SH EXAMPLES"); next }
         on && /^\.RS/ { block = 1; next }
         on && /^\.RE/ { if (block) print "@@end"; block = 0; next }
         block && /^\.B / {
             line = substr($0, 4)
             if (line ~ /^".*"$/) line = substr(line, 2, length(line) - 2)
             gsub(/\\-/, "-", line); gsub(/\\\(aq/, "\047", line); gsub(/\\\(dq/, "\"", line)
             gsub(/\\\(ha/, "^", line); gsub(/\\e/, "\\", line); gsub(/\\&/, "", line)
             print line
         }' "$1"
}

# A block's lines without the commands exempted; each exemption that matched is noted in
# the file used.
runnable() {
    local line part kept entry
    while IFS= read -r line; do
        kept=()
        local rest=$line
        while [[ -n $rest ]]; do
            if [[ $rest == *" && "* ]]; then
                part=${rest%% && *}
                rest=${rest#* && }
            else
                part=$rest
                rest=
            fi
            local exempt=0
            for entry in "${exemptions[@]}"; do
                if [[ $part =~ ${entry%% ## *} ]]; then
                    printf '%s\n' "$entry" >>"$work/used"
                    exempt=1
                fi
            done
            ((exempt)) || kept+=("$part")
        done
        if ((${#kept[@]})); then
            local joined=${kept[0]}
            for part in "${kept[@]:1}"; do joined+=" && $part"; done
            printf '%s\n' "$joined"
        fi
    done
}

# The files the recipes take as the reader's own: a mod and a PWAD.
stand_ins() { # folder
    mkdir -p "$work/mod/maps" "$work/mod/levels"
    cp "$sample" "$work/mod/maps/MAP01.wad"
    cp "$sample" "$work/mod/levels/e1.wad"
    (cd "$work/mod" && rm -f mymod.pk3 && zip -q -r mymod.pk3 maps levels) || return 1
    cp "$work/mod/mymod.pk3" "$1/mymod.pk3"
    cp "$sample" "$1/mymap.wad"
}

blocks_run=0
run_document() { # name blocks-file
    local name=$1 folder="$work/$1"
    mkdir -p "$folder/build" "$work/bin"
    ln -sf "$quon" "$folder/build/quon"
    ln -sf "$quon" "$work/bin/quon"
    stand_ins "$folder" || { fail "$name: the stand-in mod could not be made"; return; }
    local block=() line
    while IFS= read -r line; do
        if [[ $line != @@end ]]; then
            block+=("$line")
            continue
        fi
        local script
        script=$(printf '%s\n' "${block[@]}" | runnable)
        local shown=${block[0]}
        block=()
        [[ -n $script ]] || continue
        blocks_run=$((blocks_run + 1))
        touch "$work/before"
        sleep 0.01
        (cd "$folder" && PATH="$work/bin:$PATH" bash -e -o pipefail -c "$script") \
            </dev/null >"$work/out" 2>"$work/err"
        local status=$?
        local written
        written=$(cd "$folder" && find . -type f -newer "$work/before" | sed 's|^\./||')
        if ((status != 0)); then
            fail "$name: exit status $status from: $shown ($(head -c 300 "$work/err"))"
            continue
        fi
        if [[ ! -s $work/out && -z $written ]]; then
            fail "$name: nothing written by: $shown"
        fi
        local file
        while IFS= read -r file; do
            [[ -z $file || -s $folder/$file ]] || fail "$name: $file is empty after: $shown"
            # A PNG holds one image: of several written into one file, viewers show the first.
            if [[ $file == *.png ]] && (($(grep -ao IEND "$folder/$file" | wc -l) != 1)); then
                fail "$name: $file holds more than one image, after: $shown"
            fi
        done <<<"$written"
    done
}

source_dir=$(realpath "$source_dir")
readme_blocks "$source_dir/README.md" >"$work/readme.blocks"
manual_blocks "$source_dir/quon.1" >"$work/manual.blocks"
[[ -s $work/readme.blocks ]] || fail "the README shows no commands"
[[ -s $work/manual.blocks ]] || fail "the manual's EXAMPLES show no commands"
run_document readme <"$work/readme.blocks"
run_document manual <"$work/manual.blocks"

touch "$work/used"
for entry in "${exemptions[@]}"; do
    grep -qxF -- "$entry" "$work/used" ||
        fail "the exemption ${entry%% ## *} (${entry#* ## }) matches no command shown"
done

if ((failures)); then
    exit 1
fi
echo "recipes: $blocks_run blocks run, ${#exemptions[@]} exemptions, each used"
