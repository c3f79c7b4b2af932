#include <gtest/gtest.h>

#include <functional>

#include <cstdio>

#include "level/level_source.h"
#include "support/test_wad.h"

namespace quon {
namespace {

using build::Bytes;
using test::basic_level;
using test::memory_opener;
using test::run_on;
using test::wad_with_level;

Bytes header(std::int64_t lump_count, std::int64_t directory_offset, std::string_view id = "IWAD") {
    Bytes out;
    build::put_name(out, id);
    out.resize(4);
    build::put_i32(out, lump_count);
    build::put_i32(out, directory_offset);
    return out;
}

Result<WadDirectory> open_bytes(const Bytes& bytes) {
    return open_wad("maps.wad", memory_opener(bytes));
}

TEST(OpenWad, RefusesHeadersItCannotUse) {
    Bytes huge_claim = header(5000, 12);
    huge_claim.resize(1000);
    Bytes part_of_a_directory = header(4095, 12);
    part_of_a_directory.resize(34, 1);
    const auto starting_with = [](Bytes start) {
        start.resize(64, 0);
        return start;
    };
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    };
    const Case cases[] = {
        {"empty file", {}, "MAPS.WAD is too short to be a WAD file."},
        {"11 bytes", Bytes(11, 0), "MAPS.WAD is too short to be a WAD file."},
        {"a ZIP archive", starting_with({'P', 'K', 3, 4}),
         "MAPS.WAD is not a WAD file: it starts with PK??, not IWAD or PWAD."},
        {"another four letters", header(1, 12, "ABCD"),
         "MAPS.WAD is not a WAD file: it starts with ABCD, not IWAD or PWAD."},
        {"lower case", header(0, 12, "pwad"),
         "MAPS.WAD is not a WAD file: it starts with pwad, not IWAD or PWAD."},
        {"negative count", header(-1, 12), "MAPS.WAD has a damaged header."},
        {"negative offset", header(1, -12), "MAPS.WAD has a damaged header."},
        {"directory larger than the file", huge_claim,
         "The directory of MAPS.WAD ends at byte 80012, past the end of the file (1000 "
         "bytes)."},
        {"part of the directory in the file", part_of_a_directory,
         "The directory of MAPS.WAD ends at byte 65532, past the end of the file (34 "
         "bytes)."},
        {"directory after the end", header(1, 5000),
         "The directory of MAPS.WAD ends at byte 5016, past the end of the file (12 "
         "bytes)."},
        {"largest count", header(0x7FFFFFFF, 12),
         "The directory of MAPS.WAD ends at byte 34359738364, past the end of the file "
         "(12 bytes)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto wad = open_bytes(c.bytes);
        ASSERT_FALSE(wad.ok());
        EXPECT_EQ(wad.failure().text, c.message);
        EXPECT_EQ(wad.failure().kind, FailureKind::input);
    }
}

TEST(OpenWad, NoEntriesIsAnEmptyWad) {
    const Bytes empty = header(0, 12);
    const auto listing = run_on(empty, {"/D"});
    EXPECT_EQ(listing.out, "");
    EXPECT_EQ(listing.err, "");
    EXPECT_EQ(listing.status, 0);
    const auto map = run_on(empty, {"/L", "map01"});
    EXPECT_EQ(map.out, "");
    EXPECT_EQ(map.err, "Unknown level: MAP01\nDOOM.WAD has no levels.\n");
    EXPECT_EQ(map.status, 1);
}

TEST(OpenWad, ReadsLargeDirectoriesWhole) {
    build::WadBuilder builder;
    for (int i = 0; i < 5000; ++i) {
        builder.lump("L" + std::to_string(i), Bytes{static_cast<std::uint8_t>(i)});
    }
    auto wad = open_bytes(builder.build());
    ASSERT_TRUE(wad.ok());
    EXPECT_EQ(wad.value().entry_count, 5000);
    EXPECT_EQ(find_lump(wad.value(), "L4999", 0), 4999);
    EXPECT_EQ(wad.value().entry(4999).start(), 12 + 4999);
}

TEST(FindLump, MatchesTheFirstNameAtOrAfterTheStart) {
    const Bytes bytes = build::WadBuilder()
                            .lump("THINGS", {1})
                            .lump("E1M1", {})
                            .lump("THINGS", {2})
                            .lump("ABCDEFGH", {3})
                            .lump("THING", {4})
                            .build();
    auto opened = open_bytes(bytes);
    ASSERT_TRUE(opened.ok());
    const WadDirectory& wad = opened.value();
    struct Case {
        std::string name;
        std::int32_t start;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"THINGS", 0, 0},  {"THINGS", 1, 2},   {"THINGS", 3, -1},    {"THING", 0, 4},
        {"things", 0, -1}, {"ABCDEFGH", 0, 3}, {"ABCDEFGHIJ", 0, 3}, {"ABCDEFG", 0, -1},
        {"E1M1", 5, -1},   {"E1M1", 6, -1},    {"THINGS", 2, 2},     {"", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " from " + std::to_string(c.start));
        EXPECT_EQ(find_lump(wad, c.name, c.start), c.expected);
    }
}

TEST(ListDirectory, OneLinePerEntry) {
    const Bytes bytes =
        build::WadBuilder().lump("E1M1", {}).lump("LONGNAME", Bytes(70000)).lump("X", {9}).build();
    const auto result = run_on(bytes, {"/D", "/L", "E9M9"});
    EXPECT_EQ(result.out, "Item=    0, Start=      12, Len=       0, Name=E1M1\n"
                          "Item=    1, Start=      12, Len=   70000, Name=LONGNAME\n"
                          "Item=    2, Start=   70012, Len=       1, Name=X\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

TEST(ReadLevel, FindsEachLumpAfterTheMarker) {
    build::Level level = basic_level();
    // Two whole records (of imps: things of no type the game draws are not kept) and five
    // bytes.
    level.things = build::things({{0, 0, 0, 3001, 7}, {0, 0, 0, 3001, 7}});
    level.things.resize(25);
    level.linedefs = Bytes(70000, 0);
    // The six lumps in another order, after a decoy level.
    const Bytes bytes = build::WadBuilder()
                            .level("E1M1", basic_level())
                            .lump("E1M2", {})
                            .lump("THINGS", level.things)
                            .lump("SECTORS", level.sectors)
                            .lump("BLOCKMAP", build::blockmap({-64, -32, 2, 3}))
                            .lump("SIDEDEFS", level.sidedefs)
                            .lump("VERTEXES", level.vertexes)
                            .lump("LINEDEFS", level.linedefs)
                            .build();
    auto wad = open_bytes(bytes);
    ASSERT_TRUE(wad.ok());
    const auto levels = wad_levels(std::move(wad.value()), "MAPS.WAD", {});
    ASSERT_EQ(levels->choose("E1M2"), std::nullopt);
    auto read = levels->read(0);
    ASSERT_TRUE(read.ok()) << read.failure().text;
    const MapLevel& data = read.value();
    EXPECT_EQ(data.format, LevelFormat::doom);
    EXPECT_EQ(data.things.size(), 2u);
    EXPECT_EQ(data.lines.size(), 5000u);
    EXPECT_EQ(data.extent.origin_x, -64);
    EXPECT_EQ(data.extent.rows, 3);
}

/// The page set-up line that places the level's origin: it shows which extent was used.
std::string origin_line(const std::string& document) {
    const auto end = document.find(" translate\n", document.find("scale\n"));
    const auto start = document.rfind('\n', end) + 1;
    return end == std::string::npos ? "<none>" : document.substr(start, end - start);
}

TEST(ReadLevel, TakesOnlyTheLevelsOwnLumps) {
    const build::Level good = basic_level();
    build::Level far = basic_level();
    far.blockmap = build::blockmap({-100, -200, 3, 4});
    const auto level_without = [&](const std::string& name) {
        return build::WadBuilder().level("E1M1", good, name).level("E1M2", far).build();
    };
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> args;
        std::string err;
        std::string origin = "";
    };
    const Case cases[] = {
        // Without its BLOCKMAP the level is fitted by its own vertexes, not by E1M2's.
        {"no BLOCKMAP", level_without("BLOCKMAP"), {}, "", "0 0"},
        {"the next level's own BLOCKMAP", level_without("BLOCKMAP"), {"/L", "E1M2"}, "", "100 200"},
        {"no SECTORS", level_without("SECTORS"), {}, "Error: Level E1M1 has no SECTORS lump.\n"},
        {"no THINGS", level_without("THINGS"), {}, "Error: Level E1M1 has no THINGS lump.\n"},
        {"no VERTEXES", level_without("VERTEXES"), {}, "Error: Level E1M1 has no VERTEXES lump.\n"},
        // A level lump's name is never a level's marker.
        {"a lump as the level",
         wad_with_level(good),
         {"/L", "linedefs"},
         "Unknown level: LINEDEFS\nDOOM.WAD has 1 level: E1M1; give one with /L, or /ALL for "
         "all.\n"},
        {"the last lump as the level",
         wad_with_level(good),
         {"/L", "things"},
         "Unknown level: THINGS\nDOOM.WAD has 1 level: E1M1; give one with /L, or /ALL for all.\n"},
        {"a marker with no level lumps",
         build::WadBuilder().lump("E1M1", {}).lump("PLAYPAL", {1}).level("E1M2", good).build(),
         {},
         "Error: E1M1 is not a level: no level lumps follow it.\n"},
        {"the last entry",
         build::WadBuilder().level("E1M2", good).lump("E1M1", {}).build(),
         {},
         "Error: E1M1 is not a level: no level lumps follow it.\n"},
        {"a lump name that ends the level",
         build::WadBuilder()
             .lump("E1M1", {})
             .lump("LINEDEFS", good.linedefs)
             .lump("VERTEXES", good.vertexes)
             .lump("GL_VERT", {})
             .lump("SIDEDEFS", good.sidedefs)
             .lump("SECTORS", good.sectors)
             .lump("THINGS", good.things)
             .build(),
         {},
         "Error: Level E1M1 has no SIDEDEFS lump.\n"},
        {"Doom 64",
         build::WadBuilder().level("MAP01", good).lump("LEAFS", {}).lump("LIGHTS", {}).build(),
         {"/L", "map01"},
         "Error: Level MAP01 is in the Doom 64 or PlayStation format, which quon does not draw.\n"},
        {"UDMF without ENDMAP",
         build::WadBuilder().lump("MAP01", {}).lump("TEXTMAP", {}).level("MAP02", good).build(),
         {"/L", "map01"},
         "Error: Level MAP01 has no ENDMAP lump.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = run_on(c.bytes, c.args);
        EXPECT_EQ(result.err, c.err);
        if (c.err.empty()) {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(origin_line(result.out), c.origin);
        } else {
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.status, 1);
        }
    }
}

TEST(ReadLevel, EmptyLumpsHoldNoRecords) {
    build::Level level = basic_level();
    level.things = {};
    level.sectors = {};
    level.sidedefs = {};
    const auto drawn = run_on(wad_with_level(level), {"/S1", "/S3", "/S4", "/MUL"});
    EXPECT_EQ(drawn.err, "");
    EXPECT_EQ(drawn.status, 0);
    EXPECT_EQ(test::drawn_lines(drawn.out), "64 0 0 0 0.284444 0 l\n");

    build::Level no_lines = basic_level();
    no_lines.linedefs = {};
    no_lines.vertexes = {};
    const auto blank = run_on(wad_with_level(no_lines), {});
    EXPECT_EQ(blank.status, 0);
    EXPECT_EQ(test::drawn_lines(blank.out), "");

    // Without vertexes there is nothing to fit the page to, unless the BLOCKMAP says.
    no_lines.blockmap = {};
    const auto unfitted = run_on(wad_with_level(no_lines), {});
    EXPECT_EQ(unfitted.out, "");
    EXPECT_EQ(unfitted.err, "Error: Level E1M1 has no vertexes to fit to the page.\n");
    EXPECT_EQ(unfitted.status, 1);
}

TEST(ReadLevel, ReportsLevelsItCannotLoad) {
    const build::Level good = basic_level();
    const auto level_without = [&](const std::string& name) {
        return build::WadBuilder().level("E1M1", good, name).build();
    };
    const auto patch_entry = [](Bytes bytes, const std::string& lump, std::int64_t start,
                                std::int64_t length) {
        const std::int32_t directory = read_i32(bytes.data() + 8);
        const std::int32_t count = read_i32(bytes.data() + 4);
        for (std::int32_t i = 0; i < count; ++i) {
            std::uint8_t* entry = bytes.data() + directory + std::ptrdiff_t{i} * 16;
            if (DirEntry(entry).name() == lump) {
                Bytes fields;
                build::put_i32(fields, start);
                build::put_i32(fields, length);
                std::copy(fields.begin(), fields.end(), entry);
            }
        }
        return bytes;
    };
    const auto with_entry = [&](const std::string& lump, std::int64_t start, std::int64_t length) {
        return patch_entry(wad_with_level(good), lump, start, length);
    };
    const std::int64_t size = static_cast<std::int64_t>(wad_with_level(good).size());
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> args;
        std::string out;
        std::string err;
        int status;
    };
    const Case cases[] = {
        {"unknown level",
         wad_with_level(good),
         {"/L", "e9m9"},
         "",
         "Unknown level: E9M9\nDOOM.WAD has 1 level: E1M1; give one with /L, or /ALL for all.\n",
         1},
        {"case matters",
         wad_with_level(good, "e1m1"),
         {},
         "",
         "Unknown level: E1M1\nDOOM.WAD has 1 level: e1m1; give one with /L, or /ALL for all.\n",
         1},
        // The levels there are, named from the directory: control bytes shown as "?".
        {"a level named with control bytes",
         wad_with_level(good, "E1\nM\x1b"),
         {},
         "",
         "Unknown level: E1M1\nDOOM.WAD has 1 level: E1?M?; give one with /L, or /ALL for all.\n",
         1},
        // A name with control bytes still gives a one-line message.
        {"control bytes",
         wad_with_level(good),
         {"/L", "e9\nm9\x1b[2J"},
         "",
         "Unknown level: E9?M9?[2J\nDOOM.WAD has 1 level: E1M1; give one with /L, or /ALL for "
         "all.\n",
         1},
        {"no THINGS lump",
         level_without("THINGS"),
         {},
         "",
         "Error: Level E1M1 has no THINGS lump.\n",
         1},
        {"no LINEDEFS lump",
         level_without("LINEDEFS"),
         {},
         "",
         "Error: Level E1M1 has no LINEDEFS lump.\n",
         1},
        {"negative length",
         with_entry("VERTEXES", 12, -4),
         {},
         "",
         "Error: The VERTEXES lump of level E1M1 lies outside the file.\n",
         1},
        {"negative start",
         with_entry("THINGS", -1, 10),
         {},
         "",
         "Error: The THINGS lump of level E1M1 lies outside the file.\n",
         1},
        {"past the end",
         with_entry("THINGS", size - 5, 10),
         {},
         "",
         "Error: The THINGS lump of level E1M1 lies outside the file.\n",
         1},
        {"huge length",
         with_entry("SIDEDEFS", 12, 0x7FFFFFFF),
         {},
         "",
         "Error: The SIDEDEFS lump of level E1M1 lies outside the file.\n",
         1},
        // The first of the six lumps in Doom's order that fails is the one reported.
        {"two bad lumps",
         patch_entry(with_entry("THINGS", -1, 10), "BLOCKMAP", 12, -1),
         {},
         "",
         "Error: The BLOCKMAP lump of level E1M1 lies outside the file.\n",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = run_on(c.bytes, c.args);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.status, c.status);
    }
}

} // namespace
} // namespace quon

