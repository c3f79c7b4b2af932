// The games end to end: each game's things and locks drawn from small levels, the game told by
// its option, its UDMF namespace, its IWAD or a GAMEINFO, and the documents rendered by
// Ghostscript.

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "archive_writer.h"
#include "level_formats.h"
#include "support/executable.h"
#include "support/rendering.h"

namespace quon {
namespace {

namespace fs = std::filesystem;
using build::Bytes;

using test::Exec;
using test::quoted;
using test::read_file;
using test::write_file;

// Fixture for the tests of this file. A test writes its WADs or archives into dir_, runs quon
// there, and compares the PostScript that comes back as text. The helpers below build levels whose
// coordinates are known in advance, so an expected line of the document can be written out in
// full.
class Games : public test::ExecutableTest {
  protected:
    /// Runs quon in the test's folder; a shell command in prefix comes before quon's.
    Exec run(const std::vector<std::string>& args, const std::string& prefix = "") {
        // The middle argument of the base's run stays empty in this file; a test here needs at
        // most the arguments and a command to pipe from.
        return ExecutableTest::run(args, "", prefix);
    }
};

// Ends the error text of a rejected command line; UnknownGames compares the whole of stderr, so
// this must match to the last newline.
const std::string hint = "Type QUON /? for help.\n";

// The three skill bits of a Doom thing, 1 + 2 + 4, so a thing is present whichever skill is asked
// for. The multiplayer-only bit 0x0010 is left clear, so no thing here is hidden from a
// single-player map by its flags.
constexpr int all_skills = 0x0007;

/// A room 512 by 1024 holding a line for each special, from (64, y) to (320, y) with
/// y = 96, 224, ... upwards, and the things, each at (420, y) for the same y, facing up.
build::Level room(const std::vector<int>& specials, const std::vector<int>& thing_types) {
    // The corners take the vertex numbers 0 to 3, which the four walls refer to. Vertexes of the
    // special lines therefore start at 4.
    std::vector<build::VertexRec> vertexes = {{0, 0}, {512, 0}, {512, 1024}, {0, 1024}};
    std::vector<build::LinedefRec> lines = {
        {0, 1, 0x0001, 0}, {1, 2, 0x0001, 0}, {2, 3, 0x0001, 0}, {3, 0, 0x0001, 0}};
    // Eight entries are as many as fit: i = 7 gives y = 96 + 896 = 992, still under the top wall
    // at 1024, while i = 8 would give 1120, outside the room.
    for (std::size_t i = 0; i < specials.size(); ++i) {
        const int y = 96 + 128 * static_cast<int>(i);
        // Taken before the two pushes, so it is the number of the line's first vertex. For i = 1
        // the list holds 4 + 2 = 6 vertexes, and the line runs from vertex 6 to vertex 7.
        const int first = static_cast<int>(vertexes.size());
        vertexes.push_back({64, y});
        vertexes.push_back({320, y});
        build::LinedefRec line{first, first + 1, 0, 0};
        // The special is the one thing that sets these lines apart. They have no flags and share
        // sidedef 0, so a difference in how two of them are drawn comes from the special and the
        // game reading it.
        line.special = specials[i];
        lines.push_back(line);
    }
    std::vector<build::ThingRec> things;
    for (std::size_t i = 0; i < thing_types.size(); ++i) {
        // At x = 420 a thing stands clear of the special lines, which end at x = 320: even the
        // widest disc expected in these tests, of radius 28, reaches left only to 392.
        things.push_back({420, 96 + 128 * static_cast<int>(i), 90, thing_types[i], all_skills});
    }
    build::Level level;
    level.vertexes = build::vertexes(vertexes);
    level.linedefs = build::linedefs(lines);
    // One sidedef and one sector are enough, because the walls and the special lines all name
    // sidedef 0.
    level.sidedefs = build::sidedefs({{0}});
    level.sectors = build::sectors({{0}});
    level.things = build::things(things);
    // Blocks are 128 units wide, so a room of 512 by 1024 takes 4 columns and 8 rows from the
    // origin (0, 0). The numbers must change with the size of the room.
    level.blockmap = build::blockmap({0, 0, 4, 8});
    return level;
}

/// The lines that draw things, in order.
std::vector<std::string> thing_lines(const std::string& document) {
    // A thing is recognised by shape alone: a two-character tag in brackets, then a space, as in
    // "(GG)  16 90 420 96 m". A longer label such as "(green key)" fails because its fourth
    // character is not the closing bracket.
    std::vector<std::string> found;
    std::istringstream lines(document);
    // The map's own, after its set-up: a page's key draws its symbols before it. On a named
    // paper the tags that follow the discs ("ta", "tm") repeat the things.
    bool in_map = false;
    for (std::string line; std::getline(lines, line);) {
        // Once set, the flag holds to the end of the document, so one call gathers the things of
        // all the pages of an atlas, in page order.
        in_map = in_map || line.starts_with("currentscreen");
        const bool tag = line.ends_with(" ta") || line.ends_with(" tm");
        // The size test comes first among those that index the line, so that line[4] exists when
        // it is read.
        if (in_map && !tag && line.size() > 4 && line[0] == '(' && line[3] == ')' &&
            line[4] == ' ') {
            found.push_back(line);
        }
    }
    return found;
}

/// How each line of the room is drawn, bottom to top: what follows its width ("0 0.4 0.2 c"
/// for a green line, "0 l" for a plain black one).
std::vector<std::string> room_line_styles(const std::string& document, std::size_t count) {
    // The result has one entry for each of the count lines, whether drawn or not, so entry i
    // belongs to special i of the room.
    std::vector<std::string> styles;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string y = std::to_string(96 + 128 * i);
        // The document gives the line's second end first, hence 320 before 64. The newline in
        // front ties the match to the start of a line, so "1320 96" cannot match, and the space at
        // the end keeps y = 96 from matching 960.
        const std::string start = "\n320 " + y + (" 64 " + y) + " ";
        const auto at = document.find(start);
        if (at == std::string::npos) {
            // A missing line leaves a marker in its place. Skipping it would shift the later
            // styles down by one and make a failure point at the wrong special.
            styles.emplace_back("<not drawn>");
            continue;
        }
        const auto width_end = document.find(' ', at + start.size());
        const auto end = document.find('\n', width_end);
        // Cuts out what lies between the space after the width and the end of the line. With W for
        // the width, "320 96 64 96 W 0 0.4 0.2 c" gives "0 0.4 0.2 c".
        styles.push_back(document.substr(width_end + 1, end - width_end - 1));
    }
    return styles;
}

// Turns a list into one text, so that a failed comparison prints the lines one below the other. An
// empty list gives an empty text, which is how a map without things compares equal to no expected
// things.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

// These styles are the red, green and blue parts followed by the operator that paints a coloured
// line. A key's line carries the same three numbers before a "k", so a key and the lock it opens
// are expected in one colour.
const std::string green = "0 0.4 0.2 c";
const std::string red = "0.85 0 0 c";
const std::string blue = "0 0.3 1 c";
const std::string yellow = "0.9 0.65 0 c";
// Expected of the locked lines in the Hexen and Strife rows, whatever the lock, and under
// Heretic's keys of lock 132 alone.
const std::string several = "0.6 0 0.8 c";
const std::string exit_line = "0 0.65 0 c";
// Kept apart from exit_line because the games differ over which specials are secret exits: 105 is
// one in the Heretic rows and 51 in Chex Quest's, while Strife's 124 is expected in the ordinary
// exit colour.
const std::string secret_exit = "0 0.6 0.6 c";
const std::string door = "0.6 0.4 0.2 c";
const std::string plain = "0 l";

/// Boom's generalized locked door, key 1 (red), triggered D1.
constexpr int generalized_red_door = 0x3800 | (1 << 6) | 6;

// One level of each game. Each holds a monster, player 1's start, player 2's, an object, a
// key and a Doom type the game lacks (88, the boss brain), and lines of its locks and exits;
// Strife's also a rift spot and a teleport destination, drawn at Doom's 16.
const std::vector<int> heretic_specials = {28, 32, 34, 105, 99, 136, generalized_red_door, 52};
// The position in the list sets the height in room(): 66 lies at y = 96, 10 at 480, 73 at 608 and
// 88 at 736. Under Heretic nothing is expected at 736; under Doom 88 appears there, and 10 and 73
// are the ones that vanish.
const std::vector<int> heretic_things = {66, 1, 2, 10, 73, 88};
// The first three are locked, the next three are exits and the last is an ordinary door, the one
// case here of the door style.
const std::vector<int> strife_specials = {26, 156, 99, 145, 124, 52, 1};
// The key, type 13, is seventh, so it stands at 96 + 128 * 6 = 864. The rendering test relies on
// that height; inserting a thing before it moves the key.
const std::vector<int> strife_things = {58, 1, 2, 118, 14, 17, 13, 88};
// Three locked doors, an exit and a secret exit, bottom to top.
const std::vector<int> chex_specials = {28, 26, 27, 11, 51};
const std::vector<int> chex_things = {9, 1, 2, 2011, 13, 88};
// In Hexen format: 28, 26 and 27 are Door_LockedRaise of locks 1, 2 and 3, 134 and 135
// ACS_LockedExecute of lock 129 and ACS_LockedExecuteDoor of 132, 11 Exit_Normal.
const std::vector<int> hexen_specials = {28, 26, 27, 134, 135, 11};
// The key, type 8030, is fifth and so lies at y = 608, as Heretic's and Chex Quest's keys do.
const std::vector<int> hexen_things = {10030, 1, 2, 10, 8030, 88};

// The LOAD line stands before the IWAD line, so the game is found only if a reader gets past a
// setting it has no use for.
std::string gameinfo(const std::string& iwad) {
    return "LOAD = \"extras.pk3\"\nIWAD = \"" + iwad + "\"\n";
}

/// The WADs of the games' levels, each telling its game in another way.
struct GameWads {
    Bytes heretic_udmf;  // namespace heretic
    Bytes hexen_iwad;    // Hexen's own IWAD lumps, a Hexen-format MAP01
    Bytes strife_iwad;   // Strife's own IWAD lumps, its level MAP33
    Bytes chex_gameinfo; // a PWAD whose GAMEINFO names chex.wad
    Bytes heretic_doom;  // the Heretic level in Doom format, with nothing that tells
};

// Heretic's room is built twice from the same lists, once as UDMF and once in Doom format. The two
// WADs thus differ only in whether something tells the game, which lets the rows of game_cases set
// them side by side.
GameWads game_wads() {
    GameWads wads;
    build::WadBuilder heretic;
    build::add_udmf_level(heretic, "E1M1",
                          build::to_udmf(room(heretic_specials, heretic_things), "heretic"));
    wads.heretic_udmf = heretic.build();
    build::WadBuilder hexen;
    build::add_hexen_level(hexen, "MAP01", build::to_hexen(room(hexen_specials, hexen_things)));
    // These two lumps, together with the MAP01 added above and the IWAD header below, are what the
    // level's game is told by. Their contents are zeros, since the names are what matters here.
    hexen.lump("TITLE", Bytes(16, 0)).lump("WINNOWR", Bytes(16, 0));
    wads.hexen_iwad = hexen.build("IWAD");
    wads.strife_iwad = build::WadBuilder()
                           .level("MAP33", room(strife_specials, strife_things))
                           .lump("ENDSTRF", Bytes(4, 0))
                           .build("IWAD");
    wads.chex_gameinfo = build::WadBuilder()
                             .lump("GAMEINFO", build::text_bytes(gameinfo("chex.wad")))
                             .level("E1M1", room(chex_specials, chex_things))
                             .build();
    wads.heretic_doom =
        build::WadBuilder().level("E1M1", room(heretic_specials, heretic_things)).build();
    return wads;
}

// Follows the game's line directly in the header when /C is given; without /C a bare "%" line is
// expected in its place.
const std::string colour_line = "%    Draw keys, locked doors, exits and teleporters in colour.\n";

// The title is the game's full name, such as "Chex Quest", and not the word given to /G, such as
// "chex".
std::string game_line(const std::string& title) {
    return "%    Draw the things of " + title + ".\n";
}

// One run of quon and what its document must hold. The number of entries in lines is also the
// number of room lines looked up, so it has to match the number of specials in the level, or the
// last ones go unchecked.
struct GameCase {
    const char* what;
    std::string wad;
    std::vector<std::string> args;
    std::string game; // the title in the header, empty for Doom
    std::vector<std::string> things;
    std::vector<std::string> lines;
};

/// Each game's level with /S3 /C, and with /MUL; then the same levels under another game.
std::vector<GameCase> game_cases() {
    const std::vector<std::string> s3c = {"/S3", "/C"};
    const std::vector<std::string> mul = {"/S3", "/C", "/MUL"};
    // Takes its first list by value, so s3c and mul stay as they are and can be used again in
    // later rows.
    const auto with = [](std::vector<std::string> args, std::vector<std::string> more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // In the order of heretic_specials. Special 99, special 136 and the generalized door 0x3846
    // are plain here, yet the Doom rows expect blue, yellow and red for them; special 105 goes the
    // other way, a secret exit here and plain in Doom.
    const std::vector<std::string> heretic_lines = {green, blue,  yellow, secret_exit,
                                                    plain, plain, plain,  exit_line};
    // Rows without /S3 expect no things at all but still expect the header to name the game.
    // Player 2's start, at y = 352, is expected just in the rows with /MUL. The three rows that
    // read hexen.wad under another game keep the level the same and change the keys: lock 1 is
    // green for Heretic, red for Chex Quest and the colour of several for Strife.
    return {
        {"Heretic by its namespace",
         "heretic.wad",
         s3c,
         "Heretic",
         {"(GG)  16 90 420 96 m", "(P1) 16 90 420 224 m", "(WC) 420 480 a",
          "(GK) 420 608 0 0.4 0.2 k"},
         heretic_lines},
        {"Heretic with /MUL",
         "heretic.wad",
         mul,
         "Heretic",
         {"(GG)  16 90 420 96 m", "(P1) 16 90 420 224 m", "(P2) 16 90 420 352 m", "(WC) 420 480 a",
          "(GK) 420 608 0 0.4 0.2 k"},
         heretic_lines},
        {"/G HERETIC on a Doom-format level",
         "heretic-doom.wad",
         with(s3c, {"/G", "heretic"}),
         "Heretic",
         {"(GG)  16 90 420 96 m", "(P1) 16 90 420 224 m", "(WC) 420 480 a",
          "(GK) 420 608 0 0.4 0.2 k"},
         heretic_lines},
        {"the same level without /G is Doom's",
         "heretic-doom.wad",
         s3c,
         "",
         {"(RV)  20 90 420 96 m", "(P1) 16 90 420 224 m", "(IC)  16 90 420 736 m"},
         {red, blue, yellow, plain, blue, yellow, red, exit_line}},
        {"/G DOOM on the heretic namespace",
         "heretic.wad",
         with(s3c, {"-g", "DOOM"}),
         "",
         {"(RV)  20 90 420 96 m", "(P1) 16 90 420 224 m", "(IC)  16 90 420 736 m"},
         {red, blue, yellow, plain, blue, yellow, red, exit_line}},
        {"Hexen by its IWAD",
         "hexen.wad",
         with(mul, {"/L", "MAP01"}),
         "Hexen",
         {"(ET)  25 90 420 96 m", "(P1) 16 90 420 224 m", "(P2) 16 90 420 352 m", "(SS) 420 480 a",
          "(K1) 420 608 0.6 0 0.8 k"},
         {several, several, several, several, several, exit_line}},
        {"Hexen-format locks of Heretic's keys",
         "hexen.wad",
         {"/L", "MAP01", "/C", "/G", "Heretic"},
         "Heretic",
         {},
         {green, blue, yellow, green, several, exit_line}},
        {"Hexen-format locks of Chex Quest's keys",
         "hexen.wad",
         {"/L", "MAP01", "/C", "/G", "chex"},
         "Chex Quest",
         {},
         {red, blue, yellow, red, red, exit_line}},
        {"Hexen-format locks of Strife's keys",
         "hexen.wad",
         {"/L", "MAP01", "/C", "/G", "STRIFE"},
         "Strife",
         {},
         {several, several, several, several, several, exit_line}},
        {"Strife by its IWAD",
         "strife.wad",
         with(s3c, {"/L", "MAP33"}),
         "Strife",
         {"(AC)  24 90 420 96 m", "(P1) 18 90 420 224 m", "(R1) 18 90 420 480 m",
          "(TX) 16 90 420 608 m", "(EP) 420 736 a", "(IC) 420 864 0.6 0 0.8 k"},
         {several, several, several, exit_line, exit_line, exit_line, door}},
        {"Strife with /MUL",
         "strife.wad",
         with(mul, {"/L", "MAP33"}),
         "Strife",
         {"(AC)  24 90 420 96 m", "(P1) 18 90 420 224 m", "(P2) 18 90 420 352 m",
          "(R1) 18 90 420 480 m", "(TX) 16 90 420 608 m", "(EP) 420 736 a",
          "(IC) 420 864 0.6 0 0.8 k"},
         {several, several, several, exit_line, exit_line, exit_line, door}},
        {"Strife on a named paper",
         "strife.wad",
         with(s3c, {"/L", "MAP33", "/P", "A4"}),
         "Strife",
         {"(AC)  24 90 420 96 m", "(P1) 18 90 420 224 m", "(R1) 18 90 420 480 m",
          "(TX) 16 90 420 608 m", "(EP) 420 736 a", "(IC) 420 864 0.6 0 0.8 k"},
         {several, several, several, exit_line, exit_line, exit_line, door}},
        {"Chex Quest by its GAMEINFO",
         "chex.wad",
         mul,
         "Chex Quest",
         {"(FB)  20 90 420 96 m", "(P1) 16 90 420 224 m", "(P2) 16 90 420 352 m", "(BF) 420 480 a",
          "(RK) 420 608 0.85 0 0 k"},
         {red, blue, yellow, exit_line, secret_exit}},
        {"Chex Quest's key without /C",
         "chex.wad",
         {"/S3"},
         "Chex Quest",
         {"(FB)  20 90 420 96 m", "(P1) 16 90 420 224 m", "(BF) 420 480 a", "(RK) 420 608 a"},
         {plain, plain, plain, plain, plain}},
    };
}

// The file names here are the ones the case tables give to /W, so the two must be kept in step.
void write_game_wads(const fs::path& dir) {
    const GameWads wads = game_wads();
    write_file(dir / "heretic.wad", wads.heretic_udmf);
    write_file(dir / "heretic-doom.wad", wads.heretic_doom);
    write_file(dir / "hexen.wad", wads.hexen_iwad);
    write_file(dir / "strife.wad", wads.strife_iwad);
    write_file(dir / "chex.wad", wads.chex_gameinfo);
}

TEST_F(Games, EachGamesThingsAndLocks) {
    write_game_wads(dir_);
    for (const GameCase& c : game_cases()) {
        SCOPED_TRACE(c.what);
        // The WAD comes first and the row's own arguments after it, so a row never has to repeat
        // /W.
        std::vector<std::string> args = {"/W", c.wad};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Exec result = run(args);
        // Ends the whole test at the first run that fails, since comparing an empty document would
        // only bury the error text shown here.
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(joined(thing_lines(result.out)), joined(c.things));
        // Asks for as many lines as the row expects. A line that is not drawn shows up as a marker
        // in the joined text and fails the comparison.
        const std::size_t room_lines = c.lines.size();
        EXPECT_EQ(joined(room_line_styles(result.out, room_lines)), joined(c.lines));
        if (c.game.empty()) {
            // Doom is left unnamed in the header even when /G chose it, as in the row with "-g
            // DOOM".
            EXPECT_EQ(result.out.find("%    Draw the things of"), std::string::npos);
        } else {
            // Among the options, before the colour's line.
            const bool colour = std::find(c.args.begin(), c.args.end(), "/C") != c.args.end();
            // Searches for the neighbouring lines as one piece, which checks their order as well
            // as their presence: player starts, then the game, then colour or the bare "%".
            EXPECT_NE(result.out.find("%    Draw player start positions.\n" + game_line(c.game) +
                                      (colour ? colour_line : "%\n")),
                      std::string::npos)
                << result.out.substr(0, 900);
        }
    }
}

TEST_F(Games, ADoomDocumentNamesNoGame) {
    // The header of a Doom level, told or chosen, is the header it always was.
    write_game_wads(dir_);
    // This level has nothing that tells its game, so the run without /G falls back to Doom.
    const Exec told = run({"/W", "heretic-doom.wad", "/S3", "/C"});
    const Exec chosen = run({"/W", "heretic-doom.wad", "/S3", "/C", "/G", "doom"});
    EXPECT_EQ(told.status, 0);
    // Compares the documents whole, not just their headers, so choosing the default game must
    // change nothing at all.
    EXPECT_EQ(chosen.out, told.out);
    EXPECT_NE(told.out.find("%    Draw player start positions.\n" + colour_line),
              std::string::npos);
}

/// The level of the detection cases: a thing of type 9 (Doom's shotgun guy, Heretic's
/// Maulotaur, Strife's Rebel, Chex Quest's Flemoidus Bipedicus, nothing in Hexen).
build::Level tell_level() {
    return room({}, {9});
}

// Gives the one line that thing_lines should find for type 9. Doom's and Chex Quest's discs have
// the same radius of 20, so the tag alone separates them. Hexen gives an empty text, and there the
// header line is what shows that the game was recognised.
std::string tag_of_nine(const std::string& game) {
    if (game.empty()) {
        return "(SR)  20 90 420 96 m\n";
    }
    if (game == "Heretic") {
        return "(MA)  28 90 420 96 m\n";
    }
    if (game == "Strife") {
        return "(RE)  20 90 420 96 m\n";
    }
    if (game == "Chex Quest") {
        return "(FB)  20 90 420 96 m\n";
    }
    return "";
}

TEST_F(Games, TheGameIsToldByTheFirstRuleThatApplies) {
    // One level serves nearly all the cases, so what differs between them is what surrounds it:
    // the options, the namespace, the other lumps, the GAMEINFO or the archive.
    const build::Level level = tell_level();
    const auto udmf = [&](const std::string& space) { return build::to_udmf(level, space); };
    const auto gameinfo_lump = [](const std::string& iwad) {
        return build::text_bytes(gameinfo(iwad));
    };
    // Holds nothing that tells a game. It stands as the Doom case and is also packed into
    // archives, where the answer must then come from the archive itself.
    const Bytes plain_wad = build::WadBuilder().level("E1M1", level).build();
    // The header type matters as much as the two lump names: a case below puts the same lumps in a
    // PWAD and expects Doom.
    const Bytes heretic_lumps = build::WadBuilder()
                                    .level("E1M1", level)
                                    .lump("TITLE", Bytes(8, 0))
                                    .lump("MUS_E1M1", Bytes(8, 0))
                                    .build("IWAD");
    // Chex Quest's IWAD holds Heretic's lumps too here: Chex Quest is told first.
    const Bytes chex_lumps = build::WadBuilder()
                                 .level("E1M1", level)
                                 .lump("E4M1", {})
                                 .lump("W94_1", Bytes(8, 0))
                                 .lump("POSSH0M0", Bytes(8, 0))
                                 .lump("TITLE", Bytes(8, 0))
                                 .lump("MUS_E1M1", Bytes(8, 0))
                                 .build("IWAD");
    // Kept as a builder and finished in the table with an IWAD header, so that the namespace and
    // the IWAD's lumps point to different games.
    build::WadBuilder udmf_hexen_in_heretic_iwad;
    build::add_udmf_level(udmf_hexen_in_heretic_iwad, "E1M1", udmf("hexen"));
    udmf_hexen_in_heretic_iwad.lump("TITLE", Bytes(8, 0)).lump("MUS_E1M1", Bytes(8, 0));
    // Lets the cases pair a namespace with a GAMEINFO that disagrees with it, to show which of the
    // two wins.
    const auto udmf_with_gameinfo = [&](const std::string& space, const std::string& iwad) {
        build::WadBuilder wad;
        wad.lump("GAMEINFO", gameinfo_lump(iwad));
        build::add_udmf_level(wad, "E1M1", udmf(space));
        return wad.build();
    };
    // Packed into archives both under maps and at the root. In either place its GAMEINFO is
    // expected to count for nothing, although a GAMEINFO in a WAD opened directly does tell the
    // game.
    const Bytes map_wad_with_gameinfo = build::WadBuilder()
                                            .lump("GAMEINFO", gameinfo_lump("heretic.wad"))
                                            .level("E1M1", level)
                                            .build();
    const auto zip = [](const std::vector<std::pair<std::string, Bytes>>& entries) {
        return build::write_archive(entries, build::ArchiveKind::zip_deflated);
    };
    // The empty MAP01 is there for its name alone; the level to be drawn is E1M1.
    const Bytes hexen_iwad_with_level = build::WadBuilder()
                                            .level("E1M1", level)
                                            .lump("TITLE", Bytes(8, 0))
                                            .lump("MAP01", {})
                                            .lump("WINNOWR", Bytes(8, 0))
                                            .build("IWAD");

    struct Case {
        const char* what;
        Bytes wad;
        std::vector<std::string> args;
        std::string game;
    };
    // Together the cases fix the order: /G, then the namespace, then the IWAD's lumps, then
    // GAMEINFO, then Doom. The zdoom namespace decides nothing, and the doom namespace gives way
    // to a GAMEINFO for Chex Quest but not to one for Heretic. In an archive, "gameinfo" beats
    // "GameInfo.txt" by name order although it is stored later, and "STRIFE1.WAD" shows that case
    // does not matter.
    const Case cases[] = {
        {"nothing tells: Doom", plain_wad, {}, ""},
        {"/G", plain_wad, {"/G", "Chex"}, "Chex Quest"},
        {"Heretic's IWAD", heretic_lumps, {}, "Heretic"},
        {"Heretic's lumps in a PWAD tell nothing",
         build::WadBuilder()
             .level("E1M1", level)
             .lump("TITLE", Bytes(8, 0))
             .lump("MUS_E1M1", Bytes(8, 0))
             .build(),
         {},
         ""},
        {"Chex Quest's IWAD before Heretic's", chex_lumps, {}, "Chex Quest"},
        {"/G over the IWAD", heretic_lumps, {"/G", "strife"}, "Strife"},
        {"the namespace over the IWAD", udmf_hexen_in_heretic_iwad.build("IWAD"), {}, "Hexen"},
        {"a GAMEINFO lump",
         build::WadBuilder()
             .level("E1M1", level)
             .lump("GAMEINFO", gameinfo_lump("heretic.wad"))
             .build(),
         {},
         "Heretic"},
        {"the first GAMEINFO lump",
         build::WadBuilder()
             .lump("GAMEINFO", gameinfo_lump("strife1.wad"))
             .level("E1M1", level)
             .lump("GAMEINFO", gameinfo_lump("heretic.wad"))
             .build(),
         {},
         "Strife"},
        {"a GAMEINFO of Doom's IWAD",
         build::WadBuilder()
             .lump("GAMEINFO", gameinfo_lump("doom2.wad"))
             .level("E1M1", level)
             .build(),
         {},
         ""},
        {"the IWAD over its GAMEINFO",
         build::WadBuilder()
             .lump("GAMEINFO", gameinfo_lump("chex.wad"))
             .level("E1M1", level)
             .lump("TITLE", Bytes(8, 0))
             .lump("MUS_E1M1", Bytes(8, 0))
             .build("IWAD"),
         {},
         "Heretic"},
        {"the zdoom namespace falls to the GAMEINFO",
         udmf_with_gameinfo("zdoom", "heretic.wad"),
         {},
         "Heretic"},
        {"the doom namespace with a Chex GAMEINFO",
         udmf_with_gameinfo("doom", "chex.wad"),
         {},
         "Chex Quest"},
        {"the doom namespace over a Heretic GAMEINFO",
         udmf_with_gameinfo("doom", "heretic.wad"),
         {},
         ""},
        {"the strife namespace over a Chex GAMEINFO",
         udmf_with_gameinfo("strife", "chex.wad"),
         {},
         "Strife"},
        {"an archive's GAMEINFO",
         zip({{"GAMEINFO.txt", gameinfo_lump("heretic.wad")}, {"maps/E1M1.wad", plain_wad}}),
         {},
         "Heretic"},
        {"a 7z archive's GAMEINFO",
         build::write_archive(
             {{"maps/E1M1.wad", plain_wad}, {"GAMEINFO.txt", gameinfo_lump("chex.wad")}},
             build::ArchiveKind::seven_zip),
         {},
         "Chex Quest"},
        {"an archive's GAMEINFO with /G",
         zip({{"GAMEINFO.txt", gameinfo_lump("heretic.wad")}, {"maps/E1M1.wad", plain_wad}}),
         {"/G", "doom"},
         ""},
        {"an archive's first GAMEINFO by name",
         zip({{"GameInfo.txt", gameinfo_lump("heretic.wad")},
              {"maps/E1M1.wad", plain_wad},
              {"gameinfo", gameinfo_lump("STRIFE1.WAD")}}),
         {},
         "Strife"},
        {"an archive's GAMEINFO under its top folder",
         zip({{"mymod/gameinfo.lmp", gameinfo_lump("heretic.wad")},
              {"mymod/maps/E1M1.wad", plain_wad}}),
         {},
         "Heretic"},
        {"a GAMEINFO in a folder tells nothing",
         zip({{"maps/GAMEINFO.txt", gameinfo_lump("heretic.wad")}, {"maps/E1M1.wad", plain_wad}}),
         {},
         ""},
        {"a map WAD's GAMEINFO tells nothing",
         zip({{"maps/E1M1.wad", map_wad_with_gameinfo}}),
         {},
         ""},
        {"a root WAD's GAMEINFO tells nothing",
         zip({{"mymod.wad", map_wad_with_gameinfo}}),
         {},
         ""},
        {"a root IWAD tells, over the archive's GAMEINFO",
         zip({{"GAMEINFO.txt", gameinfo_lump("strife1.wad")},
              {"hexen.wad", hexen_iwad_with_level}}),
         {},
         "Hexen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, and the zip and 7z archives get the name game.wad
        // too, so the kind of file has to be told from its contents.
        write_file(dir_ / "game.wad", c.wad);
        std::vector<std::string> args = {"/W", "game.wad", "/S3"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Exec result = run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(joined(thing_lines(result.out)), tag_of_nine(c.game));
        // Compares two truths, so it fails both when Doom is named and when another game is not.
        EXPECT_EQ(result.out.find("%    Draw the things of") != std::string::npos, !c.game.empty());
        if (!c.game.empty()) {
            EXPECT_NE(result.out.find(game_line(c.game)), std::string::npos);
        }
        // From a pipe, the same.
        const Exec piped = run(args, "cat game.wad |");
        // Compared with the run above and not with the expected text, so any difference in the
        // document is caught, in the header or the map.
        EXPECT_EQ(piped.out, result.out);
    }
}

// The two pages answer to different rules: E1M1 has only the WAD's GAMEINFO to go by, while the
// namespace of E1M2 comes before it.
TEST_F(Games, AnAtlasDecidesEachLevelsGame) {
    // A PWAD whose GAMEINFO names Heretic, with a Doom-format level and a UDMF level of the
    // hexen namespace: each page's things by its own level's game.
    const build::Level level = tell_level();
    build::WadBuilder wad;
    wad.level("E1M1", level);
    // Type 10030 is drawn under Hexen and expected nowhere else here, just as type 9 has no
    // drawing in Hexen, so each thing reveals which game its page was given.
    build::add_udmf_level(wad, "E1M2", build::to_udmf(room({}, {10030}), "hexen"));
    wad.lump("GAMEINFO", build::text_bytes(gameinfo("heretic.wad")));
    write_file(dir_ / "atlas.wad", wad.build());
    const Exec told = run({"/W", "atlas.wad", "/ALL", "/S3"});
    ASSERT_EQ(told.status, 0) << told.err;
    EXPECT_EQ(joined(thing_lines(told.out)), "(MA)  28 90 420 96 m\n(ET)  25 90 420 96 m\n");
    // The header names a game only where /G chose it.
    EXPECT_EQ(told.out.find("%    Draw the things of"), std::string::npos);
    // With /G one game rules both pages. Type 9 means nothing in Hexen, so the first page loses
    // its thing and one line remains in all.
    const Exec chosen = run({"/W", "atlas.wad", "/ALL", "/S3", "/G", "hexen"});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(joined(thing_lines(chosen.out)), "(ET)  25 90 420 96 m\n");
    EXPECT_NE(chosen.out.find("%    Draw player start positions.\n" + game_line("Hexen")),
              std::string::npos);
    // The reverse: type 9 becomes Doom's shotgun guy on the first page, and 10030 disappears from
    // the second.
    const Exec doom = run({"/W", "atlas.wad", "/ALL", "/S3", "/G", "doom"});
    EXPECT_EQ(joined(thing_lines(doom.out)), "(SR)  20 90 420 96 m\n");
    EXPECT_EQ(doom.out.find("%    Draw the things of"), std::string::npos);
}

TEST_F(Games, AHereticModInAnArchive) {
    // A pk3 whose GAMEINFO names heretic.wad: its map's things are Heretic's, and its door of
    // special 28 is green.
    const Bytes map =
        build::WadBuilder().level("MAP01", room(heretic_specials, heretic_things)).build();
    // The map's WAD holds no clue of its own, so the entry at the archive's root is what makes it
    // a Heretic level. The entry has no extension here, unlike the "GAMEINFO.txt" of the detection
    // cases.
    write_file(dir_ / "mod.pk3",
               build::write_archive({{"GAMEINFO", build::text_bytes("IWAD = \"heretic.wad\"\n")},
                                     {"maps/MAP01.wad", map},
                                     {"readme.txt", build::text_bytes("A mod.\n")}},
                                    build::ArchiveKind::zip_deflated));
    // The same map is drawn once as a single level and once as an atlas of one page, and both must
    // give the same things and colours.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"/L", "MAP01"}, std::vector<std::string>{"/ALL"}}) {
        SCOPED_TRACE(options[0]);
        std::vector<std::string> args = {"/W", "mod.pk3", "/S3", "/C"};
        args.insert(args.end(), options.begin(), options.end());
        const Exec result = run(args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(joined(thing_lines(result.out)),
                  "(GG)  16 90 420 96 m\n(P1) 16 90 420 224 m\n(WC) 420 480 a\n"
                  "(GK) 420 608 0 0.4 0.2 k\n");
        // Looks at the lowest line only, the one with special 28, which would be red if the level
        // were taken for Doom's.
        EXPECT_EQ(room_line_styles(result.out, 1)[0], green);
        // The page's key must name the colour too, with the same three numbers as the door it
        // explains.
        EXPECT_NE(result.out.find("(green key) 1.2 0 0.4 0.2 g\n"), std::string::npos);
    }
}

TEST_F(Games, UnknownGames) {
    write_game_wads(dir_);
    // Starts with the full stop because it is added straight after the rejected value. With no
    // value, or an empty one, the message therefore reads "Unknown game: . Give DOOM" and so on.
    const std::string games = ". Give DOOM, HERETIC, HEXEN, STRIFE or CHEX.\n";
    const std::string papers = ". Give LETTER, LEGAL, TABLOID, A5, A4, A3, A2, A1, A0 or a size "
                               "WxH in points from 144 to 14400, such as 600x800.\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // In the row with "/P", "/G", "quake", /P takes "/G" as its value, so the paper is what gets
    // reported and the game is never looked at.
    const Case cases[] = {
        {{"/G", "doom2"}, "Error: Unknown game: doom2" + games},
        {{"-g", "Chex Quest"}, "Error: Unknown game: Chex Quest" + games},
        {{"/S3", "/G"}, "Error: Unknown game: " + games},
        {{"/G", "", "/S3"}, "Error: Unknown game: " + games},
        // /G takes the next argument, even an option.
        {{"/G", "/S3"}, "Error: Unknown game: /S3" + games},
        // Where both values are bad, the first on the command line is told.
        {{"/P", "b5", "/G", "quake"}, "Error: Unknown paper: b5" + papers},
        {{"/G", "quake", "/P", "b5"}, "Error: Unknown game: quake" + games},
        {{"/G", "quake", "/P"}, "Error: Unknown game: quake" + games},
        {{"/P", "/G", "quake"}, "Error: Unknown paper: /G" + papers},
        // A bad game is told before a WAD that cannot be opened.
        {{"/W", "missing.wad", "/G", "quake"}, "Error: Unknown game: quake" + games},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = {"/W", "chex.wad"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Exec result = run(args);
        EXPECT_EQ(result.out, "");
        // An exact comparison, so a second complaint after the first would fail the test.
        EXPECT_EQ(result.err, c.err + hint);
        EXPECT_EQ(result.status, 1);
    }
    // A good /G with a bad /P is the paper's failure alone.
    const Exec paper = run({"/W", "chex.wad", "/G", "hexen", "/P", "b5"});
    EXPECT_EQ(paper.err, "Error: Unknown paper: b5" + papers + hint);
    EXPECT_EQ(paper.status, 1);
}

// Ghostscript renders each game's document; its keys and locked doors in their colours.

constexpr int resolution = 144;

using test::Image;
using test::map_pixel;
using test::near;
using test::Placement;
using test::placement;
using test::read_ppm;
using test::rgb;

TEST_F(Games, EachGamesDocumentRendersInGhostscript) {
    // Ghostscript is an outside program, so where it cannot be run the test is skipped and not
    // failed.
    if (std::system("gs --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Ghostscript is not installed";
    }
    write_game_wads(dir_);
    // The expected colours of one page: lock for the lowest special line, key for the key's disc,
    // and key_y for the height of that key in the room.
    struct Case {
        const char* wad;
        std::vector<std::string> args;
        std::array<int, 3> lock;
        std::array<int, 3> key;
        int key_y;
    };
    // The heights follow from the lists of things: a key in fifth place lies at 96 + 128 * 4 =
    // 608, and Strife's, in seventh place, at 864.
    const Case cases[] = {
        {"heretic.wad", {}, rgb(0, 0.4, 0.2), rgb(0, 0.4, 0.2), 608},
        {"hexen.wad", {"/L", "MAP01"}, rgb(0.6, 0, 0.8), rgb(0.6, 0, 0.8), 608},
        {"strife.wad", {"/L", "MAP33"}, rgb(0.6, 0, 0.8), rgb(0.6, 0, 0.8), 864},
        {"chex.wad", {}, rgb(0.85, 0, 0), rgb(0.85, 0, 0), 608},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wad);
        std::vector<std::string> args = {"/W", c.wad, "/S3", "/C", "/MUL"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Exec drawn = run(args);
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        write_file(dir_ / "map.ps", Bytes(drawn.out.begin(), drawn.out.end()));
        // One alpha bit for text and for graphics switches antialiasing off, so a sampled pixel
        // has the full colour and not a blend with its neighbours. The paths are quoted because
        // the command goes through a shell, and the errors go to a file of their own to be checked
        // below.
        const std::string render =
            "gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -sDEVICE=ppmraw -r" +
            std::to_string(resolution) + " -dTextAlphaBits=1 -dGraphicsAlphaBits=1 -sOutputFile=" +
            quoted((dir_ / "map.ppm").string()) + " " + quoted((dir_ / "map.ps").string()) + " 2>" +
            quoted((dir_ / "gs.err").string());
        ASSERT_EQ(std::system(render.c_str()), 0) << read_file(dir_ / "gs.err");
        // Ghostscript can print a complaint and still exit with 0, so silence is required as well.
        EXPECT_EQ(read_file(dir_ / "gs.err"), "");
        const Image image = read_ppm(read_file(dir_ / "map.ppm"));
        // Letter paper is 612 points wide, and a point is 1/72 inch, so at 144 pixels to the inch
        // the image must be 612 * 144 / 72 = 1224 pixels wide. Another width would put the sampled
        // points in the wrong place.
        ASSERT_EQ(image.width, 612 * resolution / 72);
        // The scale and position are read from the document itself, so the test follows the page's
        // layout and does not fix it in numbers.
        const Placement place = placement(drawn.out);
        ASSERT_GT(place.scale, 0);
        const auto pixel = [&](double map_x, double map_y) {
            return map_pixel(image, place, resolution, map_x, map_y);
        };
        // The middle of the lowest special line, which runs from x = 64 to 320 at y = 96: (64 +
        // 320) / 2 = 192.
        const auto lock = pixel(192, 96);
        EXPECT_TRUE(near(lock, c.lock)) << lock[0] << " " << lock[1] << " " << lock[2];
        // Below the tag, which stays white, inside the disc of radius 20.
        const auto key = pixel(420, c.key_y - 16);
        // For a key at y = 608 the sample is at 592, 16 units below the centre and so 4 inside the
        // edge. Printing the three parts on failure shows whether the point hit white, black or
        // another colour.
        EXPECT_TRUE(near(key, c.key)) << key[0] << " " << key[1] << " " << key[2];
    }
}

} // namespace
} // namespace quon
