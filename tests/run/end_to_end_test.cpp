// Runs the built executable and compares its standard output, standard error and status.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "archive_writer.h"
#include "support/executable.h"
#include "support/test_wad.h"

namespace quon {
namespace {

namespace fs = std::filesystem;
using build::Bytes;
using test::basic_level;
using test::wad_with_level;

using test::Exec;
using test::quoted;
using test::read_bytes;
using test::read_file;
using test::write_file;

// The base class provides dir_, the directory in which the tests put their input, and run, which
// takes the arguments, optionally a file to receive standard output, and optionally shell text to
// place before the command. Files are named in the arguments without their directory, so quon is
// run from dir_.
class EndToEnd : public test::ExecutableTest {};

// Follows messages about unknown option values and about files that cannot be opened or are no
// readable WAD. Messages about a level's content come without it, and the tests compare the text
// exactly.
const std::string hint = "Type QUON /? for help.\n";

// Help goes to standard error with status 1, so a redirected document stays empty. Asking for help
// wins over other options and over a WAD that does not exist.
TEST_F(EndToEnd, UsageScreenWhateverElseIsGiven) {
    const std::string usage =
        "\nQUON: The Vellograph, Version RQX 1.3a\n"
        "---------------------------------------------------------\n"
        "Produces PostScript map of Doom level on stdout.\n\n"
        "QUON [options]\n"
        "\n"
        "  /W wadfile.WAD     Wadfile, or .pk3, .pk7 or .zip mod.  (Default: DOOM.WAD)\n"
        "  /L level           Level to draw.  (Default: E1M1)\n"
        "  /S1                Draw things present at skills 1 & 2.\n"
        "  /S3                Draw things present at skill 3.\n"
        "  /S4                Draw things present at skills 4 & 5.\n"
        "  /MUL               Draw things present in multi-player mode.\n"
        "  /NO                Don't draw objects.\n"
        "  /NM                Don't draw monsters.\n"
        "  /NS                Don't draw player start positions.\n"
        "  /ALL               Draw every level, a page each, in one document.\n"
        "  /C                 Colour floors, keys, locked doors, exits and teleporters.\n"
        "  /T                 Show what switches open, teleporter arrows and secrets.\n"
        "  /P paper           Paper to lay out for: A4, A3, LEGAL ... or WxH in points.\n"
        "  /G game            Game of the things: DOOM, HERETIC, HEXEN, STRIFE, CHEX.\n"
        "  /F format          Document format: PS, PDF, SVG.\n"
        "  /?                 Display command-line options.\n\n"
        "First release of this program: 22 December 2026.\n"
        "Draws the level format of Doom, released 10 December 1993.\n"
        "Page layout for PostScript Level 1, defined 1985.\n";
    // Where people look for help: each spelling shows the same screen, whatever else is
    // given, even a value taken by /W.
    const std::vector<std::string> asks[] = {
        {"/?"},
        {"-?"},
        {"/h"},
        {"-H"},
        {"--help"},
        {"--HELP"},
        {"/D", "/W", "missing.wad", "-?"},
        {"/W", "missing.wad", "/ALL", "-h"},
        {"/W", "--help"},
    };
    for (const auto& args : asks) {
        SCOPED_TRACE(args.back());
        const Exec result = run(args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, usage);
        EXPECT_EQ(result.status, 1);
    }
    // The screen must fit 78 columns. getline drops the newline, so the limit counts just the
    // visible characters.
    std::istringstream lines(usage);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 78u) << line;
    }
    // Near misses are no options, and are ignored as any other bare argument is.
    for (const std::string not_help : {"-help", "---help", "/help", "--h", "help"}) {
        SCOPED_TRACE(not_help);
        const Exec result = run({not_help});
        // No doom.wad exists in this test, so the failure to open it shows that the word was
        // ignored and the run went on to the default file. The 23 characters are the length of the
        // expected text.
        EXPECT_EQ(result.err.substr(0, 23), "Could not open DOOM.WAD");
        EXPECT_EQ(result.status, 1);
    }
}

