#include <cstring>
#include <filesystem>
#include <new>

#include "../level/level_source.h"
#include "../page/page.h"
#include "../pdf/pdf_writer.h"
#include "../ps/map_writer.h"
#include "../svg/svg_writer.h"
#include "../wad/archive.h"
#include "about.h"
#include "level_list.h"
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
std::unique_ptr<DocumentWriter> make_writer(const RunOptions& options, OutputSink& out) {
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

/// Tells the failures of the levels the source left out; whether it left none out.
bool tell_left_out(const LevelSource& levels, OutputSink& err) {
    for (const Failure& failure : levels.left_out()) {
        tell(failure, err);
    }
    return levels.left_out().empty();
}

/// write_atlas, but for memory that runs out where no size is known.
int write_atlas_pages(LevelSource& levels, DocumentWriter& writer, OutputSink& out, OutputSink& err,
                      AtlasProgress& progress) {
    int& pages = progress.pages;
    bool& started = progress.started;
    bool latin1 = false;
    bool all_drawn = tell_left_out(levels, err);
    const std::vector<LevelListing>& listed = levels.levels();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        auto level = levels.read(i);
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
            std::vector<std::string> headings;
            headings.reserve(listed.size());
            for (const LevelListing& page : listed) {
                headings.push_back(page.title.empty() ? page.name : page.title);
            }
            latin1 = writer.begin_atlas(headings);
            started = true;
        }
        std::string& title = level.value().title;
        if (title.empty()) {
            title = listed[i].title;
        }
        // A title only the page's own reading found (a map's own WAD names it) cannot use
        // the Latin-1 font when the document's start did not set it up.
        if (!latin1 && needs_latin1(title)) {
            title = !needs_latin1(listed[i].title) ? listed[i].title : std::string();
        }
        writer.atlas_page(level.value(), listed[i].name, ++pages);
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
/// message, as are those the source leaves out; the document is complete whatever is
/// left out, and is not written when no level can be drawn. Memory that runs out,
/// wherever it does, ends the run with a complete document.
int write_atlas(LevelSource& levels, const RunOptions& options, OutputSink& out, OutputSink& err) {
    if (auto failure = levels.choose_all()) {
        return report(*failure, out, err);
    }
    const auto writer = make_writer(options, out);
    AtlasProgress progress;
    try {
        return write_atlas_pages(levels, *writer, out, err, progress);
    } catch (const std::bad_alloc&) {
        return end_out_of_memory(FailureKind::level_memory, memory_text, progress, writer.get(),
                                 out, err);
    }
}

/// How a level's format is listed: "Doom", "Hexen", "UDMF zdoom".
std::string format_text(const MapLevel& level) {
    switch (level.format) {
    case LevelFormat::doom:
        return "Doom";
    case LevelFormat::hexen:
        return "Hexen";
    case LevelFormat::udmf:
        break;
    }
    return level.udmf_namespace.empty() ? "UDMF" : "UDMF " + level.udmf_namespace;
}

/// The levels the atlas would draw, a line each, in its order; a level that cannot be read
/// is left out with its message, as the atlas leaves it out.
int list_levels(LevelSource& levels, OutputSink& out, OutputSink& err) {
    if (auto failure = levels.choose_all()) {
        return report(*failure, out, err);
    }
    bool all_listed = tell_left_out(levels, err);
    const std::vector<LevelListing>& listed = levels.levels();
    for (std::size_t i = 0; i < listed.size(); ++i) {
        auto level = levels.read(i);
        if (!level.ok()) {
            if (level.failure().ends_run()) {
                out.flush();
                return report(level.failure(), out, err);
            }
            tell(level.failure(), err);
            all_listed = false;
            continue;
        }
        const MapLevel& read = level.value();
        const ListedLevel line{listed[i].name, format_text(read), game_title(read.game),
                               read.title.empty() ? listed[i].title : read.title, levels.entry(i)};
        write_level_list(std::span(&line, 1), out);
    }
    err.flush();
    const int status = finish_output(out, err);
    return status != 0 ? status : all_listed ? 0 : 1;
}

/// The levels of the file, a WAD or an archive; a failure is told here.
std::unique_ptr<LevelSource> open_levels(std::unique_ptr<WadSource> source,
                                         const RunOptions& options, OutputSink& out,
                                         OutputSink& err, int& status) {
    const std::string shown_name = printable_name(options.wad_file);
    // The level listing names each level's title, with or without a paper, and draws nothing.
    const bool listing_levels = options.directory_listing && options.all_levels;
    const LevelReading reading =
        listing_levels ? LevelReading{options.game, true, false, false, false}
                       : LevelReading{options.game, options.paper.has_value(), options.colour,
                                      options.paper.has_value(), options.links};
    if (starts_as_archive(*source)) {
        auto opened = archive_levels(std::move(source), shown_name, reading);
        if (!opened.ok()) {
            status = report(opened.failure(), out, err);
            return nullptr;
        }
        return std::move(opened.value());
    }
    auto opened = read_wad(std::move(source), options.wad_file, shown_name);
    if (!opened.ok()) {
        status = report(opened.failure(), out, err, help_hint);
        return nullptr;
    }
    return wad_levels(std::move(opened.value()), shown_name, reading);
}

/// run_quon, but for memory that runs out where no size is known.
int run_command(std::span<const std::string> args, OutputSink& out, OutputSink& err,
                const SourceOpener& open) {
    RunOptions options = parse_command_line(args);
    options.program = program_text;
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
    int status = 1;
    const std::unique_ptr<LevelSource> levels =
        open_levels(std::move(source.value()), options, out, err, status);
    if (!levels) {
        return status;
    }
    if (options.directory_listing && options.all_levels) {
        return list_levels(*levels, out, err);
    }
    if (options.directory_listing) {
        levels->list(out);
        return finish_output(out, err);
    }
    if (options.all_levels) {
        return write_atlas(*levels, options, out, err);
    }
    if (auto failure = levels->choose(options.level_name)) {
        // The levels that are there, named after the one that is not.
        const std::string hint =
            failure->kind == FailureKind::unknown_level
                ? levels_hint(printable_name(options.wad_file), levels->level_names())
                : std::string();
        return report(*failure, out, err, hint);
    }
    auto level = levels->read(0);
    if (!level.ok()) {
        return report(level.failure(), out, err);
    }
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
