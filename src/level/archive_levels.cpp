// The levels of a ZIP or 7z archive: its maps (maps/NAME.wad) and the levels of the WADs at
// its root, in the order of their entries' names.

#include <algorithm>
#include <cstdint>
#include <utility>

#include "../wad/archive.h"
#include "level_names.h"
#include "level_source.h"
#include "name_sources.h"

namespace quon {
namespace {

/// A level the archive gives: a map, or a level of a WAD at its root.
struct ArchiveLevel {
    std::string name;
    std::size_t place = 0;
    std::int32_t marker = -1;
    /// Of a root WAD's level, its planned reads among the WAD's.
    std::size_t part = 0;
};

/// A WAD at the archive's root, opened, with the planned reads of each of its levels.
struct RootWad {
    EntryWad wad;
    std::vector<PlannedPart> reads;
};

/// The titles the archive's root entries give, as one resource file, each entry read when
/// its turn comes.
void add_root_names(Archive& archive, LevelNames& names, NameTextBudget& budget) {
    NameFile file;
    const std::vector<std::size_t> entries = archive.root_entries(
        [](std::string_view name) { return name_source_kind(name).has_value(); });
    for (const std::size_t entry : entries) {
        const ArchiveEntry& found = archive.entries()[entry];
        file.sources.push_back({*name_source_kind(found.name), found.name, found.size});
    }
    file.read = [&](std::size_t i) { return archive.text_at(entries[i], name_source_limit); };
    file.include_size = [&archive](std::string_view path) -> std::optional<std::int64_t> {
        const std::optional<std::size_t> entry = archive.find_entry(path);
        return entry ? std::optional(archive.entries()[*entry].size) : std::nullopt;
    };
    file.include = [&archive](std::string_view path) {
        return archive.entry_text(path, name_source_limit);
    };
    names.add_file(file, budget);
}

/// Of levels in their order, those drawn: a level two entries give is drawn once, from the
/// later.
std::vector<ArchiveLevel> drawn_levels(const std::vector<ArchiveLevel>& levels) {
    // The levels by name, each name's in their order: from its last level back, the place
    // of the later levels of the name, none where they come from several places. A sort,
    // whose cost no choice of names can raise.
    std::vector<std::size_t> by_name(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        by_name[i] = i;
    }
    std::stable_sort(by_name.begin(), by_name.end(),
                     [&](std::size_t a, std::size_t b) { return levels[a].name < levels[b].name; });
    constexpr std::size_t several = SIZE_MAX;
    std::vector<bool> given_later(levels.size(), false);
    std::size_t later_place = several;
    for (std::size_t k = by_name.size(); k-- > 0;) {
        const ArchiveLevel& level = levels[by_name[k]];
        const bool first = k + 1 == by_name.size() || levels[by_name[k + 1]].name != level.name;
        if (first) {
            later_place = level.place;
            continue;
        }
        given_later[by_name[k]] = later_place != level.place;
        later_place = given_later[by_name[k]] ? several : later_place;
    }
    std::vector<ArchiveLevel> drawn;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (!given_later[i]) {
            drawn.push_back(levels[i]);
        }
    }
    return drawn;
}

class ArchiveLevels final : public LevelSource {
  public:
    ArchiveLevels(std::unique_ptr<Archive> archive, std::string shown_name,
                  const LevelReading& reading)
        : archive_(std::move(archive)), shown_name_(std::move(shown_name)), reading_(reading) {}

    void list(OutputSink& out) const override { list_archive(*archive_, out); }

    std::optional<Failure> choose_all() override {
        if (auto failure = survey(left_out_)) {
            return failure;
        }
        left_out_.insert(left_out_.end(), unread_.begin(), unread_.end());
        chosen_ = drawn_levels(surveyed_);
        if (chosen_.empty() && left_out_.empty()) {
            return Failure{FailureKind::input, shown_name_ + " holds no level."};
        }
        list_chosen();
        return std::nullopt;
    }

    std::optional<Failure> choose(const std::string& name) override {
        std::vector<Failure> unseen;
        if (auto failure = survey(unseen)) {
            return failure;
        }
        // The last entry, in the order of their names, that gives it.
        for (auto level = surveyed_.rbegin(); level != surveyed_.rend(); ++level) {
            if (level->name == name) {
                chosen_ = {*level};
                list_chosen();
                return std::nullopt;
            }
        }
        // A WAD at the root that cannot be read may or may not give the level: its failure
        // is told only when no other entry gives it.
        if (!unread_.empty()) {
            return unread_.front();
        }
        if (surveyed_.empty()) {
            return Failure{FailureKind::input, shown_name_ + " holds no level."};
        }
        return Failure{FailureKind::unknown_level, "Unknown level: " + printable(name)};
    }

    std::vector<std::string> level_names() override {
        std::vector<Failure> unseen;
        if (!surveyed_once_ && survey(unseen)) {
            return {};
        }
        std::vector<std::string> names;
        for (const ArchiveLevel& level : drawn_levels(surveyed_)) {
            names.push_back(level.name);
        }
        return names;
    }

    Result<MapLevel> read(std::size_t i) override {
        const ArchiveLevel& level = chosen_[i];
        std::optional<RootWad>& root = root_wads_[level.place];
        if (!root) {
            return read_map(places_[level.place]);
        }
        auto read = read_entry_level(root->wad, level.marker, std::move(root->reads[level.part]),
                                     level.name);
        // A root WAD's damage is told once, with its first level left out; its other
        // levels are left out in silence.
        if (!read.ok() && root->wad.damage()) {
            if (told_[level.place]) {
                return Failure{FailureKind::told_before, {}};
            }
            told_[level.place] = true;
        }
        if (read.ok()) {
            read.value().title = levels_[i].title;
        }
        return read;
    }