// Every case here fails before any of the document is written, so standard output stays empty. The
// files are each damaged in one way, to reach one particular message.
TEST_F(EndToEnd, FailuresBeforeTheDocument) {
    // A directory can be found under its name but not read as a file, which gives a different
    // message from a missing one.
    fs::create_directory(dir_ / "maps");
    Bytes cut_short = wad_with_level(basic_level());
    // The WAD has 7 directory entries of 16 bytes at its end. Taking off 6 * 16 = 96 bytes leaves
    // 130 of 226, the two numbers in the message expected for CUT.WAD.
    cut_short.resize(cut_short.size() - std::size_t{16} * 6); // the directory ends after the marker
    build::Level no_vertex = basic_level();
    // The basic level has two vertexes, so linedef 1 names one past the end with vertex 2.
    no_vertex.linedefs = build::linedefs({{0, 1}, {1, 2}});
    build::Level no_vertexes = basic_level();
    no_vertexes.vertexes = {};
    // Without linedefs there is no vertex reference to refuse, so the run gets as far as fitting
    // the page.
    no_vertexes.linedefs = {};
    // A BLOCKMAP header takes 8 bytes. With 6 there is no area to read from it, and with no
    // vertexes either, nothing is left to fit the page to.
    no_vertexes.blockmap = Bytes(6, 0);
    Bytes huge = Bytes{'P', 'W', 'A', 'D'};
    // 100000 entries of 16 bytes starting at byte 12 would end at byte 1600012, while the file is
    // just its 12-byte header.
    build::put_i32(huge, 100000);
    build::put_i32(huge, 12);
    write_file(dir_ / "cut.wad", cut_short);
    write_file(dir_ / "vertex.wad", wad_with_level(no_vertex));
    write_file(dir_ / "marker.wad", build::WadBuilder().lump("E1M1", {}).build());
    write_file(dir_ / "unfitted.wad", wad_with_level(no_vertexes));
    write_file(dir_ / "huge.wad", huge);
    // One byte less than a WAD header.
    write_file(dir_ / "short.wad", Bytes(11, 0));
    // The bytes begin with the signature of a ZIP file header, so the file is taken for an
    // archive, but they stop before that header is complete.
    write_file(dir_ / "mod.pk3", Bytes{'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0, 0, 0, 0, 0});
    // Fourteen bytes are enough for a WAD header, so this file fails on its first four letters and
    // not on its size.
    write_file(dir_ / "map.gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0});
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    // MAPS.WAD does not exist, so the cases that name it together with a bad option show that
    // options are checked before the file is opened. With several bad values the first on the
    // command line is reported: /F png before /G quake gives the format message, and the other
    // order gives the game message. With /D nothing is drawn, so /ALL with SVG is not refused and
    // the missing file is reported.
    const Case cases[] = {
        {{"/W", "maps.wad"}, "", "Could not open MAPS.WAD: No such file or directory\n" + hint, 1},
        {{"/W", ""}, "", "Could not open : No such file or directory\n" + hint, 1},
        {{"/W", "maps"}, "", "Could not open MAPS: Is a directory\n" + hint, 1},
        {{"/W", "short.wad"}, "", "Error: SHORT.WAD is too short to be a WAD file.\n" + hint, 1},
        {{"-W", "huge.wad", "/D"},
         "",
         "Error: The directory of HUGE.WAD ends at byte 1600012, past the end of the file (12 "
         "bytes).\n" +
             hint,
         1},
        {{"/W", "cut.wad"},
         "",
         "Error: The directory of CUT.WAD ends at byte 226, past the end of the file (130 "
         "bytes).\n" +
             hint,
         1},
        {{"/W", "maps.wad", "/P", "b5"},
         "",
         "Error: Unknown paper: b5. Give LETTER, LEGAL, TABLOID, A5, A4, A3, A2, A1, A0 or a size "
         "WxH in points from 144 to 14400, such as 600x800.\n" +
             hint,
         1},
        {{"/W", "maps.wad", "/P"},
         "",
         "Error: Unknown paper: . Give LETTER, LEGAL, TABLOID, A5, A4, A3, A2, A1, A0 or a size "
         "WxH in points from 144 to 14400, such as 600x800.\n" +
             hint,
         1},
        {{"/W", "maps.wad", "/F", "eps", "/D"},
         "",
         "Error: Unknown format: eps. Give PS, PDF or SVG.\n" + hint,
         1},
        {{"/W", "maps.wad", "-f"}, "", "Error: Unknown format: . Give PS, PDF or SVG.\n" + hint, 1},
        {{"/W", "maps.wad", "/F", "png", "/G", "quake", "/P", "b5"},
         "",
         "Error: Unknown format: png. Give PS, PDF or SVG.\n" + hint,
         1},
        {{"/W", "maps.wad", "/G", "quake", "/F", "png"},
         "",
         "Error: Unknown game: quake. Give DOOM, HERETIC, HEXEN, STRIFE or CHEX.\n" + hint,
         1},
        // An SVG holds one level: refused before the file is looked for.
        {{"/W", "maps.wad", "/ALL", "/F", "svg"},
         "",
         "Error: An atlas is written as PS or PDF; give /L LEVEL to draw one level as SVG.\n",
         1},
        {{"/W", "maps.wad", "/ALL", "/F", "svg", "/D"},
         "",
         "Could not open MAPS.WAD: No such file or directory\n" + hint,
         1},
        {{"/W", "map.gif", "/D"},
         "",
         "Error: MAP.GIF is not a WAD file: it starts with GIF8, not IWAD or PWAD.\n" + hint,
         1},
        {{"/W", "mod.pk3", "/D"},
         "",
         "Error: MOD.PK3 is damaged (Truncated ZIP file header).\n",
         1},
        {{"/W", "vertex.wad", "/L", "e1m2"},
         "",
         "Unknown level: E1M2\nVERTEX.WAD has 1 level: E1M1; give one with /L, or /ALL for all.\n",
         1},
        {{"/W", "vertex.wad"},
         "",
         "Error: Linedef 1 of level E1M1 names vertex 2, but the level has 2.\n",
         1},
        {{"/W", "marker.wad"}, "", "Error: E1M1 is not a level: no level lumps follow it.\n", 1},
        {{"/W", "unfitted.wad", "/S1"},
         "",
         "Error: Level E1M1 has no vertexes to fit to the page.\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err + c.out);
        const Exec result = run(c.args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
}

TEST_F(EndToEnd, DefaultFileAndLevel) {
    write_file(dir_ / "doom.wad", wad_with_level(basic_level()));
    // Four zero bytes are no WAD, so the run with other.wad can succeed only if that file is left
    // unread.
    write_file(dir_ / "other.wad", Bytes(4, 0));
    // /W as the last argument keeps the default file, and a file named without /W is a bare
    // argument, which is ignored.
    for (const auto& args :
         {std::vector<std::string>{}, std::vector<std::string>{"/l", "e1m1", "/W"},
          std::vector<std::string>{"other.wad"}}) {
        const Exec result = run(args);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        // The title names the file in upper case although it is doom.wad on disk, and it names the
        // default level.
        const std::string title = "%!\n%\n%  Doom Map: DOOM.WAD Episode 1 Mission 1\n";
        EXPECT_EQ(result.out.substr(0, title.size()), title);
        // Ending in showpage shows that the document is complete; the 9 characters include the
        // newline.
        EXPECT_EQ(result.out.substr(result.out.size() - 9), "showpage\n");
    }
}

// Together with the test above this covers both spellings of the default name, which are different
// files where the file system tells upper and lower case apart.
TEST_F(EndToEnd, DefaultFileInUpperCase) {
    write_file(dir_ / "DOOM.WAD", wad_with_level(basic_level()));
    const Exec found = run({});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_TRUE(found.out.starts_with("%!\n%\n%  Doom Map: DOOM.WAD Episode 1 Mission 1\n"));
    // With the file removed the same command must fail, which shows that the first run really read
    // it and that the message names the upper-case spelling.
    fs::remove(dir_ / "DOOM.WAD");
    const Exec missing = run({});
    EXPECT_EQ(missing.err.substr(0, 23), "Could not open DOOM.WAD");
    EXPECT_EQ(missing.status, 1);
}

// A short document may stay in a buffer until the very end, so a full device may be noticed only
// when that buffer is flushed. The run must still report it, for the PostScript, the listing, the
// PDF and the SVG alike.
TEST_F(EndToEnd, FailedWriteIsNoSuccess) {
    write_file(dir_ / "doom.wad", wad_with_level(basic_level()));
    for (const auto& args :
         {std::vector<std::string>{}, std::vector<std::string>{"/D"},
          std::vector<std::string>{"/F", "PDF"}, std::vector<std::string>{"/F", "SVG"}}) {
        // On Linux each write to /dev/full fails with "No space left on device".
        const Exec result = run(args, "/dev/full");
        EXPECT_EQ(result.err,
                  "Error: Could not write to standard output: No space left on device\n");
        EXPECT_EQ(result.status, 1);
    }
}

// The build passes the source directory in as a macro, so that samples and expected documents are
// found wherever the tests run.
const fs::path source_dir = QUON_SOURCE_DIR;

TEST_F(EndToEnd, SampleLevelListing) {
    fs::copy_file(source_dir / "examples" / "sample.wad", dir_ / "sample.wad");
    // The sample has no E9M9, yet the run succeeds: a listing covers the whole directory and does
    // not look the level up. In the expected text each lump starts where the one before ends, as
    // with 12 + 294 = 306.
    const Exec result = run({"/W", "sample.wad", "/D", "/L", "E9M9"});
    EXPECT_EQ(result.out, "Item=    0, Start=      12, Len=       0, Name=E1M1\n"
                          "Item=    1, Start=      12, Len=     294, Name=LINEDEFS\n"
                          "Item=    2, Start=     306, Len=      76, Name=VERTEXES\n"
                          "Item=    3, Start=     382, Len=     222, Name=BLOCKMAP\n"
                          "Item=    4, Start=     604, Len=     720, Name=SIDEDEFS\n"
                          "Item=    5, Start=    1324, Len=      78, Name=SECTORS\n"
                          "Item=    6, Start=    1402, Len=     200, Name=THINGS\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

// With /ALL, in either order, /D lists the levels the atlas would draw instead.
TEST_F(EndToEnd, LevelsListed) {
    fs::copy_file(source_dir / "examples" / "sample.wad", dir_ / "sample.wad");
    // The second command also gives /F SVG, which is refused with /ALL when drawing but has no
    // effect on a listing.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/W", "sample.wad", "/D", "/ALL"},
          std::vector<std::string>{"/ALL", "/W", "sample.wad", "-d", "/F", "SVG"}}) {
        const Exec result = run(args);
        // The fields are separated by tabs, and the last one is empty for this level, so the line
        // ends with a tab.
        EXPECT_EQ(result.out, "E1M1\tDoom\tDoom\t\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

// Replaces just the first occurrence and returns the text unchanged when there is none. The tests
// use it to put another file name into an expected document or message.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The expected documents are regenerated on purpose only: tests/data/regenerate.sh.
TEST_F(EndToEnd, SampleLevelDocuments) {
    for (const char* wad : {"sample.wad", "sample-hexen.wad", "sample-udmf.wad"}) {
        fs::copy_file(source_dir / "examples" / wad, dir_ / wad);
    }
    const std::vector<std::string> all_things = {"/S1", "/S3", "/S4", "/MUL"};
    struct Case {
        std::string wad;
        std::vector<std::string> options;
        const char* expected;
    };
    // The Hexen-format sample is the same level with the same BLOCKMAP; the UDMF sample has
    // none, so its page is fitted by its vertexes.
    const Case cases[] = {
        {"sample.wad", {}, "sample.ps"},
        {"sample.wad", all_things, "sample_things.ps"},
        {"sample-hexen.wad", {}, "sample.ps"},
        {"sample-hexen.wad", all_things, "sample_things.ps"},
        {"sample-udmf.wad", all_things, "sample_udmf_things.ps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wad + " " + c.expected);
        std::vector<std::string> args = {"/W", c.wad};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Exec result = run(args);
        const std::string expected = read_file(source_dir / "tests" / "data" / c.expected);
        // The stored documents were made from SAMPLE.WAD. Putting in the name of the WAD at hand
        // lets the Doom and Hexen samples share the same two files, and checks that they draw
        // alike apart from that name.
        EXPECT_EQ(result.out, replaced(expected, "SAMPLE.WAD", to_upper_ascii(c.wad)));
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

// A named paper changes the form of the document as well as its layout: it begins with
// %!PS-Adobe-3.0 and ends with %%EOF, where the default document begins with a bare %!.
TEST_F(EndToEnd, DocumentsOnANamedPaper) {
    fs::copy_file(source_dir / "examples" / "sample.wad", dir_ / "sample.wad");
    struct Case {
        std::vector<std::string> args;
        std::string media;
        std::string setup;
    };
    // The sample is wider than high: turned on A4, upright on a wide paper, what is drawn
    // centred above the key to its things.
    const Case cases[] = {
        {{"/P", "A4"}, "A4 595 842", "142.67 790.27 translate\n-90 rotate\n"},
        {{"/P", "1000x600", "/ALL"},
         "1000x600 1000 600",
         "55.35 117.44 translate\n0.496257 0.496257 scale\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.media);
        // /S3 selects things, so the page has the key below the drawing that the expected
        // positions allow for.
        std::vector<std::string> args = {"/W", "sample.wad", "/S3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Exec result = run(args);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.starts_with("%!PS-Adobe-3.0\n"));
        // The media comment gives the paper's name as written, then its width and height in
        // points, so 1000x600 appears both as the name and as two numbers.
        EXPECT_NE(result.out.find("\n%%DocumentMedia: " + c.media + " 0 () ()\n"),
                  std::string::npos);
        EXPECT_NE(result.out.find("1 setlinecap\n" + c.setup), std::string::npos)
            << result.out.substr(result.out.find("1 setlinecap"), 120);
        EXPECT_TRUE(result.out.ends_with("%%EOF\n"));
    }
}

// Keeps the stored sample WADs equal, byte for byte, to what the generator program writes. A
// change to the generator fails here until the samples are made again.
TEST_F(EndToEnd, SampleWadsAreWhatTheGeneratorMakes) {
    for (const auto& [format, wad] :
         {std::pair{"doom", "sample.wad"}, std::pair{"hexen", "sample-hexen.wad"},
          std::pair{"udmf", "sample-udmf.wad"}, std::pair{"doom keys", "keys.wad"},
          std::pair{"hexen keys", "keys-hexen.wad"}, std::pair{"udmf keys", "keys-udmf.wad"}}) {
        SCOPED_TRACE(format);
        // The format is added without quotes on purpose of the shell's word splitting: "doom keys"
        // reaches the generator as two arguments, while the two paths are quoted and stay whole.
        const std::string command =
            quoted(MAKE_SAMPLE_WAD) + " " + quoted((dir_ / "made.wad").string()) + " " + format;
        // ASSERT stops the test if the generator fails; otherwise made.wad from the previous round
        // could be compared instead.
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(read_file(dir_ / "made.wad"), read_file(source_dir / "examples" / wad));
    }
}

TEST_F(EndToEnd, ALevelIsDrawnFromItsOwnLumpsOnly) {
    // PWADs of two levels whose first lacks a lump: nothing may come from the second.
    const build::Level first = basic_level();
    build::Level second = basic_level();
    // 64 blocks of 128 units span 8192, which would scale 540 points to about 0.066. The scale
    // 4.218750 expected for MAP01 is 540 / 128, so using the wrong BLOCKMAP cannot go unnoticed.
    second.blockmap = build::blockmap({-4096, -4096, 64, 64});
    second.sectors = build::sectors({{9}});
    // MAP01 is tested without a monster line, so an IM in its document would have to come from
    // this thing.
    second.things = build::things({{500, 500, 0, 3001, 7}});
    for (const std::string lump : {"BLOCKMAP", "SECTORS", "THINGS"}) {
        std::string file = lump + ".wad";
        // The file names are made lower case, as the cases below spell them: the WAD whose MAP01
        // lacks BLOCKMAP becomes blockmap.wad.
        std::transform(file.begin(), file.end(), file.begin(),
                       [](char c) { return static_cast<char>(std::tolower(c)); });
        write_file(dir_ / file,
                   build::WadBuilder().level("MAP01", first, lump).level("MAP02", second).build());
    }
    struct Case {
        std::vector<std::string> args;
        std::string out_part;
        std::string err;
        int status;
    };
    // A missing BLOCKMAP is no error, because the vertexes can fit the page instead. SECTORS is
    // required even without options, and THINGS is reported when a skill is asked for. The name of
    // a lump is not accepted as a level.
    const Case cases[] = {
        // Fitted by its own vertexes (the origin stays 0 0), not by MAP02's BLOCKMAP.
        {{"/W", "blockmap.wad", "/L", "map01", "/S3"},
         "4.218750 4.218750 scale\n0 0 translate\n",
         "",
         0},
        {{"/W", "sectors.wad", "/L", "map01"}, "", "Error: Level MAP01 has no SECTORS lump.\n", 1},
        {{"/W", "things.wad", "/L", "map01", "/S3"},
         "",
         "Error: Level MAP01 has no THINGS lump.\n",
         1},
        {{"/W", "things.wad", "/L", "things"},
         "",
         "Unknown level: THINGS\nTHINGS.WAD has 2 levels: MAP01 to MAP02; give one with /L, or "
         "/ALL for "
         "all.\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.err);
        const Exec result = run(c.args);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        // A successful case looks for one part of the document, while a failed one must leave
        // standard output empty.
        if (c.status == 0) {
            EXPECT_NE(result.out.find(c.out_part), std::string::npos) << result.out;
            EXPECT_EQ(result.out.find("(IM)"), std::string::npos); // no MAP02 monster
        } else {
            EXPECT_EQ(result.out, "");
        }
    }
}

// A pipe cannot be read backwards, and a WAD often has its directory at the end, as the sample
// does. The results must be the same as from the file, apart from the name shown: "-" for standard
// input and the path in upper case otherwise.
TEST_F(EndToEnd, WadsFromPipesAndFifosAreReadForward) {
    fs::copy_file(source_dir / "examples" / "sample.wad", dir_ / "sample.wad");
    const std::string document = read_file(source_dir / "tests" / "data" / "sample_things.ps");
    const std::vector<std::string> things = {"/S1", "/S3", "/S4", "/MUL"};
    // The listing read from the file serves as the expected text for the listing read from
    // standard input, since neither contains the file's name.
    const Exec by_file = run({"/W", "sample.wad", "/D"});
    // The FIFO is made once, before the cases run. Opening it for writing waits for a reader,
    // which is why the case using it puts cat in the background and lets quon start.
    ASSERT_EQ(std::system(("mkfifo " + quoted((dir_ / "fifo.wad").string())).c_str()), 0);
    struct Case {
        const char* what;
        // Shell text placed before the quon command: either a pipeline that feeds it or a command
        // that runs first.
        std::string prefix;
        std::string wad;
        std::vector<std::string> options;
        std::string out;
    };
    const Case cases[] = {
        {"standard input", "cat sample.wad |", "-", things, replaced(document, "SAMPLE.WAD", "-")},
        {"listing from standard input", "cat sample.wad |", "-", {"/D"}, by_file.out},
        {"/dev/stdin", "cat sample.wad |", "/dev/stdin", things,
         replaced(document, "SAMPLE.WAD", "/DEV/STDIN")},
        {"a FIFO", "(cat sample.wad > fifo.wad &);", "fifo.wad", things,
         replaced(document, "SAMPLE.WAD", "FIFO.WAD")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"/W", c.wad};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Exec result = run(args, "", c.prefix);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
    }
}

TEST_F(EndToEnd, ArchivesFromFilesAndPipes) {
    // The sample level as a mod's map whose WAD names its level otherwise.
    const Bytes sample = read_bytes(source_dir / "examples" / "sample.wad");
    Bytes renamed = sample;
    // The directory of 7 entries ends the file, so its first entry begins 7 * 16 bytes before the
    // end, and the name lies 8 bytes into it. MAP07 has 5 letters, so it covers E1M1 and the zero
    // after it within the 8-byte name field.
    std::copy_n("MAP07", 5, renamed.begin() + static_cast<long>(renamed.size()) - 7L * 16 + 8);
    // Both kinds are stored as mod.pk3, so the 7z archive has to be recognised by its content and
    // not by its extension.
    for (const auto kind : {build::ArchiveKind::zip_deflated, build::ArchiveKind::seven_zip}) {
        SCOPED_TRACE(static_cast<int>(kind));
        write_file(dir_ / "mod.pk3", build::write_archive({{"maps/E1M1.wad", renamed}}, kind));
        write_file(dir_ / "sample.wad", sample);
        const Exec wad = run({"/W", "sample.wad", "/S3"});
        // No /L is given, so E1M1 is drawn. It is found by the archive path maps/E1M1.wad,
        // although the marker inside says MAP07.
        const Exec file = run({"/W", "mod.pk3", "/S3"});
        const Exec pipe = run({"/W", "-", "/S3"}, "", "cat mod.pk3 |");
        EXPECT_EQ(file.err, "");
        EXPECT_EQ(file.status, 0);
        // Apart from the file name in the title, the map from the archive must give the same
        // document as the plain WAD.
        EXPECT_EQ(file.out, replaced(wad.out, "SAMPLE.WAD", "MOD.PK3"));
        EXPECT_EQ(pipe.out, replaced(wad.out, "SAMPLE.WAD", "-"));
        EXPECT_EQ(pipe.status, 0);
        const Exec listing = run({"/W", "-", "/D"}, "", "cat mod.pk3 |");
        // An archive is listed by path and size instead of lump positions. The spacing is written
        // for a size of four digits, which the sample has: its lumps end at byte 1602 and the
        // directory adds 112.
        EXPECT_EQ(listing.out, "Item=    0, Size=      " + std::to_string(sample.size()) +
                                   ", Path=maps/E1M1.wad\n");
    }
}

// Compares a stream with a file of the same bytes instead of fixed texts, so both ways of reading
// must agree on output, message and status for every cut.
TEST_F(EndToEnd, AStreamThatEndsEarlyIsReportedAsAShortFileIs) {
    // The directory right after the header, so that a cut can fall inside any lump.
    build::Bytes wad = {'P', 'W', 'A', 'D'};
    const build::Level level = basic_level();
    // The null pointer stands for the level marker, which has no bytes. The other entries point
    // into level, which has to stay alive and unchanged until the WAD is complete.
    const std::vector<std::pair<std::string, const build::Bytes*>> lumps = {
        {"E1M1", nullptr},
        {"LINEDEFS", &level.linedefs},
        {"VERTEXES", &level.vertexes},
        {"BLOCKMAP", &level.blockmap},
        {"SIDEDEFS", &level.sidedefs},
        {"SECTORS", &level.sectors},
        {"THINGS", &level.things}};
    build::put_i32(wad, static_cast<std::int64_t>(lumps.size()));
    build::put_i32(wad, 12);
    // Lump data begins after the 12-byte header and the 7 entries, at 12 + 16 * 7 = 124. Each
    // entry then moves the start on by its own length.
    std::int64_t start = 12 + 16 * static_cast<std::int64_t>(lumps.size());
    for (const auto& [name, bytes] : lumps) {
        const auto length = static_cast<std::int64_t>(bytes != nullptr ? bytes->size() : 0);
        build::put_i32(wad, start);
        build::put_i32(wad, length);
        build::put_name(wad, name);
        start += length;
    }
    // The data must follow in the same order as the entries above, since their offsets were added
    // up in that order.
    for (const auto& lump : lumps) {
        if (lump.second != nullptr) {
            wad.insert(wad.end(), lump.second->begin(), lump.second->end());
        }
    }
    // The cuts give an empty file, one byte less than a header, a point inside the directory, the
    // exact end of the directory, 6 bytes into the lump data, 3 bytes short of the end, and the
    // whole WAD.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{11}, std::size_t{40},
                                  std::size_t{124}, std::size_t{130}, wad.size() - 3, wad.size()}) {
        SCOPED_TRACE(cut);
        write_file(dir_ / "cut.wad",
                   build::Bytes(wad.begin(), wad.begin() + static_cast<long>(cut)));
        const Exec file = run({"/W", "cut.wad", "/S1"});
        const Exec stream = run({"/W", "-", "/S1"}, "", "cat cut.wad |");
        // Only the name shown may differ, so CUT.WAD is replaced by the "-" that stands for
        // standard input.
        EXPECT_EQ(stream.out, replaced(file.out, "CUT.WAD", "-"));
        EXPECT_EQ(stream.err, replaced(file.err, "CUT.WAD", "-"));
        EXPECT_EQ(stream.status, file.status);
    }
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines this macro when building with AddressSanitizer.
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature instead. The question is asked in a nested #if, because a
// preprocessor that lacks __has_feature could not parse it in the same condition as the defined()
// test.
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

TEST_F(EndToEnd, AStreamHoldsWhatTheRunNeedsAndReportsWhatItCannotHold) {
    // AddressSanitizer reserves far more address space than the limits below allow, so quon could
    // not start under them.
    if (address_sanitizer || std::getenv("QUON_TEST_WRAPPER") != nullptr) {
        GTEST_SKIP() << "a memory limit leaves no room for the sanitizer's or the tool's own";
    }
    // A WAD with its directory first and one lump of 300 MB of zeros, fed from
    // head.bin, the zeros, then tail.bin, to a quon limited to 200 MB of memory.
    constexpr std::int64_t big = 300'000'000;
    const build::Level level = basic_level();
    struct Lump {
        std::string name;
        Bytes bytes;
        // When set, the lump is taken to be big bytes long and its content comes from /dev/zero,
        // so bytes stays empty.
        bool zeros = false;
    };
    // Writes head.bin and tail.bin and returns the shell text that feeds them to quon. The files
    // are overwritten on each call, so the run has to follow before the next call. It works for
    // one lump of zeros per list, because the returned command sends the zeros once.
    const auto feed = [&](const std::vector<Lump>& lumps) {
        Bytes head = {'P', 'W', 'A', 'D'};
        build::put_i32(head, static_cast<std::int64_t>(lumps.size()));
        build::put_i32(head, 12);
        std::int64_t start = 12 + 16 * static_cast<std::int64_t>(lumps.size());
        for (const Lump& lump : lumps) {
            const std::int64_t length =
                lump.zeros ? big : static_cast<std::int64_t>(lump.bytes.size());
            build::put_i32(head, start);
            build::put_i32(head, length);
            build::put_name(head, lump.name);
            start += length;
        }
        Bytes tail;
        bool past = false;
        for (const Lump& lump : lumps) {
            // Once the lump of zeros is reached, this stays true. Lumps before it go into head.bin
            // after the directory, and those after it into tail.bin, so the stream keeps the order
            // of the offsets.
            past = past || lump.zeros;
            Bytes& into = past ? tail : head;
            into.insert(into.end(), lump.bytes.begin(), lump.bytes.end());
        }
        write_file(dir_ / "head.bin", head);
        write_file(dir_ / "tail.bin", tail);
        // ulimit -v counts in KiB, so 200000 is about 205 MB of address space. It is set in the
        // shell that starts quon and so applies to quon too.
        return "ulimit -v 200000; (cat head.bin; head -c " + std::to_string(big) +
               " /dev/zero; cat tail.bin) |";
    };
    // SIDEDEFS is left out here and added below, either as the huge lump or with its real content.
    // There is no BLOCKMAP, so the page is fitted by the vertexes.
    const std::vector<Lump> level_lumps = {{"E1M1", {}},
                                           {"LINEDEFS", level.linedefs},
                                           {"VERTEXES", level.vertexes},
                                           {"SECTORS", level.sectors},
                                           {"THINGS", level.things}};
    std::vector<Lump> needed = level_lumps;
    needed.push_back({"SIDEDEFS", {}, true});
    // MUSIC comes before the E1M1 marker and so belongs to no level; it can be read past without
    // being held.
    std::vector<Lump> unneeded = {{"MUSIC", {}, true}};
    unneeded.insert(unneeded.end(), level_lumps.begin(), level_lumps.end());
    unneeded.push_back({"SIDEDEFS", level.sidedefs});
    // The unneeded list without its first entry, MUSIC: a complete level with its real SIDEDEFS.
    const std::vector<Lump> drawn_level = {unneeded.begin() + 1, unneeded.end()};
    std::vector<Lump> after_a_level = drawn_level;
    // Gives the order E1M2 with its lumps, MUSIC, then E1M1 with its lumps, so the huge lump has
    // to be passed after one level has already been read.
    after_a_level[0].name = "E1M2";
    after_a_level.push_back({"MUSIC", {}, true});
    after_a_level.insert(after_a_level.end(), drawn_level.begin(), drawn_level.end());

    const std::string lump_failure = "Error: Could not allocate 300000000 bytes\n";
    struct Case {
        const char* what;
        std::vector<Lump> lumps;
        std::vector<std::string> args;
        std::string out_start;
        std::string err;
        int status;
    };
    // The lumps the drawing needs must be held, so a huge SIDEDEFS ends the run with status 255. A
    // huge MUSIC does not matter, wherever it stands. As no document has begun, the out-of-memory
    // message is expected on standard output.
    const Case cases[] = {
        {"a lump the level needs", needed, {"/W", "-"}, lump_failure, "", 255},
        {"the same in an atlas", needed, {"/W", "-", "/ALL"}, lump_failure, "", 255},
        {"a lump of no level", unneeded, {"/W", "-"}, "%!\n", "", 0},
        {"a lump of no level in an atlas",
         unneeded,
         {"/W", "-", "/ALL"},
         "%!PS-Adobe-3.0\n",
         "",
         0},
        {"between two levels of an atlas",
         after_a_level,
         {"/W", "-", "/ALL"},
         "%!PS-Adobe-3.0\n",
         "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Exec result = run(c.args, "", feed(c.lumps));
        EXPECT_EQ(result.out.substr(0, c.out_start.size()), c.out_start);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
        // For a failure the message must be the entire output; for a drawn document just its
        // beginning is compared.
        if (c.status == 255) {
            EXPECT_EQ(result.out, c.out_start);
        }
    }

    // A level that cannot be given memory after a page was written: the document is ended,
    // in every format, before the message.
    std::vector<Lump> failing_second = drawn_level;
    std::vector<Lump> second = needed;
    second[0].name = "E1M2";
    // E1M1 is whole and E1M2 has the huge SIDEDEFS, so memory runs out after the first page.
    failing_second.insert(failing_second.end(), second.begin(), second.end());
    for (const auto& [format, start, end] :
         {std::tuple<std::string, std::string, std::string>{"PS", "%!PS-Adobe-3.0\n", "%%EOF\n"},
          {"PDF", "%PDF-1.4\n", "\n%%EOF\n"}}) {
        SCOPED_TRACE(format);
        const Exec result = run({"/W", "-", "/ALL", "/F", format}, "", feed(failing_second));
        // Searching backwards from position 0 can match only at the start of the text, so this
        // checks that the output begins with start.
        EXPECT_EQ(result.out.rfind(start, 0), 0u);
        EXPECT_TRUE(result.out.ends_with(end));
        // The page count must be 1, the page that was finished, and not the two levels the WAD
        // holds.
        EXPECT_NE(result.out.find(format == "PS" ? "%%Pages: 1\n" : "/Count 1 "),
                  std::string::npos);
        // Standard output now holds a document, so the message goes to standard error to keep it
        // out of the file.
        EXPECT_EQ(result.err, lump_failure);
        EXPECT_EQ(result.status, 255);
    }

    // The directory last: the bytes before it must be held, and cannot be.
    Bytes header = {'P', 'W', 'A', 'D'};
    build::put_i32(header, 1);
    // The directory follows the 300 MB of zeros. One entry ends it at 12 + 300000000 + 16 =
    // 300000028, the number of bytes in the expected message.
    build::put_i32(header, 12 + big);
    write_file(dir_ / "header.bin", header);
    const Exec last =
        run({"/W", "-", "/D"}, "",
            "ulimit -v 200000; (cat header.bin; head -c " + std::to_string(big) + " /dev/zero) |");
    EXPECT_EQ(last.out, "");
    EXPECT_EQ(last.err, "Error: Could not allocate 300000028 bytes.\n" + hint);
    EXPECT_EQ(last.status, 1);
}

/// A grid of cells by cells square sectors, the lines between two cells two-sided: many
/// sides and areas from small lumps.
build::Level grid_level(int cells) {
    std::vector<build::VertexRec> vertexes;
    std::vector<build::LinedefRec> lines;
    std::vector<build::SidedefRec> sides;
    std::vector<build::SectorRec> sectors;
    // Vertexes are numbered row by row, with cells + 1 in each. For 180 cells that makes 181 * 181
    // = 32761, which fits the format's 16-bit numbers.
    const auto vertex = [&](int x, int y) { return y * (cells + 1) + x; };
    // Returns the number of a cell, or 0xFFFF, the format's mark for no side, when the position
    // lies outside the grid.
    const auto cell = [&](int x, int y) {
        return x < 0 || y < 0 || x >= cells || y >= cells ? 0xFFFF : y * cells + x;
    };
    for (int y = 0; y <= cells; ++y) {
        for (int x = 0; x <= cells; ++x) {
            vertexes.push_back({x * 64, y * 64});
        }
    }
    // Each cell has one sidedef and one sector with the same number, and the lines around the cell
    // share that sidedef. The value from cell can therefore be used directly as a side number.
    for (int c = 0; c < cells * cells; ++c) {
        sides.push_back({c});
        sectors.push_back({});
    }
    // A line's front side faces the cell to the right of start -> end.
    const auto add = [&](int from, int to, int right, int left) {
        // A line needs a front side. Where the cell on the right is outside the grid, the ends are
        // swapped, so the cell on the left becomes the one in front. Outer lines get flag 1,
        // blocking, and lines between two cells get 0.
        if (right == 0xFFFF) {
            lines.push_back({to, from, 1, left, 0xFFFF});
        } else {
            lines.push_back({from, to, left == 0xFFFF ? 1 : 0, right, left});
        }
    };
    // Draws cells + 1 lines each way, every one cut into cells pieces. Going right, the cell below
    // is on the right-hand side; going up, it is the cell at the same x. With 180 cells this makes
    // 2 * 181 * 180 = 65160 linedefs, still below 65535, but 181 cells would pass it.
    for (int a = 0; a <= cells; ++a) {
        for (int b = 0; b < cells; ++b) {
            add(vertex(b, a), vertex(b + 1, a), cell(b, a - 1), cell(b, a));
            add(vertex(a, b), vertex(a, b + 1), cell(a, b), cell(a - 1, b));
        }
    }
    return build::level_from(vertexes, lines, sides, sectors, {}, {0, 0, 1, 1});
}

/// Memory limits stepped from where quon first runs to where the atlas is drawn: memory
/// that runs out, wherever it does, gives status 255 and the out-of-memory message, on
/// standard output before the document has begun, else on standard error after a
/// document that ends (its trailer and %%EOF).
TEST_F(EndToEnd, MemoryRunningOutLeavesNoAtlasPartial) {
    if (address_sanitizer || std::getenv("QUON_TEST_WRAPPER") != nullptr) {
        GTEST_SKIP() << "a memory limit leaves no room for the sanitizer's or the tool's own";
    }
    // The first level is a single cell and needs little memory, while the second has 32400
    // sectors. Between the two lies a range of limits where the first page is written and the
    // second fails.
    write_file(
        dir_ / "grid.wad",
        build::WadBuilder().level("MAP01", grid_level(1)).level("MAP02", grid_level(180)).build());
    for (const bool pdf : {false, true}) {
        SCOPED_TRACE(pdf ? "PDF" : "PostScript");
        const std::string start = pdf ? "%PDF-1.4\n" : "%!PS-Adobe-3.0\n";
        // What a document cut off after its first page must end with. In PostScript the page count
        // is part of it; for PDF the page tree is checked further down.
        const std::string trailer = pdf ? "\n%%EOF\n" : "%%Trailer\n%%Pages: 1\n%%EOF\n";
        bool ran = false;
        // Counts the runs that failed after the document had begun; unsized counts those among
        // them whose message gives no number of bytes.
        int ended = 0;
        int unsized = 0;
        // Steps from 4 MiB by 128 KiB and stops at the first limit under which the whole atlas is
        // drawn.
        for (int kib = 4096; kib < 1 << 20; kib += 128) {
            SCOPED_TRACE(std::to_string(kib) + " KiB");
            std::vector<std::string> args = {"/W", "grid.wad", "/ALL", "/C"};
            if (pdf) {
                args.insert(args.end(), {"/F", "PDF"});
            }
            const Exec result = run(args, "", "ulimit -v " + std::to_string(kib) + ";");
            // Below some limit the C++ runtime itself cannot load or throw.
            if (!ran && (result.status == 127 || result.status == 134)) {
                continue;
            }
            ran = true;
            if (result.status == 0) {
                EXPECT_EQ(result.err, "");
                EXPECT_TRUE(result.out.ends_with(pdf ? "\n%%EOF\n" : "%%Pages: 2\n%%EOF\n"));
                break;
            }
            ASSERT_EQ(result.status, 255);
            // Whether the document has begun decides where the message is expected: on standard
            // error if it has, otherwise on standard output.
            const bool begun = result.out.starts_with(start);
            if (begun && pdf) {
                // The page drawn, in a file whose table and outline are complete.
                // The pages drawn whole, none or the first, in a complete page tree.
                const bool none =
                    result.out.find("/Type /Pages /Kids [ ] /Count 0 >>") != std::string::npos;
                // The object number of the page is not fixed, so a pattern is used. Exactly one
                // entry in Kids must go with a Count of 1.
                const bool first = std::regex_search(
                    result.out, std::regex(R"(/Type /Pages /Kids \[ \d+ 0 R \] /Count 1 >>)"));
                EXPECT_TRUE(none || first);
                EXPECT_NE(result.out.rfind("startxref\n"), std::string::npos);
            }
            const std::string& message = begun ? result.err : result.out;
            EXPECT_TRUE(message.starts_with("Error: Could not allocate ")) << message;
            EXPECT_TRUE(message.ends_with("\n")) << message;
            // Checks the stream that does not carry the message: a begun document must end in its
            // trailer, and before that standard error must be empty. std::min keeps the start of
            // the substring from going below 0 when the output is shorter than the trailer.
            EXPECT_EQ(begun ? result.out.substr(result.out.size() -
                                                std::min(result.out.size(), trailer.size()))
                            : result.err,
                      begun ? trailer : "");
            ended += begun ? 1 : 0;
            unsized += begun && message == "Error: Could not allocate memory.\n" ? 1 : 0;
        }
        EXPECT_TRUE(ran);
        // Both ways of running out came after the first page: a size quon knew, and not.
        EXPECT_GT(ended, unsized);
        EXPECT_GT(unsized, 0);
    }
}

// The limit applies to where a claimed part ends, not to where it starts: both claims here begin
// below 1 GiB and end a few bytes above it.
TEST_F(EndToEnd, AStreamIsNotReadPastOneGibibyte) {
    // Each header is followed by endless zeros: a claim past the limit must be refused
    // before any of them is read.
    const auto header = [](std::int64_t count, std::int64_t offset) {
        build::Bytes bytes = {'P', 'W', 'A', 'D'};
        build::put_i32(bytes, count);
        build::put_i32(bytes, offset);
        return bytes;
    };
    // Six entries follow the header directly: the marker and four lumps without data, then THINGS,
    // the one that goes past the limit.
    build::Bytes lump_past = header(6, 12);
    for (const char* name : {"E1M1", "LINEDEFS", "VERTEXES", "SIDEDEFS", "SECTORS"}) {
        build::put_i32(lump_past, 12);
        build::put_i32(lump_past, 0);
        build::put_name(lump_past, name);
    }
    // Starting 4 bytes before 1 GiB with a length of 10, the lump ends 6 bytes past it, at
    // 1073741830.
    build::put_i32(lump_past, (std::int64_t{1} << 30) - 4);
    build::put_i32(lump_past, 10);
    build::put_name(lump_past, "THINGS");
    // Four entries take 64 bytes. Starting 60 bytes before 1 GiB, the directory ends 4 bytes past
    // it, at 1073741828.
    write_file(dir_ / "directory.bin", header(4, (std::int64_t{1} << 30) - 60));
    write_file(dir_ / "lump.bin", lump_past);
    struct Case {
        const char* header;
        std::string err;
    };
    const Case cases[] = {
        {"directory.bin", "Error: - claims a directory that ends at byte 1073741828, past the "
                          "1073741824 bytes (1 GiB) that quon reads from a stream.\n" +
                              hint},
        {"lump.bin", "Error: The THINGS lump of level E1M1 ends at byte 1073741830, past the "
                     "1073741824 bytes (1 GiB) that quon reads from a stream.\n"},
    };
    // The zeros never end, so a run that tried to read up to the claimed place would have a
    // gibibyte to get through first. When quon exits, the pipe closes and cat stops with it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const Exec result =
            run({"/W", "-"}, "", "(cat " + std::string(c.header) + "; exec cat /dev/zero) |");
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, 1);
    }
}

} // namespace
} // namespace quon
