// Maps inside ZIP and 7z archives, written here with libarchive's own writer.

#include <gtest/gtest.h>

#include "archive_writer.h"
#include "level_formats.h"
#include "support/test_wad.h"

namespace quon {
namespace {

using build::ArchiveKind;
using build::Bytes;
using test::basic_level;
using test::run_on;
using test::wad_with_level;

using Files = std::vector<std::pair<std::string, Bytes>>;

/// A level whose single thing tells the maps apart.
Bytes map_wad(const std::string& marker, int thing_x) {
    build::Level level = basic_level();
    level.things = build::things({{thing_x, 8, 0, 3001, 7}});
    return wad_with_level(level, marker);
}

TEST(Archive, MapsAreDrawnAsTheirWadsAreWhateverTheirMarkers) {
    // MAP01's WAD names its level E1M1, as real mods' WADs do; the map's name is its file's.
    const Files files = {
        {"maps/MAP02.wad", map_wad("MAP02", 2)},    {"maps/MAP01.wad", map_wad("E1M1", 1)},
        {"Maps/e1m1.WAD", map_wad("E1M1", 3)},      {"maps/sub/MAP03.wad", map_wad("MAP03", 4)},
        {"maps/../MAP04.wad", map_wad("MAP04", 5)}, {"maps/MAP05.txt", map_wad("MAP05", 6)},
        {"textures/x.wad", map_wad("MAP06", 7)}};
    for (const ArchiveKind kind :
         {ArchiveKind::zip_stored, ArchiveKind::zip_deflated, ArchiveKind::seven_zip}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const Bytes archive = build::write_archive(files, kind);
        ASSERT_FALSE(archive.empty());
        const auto map = run_on(archive, {"/W", "mod.pk3", "/L", "map01", "/S3"});
        ASSERT_EQ(map.status, 0) << map.err;
        const auto alone = run_on(map_wad("MAP01", 1), {"/W", "mod.pk3", "/L", "MAP01", "/S3"});
        EXPECT_EQ(map.out, alone.out);

        const auto atlas = run_on(archive, {"/W", "mod.pk3", "/ALL", "/S3"});
        EXPECT_EQ(atlas.err, "");
        EXPECT_EQ(atlas.status, 0);
        // In the order of their names, each its own WAD's page.
        const auto e1m1 = atlas.out.find("%%Page: E1M1 1\n");
        const auto map01 = atlas.out.find("%%Page: MAP01 2\n");
        const auto map02 = atlas.out.find("%%Page: MAP02 3\n");
        EXPECT_LT(e1m1, map01);
        EXPECT_LT(map01, map02);
        EXPECT_NE(map02, std::string::npos);
        EXPECT_TRUE(atlas.out.ends_with("%%Pages: 3\n%%EOF\n"));
        EXPECT_NE(atlas.out.find("(IM)  20 0 3 8 m\n", e1m1), std::string::npos);
        EXPECT_NE(atlas.out.find("(MAP01  MOD.PK3) show"), std::string::npos);

        const auto unknown = run_on(archive, {"/W", "mod.pk3", "/L", "MAP03"});
        EXPECT_EQ(unknown.err, "Unknown level: MAP03\nMOD.PK3 has 3 levels: E1M1, MAP01 to MAP02; "
                               "give one with /L, or /ALL for all.\n");
        EXPECT_EQ(unknown.status, 1);

        // The levels the atlas draws, with the entries they come from.
        const auto levels = run_on(archive, {"/W", "mod.pk3", "/D", "/ALL"});
        EXPECT_EQ(levels.err, "");
        EXPECT_EQ(levels.status, 0);
        EXPECT_EQ(levels.out.substr(0, 5), "E1M1\t");
        EXPECT_EQ(std::count(levels.out.begin(), levels.out.end(), '\n'), 3);
        EXPECT_NE(levels.out.find("MAP02\tDoom\tDoom\t\t"), std::string::npos);
    }
}

/// The pages of an atlas of the archive, each as its name and the x of its one thing.
std::string pages_of(const Bytes& archive) {
    const auto atlas = run_on(archive, {"/W", "mod.pk3", "/ALL", "/S3"});
    std::string pages;
    for (auto at = atlas.out.find("%%Page: "); at != std::string::npos;
         at = atlas.out.find("%%Page: ", at + 1)) {
        const auto name_end = atlas.out.find(' ', at + 8);
        const auto thing = atlas.out.find("(IM)  20 0 ", at);
        pages += atlas.out.substr(at + 8, name_end - at - 8) + "@" +
                 atlas.out.substr(thing + 11, atlas.out.find(' ', thing + 11) - thing - 11) + " ";
    }
    return pages + atlas.err;
}

TEST(Archive, LevelsAreFoundAsTheEnginesFindThem) {
    const auto two_levels = [](const std::string& first, int first_x, const std::string& second,
                               int second_x) {
        build::Level one = basic_level();
        one.things = build::things({{first_x, 8, 0, 3001, 7}});
        build::Level two = basic_level();
        two.things = build::things({{second_x, 8, 0, 3001, 7}});
        return build::WadBuilder().level(first, one).level(second, two).build();
    };
    const Bytes text(40, 'x');
    const Bytes not_a_wad = {'J', 'U', 'N', 'K', 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes textures = build::WadBuilder().lump("TEXTURE1", {1, 2}).build();
    struct Case {
        const char* what;
        Files files;
        std::string pages;
    };
    const Case cases[] = {
        {"a WAD at the root with its readme: its levels in their own order",
         {{"mymod.txt", text}, {"mymod.wad", two_levels("MAP02", 2, "MAP01", 1)}},
         "MAP02@2 MAP01@1 "},
        {"one top folder taken away, macOS's extras ignored",
         {{"mymod/maps/MAP01.wad", map_wad("E1M1", 1)},
          {"mymod/mymod.wad", two_levels("MAP05", 5, "MAP06", 6)},
          {"__MACOSX/mymod/._mymod.wad", not_a_wad}},
         "MAP01@1 MAP05@5 MAP06@6 "},
        {"a top folder maps/ is not taken away",
         {{"maps/MAP01.wad", map_wad("MAP01", 1)}, {"maps/MAP02.wad", map_wad("MAP02", 2)}},
         "MAP01@1 MAP02@2 "},
        {"editors' autosaves and backups are no maps",
         {{"maps/E1M3.wad.E1M3.autosave1", map_wad("E1M3", 3)},
          {"maps/MAP01.bak", map_wad("MAP01", 1)},
          {"maps/MAP02.backup1", map_wad("MAP02", 2)},
          {"maps/MAP03.dbs", map_wad("MAP03", 3)},
          {"maps/MAP04.wad", map_wad("MAP04", 4)}},
         "MAP04@4 "},
        {"names in two cases: the later in the archive's order, once",
         {{"maps/MAP01.wad", map_wad("MAP01", 1)}, {"MAPS/map01.wad", map_wad("MAP01", 2)}},
         "MAP01@2 "},
        {"a map after a root WAD wins, at its own place",
         {{"maps/MAP02.wad", map_wad("MAP02", 9)}, {"a.wad", two_levels("MAP01", 1, "MAP02", 2)}},
         "MAP01@1 MAP02@9 "},
        {"a root WAD after a map wins",
         {{"zz.wad", two_levels("MAP01", 1, "MAP03", 3)}, {"maps/MAP01.wad", map_wad("X", 7)}},
         "MAP01@1 MAP03@3 "},
        {"root WADs that are none, or hold no level, are passed over",
         {{"junk.wad", not_a_wad},
          {"textures.wad", textures},
          {"short.wad", {'P'}},
          {"maps/MAP01.wad", map_wad("MAP01", 1)}},
         "MAP01@1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const ArchiveKind kind : {ArchiveKind::zip_deflated, ArchiveKind::seven_zip}) {
            SCOPED_TRACE(static_cast<int>(kind));
            const Bytes archive = build::write_archive(c.files, kind);
            ASSERT_FALSE(archive.empty());
            EXPECT_EQ(pages_of(archive), c.pages);
            // /L draws each level the atlas draws, from the same entry.
            const auto first = c.pages.substr(0, c.pages.find('@'));
            const auto alone = run_on(archive, {"/W", "mod.pk3", "/L", first, "/S3"});
            EXPECT_EQ(alone.status, 0) << alone.err;
            const std::string x =
                c.pages.substr(c.pages.find('@') + 1, c.pages.find(' ') - c.pages.find('@') - 1);
            EXPECT_NE(alone.out.find("(IM)  20 0 " + x + " 8 m"), std::string::npos);
        }
    }
}

TEST(Archive, LinksAreListedButNotFollowed) {
    const Bytes archive =
        build::write_archive({{"maps/MAP01.wad", map_wad("MAP01", 1)}}, ArchiveKind::zip_deflated,
                             {{"maps/MAP02.wad", "MAP01.wad"}});
    ASSERT_FALSE(archive.empty());
    const auto listing = run_on(archive, {"/W", "mod.pk3", "/D"});
    EXPECT_NE(listing.out.find("Path=maps/MAP02.wad\n"), std::string::npos);
    const std::string refused =
        "Error: MOD.PK3: entry maps/MAP02.wad is a symbolic link, which quon does not follow.\n";
    const auto map02 = run_on(archive, {"/W", "mod.pk3", "/L", "MAP02"});
    EXPECT_EQ(map02.err, refused);
    EXPECT_EQ(map02.status, 1);
    const auto atlas = run_on(archive, {"/W", "mod.pk3", "/ALL"});
    EXPECT_EQ(atlas.err, refused);
    EXPECT_NE(atlas.out.find("%%Page: MAP01 1\n"), std::string::npos);
    EXPECT_EQ(atlas.status, 1);
}

TEST(Archive, ListingShowsEveryEntry) {
    const Bytes archive = build::write_archive(
        {{"maps/MAP01.wad", Bytes(300, 1)}, {"README.txt", Bytes(12, 'a')}, {"empty", {}}},
        ArchiveKind::zip_deflated);
    const auto listing = run_on(archive, {"/W", "mod.pk3", "/D"});
    EXPECT_EQ(listing.out, "Item=    0, Size=       300, Path=maps/MAP01.wad\n"
                           "Item=    1, Size=        12, Path=README.txt\n"
                           "Item=    2, Size=         0, Path=empty\n");
    EXPECT_EQ(listing.status, 0);
}

/// The offset of the first occurrence of the bytes, which must be there.
std::size_t offset_of(const Bytes& bytes, std::string_view text) {
    const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    EXPECT_NE(at, bytes.end()) << text;
    return static_cast<std::size_t>(at - bytes.begin());
}

TEST(Archive, DamagedAndHostileArchivesGiveOneLine) {
    const Bytes wad = map_wad("MAP01", 1);
    const Bytes stored = build::write_archive({{"maps/MAP01.wad", wad}}, ArchiveKind::zip_stored);
    const Bytes deflated =
        build::write_archive({{"maps/MAP01.wad", Bytes(5000, 0)}}, ArchiveKind::zip_deflated);
    Bytes truncated(stored.begin(), stored.begin() + static_cast<long>(stored.size() / 2));
    Bytes bad_checksum = stored;
    bad_checksum[offset_of(stored, "PWAD") + 20] ^= 0xFF;
    // The uncompressed size, at 22 in the local header and at 24 in the central directory,
    // claimed otherwise in both.
    const auto claiming = [](Bytes archive, std::uint32_t size) {
        for (const std::size_t at :
             {offset_of(archive, "PK\x03\x04") + 22, offset_of(archive, "PK\x01\x02") + 24}) {
            for (std::size_t i = 0; i < 4; ++i) {
                archive[at + i] = static_cast<std::uint8_t>(size >> (8 * i));
            }
        }
        return archive;
    };
    const Bytes four_gib = claiming(stored, 0xFFFFFFFF);
    const Bytes short_claim = claiming(deflated, 100);
    Bytes damaged_wad = wad;
    damaged_wad[4] = 0x7F; // a directory of far more entries than the WAD holds
    struct Case {
        const char* what;
        Bytes archive;
        std::vector<std::string> args;
        std::string err_start;
    };
    const std::vector<std::string> map01 = {"/W", "mod.pk3", "/L", "MAP01"};
    const std::vector<std::string> all = {"/W", "mod.pk3", "/ALL"};
    const Case cases[] = {
        {"truncated", truncated, map01, "Error: MOD.PK3 is damaged (Truncated input file "},
        {"a wrong checksum", bad_checksum, map01,
         "Error: MOD.PK3: entry maps/MAP01.wad is damaged (ZIP bad CRC: "},
        {"4 GiB claimed", four_gib, map01,
         "Error: maps/MAP01.wad in MOD.PK3 claims 4294967295 bytes, past the 1 GiB that quon "
         "reads.\n"},
        // libarchive finds it first (it inflates the rest into its own small buffer).
        {"inflating past its claim", short_claim, map01,
         "Error: MOD.PK3: entry maps/MAP01.wad is damaged (ZIP uncompressed data is wrong size "},
        {"a WAD entry with damaged lumps",
         build::write_archive({{"maps/MAP01.wad", damaged_wad}}, ArchiveKind::zip_deflated), map01,
         "Error: The directory of maps/MAP01.wad in MOD.PK3 ends at byte "},
        {"an entry that is no WAD",
         build::write_archive({{"maps/MAP01.wad", Bytes(5, 0)}}, ArchiveKind::seven_zip), all,
         "Error: maps/MAP01.wad in MOD.PK3 is too short to be a WAD file.\n"},
        {"an entry without a level",
         build::write_archive(
             {{"maps/MAP01.wad", build::WadBuilder().lump("DEHACKED", {1}).build()}},
             ArchiveKind::zip_stored),
         map01, "Error: maps/MAP01.wad in MOD.PK3 holds no level.\n"},
        {"a name of nine characters",
         build::write_archive({{"maps/LONGNAME9.wad", wad}}, ArchiveKind::zip_stored), all,
         "Error: maps/LONGNAME9.wad in MOD.PK3 names a map of more than 8 characters.\n"},
        {"only a path out of maps/",
         build::write_archive({{"maps/../MAP01.wad", wad}}, ArchiveKind::zip_stored), all,
         "Error: MOD.PK3 holds no level.\n"},
        {"an encrypted entry",
         build::write_archive({{"maps/MAP01.wad", wad}}, ArchiveKind::zip_encrypted), map01,
         "Error: MOD.PK3: entry maps/MAP01.wad is encrypted, which quon does not read.\n"},
        {"an empty archive", build::write_archive({}, ArchiveKind::zip_deflated), all,
         "Error: MOD.PK3 holds no level.\n"},
        {"an empty 7z archive", build::write_archive({}, ArchiveKind::seven_zip), all,
         "Error: MOD.PK3 holds no level.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.archive.empty());
        const auto result = run_on(c.archive, c.args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.substr(0, c.err_start.size()), c.err_start) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.status, 1);
    }
}

/// The bookmarks of an atlas, one a line.
std::string bookmarks(const std::string& atlas) {
    std::string found;
    for (auto at = atlas.find("[ /Title "); at != std::string::npos;
         at = atlas.find("[ /Title ", at + 1)) {
        const auto end = atlas.find(" /OUT pdfmark\n", at);
        if (end != std::string::npos && atlas.find('\n', at) > end) {
            found += atlas.substr(at + 9, end - at - 9) + "\n";
        }
    }
    return found;
}

TEST(Archive, LevelTitlesComeFromTheModsOwnTexts) {
    const auto text = [](const std::string& words) { return build::text_bytes(words); };
    const Bytes own_names = build::WadBuilder()
                                .lump("MAPINFO", text("map MAP02 \"Own Name\"\n"))
                                .level("MAP02", basic_level())
                                .build();
    const Bytes root_wad =
        build::WadBuilder()
            .lump("DEHACKED", text("[STRINGS]\nHUSTR_4 = MAP04: Dehacked Four\n"))
            .level("MAP04", basic_level())
            .build();
    const Files files = {
        {"maps/MAP01.wad", map_wad("MAP01", 1)},
        {"maps/MAP02.wad", own_names},
        {"maps/MAP03.wad", map_wad("MAP03", 3)},
        {"maps/MAP05.wad", map_wad("MAP05", 5)},
        {"UMAPINFO", text("MAP MAP01 { levelname = \"Umap One\" label = clear }\n")},
        // Under UMAPINFO's: its MAP01 names nothing.
        {"zmapinfo.txt", text("map MAP01 \"Z One\" { }\nmap MAP03 lookup \"M3\" { }\n")},
        {"LANGUAGE.enu", text("[enu default]\nM3 = \"Level 3: Three\" \"ee\";\n")},
        {"extra.wad", root_wad},
    };
    for (const ArchiveKind kind : {ArchiveKind::zip_deflated, ArchiveKind::seven_zip}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const Bytes archive = build::write_archive(files, kind);
        ASSERT_FALSE(archive.empty());
        const auto atlas = run_on(archive, {"/W", "mod.pk3", "/ALL", "/P", "A4"});
        EXPECT_EQ(atlas.err, "");
        // In the order of the entries' names: extra.wad before maps/.
        EXPECT_EQ(bookmarks(atlas.out), "(MAP04: Dehacked Four)\n(Umap One)\n(MAP02: Own Name)\n"
                                        "(MAP03: Threeee)\n(MAP05)\n");
        EXPECT_NE(atlas.out.find("36 18 moveto (MAP03: Threeee  MOD.PK3) show\n"),
                  std::string::npos);
        // The page labels stay the levels' names.
        EXPECT_NE(atlas.out.find("%%Page: MAP03 4\n"), std::string::npos);
        const auto single = run_on(archive, {"/W", "mod.pk3", "/L", "MAP02", "/P", "A4"});
        EXPECT_NE(single.out.find("%%Title: MAP02: Own Name  MOD.PK3\n"), std::string::npos);
        // Without a named paper, the pages are as they were.
        const auto plain = run_on(archive, {"/W", "mod.pk3", "/ALL"});
        EXPECT_NE(plain.out.find("36 18 moveto (MAP01  MOD.PK3) show\n"), std::string::npos);
    }
}

} // namespace
} // namespace quon