namespace quon {
namespace {

TEST(Stream, FalseCountsAndLengthsAreCaughtWhileReading) {
    // The bytes as a stream read forward, as from a pipe.
    const auto opener = [](const Bytes& bytes) -> SourceOpener {
        return [bytes](const std::string&) -> Result<std::unique_ptr<WadSource>> {
            std::FILE* file = std::tmpfile();
            if (file == nullptr ||
                std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
                ADD_FAILURE() << "no temporary file";
                return Failure{FailureKind::open, "no temporary file"};
            }
            std::rewind(file);
            return make_stream_source(file, true);
        };
    };
    Bytes huge_directory = header(1000000, 12);
    huge_directory.resize(5000000, 1);
    Bytes long_lump = test::wad_with_level(test::basic_level());
    const std::size_t things_entry = long_lump.size() - 16;
    build::Bytes length;
    build::put_i32(length, 0x10000000);
    std::copy(length.begin(), length.end(),
              long_lump.begin() + static_cast<long>(things_entry) + 4);
    struct Case {
        const char* what;
        Bytes bytes;
        std::string err;
        int status;
    };
    const Case cases[] = {
        {"a good level", test::wad_with_level(test::basic_level()), "", 0},
        {"directory count past the data", huge_directory,
         "Error: The directory of DOOM.WAD ends at byte 16000012, past the end of the file "
         "(5000000 bytes).\nType QUON /? for help.\n",
         1},
        {"directory past what a stream gives", header(0x7FFFFFFF, 12),
         "Error: DOOM.WAD claims a directory that ends at byte 34359738364, past the 1073741824 "
         "bytes (1 GiB) that quon reads from a stream.\nType QUON /? for help.\n",
         1},
        {"lump length past the data", long_lump,
         "Error: The THINGS lump of level E1M1 lies outside the file.\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StringSink out;
        StringSink err;
        const std::vector<std::string> args = {"quon"};
        EXPECT_EQ(run_quon(args, out, err, opener(c.bytes)), c.status);
        EXPECT_EQ(err.text(), c.err);
    }
}

} // namespace
} // namespace quon

namespace quon {
namespace {

/// The WAD with the eight name bytes of the entry at index replaced.
Bytes with_name_bytes(Bytes bytes, std::int32_t index, std::string_view name) {
    const std::int32_t directory = read_i32(bytes.data() + 8);
    std::copy(name.begin(), name.begin() + 8,
              bytes.begin() + directory + std::ptrdiff_t{16} * index + 8);
    return bytes;
}

/// A stream keeps the bytes of the planned reads still to come, and only those: each read
/// of planned bytes makes the first of them, another read of the same bytes keeps them,
/// and a part's release lets its bytes go.
TEST(Stream, KeepsWhatThePlannedReadsStillNeed) {
    constexpr std::int64_t mib = std::int64_t{1} << 20;
    Bytes bytes(static_cast<std::size_t>(3 * mib));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::rewind(file);
    const std::unique_ptr<WadSource> source = make_stream_source(file, true);
    const ByteRange start{0, 100};
    const ByteRange middle{mib + mib / 2, mib};
    const ByteRange late{2 * mib + 10, 10};
    WadSource::Plan plan;
    for (const std::vector<ByteRange>& part : std::vector<std::vector<ByteRange>>{
             {start, middle}, {{0, 100}}, {late}, {{5, 0}, {-1, 10}}}) {
        plan.begin_part();
        for (const ByteRange& range : part) {
            plan.add(range);
        }
    }
    std::vector<PlannedPart> planned = source->plan(std::move(plan));
    const auto read = [&](const ByteRange& at) {
        LumpBytes block;
        if (source->read_block(at.offset, at.length, 0, block) != ReadStatus::ok) {
            return false;
        }
        return std::equal(block.data(), block.data() + at.length,
                          bytes.begin() + static_cast<std::ptrdiff_t>(at.offset));
    };
    struct Step {
        const char* what;
        std::function<bool()> step;
        bool ok;
    };
    const Step steps[] = {
        {"a read past the bytes of others keeps them", [&] { return read(middle); }, true},
        {"the first read of bytes planned twice", [&] { return read(start); }, true},
        {"the second", [&] { return read(start); }, true},
        {"bytes no read needs any more are gone",
         [&] {
             return read({10, 20});
         },
         false},
        {"a read still to come keeps its bytes",
         [&] {
             return read({late.offset, 5});
         },
         true},
        {"released, its bytes go",
         [&] {
             planned[2].release();
             return read(late);
         },
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.step(), step.ok);
    }
}

TEST(FindLump, ANameIsItsBytesUpToTheFirstNul) {
    using namespace std::string_view_literals;
    Bytes bytes = build::WadBuilder()
                      .lump("A", {})
                      .lump("B", {})
                      .lump("C", {})
                      .lump("D", {})
                      .lump("E", {})
                      .build();
    bytes = with_name_bytes(bytes, 0, "THINGS\0\xFF"sv);
    bytes = with_name_bytes(bytes, 1, "THINGSXY"sv);
    bytes = with_name_bytes(bytes, 2, "\0ABCDEFG"sv);
    bytes = with_name_bytes(bytes, 3, "things\0\0"sv);
    bytes = with_name_bytes(bytes, 4, "THINGSX\0"sv);
    auto opened = open_bytes(bytes);
    ASSERT_TRUE(opened.ok());
    const WadDirectory& wad = opened.value();
    struct Case {
        std::string_view name;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"THINGS", 0}, {"THINGSXY", 1},    {"THINGSXYZ", 1}, {"THINGSX", 4},  {"", 2},
        {"things", 3}, {"THINGS\0Z"sv, 0}, {"THING", -1},    {"ABCDEFG", -1}, {"THINGSY", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(find_lump(wad, c.name, 0), c.expected);
        if (c.expected >= 0) {
            EXPECT_TRUE(entry_has_name(wad, c.expected, c.name));
        }
    }
}

TEST(ReadLevel, LumpNamesWithBytesAfterTheirNulAreTheLevelsLumps) {
    // Each name of the level with bytes after its NUL, as some tools leave them: the level
    // is found and drawn as without.
    const build::Level level = basic_level();
    const Bytes clean = build::WadBuilder().lump("PLAYPAL", {1}).level("MAP01", level).build();
    Bytes dirty = clean;
    const std::int32_t count = read_i32(clean.data() + 4);
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name =
            DirEntry(clean.data() + read_i32(clean.data() + 8) + std::ptrdiff_t{16} * i).name();
        if (name.size() < 7) {
            name.resize(8, '\0');
            name[7] = 'Z';
            dirty = with_name_bytes(dirty, i, name);
        }
    }
    ASSERT_NE(dirty, clean);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"/ALL", "/S3"}, {"/L", "MAP01", "/S1", "/MUL"}}) {
        SCOPED_TRACE(args.front());
        const auto expected = run_on(clean, args);
        const auto drawn = run_on(dirty, args);
        EXPECT_EQ(expected.status, 0);
        EXPECT_EQ(drawn.err, expected.err);
        EXPECT_EQ(drawn.out, expected.out);
    }
}

