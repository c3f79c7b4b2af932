/*
 * Runs the program on WADs built in memory and checks the atlas, the document that /ALL makes with
 * a page for each level that can be drawn. The main test cuts each page out of the atlas and
 * compares it with a run for that level alone, so both must agree to the byte. The others cover
 * WADs without a drawable level, where a UDMF level ends, and the escaping of names. A level that
 * fails loses its page and sets the exit status to 1, but the rest are still drawn.
 */
#include <gtest/gtest.h>

#include "level_formats.h"
#include "support/test_wad.h"

namespace quon {
namespace {

using build::Bytes;
using test::basic_level;
using test::run_on;

/// The single-level document's page without its procedure prologue: the page set-up,
/// then the drawn lines up to "showpage".
std::string single_page(const std::string& document) {
    // A single document has its procedures, from "/l" on, between the set-up and the drawn lines.
    // They are cut out here because the atlas holds them once, in its prologue.
    const auto setup = document.find("currentscreen");
    const auto prologue = document.find("/l {\n");
    const std::string drawn = test::drawn_lines(document);
    if (setup == std::string::npos || prologue == std::string::npos) {
        // This text differs from the one in atlas_page, so two failed searches can't pass as equal
        // pages.
        return "<no document>";
    }
    return document.substr(setup, prologue - setup) + drawn + "showpage\n";
}

/// Page number (from 1) of the atlas, from its set-up to "showpage".
std::string atlas_page(const std::string& atlas, int number) {
    std::size_t at = 0;
    for (int i = 0; i < number; ++i) {
        // Starting one past the last hit moves on to the next label. "%%Pages: " doesn't match, as
        // its "s" comes before the colon.
        at = atlas.find("%%Page: ", at + 1);
        if (at == std::string::npos) {
            return "<no page>";
        }
    }
    const auto setup = atlas.find("currentscreen", at);
    const auto end = atlas.find("showpage\n", setup);
    return atlas.substr(setup, end + 9 - setup);
}

// Three level formats, with a broken level among them: E1M2's line names vertex 7 of 2. It comes
// after two good levels and before a third, so a gap in the page numbers would show.
Bytes mixed_wad() {
    build::Level doom = basic_level();
    doom.things = build::things({{1, 2, 90, 3001, 0x07}, {8, 9, 0, 2011, 0x17}});
    build::Level big = doom;
    big.blockmap = build::blockmap({-300, -200, 9, 4});
    build::Level broken = basic_level();
    broken.linedefs = build::linedefs({{0, 7}});
    build::WadBuilder wad;
    wad.lump("PLAYPAL", {1, 2, 3});
    wad.level("E1M1", doom);
    build::add_hexen_level(wad, "MAP01", build::to_hexen(big));
    wad.level("E1M2", broken);
    build::add_udmf_level(wad, "MAP02", build::to_udmf(doom, "zdoom"));
    wad.lump("ENDOOM", {0});
    return wad.build();
}

TEST(Atlas, EveryLevelAPageEachAsItsOwnDocumentDrawsIt) {
    const Bytes wad = mixed_wad();
    const std::vector<std::string> options = {"/S1", "/S3", "/MUL"};
    // "-all" also tries the dash and lower case, and "/L nothing" shows that a level name has no
    // effect beside it.
    std::vector<std::string> args = {"/W", "maps/Pack.wad", "-all", "/L", "nothing"};
    args.insert(args.end(), options.begin(), options.end());
    const auto atlas = run_on(wad, args);
    EXPECT_EQ(atlas.err, "Error: Linedef 0 of level E1M2 names vertex 7, but the level has 2.\n");
    EXPECT_EQ(atlas.status, 1);

    const std::string& doc = atlas.out;
    EXPECT_TRUE(doc.starts_with("%!PS-Adobe-3.0\n"
                                "%%Title: PACK.WAD\n"
                                "%%Creator: QUON: The Vellograph, Version RQX 1.3a\n"
                                "%%Pages: (atend)\n"))
        << doc.substr(0, 200);
    EXPECT_NE(doc.find("%%BoundingBox: 0 0 612 792\n"), std::string::npos);
    // The procedures once, in the prologue.
    EXPECT_EQ(doc.find("/l {"), doc.rfind("/l {"));
    EXPECT_LT(doc.find("%%BeginProlog\n/l {"), doc.find("%%EndProlog\n"));
    EXPECT_TRUE(doc.ends_with("showpage\nrestore\n%%Trailer\n%%Pages: 3\n%%EOF\n"));

    int number = 0;
    for (const char* level : {"E1M1", "MAP01", "MAP02"}) {
        ++number;
        SCOPED_TRACE(level);
        const std::string label =
            "%%Page: " + std::string(level) + " " + std::to_string(number) + "\nsave\n";
        const auto at = doc.find(label);
        ASSERT_NE(at, std::string::npos);
        // The title stands before "currentscreen", where atlas_page starts cutting, so the
        // comparison below would miss it.
        const std::string title = "/Helvetica findfont 8 scalefont setfont\n36 18 moveto (" +
                                  std::string(level) + "  PACK.WAD) show\ncurrentscreen";
        EXPECT_EQ(doc.substr(at + label.size(), title.size()), title);
        std::vector<std::string> single = {"/W", "maps/Pack.wad", "/L", level};
        single.insert(single.end(), options.begin(), options.end());
        const auto alone = run_on(wad, single);
        ASSERT_EQ(alone.status, 0) << alone.err;
        EXPECT_EQ(atlas_page(doc, number), single_page(alone.out));
    }
}

TEST(Atlas, WithoutALevelThereIsNoDocument) {
    const auto none = run_on(build::WadBuilder().lump("PLAYPAL", {1}).build(), {"/ALL"});
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "Error: DOOM.WAD holds no level.\n");
    EXPECT_EQ(none.status, 1);

