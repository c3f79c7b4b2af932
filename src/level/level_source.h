#pragma once

// Where the levels come from: a WAD file (or a pipe) or an archive of WADs, each listed,
// chosen and read the same way.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../game/game.h"
#include "../io/failure.h"
#include "../io/output_sink.h"
#include "../wad/wad.h"
#include "level_reader.h"

namespace quon {

/// What is read of each level besides its lines and things.
struct LevelReading {
    /// The game given on the command line, over what the file tells.
    std::optional<Game> game;
    /// The titles the file's texts give its levels (for a named paper).
    bool titles = false;
    /// The sectors' marks and the loops of their areas.
    bool areas = false;
    /// Without the sectors a page on a named paper leaves out.
    bool hidden_out = false;
    /// What the links between lines, sectors and things are made of.
    bool links = false;
};

/// A level as its source lists it, before it is read.
struct LevelListing {
    std::string name;
    /// The title the source's texts give it; empty where none.
    std::string title;
};

/// The levels of a WAD file or an archive. A run chooses one level or every one, which
/// plans their reads, then reads each chosen level in turn.
class LevelSource {
  public:
    virtual ~LevelSource() = default;

    /// Writes the /D listing: the WAD's directory or the archive's entries.
    virtual void list(OutputSink& out) const = 0;
    /// Chooses every level, a page each; fails where there is none and none is left out.
    virtual std::optional<Failure> choose_all() = 0;
    /// Chooses the one level of that name.
    virtual std::optional<Failure> choose(const std::string& name) = 0;
    /// The names of the levels choose_all would choose, in its order, none of them read:
    /// what a run names after a level that is not there.
    virtual std::vector<std::string> level_names() = 0;
    /// Reads chosen level i, with its title; each is read once.
    virtual Result<MapLevel> read(std::size_t i) = 0;
    /// The archive's entry chosen level i comes from ("maps/MAP01.wad"); empty in a WAD.
    virtual std::string entry(std::size_t i) const {
        static_cast<void>(i);
        return {};
    }

    /// The chosen levels, in drawing order.
    const std::vector<LevelListing>& levels() const { return levels_; }
    /// The failures of levels left out before any is read, in the order they are told.
    const std::vector<Failure>& left_out() const { return left_out_; }

  protected:
    std::vector<LevelListing> levels_;
    std::vector<Failure> left_out_;
};

/// The levels of a WAD whose directory is read; shown_name names it in messages.
std::unique_ptr<LevelSource> wad_levels(WadDirectory wad, const std::string& shown_name,
                                        const LevelReading& reading);

/// The levels of a ZIP or 7z archive (a source starts_as_archive takes): its maps and the
/// levels of the WADs at its root. Reads the archive's directory.
Result<std::unique_ptr<LevelSource>> archive_levels(std::unique_ptr<WadSource> source,
                                                    const std::string& shown_name,
                                                    const LevelReading& reading);

} // namespace quon
