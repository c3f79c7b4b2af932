// The levels of a WAD file, or of a WAD from a pipe.

#include <utility>

#include "level_names.h"
#include "level_source.h"
#include "name_sources.h"

namespace quon {
namespace {

// A call to choose or choose_all must come before read: it fills markers_, reads_ and levels_ in
// one order, so that index i means the same level in all three.
class WadLevels final : public LevelSource {
  public:
    WadLevels(WadDirectory wad, std::string shown_name, const LevelReading& reading)
        : wad_(std::move(wad)), shown_name_(std::move(shown_name)), reading_(reading) {}

    void list(OutputSink& out) const override { list_directory(wad_, out); }

    std::optional<Failure> choose_all() override {
        markers_ = level_markers(wad_);
        if (markers_.empty()) {
            return Failure{FailureKind::input, shown_name_ + " holds no level."};
        }
        // Needs markers_ set, since the reads are planned from it, and must come before the loop,
        // which takes its titles from the names_ it fills.
        start_reading();
        for (const std::int32_t marker : markers_) {
            const std::string name = wad_.entry(marker).name();
            levels_.push_back({name, names_.title(name).value_or("")});
        }
        return std::nullopt;
    }

    std::optional<Failure> choose(const std::string& name) override {
        const std::int32_t marker = find_level(wad_, name);
        if (marker < 0) {
            return Failure{FailureKind::unknown_level, "Unknown level: " + printable(name)};
        }
        markers_ = {marker};
        start_reading();
        levels_.push_back({name, names_.title(name).value_or("")});
        return std::nullopt;
    }

    // Looks the markers up afresh and leaves markers_ alone, so it needs no earlier choice and
    // does not disturb one.
    std::vector<std::string> level_names() override {
        std::vector<std::string> names;
        for (const std::int32_t marker : level_markers(wad_)) {
            names.push_back(wad_.entry(marker).name());
        }
        return names;
    }

    Result<MapLevel> read(std::size_t i) override {
        const LevelListing& level = levels_[i];
        // The planned part is given up by the move, so each chosen level is to be read once.
        auto read = read_level_at(wad_, markers_[i], std::move(reads_[i]), level.name, clues_,
                                  reading_.areas, reading_.hidden_out, reading_.links);
        if (read.ok()) {
            read.value().title = level.title;
        }
        return read;
    }

  private:
    /// Plans the reads of the chosen levels and of what tells of them, and reads the latter:
    /// the levels' game and, where asked, their titles.
    void start_reading() {
        // Both extra parts are planned even when empty, which keeps their places fixed: 0 for the
        // game, 1 for the titles, the levels from 2 on.
        std::vector<std::vector<ByteRange>> also;
        also.push_back(reading_.game ? std::vector<ByteRange>() : gameinfo_read(wad_));
        also.push_back(reading_.titles ? name_source_reads(wad_) : std::vector<ByteRange>());
        reads_ = plan_level_reads(wad_, markers_, also);
        // A game given by the caller wins; otherwise wad_game finds it, before the part planned
        // for it is released.
        clues_ = reading_.game ? GameClues{reading_.game, {}} : GameClues{{}, wad_game(wad_)};
        reads_[0].release();
        if (reading_.titles) {
            NameTextBudget budget;
            add_wad_names(wad_, names_, budget);
        }
        reads_[1].release();
        // Dropping the two extra parts lines reads_ up with markers_: with three levels, five
        // parts become three, and the part at 2 moves to 0.
        reads_.erase(reads_.begin(), reads_.begin() + 2);
    }

    WadDirectory wad_;
    std::string shown_name_;
    LevelReading reading_;
    std::vector<std::int32_t> markers_;
    /// The planned reads of each chosen level, released as it is read.
    std::vector<PlannedPart> reads_;
    GameClues clues_;
    LevelNames names_;
};

} // namespace

std::unique_ptr<LevelSource> wad_levels(WadDirectory wad, const std::string& shown_name,
                                        const LevelReading& reading) {
    return std::make_unique<WadLevels>(std::move(wad), shown_name, reading);
}

} // namespace quon