TEST(ReadLevel, TheBlockmapFitsThePageUnlessALineLeavesItsArea) {
    // The BLOCKMAP's area runs from (-64, -64) over 3 x 2 blocks, its far edges included;
    // a page fitted to the vertexes instead has its origin at their smallest corner.
    struct Case {
        const char* what;
        std::vector<build::VertexRec> vertexes;
        std::vector<build::LinedefRec> lines;
        std::string origin;
    };
    const Case cases[] = {
        {"every vertex within", {{0, 0}, {320, 192}}, {{0, 1}}, "64 64"},
        {"outside, a vertex no line has", {{0, 0}, {320, 192}, {-100, 300}}, {{0, 1}}, "64 64"},
        {"a line's end just past the far edge", {{0, 0}, {321, 192}}, {{0, 1}}, "0 0"},
        {"a line's end outside, fitted to every vertex",
         {{0, 0}, {320, 192}, {-100, 50}, {30, -7}},
         {{0, 1}, {1, 2}},
         "100 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build::Level level = basic_level();
        level.vertexes = build::vertexes(c.vertexes);
        level.linedefs = build::linedefs(c.lines);
        level.blockmap = build::blockmap({-64, -64, 3, 2});
        const auto result = run_on(wad_with_level(level), {});
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(origin_line(result.out), c.origin);
    }
}

} // namespace
} // namespace quon

