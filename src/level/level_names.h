#pragma once

// The titles a WAD or mod gives its levels ("MAP12: Railroads"), read from its UMAPINFO,
// ZMAPINFO or MAPINFO, EMAPINFO, DEHACKED and LANGUAGE texts.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quon {

enum class NameSourceKind { umapinfo, zmapinfo, mapinfo, emapinfo, dehacked, language };

/// One text source of one resource file: its kind, its text (bytes), and the path or lump
/// name it has.
struct NameSource {
    NameSourceKind kind = NameSourceKind::mapinfo;
    std::string text;
    std::string path;
};

/// Gives the text of another entry (by path) or lump (by name) of the same resource file, for
/// `include`; nothing if none.
using NameIncluder = std::function<std::optional<std::string>(std::string_view path)>;

/// A text source of one resource file before it is read: its kind, its path or lump name,
/// and its size in bytes (-1 where it is not known before it is read).
struct NameSourceEntry {
    NameSourceKind kind = NameSourceKind::mapinfo;
    std::string path;
    std::int64_t size = -1;
};

/// The texts of one resource file that name its levels, each read when its turn comes, so
/// that one is held at a time.
struct NameFile {
    std::vector<NameSourceEntry> sources;
    /// The text of sources[i]; nothing where it cannot be read.
    std::function<std::optional<std::string>(std::size_t i)> read;
    /// The size of another entry (by path) or lump (by name), for `include`, before it is
    /// read: nothing where there is none, -1 where it is not known.
    std::function<std::optional<std::int64_t>(std::string_view path)> include_size;
    /// Its text; nothing where it cannot be read.
    NameIncluder include;
};

/// The most text read for names in one document, sources and includes together.
inline constexpr std::int64_t name_text_limit = std::int64_t{64} << 20;
/// The most of one text that is read: a larger source or include is passed over.
inline constexpr std::int64_t name_source_limit = std::int64_t{16} << 20;

/// What is left of a document's name_text_limit: a text that does not fit is passed over,
/// as a text too large is.
class NameTextBudget {
  public:
    /// Takes a text's size (name_source_limit where it is not known) from what is left;
    /// false, taking nothing, where it does not fit.
    bool take(std::int64_t size) {
        const std::int64_t cost = size < 0 ? name_source_limit : size;
        if (cost > left_) {
            return false;
        }
        left_ -= cost;
        return true;
    }
    /// Gives back what a text of unknown size took beyond its size.
    void settle(std::int64_t taken, std::int64_t size) {
        if (taken < 0 && size < name_source_limit) {
            left_ += name_source_limit - size;
        }
    }

  private:
    std::int64_t left_ = name_text_limit;
};

/// The longest title, in UTF-8 characters: a longer one is cut after as many, "..." added.
inline constexpr std::size_t title_limit = 200;

/// The titles a WAD or archive gives its levels. A level's title comes from the first kind of
/// source that names it, in this order: UMAPINFO, ZMAPINFO (else MAPINFO), EMAPINFO,
/// DEHACKED, LANGUAGE; within a kind, from the latest definition (by file, then within the
/// file) that names it.
class LevelNames {
  public:
    /// Adds the sources of one resource file, in the order read, each read as its turn comes
    /// and only while the budget lasts; files are added in the order the engines load them (a
    /// later file's definition of a level wins over an earlier one of the same source kind).
    /// The map definitions are read before the strings, and of the strings only those kept
    /// that can name a level: the keys the engines know for level names, and those the map
    /// definitions read so far look up.
    void add_file(const NameFile& file, NameTextBudget& budget);

    /// add_file for texts already read, with a budget of their own.
    void add_file(const std::vector<NameSource>& sources, const NameIncluder& include);

    /// Adds the names of another set as of files added after all of this one's.
    void add_later(const LevelNames& later);

    /// The level's title ("MAP12: Railroads"), or nothing; level is upper-cased (MAP12, E1M1).
    /// A title longer than title_limit characters is cut.
    std::optional<std::string> title(std::string_view level) const;

    /// The title as if later's files had been added after this set's (add_later), without
    /// copying them.
    std::optional<std::string> title(std::string_view level, const LevelNames& later) const;

  private:
    /// A definition of a level's name by one source: its title, or a key to look up.
    struct Candidate {
        std::string text;
        bool lookup = false;
    };

    /// The ranks of the source kinds, first to last; ZMAPINFO and MAPINFO share one.
    static constexpr std::size_t rank_count = 5;

    /// By rank, by level: the definitions that may name it, earliest first.
    std::array<std::unordered_map<std::string, std::vector<Candidate>>, rank_count> candidates_;
    /// The strings that keys are looked up in, by upper-cased key, the later file's winning.
    std::unordered_map<std::string, std::string> dehacked_strings_;
    std::unordered_map<std::string, std::string> english_strings_;
    std::unordered_map<std::string, std::string> default_strings_;

    /// The keys the map definitions look up, upper-cased: the strings kept besides the
    /// engines' own keys.
    std::unordered_set<std::string> looked_up_;

    /// Adds a definition after those of its level and kind.
    void add_candidate(std::size_t rank, const std::string& level, Candidate candidate);
    /// The text of a key, later's winning over this set's where later is given.
    const std::string* find_string(const std::string& key, const LevelNames* later) const;
    /// The title, later's definitions after this set's where later is given, uncut.
    std::optional<std::string> full_title(const std::string& level, const LevelNames* later) const;
};

} // namespace quon