    // Levels that are all left out give their messages and no document either.
    build::Level broken = basic_level();
    // Both go, since a usable BLOCKMAP header would fit the page without the vertexes.
    broken.vertexes = {};
    broken.blockmap = {};
    build::WadBuilder both;
    both.level("E1M1", broken).level("E1M2", broken);
    const auto empty = run_on(both.build(), {"/ALL"});
    EXPECT_EQ(empty.out, "");
    EXPECT_EQ(empty.err, "Error: Level E1M1 has no vertexes to fit to the page.\n"
                         "Error: Level E1M2 has no vertexes to fit to the page.\n");
    EXPECT_EQ(empty.status, 1);
}

TEST(Atlas, AUdmfLevelWithoutEndmapTakesNoOtherLevel) {
    // MAP01 has no ENDMAP: it must neither take MAP02's lumps nor hide MAP02 and MAP03.
    build::Level far = basic_level();
    far.blockmap = build::blockmap({-3000, -3000, 90, 90});
    build::WadBuilder wad;
    wad.lump("MAP01", {}).lump("TEXTMAP", build::text_bytes(build::to_udmf(basic_level(), "doom")));
    wad.level("MAP02", far);
    build::add_udmf_level(wad, "MAP03", build::to_udmf(basic_level(), "zdoom"));
    const Bytes bytes = wad.build();

    const auto alone = run_on(bytes, {"/L", "MAP01"});
    EXPECT_EQ(alone.out, "");
    EXPECT_EQ(alone.err, "Error: Level MAP01 has no ENDMAP lump.\n");
    EXPECT_EQ(alone.status, 1);

    const auto atlas = run_on(bytes, {"/ALL"});
    EXPECT_EQ(atlas.err, "Error: Level MAP01 has no ENDMAP lump.\n");
    EXPECT_EQ(atlas.status, 1);
    // The failed level uses up no page number, so MAP02 is page 1.
    EXPECT_NE(atlas.out.find("%%Page: MAP02 1\n"), std::string::npos);
    EXPECT_NE(atlas.out.find("%%Page: MAP03 2\n"), std::string::npos);
    EXPECT_TRUE(atlas.out.ends_with("%%Pages: 2\n%%EOF\n"));
}

TEST(Atlas, LumpsOfUdmfLevelsBetweenTextmapAndEndmapStayTheLevels) {
    // Real maps put ZNODES, then BEHAVIOR and SCRIPTS, before ENDMAP; BEHAVIOR after a
    // lump does not make that lump a level.
    build::WadBuilder wad;
    wad.lump("MAP01", {})
        .lump("TEXTMAP", build::text_bytes(build::to_udmf(basic_level(), "zdoom")));
    wad.lump("ZNODES", {1, 2}).lump("BEHAVIOR", {0}).lump("SCRIPTS", {0}).lump("ENDMAP", {});
    const auto atlas = run_on(wad.build(), {"/ALL"});
    // Had ZNODES been taken for a level, there would be a second page or a message.
    EXPECT_EQ(atlas.err, "");
    EXPECT_EQ(atlas.status, 0);
    EXPECT_TRUE(atlas.out.ends_with("%%Pages: 1\n%%EOF\n"));
}

TEST(Atlas, TitlesAndLabelsAreSafeText) {
    // Parentheses and backslashes get a backslash before them, and the control byte 1 becomes "?".
    // A label with such characters is written as a string in parentheses, where E1M1 stands bare.
    // The path is cut at its last backslash, which leaves X(1).WAD.
    const Bytes wad = test::wad_with_level(basic_level(), "A(B)\\\x01");
    const auto atlas = run_on(wad, {"/W", "C:\\games\\x(1).wad", "/ALL"});
    ASSERT_EQ(atlas.status, 0) << atlas.err;
    EXPECT_NE(atlas.out.find("%%Page: (A\\(B\\)\\\\?) 1\n"), std::string::npos);
    EXPECT_NE(atlas.out.find("36 18 moveto (A\\(B\\)\\\\?  X\\(1\\).WAD) show\n"),
              std::string::npos);
}

} // namespace
} // namespace quon
