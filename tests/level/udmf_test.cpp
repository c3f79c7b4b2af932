/*
 * Feeds small TEXTMAP texts to read_udmf and checks either the level that comes back or the exact
 * wording of the refusal. Texts go through parse, and error_of turns the outcome into one string
 * that the tables of cases can compare. Messages are compared whole, so the line numbers in the
 * expected texts depend on how a test puts its text together. Where the drawn page matters, a WAD
 * is built and run through the program with run_on, and its output is compared or searched.
 */
#include <gtest/gtest.h>

#include "level/reader_parts.h"
#include "level_formats.h"
#include "support/test_wad.h"

namespace quon {
namespace {

// Hands the reader its own buffer, text_padding bytes longer than the text, and gives up ownership
// of it with the move. The name MAP01 is the one that the expected messages repeat.
Result<MapLevel> parse(const std::string& text) {
    LumpBytes bytes(text.size() + text_padding);
    // std::copy returns the place just after the last byte of the text, and the fill runs from
    // there to the end, so the whole padding is zero whatever the buffer held before.
    std::fill(std::copy(text.begin(), text.end(), bytes.data()), bytes.data() + bytes.size(), 0);
    return read_udmf(std::move(bytes), {}, "MAP01");
}

// A text that is read without a fault gives the marker "<no error>", since there is no failure to
// ask for then. The fault lambda further down returns the same marker, so the two must change
// together.
std::string error_of(const std::string& text) {
    const auto level = parse(text);
    return level.ok() ? "<no error>" : level.failure().text;
}

TEST(Udmf, GrammarAsEditorsWriteIt) {
    // A raw literal, so that the backslashes reach the reader as written. The braces and quotes
    // inside the comment and the strings would end a block or a string early if they were taken
    // for grammar, and the records after them would be lost.
    const std::string text = R"(// a comment to the end of the line
NameSpace = "ZDoom"; /* a block comment
   over lines, with { and "quotes" */
ignored_global = 12.5e-3;
VERTEX { X = 0x10; y = -0.5; }
linedef { v1 = 0; v2 = 1; sidefront = 0; BLOCKING = True; blocking = false; }
sidedef { sector = 00; texturemiddle = "say \"}{\" \\"; }
vertex{x=+012;y=1.5e1;}
Thing { x = -32768.4; y = 32767.4; type = 3001; angle = -90; skill2 = TRUE; single = true; }
unknownblock { foo = "}"; bar = somekeyword; v1 = "x"; }
sector { special = 1024; }
linedef { v1 = 1; v2 = 0; secret = true; sidefront = -1; }
)";
    auto level = parse(text);
    ASSERT_TRUE(level.ok()) << level.failure().text;
    const MapLevel& map = level.value();
    // Asserted, not merely expected, because the checks below index into the vector.
    ASSERT_EQ(map.lines.size(), 2u);
    // Vertex 0 is (16, -1): -0.5 rounds away from zero. Vertex 1 is (10, 15) from octal 012.
    EXPECT_EQ(map.lines[0].start_x, 16);
    EXPECT_EQ(map.lines[0].start_y, -1);
    EXPECT_EQ(map.lines[0].end_x, 10);
    EXPECT_EQ(map.lines[0].end_y, 15);
    EXPECT_FALSE(map.lines[0].blocking);            // the last of a repeated key holds
    EXPECT_EQ(map.lines[0].kind, LineKind::secret); // sector 0 has the Hexen-style secret bit
    // The second linedef has no blocking key, so this is the default and not a value left over
    // from the first.
    EXPECT_FALSE(map.lines[1].blocking);
    // With sidefront = -1 this line has no front side to take a secret from; its own secret = true
    // is what counts.
    EXPECT_EQ(map.lines[1].kind, LineKind::secret);
    ASSERT_EQ(map.things.size(), 1u);
    // The range is judged after rounding: -32768.4 becomes -32768 and 32767.4 becomes 32767, both
    // just inside.
    EXPECT_EQ(map.things[0].x, -32768);
    EXPECT_EQ(map.things[0].y, 32767);
    EXPECT_EQ(map.things[0].angle, -90);
    EXPECT_EQ(map.things[0].type, 3001);
    // Compared whole, so a bit set by anything but skill2 and single fails here too. The key
    // skill1 leads to the same skills_1_2 bit, as a later test shows.
    EXPECT_EQ(map.things[0].presence, presence::skills_1_2 | presence::single_player);
    // The origin is the least x and the least y over both vertexes, (16, -1) and (10, 15), so it
    // need not be a vertex itself. The thing at (-32768, 32767) does not widen the extent.
    EXPECT_EQ(map.extent.origin_x, 10);
    EXPECT_EQ(map.extent.origin_y, -1);
    EXPECT_EQ(map.extent.columns, 1);
    EXPECT_EQ(map.extent.rows, 1);
}

TEST(Udmf, ByteOrderMarkAndFloatAngles) {
    // Editors on Windows start the text with a UTF-8 byte order mark.
    const auto level = parse("\xEF\xBB\xBFvertex { x = 0; y = 0; } vertex { x = 1; y = 1; }\n"
                             "thing { x = 0; y = 0; type = 1; angle = 89.5; }\n"
                             "thing { x = 0; y = 0; type = 1; angle = -45.4; }");
    ASSERT_TRUE(level.ok()) << level.failure().text;
    ASSERT_EQ(level.value().things.size(), 2u);
    // Angles round as coordinates do: 89.5 is a half and goes away from zero to 90, while -45.4
    // goes to the nearest, -45.
    EXPECT_EQ(level.value().things[0].angle, 90);
    EXPECT_EQ(level.value().things[1].angle, -45);
    // Only at the start: elsewhere it is no part of the grammar.
    EXPECT_EQ(error_of("vertex { x = 0; y = 0; }\n\xEF\xBB\xBF"),
              "The TEXTMAP of level MAP01 is malformed at line 2: expected a block or a "
              "global assignment.");
}

// Runs each number as the x of vertex 0. Rounding comes before the range check, so 32767.49 passes
// as 32767, but 32767.5 would be 32768 and is refused, as is -32768.5, which would be -32769.
TEST(Udmf, CoordinatesRoundHalvesAwayFromZero) {
    struct Case {
        const char* written;
        bool in_range;
        // Read only when in_range is true; the refused cases hold a 0 that nothing compares.
        int expected;
    };
    // A leading 0 makes an integer octal, with the sign applied afterwards: -077 is -(7 * 8 + 7) =
    // -63. A number too large for a double, such as 1.0e400, is out of range, whereas one too
    // small for it counts as 0.
    const Case cases[] = {
        {"2.5", true, 3},
        {"-2.5", true, -3},
        {"2.4999", true, 2},
        {"-0.4", true, 0},
        {"7.", true, 7},
        {"1.e2", true, 100},
        {"0x7FFF", true, 32767},
        {"-32768", true, -32768},
        {"32767.49", true, 32767},
        {"-077", true, -63},
        {"-32768.5", false, 0},
        {"32767.5", false, 0},
        {"1.0e400", false, 0},
        {"32768", false, 0},
        {"99999999999999999999", false, 0},
        // Too small for a double: 0, not out of range.
        {"1.5e-400", true, 0},
        {"-0.00012e-330", true, 0},
        {"1234.5e-310", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // The linedef is there to make the vertex visible: its v1 names vertex 0, so the rounded x
        // comes out as the line's start_x.
        const std::string text = "vertex { x = " + std::string(c.written) +
                                 "; y = 0; } vertex { x = 0; y = 0; } linedef { v1 = 0; v2 = 1; }";
        const auto level = parse(text);
        if (c.in_range) {
            ASSERT_TRUE(level.ok()) << level.failure().text;
            EXPECT_EQ(level.value().lines[0].start_x, c.expected);
        } else {
            ASSERT_FALSE(level.ok());
            // The message repeats the number as it was written, not the rounded value or a
            // reformatted double.
            EXPECT_EQ(level.failure().text,
                      "Vertex 0 of level MAP01 has x = " + std::string(c.written) +
                          ", which lies outside -32768 to 32767.");
        }
    }
}

TEST(Udmf, SyntaxErrorsNameTheLine) {
    struct Case {
        const char* text;
        // The part of the message from the line number on; the loop puts the common beginning
        // before it.
        const char* message;
    };
    const Case cases[] = {
        {"vertex { x = 1; y = 2; }\n\nvertex { x = 1 y = 2; }",
         "line 3: expected \";\" after the value."},
        {"vertex {\n x = 1;\n", "line 3: expected a key or \"}\"."},
        {"vertex { x = ; }", "line 1: expected a value."},
        {"vertex { x 1; }", "line 1: expected \"=\" after x."},
        {"\n\n{ x = 1; }", "line 3: expected a block or a global assignment."},
        {"vertex ( x = 1; )", "line 1: expected \"=\" or \"{\" after vertex."},
        {"vertex { vertex { x = 1; } }", "line 1: expected \"=\" after vertex."},
        {"thing { type = \"open\n\n", "line 1: expected a closing quote for the string."},
        {"/* open\n\n", "line 1: expected \"*/\" to close the comment."},
        {"a = 1;\nthing { x = 08; }", "line 2: expected a number, not 08."},
        {"thing { x = 0x; }", "line 1: expected a number, not 0x."},
        {"thing { x = 25E-1; }", "line 1: expected a number, not 25E-1."},
        {"thing { x = 1.5.2; }", "line 1: expected a number, not 1.5.2."},
        {"thing { x = 12abc; }", "line 1: expected a number, not 12abc."},
        {"thing { x = -; }", "line 1: expected a number, not -."},
        {"namespace = \"doom\"", "line 1: expected \";\" after the value."},
        {"thing { x = 1; y = 1; type = 1; }\n}",
         "line 2: expected a block or a global assignment."},
        {"thing\x01{}", "line 1: expected \"=\" or \"{\" after thing."},
        // A control byte where a key has a digit makes no key of it, though it differs from the
        // digit only in the bit that case does.
        {"linedef { v\x11 = 0; }", "line 1: expected \"=\" after v."},
        {"linedef { arg\x10 = 0; }", "line 1: expected \"=\" after arg."},
        {"thing { skill\x13 = true; }", "line 1: expected \"=\" after skill."},
        // A numbered key's assignment is read by the same rules; a number names no block.
        {"vertex { 1 = ; }", "line 1: expected a value."},
        {"vertex { 1 = 2 }", "line 1: expected \";\" after the value."},
        {"thing { 2\n=\n08; }", "line 3: expected a number, not 08."},
        {"thing { 2 /* open\n", "line 1: expected \"*/\" to close the comment."},
        {"\n1 = \"open\n", "line 2: expected a closing quote for the string."},
        {"7 { x = 1; }", "line 1: expected \"=\" after 7."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of(c.text),
                  "The TEXTMAP of level MAP01 is malformed at " + std::string(c.message));
    }
}

// The first two things have the very same bytes, so a reader that makes use of a repeated layout
// must still notice where the third differs: in a value, a key, the case of a key, the spacing, a
// comment or the end of the block.
TEST(Udmf, ABlockLaidOutAsTheOnesBeforeItIsReadByItsOwnBytes) {
    // Two blocks in one layout, then a third that departs from it at one place.
    struct Case {
        // Put into the text twice, ahead of last, which makes the thing under test number 2 in the
        // messages.
        const char* layout;
        const char* last;
        /// Empty when the last thing is read; then its x and whether skills 1 and 2 hold.
        const char* error;
        int x;
        // False also when the third thing has no skill key at all, or has skill10, which must not
        // pass for skill1.
        bool easy;
    };
    const char* spaced = "thing\n{\nx = 1;\ny = 2;\ntype = 3001;\nskill1 = true;\n}\n";
    const char* packed = "thing//#0\n{\nx=1;\ny=2;\ntype=3001;\nskill1=true;\n}\n\n";
    const Case cases[] = {
        {spaced, "thing\n{\nx = 5;\ny = 2;\ntype = 3001;\nskill1 = true;\n}\n", "", 5, true},
        {spaced, "thing\n{\nx = 5;\ny = 2;\ntype = 3001;\nskill10 = true;\n}\n", "", 5, false},
        {spaced, "thing\n{\nX = 5;\ny = 2;\ntype = 3001;\nSKILL1 = true;\n}\n", "", 5, true},
        {spaced, "thing\n{\nx\t= 5;\ny = 2;\ntype = 3001;\n}\n", "", 5, false},
        {spaced, "thing\n{\nx /* = */ = 5 ;\ny = 2;\ntype = 3001;\n}\n", "", 5, false},
        {spaced, "thing\n{\nxx = 5;\ny = 2;\ntype = 3001;\n}\n", "Thing 2 of level MAP01 has no x.",
         0, false},
        {spaced, "thing\n{\nx = 5;\ny = 2;\ntype = 3001;\nskill1 = 1;\n}\n",
         "Thing 2 of level MAP01 has skill1 = 1, which is not true or false.", 0, false},
        {spaced, "thing\n{\nx = 5;\ny = 2;\ntype = 3001;\nskill1 =  true;\n}\n",
         "The TEXTMAP of level MAP01 is malformed at line 21: expected a value.", 0, false},
        {spaced, "thing\n{\nx = 5;\ny = 2;\ntype = 3001;\n} }\n",
         "The TEXTMAP of level MAP01 is malformed at line 21: expected a block or a global "
         "assignment.",
         0, false},
        {packed, "thing//#2\n{\nx= 5;\ny=2;\ntype=3001;\nskill1=true;\n}\n", "", 5, true},
        {packed, "thing//#2\n{\nx=/**/5;\ny=2;\ntype=3001;\nskill1=false;\n}\n", "", 5, false},
        {packed, "thing//#2\n{\nx=5;\ny=2;\ntype=3001;\nskill1=true;}", "", 5, true},
        {packed, "thing//#2\n{\nx=5;\ny=2;\ntype=3001;\nskill1=true;\n",
         "The TEXTMAP of level MAP01 is malformed at line 24: expected a key or \"}\".", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        // The vertex is needed because a level without any is refused. The first layout is made a
        // std::string so that the sums join text and do not add pointers.
        const std::string text =
            "vertex { x = 0; y = 0; }\n" + std::string(c.layout) + c.layout + c.last;
        const auto level = parse(text);
        if (*c.error != '\0') {
            ASSERT_FALSE(level.ok());
            EXPECT_EQ(level.failure().text, c.error);
            continue;
        }
        ASSERT_TRUE(level.ok()) << level.failure().text;
        ASSERT_EQ(level.value().things.size(), 3u);
        EXPECT_EQ(level.value().things[2].x, c.x);
        // The mask is tested against zero, since the presence value may hold other bits as well.
        EXPECT_EQ((level.value().things[2].presence & presence::skills_1_2) != 0, c.easy);
    }
}

TEST(Udmf, NumberedKeysAreReadAndIgnored) {
    // Editors number some flags ("1 = true;"): such a key is skipped with its value, in
    // every block and at the top level, and the level reads as without it.
    const std::string plain = "namespace = \"doom\";\n"
                              "vertex { x = 0; y = 0; }\nvertex { x = 64; y = 8; }\n"
                              "sector { special = 9; }\nsidedef { sector = 0; }\n"
                              "linedef { v1 = 0; v2 = 1; sidefront = 0; blocking = true; }\n"
                              "linedef { v1 = 1; v2 = 0; special = 11; }\n"
                              "thing { x = 5; y = 6; type = 3001; angle = 90; skill3 = true; "
                              "single = true; }\n";
    // The same records as in plain, with numbered keys put between the real ones. Their values
    // would show if they were taken: 9 = 1024 in the sector, or 1 = 7 in the thing. The 30-digit
    // key fits no 64-bit integer, so a key's number must not be subject to a range.
    const std::string numbered =
        "namespace = \"doom\";\n0 = 1;\n"
        "vertex { 1 = true; x = 0; 2 = \"x\"; y = 0; }\nvertex { x = 64; 0 = 5; y = 8; }\n"
        "sector { 9 = 1024; special = 9; 128 = true; }\nsidedef { 00 = -1; sector = 0; }\n"
        "linedef { v1 = 0; 1 = false; v2 = 1; sidefront = 0; blocking = true; 32 = true; }\n"
        "linedef { 16 = 0.5; v1 = 1; v2 = 0; special = 11;\n65536 = 1;\n"
        "123456789012345678901234567890 = 1; }\n"
        "thing { x = 5; y = 6; 1 = 7; type = 3001; angle = 90; skill3 = true; 2048 = false; "
        "single = true;\n4\n=\nfalse\n;\n}\n";
    // The whole document, things and colours included.
    const auto draw = [](const std::string& text) {
        // Goes through the whole program and not just the reader, so that a numbered key that
        // changed anything on the page would show as a difference in the output.
        build::WadBuilder wad;
        build::add_udmf_level(wad, "MAP01", text);
        return test::run_on(wad.build(), {"/L", "MAP01", "/S3", "/C"});
    };
    const auto expected = draw(plain);
    const auto drawn = draw(numbered);
    ASSERT_EQ(expected.status, 0) << expected.err;
    // Guards the comparison at the end: two pages that both lacked this text would be equal as
    // well.
    EXPECT_NE(expected.out.find("(IM)"), std::string::npos);
    // Numbered keys must not raise so much as a warning.
    EXPECT_EQ(drawn.err, "");
    EXPECT_EQ(drawn.status, 0);
    EXPECT_EQ(drawn.out, expected.out);
}

// Tries each key in every kind of block and at the top level, always with the valid value true, so
// that the key alone decides the outcome.
TEST(Udmf, AKeyIsAnIdentifierOrAnUnsignedInteger) {
    struct Case {
        const char* key;
        /// Empty when the key is read; otherwise the fault, in a block and at the top level.
        const char* in_block;
        const char* at_top;
    };
    const char* no_key = "expected a key or \"}\".";
    const char* no_global = "expected a block or a global assignment.";
    // Digits make a key only when no letter, underscore or point is joined to them, so 1e5 and
    // 0x10 are refused as a whole. A minus ends the number instead: 1-2 is the key 1 followed by
    // something that is not "=", and gives the same message in both places.
    const Case cases[] = {
        {"1", "", ""},
        {"0", "", ""},
        {"0042", "", ""},
        {"99999999999999999999999", "", ""},
        {"user_1", "", ""},
        {"_1", "", ""},
        {"-1", no_key, no_global},
        {"+1", no_key, no_global},
        {"\"x\"", no_key, no_global},
        {"1.5", no_key, no_global},
        {".5", no_key, no_global},
        {"1.", no_key, no_global},
        {"1e5", no_key, no_global},
        {"1_", no_key, no_global},
        {"0x10", no_key, no_global},
        {"12abc", no_key, no_global},
        // A number is a whole key: what follows it is the "=" or a fault of its own.
        {"1-2", "expected \"=\" after 1.", "expected \"=\" after 1."},
    };
    // Each block with the keys it needs, so that only the key on trial can fail.
    const std::pair<const char*, const char*> blocks[] = {
        {"vertex", "x = 0; y = 0;"},          {"linedef", "v1 = 0; v2 = 1;"},
        {"sidedef", "sector = 0;"},           {"sector", ""},
        {"thing", "x = 0; y = 0; type = 1;"}, {"unknownblock", ""},
    };
    const std::string walls = "vertex { x = 0; y = 0; } vertex { x = 1; y = 1; }\n";
    const auto fault = [](int line, const char* expected) {
        return *expected == '\0' ? std::string("<no error>")
                                 : "The TEXTMAP of level MAP01 is malformed at line " +
                                       std::to_string(line) + ": " + expected;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        for (const auto& [block, needed] : blocks) {
            SCOPED_TRACE(block);
            EXPECT_EQ(error_of(walls + block + " {\n" + needed + "\n" + c.key + " = true;\n}\n"),
                      fault(4, c.in_block));
        }
        EXPECT_EQ(error_of(walls + "\n" + c.key + " = true;\n"), fault(3, c.at_top));
    }
}

// These texts are sound in grammar but wrong in content, so the message names the record by its
// kind and its index from 0 within that kind, not by a line.
TEST(Udmf, RecordErrorsNameTheRecordTheKeyAndTheValue) {
    // Takes the indexes 0 and 1, so a vertex added after it is number 2 and a linedef may name no
    // vertex above 1.
    const std::string vertexes = "vertex { x = 0; y = 0; } vertex { x = 1; y = 1; }\n";
    struct Case {
        std::string text;
        std::string message;
    };
    // Keys and values are quoted as written: the later V1 replaces v1 and is the one named, and
    // the newline inside a string is shown as "?". When several keys are missing, x is reported
    // before y. 0x10000000000000000 is 2 to the power of 64, one more than 64 bits can hold.
    const Case cases[] = {
        {vertexes + "vertex { x = 5; }", "Vertex 2 of level MAP01 has no y."},
        {"vertex { Y = 5; }", "Vertex 0 of level MAP01 has no x."},
        {vertexes + "linedef { v2 = 1; }", "Linedef 0 of level MAP01 has no v1."},
        {vertexes + "linedef { v1 = 1; }", "Linedef 0 of level MAP01 has no v2."},
        {"sidedef { } sidedef { offsetx = 1; }", "Sidedef 0 of level MAP01 has no sector."},
        {"thing { x = 1; y = 2; }", "Thing 0 of level MAP01 has no type."},
        {"thing { x = 1; type = 2; }", "Thing 0 of level MAP01 has no y."},
        {vertexes + "linedef { v1 = 0; V1 = 1.0; v2 = 1; }",
         "Linedef 0 of level MAP01 has V1 = 1.0, which is not an integer."},
        {vertexes + "linedef { v1 = \"0\"; v2 = 1; }",
         "Linedef 0 of level MAP01 has v1 = \"0\", which is not an integer."},
        {vertexes + "linedef { v1 = 0; v2 = 1; blocking = 1; }",
         "Linedef 0 of level MAP01 has blocking = 1, which is not true or false."},
        {vertexes + "linedef { v1 = 0; v2 = 1; secret = yes; }",
         "Linedef 0 of level MAP01 has secret = yes, which is not true or false."},
        {"vertex { x = \"1\"; y = 0; }",
         "Vertex 0 of level MAP01 has x = \"1\", which is not a number."},
        {"vertex { x = true; y = 0; }",
         "Vertex 0 of level MAP01 has x = true, which is not a number."},
        {"vertex { x = 0; y = -40000; }",
         "Vertex 0 of level MAP01 has y = -40000, which lies outside -32768 to 32767."},
        {"thing { x = 0; y = 0; type = 1; angle = 40000; }",
         "Thing 0 of level MAP01 has angle = 40000, which lies outside -32768 to 32767."},
        {"thing { x = 0; y = 0; type = 1; angle = 32767.5; }",
         "Thing 0 of level MAP01 has angle = 32767.5, which lies outside -32768 to 32767."},
        {"thing { x = 0; y = 0; type = 1; skill3 = \"true\"; }",
         "Thing 0 of level MAP01 has skill3 = \"true\", which is not true or false."},
        {"sector { special = 0x10000000000000000; }",
         "Sector 0 of level MAP01 has special = 0x10000000000000000, which is too large."},
        {"sector { } sector { secret = 0; }",
         "Sector 1 of level MAP01 has secret = 0, which is not true or false."},
        {"sidedef { sector = \"a\nb\"; }",
         "Sidedef 0 of level MAP01 has sector = \"a?b\", which is not an integer."},
        {vertexes + "linedef { v1 = 0; v2 = 2; }",
         "Linedef 0 of level MAP01 names vertex 2, but the level has 2."},
        {vertexes + "linedef { v1 = 0; v2 = 1; } linedef { v1 = -1; v2 = 0; }",
         "Linedef 1 of level MAP01 names vertex -1, but the level has 2."},
        {"linedef { v1 = 0; v2 = 0; }", "Level MAP01 has no vertexes to fit to the page."},
        // The first fault in the text is the one reported.
        {"vertex { x = 0; } thing { x = 1; }", "Vertex 0 of level MAP01 has no y."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error_of(c.text), c.message);
    }
}

// Unlike a bad vertex index, a bad sidefront or sector index is no error: the level is read and
// the line merely does not count as secret.
TEST(Udmf, SidesAndSectorsOutsideTheirRecordsLoseTheGray) {
    // The first line leads through sidedef 0 to sector 0, whose special 9 is secret. The next two
    // reach sidedefs that name sectors 1 and -1, which do not exist. Then come sidefront 3, one
    // past the last sidedef, then -7, and last a line with no sidefront.
    const std::string text = "namespace = \"doom\";\n"
                             "vertex { x = 0; y = 0; } vertex { x = 64; y = 0; }\n"
                             "sector { special = 9; }\n"
                             "sidedef { sector = 0; } sidedef { sector = 1; } sidedef { sector = "
                             "-1; }\n"
                             "linedef { v1 = 0; v2 = 1; sidefront = 0; }\n"
                             "linedef { v1 = 0; v2 = 1; sidefront = 1; }\n"
                             "linedef { v1 = 0; v2 = 1; sidefront = 2; }\n"
                             "linedef { v1 = 0; v2 = 1; sidefront = 3; }\n"
                             "linedef { v1 = 0; v2 = 1; sidefront = -7; }\n"
                             "linedef { v1 = 0; v2 = 1; }\n";
    auto level = parse(text);
    ASSERT_TRUE(level.ok()) << level.failure().text;
    // One character a line, so that a failure shows the outcome of all six at once.
    std::string grays;
    for (const MapLine& line : level.value().lines) {
        grays += line.kind == LineKind::secret ? 'g' : '-';
    }
    EXPECT_EQ(grays, "g-----");
}

TEST(Udmf, ABlockmapAmongItsLumpsSetsTheFitWhenItHoldsTheLines) {
    // The second vertex lies far outside the BLOCKMAP, whose two columns of 128 units run from -64
    // to 192. Without a linedef that does not matter, and the BLOCKMAP's origin of -64 gives the
    // translation of 64.
    const std::string vertexes = "vertex { x = 0; y = 0; } vertex { x = 4000; y = 0; }";
    // std::pair turns the literals into const char*, which gives both elements one type although
    // their lengths differ.
    for (const auto& [line, origin] :
         {std::pair{"", "\n64 64 translate\n"},
          // The line reaches past the BLOCKMAP's area: the vertexes fit the page.
          std::pair{"linedef { v1 = 0; v2 = 1; }", "\n0 0 translate\n"}}) {
        SCOPED_TRACE(line);
        build::WadBuilder wad;
        wad.lump("MAP01", {})
            .lump("TEXTMAP", build::text_bytes(vertexes + line))
            .lump("BLOCKMAP", build::blockmap({-64, -64, 2, 2}))
            .lump("ENDMAP", {});
        // The level is asked for in lower case and must still be found as MAP01.
        const auto result = test::run_on(wad.build(), {"/L", "map01"});
        EXPECT_EQ(result.err, "");
        // The newlines around the expected text make it match a whole line, so "0 0 translate" is
        // not found at the end of a longer number.
        EXPECT_NE(result.out.find(origin), std::string::npos);
    }
}

} // namespace
} // namespace quon
