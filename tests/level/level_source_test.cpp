// The levels of a WAD and of an archive, as the run lists, chooses and reads them.

#include <gtest/gtest.h>

#include "archive_writer.h"
#include "level/level_source.h"
#include "level_formats.h"
#include "support/test_wad.h"

namespace quon {
namespace {

// Builds a WAD or an archive in memory, opens it as a LevelSource and checks what the source
// lists, leaves out and reads. A choice comes first, by choose_all or choose, and an empty
// optional from it means success; levels(), entry() and read() then go by the index among the
// chosen levels. WADs are opened through levels_of, which gives null when the bytes can't be read
// as one, while the archive test opens its source itself.
std::unique_ptr<LevelSource> levels_of(const build::Bytes& bytes) {
    auto wad = read_wad(std::make_unique<MemorySource>(std::span(bytes)), "t.wad", "T.WAD");
    EXPECT_TRUE(wad.ok());
    return wad.ok() ? wad_levels(std::move(wad.value()), "T.WAD", {}) : nullptr;
}

TEST(LevelSource, AWadListsChoosesAndReadsItsLevelsInTheirFormats) {
    build::WadBuilder builder;
    builder.level("E1M1", test::basic_level());
    build::add_udmf_level(builder, "MAP01", build::to_udmf(test::basic_level(), "zdoom"));
    const build::Bytes bytes = builder.build();

    const auto all = levels_of(bytes);
    ASSERT_EQ(all->choose_all(), std::nullopt);
    ASSERT_EQ(all->levels().size(), 2u);
    EXPECT_EQ(all->levels()[0].name, "E1M1");
    EXPECT_EQ(all->levels()[1].name, "MAP01");
    EXPECT_TRUE(all->left_out().empty());
    EXPECT_EQ(all->entry(1), "");
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto level = all->read(i);
        ASSERT_TRUE(level.ok()) << level.failure().text;
        EXPECT_EQ(level.value().format, i == 0 ? LevelFormat::doom : LevelFormat::udmf);
        EXPECT_EQ(level.value().udmf_namespace, i == 0 ? "" : "zdoom");
    }

    // A fresh source, so the choice made above has no part in this one. Index 0 is now the one
    // level left, though MAP01 is second in the WAD.
    const auto one = levels_of(bytes);
    ASSERT_EQ(one->choose("MAP01"), std::nullopt);
    ASSERT_EQ(one->levels().size(), 1u);
    EXPECT_TRUE(one->read(0).ok());

    const auto unknown = levels_of(bytes)->choose("MAP02");
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(unknown->kind, FailureKind::unknown_level);
    EXPECT_EQ(unknown->text, "Unknown level: MAP02");

    // The temporary bytes last to the end of this statement, so they still exist while choose_all
    // runs; only its result is kept.
    const auto none = levels_of(build::WadBuilder().build())->choose_all();
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->text, "T.WAD holds no level.");
}

TEST(LevelSource, AnArchiveTellsTheEntryOfEachLevel) {
    // MAP02 is written before MAP01 yet listed after it. The name comes from the entry, not from
    // the WAD inside: maps/MAP01.wad holds E1M1 and is listed as MAP01. TOOLONGNAME has 11
    // characters, over the limit of 8.
    const build::Bytes archive = build::write_archive(
        {{"maps/MAP02.wad", test::wad_with_level(test::basic_level(), "MAP02")},
         {"maps/MAP01.wad", test::wad_with_level(test::basic_level(), "E1M1")},
         {"maps/TOOLONGNAME.wad", test::wad_with_level(test::basic_level(), "MAP03")}},
        build::ArchiveKind::zip_deflated);
    ASSERT_FALSE(archive.empty());
    auto opened = archive_levels(std::make_unique<MemorySource>(std::span(archive)), "MOD.PK3", {});
    ASSERT_TRUE(opened.ok()) << opened.failure().text;
    LevelSource& levels = *opened.value();
    ASSERT_EQ(levels.choose_all(), std::nullopt);
    ASSERT_EQ(levels.levels().size(), 2u);
    EXPECT_EQ(levels.levels()[0].name, "MAP01");
    EXPECT_EQ(levels.entry(0), "maps/MAP01.wad");
    EXPECT_EQ(levels.entry(1), "maps/MAP02.wad");
    ASSERT_EQ(levels.left_out().size(), 1u);
    EXPECT_EQ(levels.left_out()[0].text,
              "maps/TOOLONGNAME.wad in MOD.PK3 names a map of more than 8 characters.");
    const auto level = levels.read(1);
    ASSERT_TRUE(level.ok()) << level.failure().text;
    EXPECT_EQ(level.value().format, LevelFormat::doom);
}

} // namespace
} // namespace quon
