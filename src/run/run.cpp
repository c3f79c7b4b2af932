#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>

#include "../level/map_level.h"
#include "../level/name_sources.h"
#include "../pdf/pdf_writer.h"
#include "../ps/map_writer.h"
#include "../svg/svg_writer.h"
#include "../wad/archive.h"
#include "options.h"

namespace quon {
namespace {

constexpr const char* help_hint = "Type QUON /? for help.\n";

/// Writes the failure's line: "Error: " and its text, but for the texts that say it all
/// themselves. Asks for no memory of its own.
void tell(FailureKind kind, std::string_view text, OutputSink& sink) {
    switch (kind) {
    case FailureKind::told_before:
        return;
    case FailureKind::open:
    case FailureKind::unknown_level:
        break;
    default:
        sink.put("Error: ");
        break;
    }
    sink.put(text);
    sink.put_char('\n');
}

void tell(const Failure& failure, OutputSink& sink) {
    tell(failure.kind, failure.text, sink);
}

/// The status a failure ends the run with: 255 for memory that ran out, as the original
/// tool ended for a lump it could not hold, 1 for any other.
int status_of(FailureKind kind) {
    return kind == FailureKind::level_memory || kind == FailureKind::archive_memory ? 255 : 1;
}

/// Tells the failure that ends the run, with the hint after it where given, and gives the
/// run's status. A level's bytes without memory are told on standard output, as the
/// original tool told them; all else on standard error.
int report(const Failure& failure, OutputSink& out, OutputSink& err, std::string_view hint = {}) {
    OutputSink& sink = failure.kind == FailureKind::level_memory ? out : err;
    tell(failure, sink);
    sink.put(hint);
    sink.flush();
    return status_of(failure.kind);
}

/// A document or listing that did not reach standard output in full is no success.
int finish_output(OutputSink& out, OutputSink& err) {
    if (out.flush()) {
        return 0;
    }
    tell(Failure{FailureKind::input,
                 std::string("Could not write to standard output: ") + std::strerror(out.error())},
         err);
    err.flush();
    return 1;
}

/// The writer of the document's format.
std::unique_ptr<DocumentWriter> make_writer(const MapOptions& options, OutputSink& out) {
    switch (options.format) {
    case Format::pdf:
        return std::make_unique<PdfWriter>(options, out);
    case Format::svg:
        return std::make_unique<SvgWriter>(options, out);
    case Format::ps:
        break;
    }
    return std::make_unique<PostScriptWriter>(options, out);
}

/// The text of memory that ran out where no size was known (std::bad_alloc): the run
/// ends as for a level's lump that cannot be given memory.
constexpr std::string_view memory_text = "Could not allocate memory.";

/// How far an atlas has come: whether its document has begun, and its pages begun.
struct AtlasProgress {
    bool started = false;
    int pages = 0;
};

/// Ends the run for memory that ran out, with status 255: as a single map's run ends (the
/// message on standard output) before the document has begun; after, the atlas's writer
/// ends the document first and the message goes with the others.
int end_out_of_memory(FailureKind kind, std::string_view text, const AtlasProgress& progress,
                      DocumentWriter* writer, OutputSink& out, OutputSink& err) {
    if (progress.started && writer != nullptr) {
        writer->end_atlas(progress.pages);
        finish_output(out, err);
    }
    OutputSink& sink = progress.started ? err : out;
    tell(kind, text, sink);
    sink.flush();
    return status_of(kind);
}

/// The pages of an atlas, each named and read when its turn comes.
using PageReader = std::function<Result<MapLevel>(std::size_t page)>;

/// write_atlas, but for memory that runs out where no size is known.
int write_atlas_pages(const std::vector<std::string>& names, const std::vector<std::string>& titles,
                      const PageReader& read, const std::vector<Failure>& left_out,
                      DocumentWriter& writer, OutputSink& out, OutputSink& err,
                      AtlasProgress& progress) {
    int& pages = progress.pages;
    bool& started = progress.started;
    bool latin1 = false;
    bool all_drawn = left_out.empty();
    for (const Failure& failure : left_out) {
        tell(failure, err);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto level = read(i);
        if (!level.ok()) {
            const Failure& failure = level.failure();
            if (failure.ends_run()) {
                return end_out_of_memory(failure.kind, failure.text, progress, &writer, out, err);
            }
            tell(failure, err);
            all_drawn = false;
            continue;
        }
        if (!started) {
            // What heads each page: the level's own title, or its name.
            std::vector<std::string> headings = names;
            for (std::size_t k = 0; k < titles.size(); ++k) {
                headings[k] = titles[k].empty() ? names[k] : titles[k];
            }
            latin1 = writer.begin_atlas(headings);
            started = true;
        }
        std::string& title = level.value().title;
        if (title.empty() && i < titles.size()) {
            title = titles[i];
        }
        // A title only the page's own reading found (a map's own WAD names it) cannot use
        // the Latin-1 font when the document's start did not set it up.
        if (!latin1 && needs_latin1(title)) {
            title = i < titles.size() && !needs_latin1(titles[i]) ? titles[i] : std::string();
        }
        writer.atlas_page(level.value(), names[i], ++pages);
    }
    if (!started) {
        err.flush();
        return 1;
    }
    writer.end_atlas(pages);
    const int status = finish_output(out, err);
    err.flush();
    return status != 0 ? status : all_drawn ? 0 : 1;
}

/// The atlas, a page per level. A level that cannot be drawn is left out with its
/// message; the document is complete whatever is left out, and is not written when no
/// level can be drawn. left_out are messages of levels already known to be left out.
/// Memory that runs out, wherever it does, ends the run with a complete document.
int write_atlas(const std::vector<std::string>& names, const std::vector<std::string>& titles,
                const PageReader& read, const std::vector<Failure>& left_out,
                const MapOptions& options, OutputSink& out, OutputSink& err) {
    const auto writer = make_writer(options, out);
    AtlasProgress progress;
    try {
        return write_atlas_pages(names, titles, read, left_out, *writer, out, err, progress);
    } catch (const std::bad_alloc&) {
        return end_out_of_memory(FailureKind::level_memory, memory_text, progress, writer.get(),
                                 out, err);
    }
}

/// What a WAD file tells of its levels before they are read: their game and, on a named
/// paper, their titles.
struct WadReading {
    GameClues clues;
    LevelNames names;
    NameTextBudget name_budget;
};

/// Plans the reads of the levels at the markers and of what tells of them, and reads the
/// latter.
WadReading start_reading(WadDirectory& wad, std::span<const std::int32_t> markers,
                         const MapOptions& options) {
    std::vector<PlannedRead> also;
    if (const auto gameinfo = gameinfo_read(wad); gameinfo && !options.game) {
        also.push_back(*gameinfo);
    }
    if (options.paper) {
        const std::vector<PlannedRead> names = name_source_reads(wad);
        also.insert(also.end(), names.begin(), names.end());
    }
    plan_level_reads(wad, markers, also);
    WadReading reading;
    reading.clues = options.game ? GameClues{options.game, {}} : GameClues{{}, wad_game(wad)};
    if (options.paper) {
        add_wad_names(wad, reading.names, reading.name_budget);
    }
    return reading;
}

/// Every level of the WAD, a page each.
int run_atlas(WadDirectory& wad, const MapOptions& options, OutputSink& out, OutputSink& err) {
    const std::vector<std::int32_t> markers = level_markers(wad);
    if (markers.empty()) {
        return report(Failure{FailureKind::input,
                              printable(to_upper_ascii(options.wad_file)) + " holds no level."},
                      out, err);
    }
    const WadReading reading = start_reading(wad, markers, options);
    std::vector<std::string> names;
    std::vector<std::string> titles;
    for (const std::int32_t marker : markers) {
        names.push_back(wad.entry(marker).name());
        titles.push_back(reading.names.title(names.back()).value_or(""));
    }
    return write_atlas(
        names, titles,
        [&](std::size_t page) {
            return read_level_at(wad, markers[page], names[page], reading.clues, options.colour,
                                 options.paper.has_value(), options.links);
        },
        {}, options, out, err);
}

/// The level at the marker of a WAD inside the archive; a failure names the entry.
Result<MapLevel> read_entry_level(Archive& archive, EntryWad& wad, std::int32_t marker,
                                  const std::string& name, const GameClues& archive_clues,
                                  const MapOptions& options) {
    // A game's own IWAD inside the archive tells before the archive's GAMEINFO does.
    GameClues clues = archive_clues;
    if (const std::optional<Game> own = iwad_game(wad.wad)) {
        clues.container = own;
    }
    auto level = read_level_at(wad.wad, marker, name, clues, options.colour,
                               options.paper.has_value(), options.links);
    if (auto failure = archive.explain(wad, level.ok() ? nullptr : &level.failure())) {
        return *failure;
    }
    return level;
}

/// A level an archive gives: a map, or a level of a WAD at its root.
struct ArchiveLevel {
    std::string name;
    std::size_t place = 0;
    std::int32_t marker = -1;
};

/// What an archive holds, surveyed before any page is drawn: its levels in the order of its
/// entries' names, its root WADs opened with their levels' reads planned, the messages of
/// root WADs that cannot be read and, on a named paper, the titles its root entries and
/// root WADs give.
struct ArchiveSurvey {
    std::vector<std::optional<EntryWad>> root_wads;
    std::vector<ArchiveLevel> levels;
    std::vector<Failure> unread;
    LevelNames names;
    /// What is left for the names of the document, the maps' own included.
    NameTextBudget name_budget;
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

Result<ArchiveSurvey> survey_archive(Archive& archive, const std::vector<LevelPlace>& places,
                                     const MapOptions& options) {
    ArchiveSurvey survey;
    survey.root_wads.resize(places.size());
    if (options.paper) {
        add_root_names(archive, survey.names, survey.name_budget);
    }
    for (std::size_t p = 0; p < places.size(); ++p) {
        if (!places[p].root_wad) {
            survey.levels.push_back({places[p].name, p});
            continue;
        }
        auto opened = archive.open_wad(places[p].entry, true);
        if (!opened.ok()) {
            if (opened.failure().ends_run()) {
                return opened.failure();
            }
            survey.unread.push_back(opened.failure());
            continue;
        }
        if (!opened.value()) {
            continue; // no WAD
        }
        EntryWad& wad = *opened.value();
        const std::vector<std::int32_t> markers = level_markers(wad.wad);
        const std::vector<PlannedRead> names =
            options.paper ? name_source_reads(wad.wad) : std::vector<PlannedRead>();
        plan_level_reads(wad.wad, markers, names);
        if (options.paper) {
            add_wad_names(wad.wad, survey.names, survey.name_budget);
        }
        archive.settle(wad);
        for (const std::int32_t marker : markers) {
            survey.levels.push_back({wad.wad.entry(marker).name(), p, marker});
        }
        survey.root_wads[p] = std::move(opened.value());
    }
    return survey;
}

/// The level of an archive's map: the first level of the map's WAD, whatever its marker
/// is called, read under the map's name; on a named paper with the title the map's WAD and
/// then the archive give it.
Result<MapLevel> read_map(Archive& archive, const LevelPlace& map, const GameClues& clues,
                          ArchiveSurvey& survey, const MapOptions& options) {
    auto opened = archive.open_wad(map.entry, false);
    if (!opened.ok()) {
        return opened.failure();
    }
    EntryWad& wad = *opened.value();
    const std::vector<std::int32_t> markers = level_markers(wad.wad);
    if (markers.empty()) {
        return Failure{FailureKind::input, archive.shown_entry(map.entry) + " holds no level."};
    }
    const std::vector<PlannedRead> names =
        options.paper ? name_source_reads(wad.wad) : std::vector<PlannedRead>();
    plan_level_reads(wad.wad, std::span(markers.data(), 1), names);
    LevelNames own;
    if (options.paper) {
        add_wad_names(wad.wad, own, survey.name_budget);
    }
    auto level = read_entry_level(archive, wad, markers.front(), map.name, clues, options);
    if (level.ok()) {
        // The archive's names as read after the map's own: they win over the map's.
        level.value().title = own.title(map.name, survey.names).value_or("");
    }
    return level;
}

/// A level of the survey: a map, or a root WAD's level with the archive's title for it.
Result<MapLevel> read_archive_level(Archive& archive, const std::vector<LevelPlace>& places,
                                    const GameClues& clues, ArchiveSurvey& survey,
                                    const ArchiveLevel& level, const MapOptions& options) {
    std::optional<EntryWad>& root = survey.root_wads[level.place];
    if (!root) {
        return read_map(archive, places[level.place], clues, survey, options);
    }
    auto read = read_entry_level(archive, *root, level.marker, level.name, clues, options);
    if (read.ok()) {
        read.value().title = survey.names.title(level.name).value_or("");
    }
    return read;
}

/// Every level of the archive, a page each, in the order of its entries' names; a level
/// two entries give is drawn once, from the later.
int run_archive_atlas(Archive& archive, const std::vector<LevelPlace>& places,
                      const GameClues& clues, std::vector<Failure> left_out,
                      const MapOptions& options, OutputSink& out, OutputSink& err) {
    auto surveyed = survey_archive(archive, places, options);
    if (!surveyed.ok()) {
        return report(surveyed.failure(), out, err);
    }
    ArchiveSurvey& survey = surveyed.value();
    left_out.insert(left_out.end(), survey.unread.begin(), survey.unread.end());
    const std::vector<ArchiveLevel>& levels = survey.levels;
    std::vector<ArchiveLevel> drawn;
    {
        // The levels by name, each name's in their order: from its last level back, the
        // place of the later levels of the name, none where they come from several places.
        // A sort, whose cost no choice of names can raise.
        std::vector<std::size_t> by_name(levels.size());
        for (std::size_t i = 0; i < levels.size(); ++i) {
            by_name[i] = i;
        }
        std::stable_sort(by_name.begin(), by_name.end(), [&](std::size_t a, std::size_t b) {
            return levels[a].name < levels[b].name;
        });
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
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (!given_later[i]) {
                drawn.push_back(levels[i]);
            }
        }
    }
    if (drawn.empty() && left_out.empty()) {
        return report(Failure{FailureKind::input,
                              printable(to_upper_ascii(options.wad_file)) + " holds no level."},
                      out, err);
    }
    std::vector<std::string> names;
    std::vector<std::string> titles;
    for (const ArchiveLevel& level : drawn) {
        names.push_back(level.name);
        // A map's own WAD may name it too, but is read only for its page.
        titles.push_back(survey.names.title(level.name).value_or(""));
    }
    // A root WAD's damage is told once, with its first level left out; its other levels
    // are left out in silence.
    std::vector<bool> told(places.size());
    return write_atlas(
        names, titles,
        [&](std::size_t page) -> Result<MapLevel> {
            const ArchiveLevel& level = drawn[page];
            auto read = read_archive_level(archive, places, clues, survey, level, options);
            const std::optional<EntryWad>& root = survey.root_wads[level.place];
            if (!read.ok() && root && *root->damage) {
                if (told[level.place]) {
                    return Failure{FailureKind::told_before, {}};
                }
                told[level.place] = true;
            }
            return read;
        },
        left_out, options, out, err);
}

/// The one level named: from the last entry, in the order of their names, that gives it.
Result<MapLevel> read_named_level(Archive& archive, const std::vector<LevelPlace>& places,
                                  const GameClues& clues, const MapOptions& options,
                                  const std::string& shown_name) {
    auto surveyed = survey_archive(archive, places, options);
    if (!surveyed.ok()) {
        return surveyed.failure();
    }
    ArchiveSurvey& survey = surveyed.value();
    for (auto level = survey.levels.rbegin(); level != survey.levels.rend(); ++level) {
        if (level->name == options.level_name) {
            return read_archive_level(archive, places, clues, survey, *level, options);
        }
    }
    // A WAD at the root that cannot be read may or may not give the level: its failure is
    // told only when no other entry gives it.
    if (!survey.unread.empty()) {
        return survey.unread.front();
    }
    if (survey.levels.empty()) {
        return Failure{FailureKind::input, shown_name + " holds no level."};
    }
    return Failure{FailureKind::unknown_level, "Unknown level: " + printable(options.level_name)};
}

/// A ZIP or 7z archive: its entries listed, one level drawn, or every level an atlas page.
int run_archive(std::unique_ptr<WadSource> source, const MapOptions& options, OutputSink& out,
                OutputSink& err) {
    const std::string shown_name = printable(to_upper_ascii(options.wad_file));
    auto opened = Archive::open(std::move(source), shown_name);
    if (!opened.ok()) {
        return report(opened.failure(), out, err);
    }
    Archive& archive = *opened.value();
    if (options.directory_listing) {
        list_archive(archive, out);
        return finish_output(out, err);
    }
    std::vector<Failure> left_out;
    const std::vector<LevelPlace> places = archive.places(left_out);
    GameClues clues{options.game, {}};
    if (!options.game) {
        if (const auto gameinfo =
                archive.root_text("GAMEINFO", static_cast<std::size_t>(gameinfo_limit))) {
            clues.container = game_of_gameinfo(*gameinfo);
        }
    }
    if (options.all_levels) {
        return run_archive_atlas(archive, places, clues, std::move(left_out), options, out, err);
    }
    auto level = read_named_level(archive, places, clues, options, shown_name);
    if (!level.ok()) {
        return report(level.failure(), out, err);
    }
    make_writer(options, out)->write_level(level.value());
    return finish_output(out, err);
}

/// run_quon, but for memory that runs out where no size is known.
int run_command(std::span<const std::string> args, OutputSink& out, OutputSink& err,
                const SourceOpener& open) {
    MapOptions options = parse_command_line(args);
    if (options.show_help) {
        print_usage(err);
        err.flush();
        return 1;
    }
    // The values of /P and /G; where both are bad, the first on the command line is told.
    std::optional<std::pair<std::size_t, Failure>> bad;
    if (options.paper_text) {
        options.paper = find_paper(*options.paper_text);
        if (!options.paper) {
            bad = {options.paper_at,
                   Failure{FailureKind::input,
                           "Unknown paper: " + printable(*options.paper_text) +
                               ". Give LETTER, LEGAL, TABLOID, A5, A4, A3, A2, A1, A0 or a size "
                               "WxH in points from 144 to 14400, such as 600x800."}};
        }
    }
    if (options.game_text) {
        options.game = game_named(*options.game_text);
        if (!options.game && (!bad || options.game_at < bad->first)) {
            bad = {options.game_at,
                   Failure{FailureKind::input, "Unknown game: " + printable(*options.game_text) +
                                                   ". Give DOOM, HERETIC, HEXEN, STRIFE or CHEX."}};
        }
    }
    if (options.format_text) {
        const auto format = format_named(*options.format_text);
        if (format) {
            options.format = *format;
        } else if (!bad || options.format_at < bad->first) {
            bad = {options.format_at, Failure{FailureKind::input,
                                              "Unknown format: " + printable(*options.format_text) +
                                                  ". Give PS, PDF or SVG."}};
        }
    }
    if (bad) {
        return report(bad->second, out, err, help_hint);
    }
    // An SVG document holds one page.
    if (options.format == Format::svg && options.all_levels && !options.directory_listing) {
        return report(Failure{FailureKind::input, "An atlas is written as PS or PDF; give /L "
                                                  "LEVEL to draw one level as SVG."},
                      out, err);
    }
    // A DOS-era doom.wad is often copied as it was named.
    std::error_code missing;
    if (options.wad_file == "doom.wad" && !std::filesystem::exists("doom.wad", missing) &&
        std::filesystem::exists("DOOM.WAD", missing)) {
        options.wad_file = "DOOM.WAD";
    }
    auto source = open(options.wad_file);
    if (!source.ok()) {
        return report(source.failure(), out, err, help_hint);
    }
    if (starts_as_archive(*source.value())) {
        return run_archive(std::move(source.value()), options, out, err);
    }
    auto opened = read_wad(std::move(source.value()), options.wad_file,
                           printable(to_upper_ascii(options.wad_file)));
    if (!opened.ok()) {
        return report(opened.failure(), out, err, help_hint);
    }
    WadDirectory& wad = opened.value();
    if (options.directory_listing) {
        list_directory(wad, out);
        return finish_output(out, err);
    }
    if (options.all_levels) {
        return run_atlas(wad, options, out, err);
    }
    const std::int32_t marker = find_level(wad, options.level_name);
    if (marker < 0) {
        return report(
            Failure{FailureKind::unknown_level, "Unknown level: " + printable(options.level_name)},
            out, err);
    }
    const WadReading reading = start_reading(wad, std::span(&marker, 1), options);
    auto level = read_level_at(wad, marker, options.level_name, reading.clues, options.colour,
                               options.paper.has_value(), options.links);
    if (!level.ok()) {
        return report(level.failure(), out, err);
    }
    level.value().title = reading.names.title(options.level_name).value_or("");
    make_writer(options, out)->write_level(level.value());
    return finish_output(out, err);
}

} // namespace

int run_quon(std::span<const std::string> args, OutputSink& out, OutputSink& err,
             const SourceOpener& open) {
    try {
        return run_command(args, out, err, open);
    } catch (const std::bad_alloc&) {
        return end_out_of_memory(FailureKind::level_memory, memory_text, AtlasProgress{}, nullptr,
                                 out, err);
    }
}

} // namespace quon