    std::string entry(std::size_t i) const override {
        return archive_->entries()[places_[chosen_[i].place].entry].path;
    }

  private:
    void list_chosen() {
        for (const ArchiveLevel& level : chosen_) {
            // A map's own WAD may name it too, but is read only for its page.
            levels_.push_back({level.name, names_.title(level.name).value_or("")});
        }
    }

    /// What the archive holds, before any level is read: its levels in the order of its
    /// entries' names, its root WADs opened with their levels' reads planned, the failures
    /// of root WADs that cannot be read and, where asked, the titles its root entries and
    /// root WADs give. Fails only where memory runs out.
    std::optional<Failure> survey(std::vector<Failure>& left_out) {
        surveyed_once_ = true;
        places_ = archive_->places(left_out);
        clues_ = GameClues{reading_.game, {}};
        if (!reading_.game) {
            if (const auto gameinfo =
                    archive_->root_text("GAMEINFO", static_cast<std::size_t>(gameinfo_limit))) {
                clues_.container = game_of_gameinfo(*gameinfo);
            }
        }
        root_wads_.resize(places_.size());
        told_.assign(places_.size(), false);
        if (reading_.titles) {
            add_root_names(*archive_, names_, name_budget_);
        }
        for (std::size_t p = 0; p < places_.size(); ++p) {
            if (!places_[p].root_wad) {
                surveyed_.push_back({places_[p].name, p});
                continue;
            }
            auto opened = archive_->open_wad(places_[p].entry, true);
            if (!opened.ok()) {
                if (opened.failure().ends_run()) {
                    return opened.failure();
                }
                unread_.push_back(opened.failure());
                continue;
            }
            if (!opened.value()) {
                continue; // no WAD
            }
            RootWad& root = root_wads_[p].emplace(RootWad{std::move(*opened.value()), {}});
            WadDirectory& wad = root.wad.wad;
            const std::vector<std::int32_t> markers = level_markers(wad);
            root.reads = plan_level_reads(wad, markers, {names_read(wad)});
            if (reading_.titles) {
                add_wad_names(wad, names_, name_budget_);
            }
            root.reads.front().release();
            archive_->settle(root.wad);
            for (std::size_t k = 0; k < markers.size(); ++k) {
                surveyed_.push_back({wad.entry(markers[k]).name(), p, markers[k], k + 1});
            }
        }
        return std::nullopt;
    }

    /// The reads of the WAD's texts that name levels, where they are read.
    std::vector<ByteRange> names_read(const WadDirectory& wad) const {
        return reading_.titles ? name_source_reads(wad) : std::vector<ByteRange>();
    }

    /// The level at the marker of a WAD inside the archive; a failure names the entry.
    Result<MapLevel> read_entry_level(EntryWad& wad, std::int32_t marker, PlannedPart reads,
                                      const std::string& name) {
        // A game's own IWAD inside the archive tells before the archive's GAMEINFO does.
        GameClues clues = clues_;
        if (const std::optional<Game> own = iwad_game(wad.wad)) {
            clues.container = own;
        }
        auto level = read_level_at(wad.wad, marker, std::move(reads), name, clues, reading_.areas,
                                   reading_.hidden_out, reading_.links);
        // The decompression's own failure explains a read that came up short, and is told
        // even where the level's reads went well.
        if (auto damage = wad.damage()) {
            return *damage;
        }
        if (!level.ok()) {
            return archive_->of_entry(wad.entry, level.failure());
        }
        return level;
    }

    /// The level of an archive's map: the first level of the map's WAD, whatever its marker
    /// is called, read under the map's name; where asked with the title the map's WAD and
    /// then the archive give it.
    Result<MapLevel> read_map(const LevelPlace& map) {
        auto opened = archive_->open_wad(map.entry, false);
        if (!opened.ok()) {
            return opened.failure();
        }
        EntryWad& wad = *opened.value();
        const std::vector<std::int32_t> markers = level_markers(wad.wad);
        if (markers.empty()) {
            return Failure{FailureKind::input,
                           archive_->shown_entry(map.entry) + " holds no level."};
        }
        std::vector<PlannedPart> reads =
            plan_level_reads(wad.wad, std::span(markers.data(), 1), {names_read(wad.wad)});
        LevelNames own;
        if (reading_.titles) {
            add_wad_names(wad.wad, own, name_budget_);
        }
        reads.front().release();
        auto level = read_entry_level(wad, markers.front(), std::move(reads.back()), map.name);
        if (level.ok()) {
            // The archive's names as read after the map's own: they win over the map's.
            level.value().title = own.title(map.name, names_).value_or("");
        }
        return level;
    }

    std::unique_ptr<Archive> archive_;
    std::string shown_name_;
    LevelReading reading_;
    std::vector<LevelPlace> places_;
    GameClues clues_;
    /// By place: the root WADs opened.
    std::vector<std::optional<RootWad>> root_wads_;
    /// By place: whether a root WAD's damage has been told.
    std::vector<bool> told_;
    std::vector<ArchiveLevel> surveyed_;
    bool surveyed_once_ = false;
    std::vector<Failure> unread_;
    std::vector<ArchiveLevel> chosen_;
    LevelNames names_;
    /// What is left for the names of the document, the maps' own included.
    NameTextBudget name_budget_;
};

} // namespace

Result<std::unique_ptr<LevelSource>> archive_levels(std::unique_ptr<WadSource> source,
                                                    const std::string& shown_name,
                                                    const LevelReading& reading) {
    auto opened = Archive::open(std::move(source), shown_name);
    if (!opened.ok()) {
        return opened.failure();
    }
    return std::unique_ptr<LevelSource>(
        std::make_unique<ArchiveLevels>(std::move(opened.value()), shown_name, reading));
}

} // namespace quon