namespace quon {
namespace {

/// A file whose bytes from lost to kept cannot be read, as on a failing disk: a read that
/// reaches them comes up short.
class DamagedSource final : public WadSource {
  public:
    DamagedSource(Bytes bytes, std::int64_t lost, std::int64_t kept)
        : bytes_(std::move(bytes)), lost_(lost), kept_(kept) {}
    std::size_t read_at(std::int64_t offset, std::uint8_t* dest, std::size_t size) override {
        std::int64_t end = std::min(offset + static_cast<std::int64_t>(size), this->size());
        if (offset < kept_) {
            end = std::min(end, lost_);
        }
        if (end <= offset) {
            return 0;
        }
        std::copy(bytes_.begin() + offset, bytes_.begin() + end, dest);
        return static_cast<std::size_t>(end - offset);
    }
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }

  private:
    Bytes bytes_;
    std::int64_t lost_;
    std::int64_t kept_;
};

/// Every line and thing of the level, one a line.
std::string level_text(const MapLevel& level) {
    std::string text;
    for (const MapLine& line : level.lines) {
        text += std::to_string(line.start_x) + " " + std::to_string(line.start_y) + " " +
                std::to_string(line.end_x) + " " + std::to_string(line.end_y) + " " +
                std::to_string(line.blocking) + " " + std::to_string(static_cast<int>(line.kind)) +
                "\n";
    }
    for (const MapThing& thing : level.things) {
        text += std::to_string(thing.x) + " " + std::to_string(thing.y) + " " +
                std::to_string(thing.angle) + " " + std::to_string(thing.type) + " " +
                std::to_string(thing.presence) + " " + std::string(thing.info->tag) + "\n";
    }
    return text;
}

TEST(ReadLevel, LumpsLargerThanAPieceReadAsFromAStream) {
    // Many more lines, sides and things than a piece of the reader's holds, each unlike its
    // neighbours, with bytes after the last whole record; the lines' front sides face
    // sectors of which every seventh is secret.
    constexpr int count = 12000;
    std::vector<build::VertexRec> vertexes;
    std::vector<build::LinedefRec> lines;
    std::vector<build::SidedefRec> sides;
    std::vector<build::ThingRec> things;
    std::vector<build::SectorRec> sectors;
    sectors.reserve(50);
    for (int i = 0; i < 50; ++i) {
        sectors.push_back({i % 7 == 0 ? 9 : 0});
    }
    constexpr int types[] = {3001, 1, 2015, 9};
    for (int i = 0; i < count; ++i) {
        vertexes.push_back({i % 300 * 8 - 1000, i / 300 * 8 - 3});
        lines.push_back({i, (i * 7 + 1) % count, i % 3 == 0 ? 0x0001 : 0, (i * 5) % count});
        sides.push_back({i % 53});
        things.push_back({i % 211 - 100, i / 211, i % 8 * 45, types[i % 4], i % 32});
    }
    build::Level level = basic_level();
    level.vertexes = build::vertexes(vertexes);
    level.linedefs = build::linedefs(lines);
    level.linedefs.resize(level.linedefs.size() + 5, 0xFF);
    level.sidedefs = build::sidedefs(sides);
    level.sectors = build::sectors(sectors);
    level.things = build::things(things);
    level.things.resize(level.things.size() + 9, 0xFF);
    const Bytes bytes = wad_with_level(level);

    const auto read_from = [](std::unique_ptr<WadSource> source) -> Result<MapLevel> {
        auto wad = read_wad(std::move(source), "maps.wad", "MAPS.WAD");
        if (!wad.ok()) {
            return wad.failure();
        }
        const auto levels = wad_levels(std::move(wad.value()), "MAPS.WAD", {});
        if (auto failure = levels->choose("E1M1")) {
            return *failure;
        }
        return levels->read(0);
    };
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    std::rewind(file);
    const auto streamed = read_from(make_stream_source(file, true));
    ASSERT_TRUE(streamed.ok()) << streamed.failure().text;
    const auto held = read_from(std::make_unique<MemorySource>(bytes));
    ASSERT_TRUE(held.ok()) << held.failure().text;
    EXPECT_EQ(held.value().lines.size(), std::size_t{count});
    EXPECT_EQ(held.value().things.size(), std::size_t{count});
    EXPECT_EQ(level_text(held.value()), level_text(streamed.value()));
    const MapLine& last = held.value().lines.back();
    EXPECT_EQ(last.end_x, -1000 + (((count - 1) * 7 + 1) % count) % 300 * 8);
    EXPECT_EQ(last.kind,
              ((count - 1) * 5 % count) % 53 % 7 == 0 ? LineKind::secret : LineKind::plain);

    // A vertex missing from a line far into the lump, and bytes that cannot be read in a
    // later piece.
    build::Level missing = level;
    missing.linedefs[9000 * 14 + 2] = count & 0xFF;
    missing.linedefs[9000 * 14 + 3] = count >> 8;
    const auto unread = read_from(std::make_unique<MemorySource>(wad_with_level(missing)));
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.failure().text, "Linedef 9000 of level E1M1 names vertex 12000, "
                                     "but the level has 12000.");
    std::int64_t sides_end = -1;
    for (std::int32_t i = 0; i < read_i32(bytes.data() + 4); ++i) {
        const DirEntry entry(bytes.data() + read_i32(bytes.data() + 8) + std::ptrdiff_t{16} * i);
        if (entry.name() == "SIDEDEFS") {
            sides_end = entry.start() + entry.length();
        }
    }
    const auto cut =
        read_from(std::make_unique<DamagedSource>(bytes, sides_end - 100000, sides_end));
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.failure().text, "The SIDEDEFS lump of level E1M1 lies outside the file.");
}

} // namespace
} // namespace quon
