# Sourced by the format tests: latin1.wad, freedoom2 with a UMAPINFO lump appended with a
# directory after it, that titles MAP01 "Entrée à l’Est": é and à in Latin-1, the quote
# outside it. make_latin1_wad WADDIR writes it in the current folder.
le32() { printf '%b' "$(printf '\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)))"; }
add_lump() { # wad name file
    local count directory end size
    count=$(od -An -t d4 -j 4 -N 4 "$1" | tr -d ' ')
    directory=$(od -An -t d4 -j 8 -N 4 "$1" | tr -d ' ')
    end=$(stat -c %s "$1")
    size=$(stat -c %s "$3")
    tail -c +$((directory + 1)) "$1" | head -c $((16 * count)) >directory.lumps
    {
        cat "$3" directory.lumps
        le32 "$end"
        le32 "$size"
        printf '%s' "$2"
        head -c $((8 - ${#2})) /dev/zero
    } >>"$1"
    { le32 $((count + 1)); le32 $((end + size)); } | dd of="$1" bs=1 seek=4 conv=notrunc 2>/dev/null
}
make_latin1_wad() {
    cp "$1/freedoom2.wad" latin1.wad
    # shellcheck disable=SC1112 # the quote is the title's
    printf 'MAP MAP01\n{\n    levelname = "Entrée à l’Est"\n}\n' >umapinfo.txt
    add_lump latin1.wad UMAPINFO umapinfo.txt
}
