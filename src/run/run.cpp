#include <cstring>

#include "../ps/map_writer.h"
#include "options.h"

namespace quon {
namespace {

constexpr const char* help_hint = "Type QUON /? for help.\n";

int report(const Failure& failure, OutputSink& out, OutputSink& err) {
    OutputSink& sink = failure.stream == Stream::standard_output ? out : err;
    sink.put(failure.message);
    sink.flush();
    return failure.status;
}

/// A document or listing that did not reach standard output in full is no success.
int finish_output(OutputSink& out, OutputSink& err) {
    if (out.flush()) {
        return 0;
    }
    err.put("Error: Could not write to standard output: ");
    err.put(std::strerror(out.error()));
    err.put("\n");
    err.flush();
    return 1;
}

/// Every level of the WAD, a page each. A level that cannot be drawn is left out with its
/// message; the document is complete whatever is left out, and is not written when no
/// level can be drawn.
int run_atlas(WadDirectory& wad, const MapOptions& options, OutputSink& out, OutputSink& err) {
    const std::vector<std::int32_t> markers = level_markers(wad);
    if (markers.empty()) {
        err.put("Error: " + printable(to_upper_ascii(options.wad_file)) + " holds no level.\n");
        err.flush();
        return 1;
    }
    plan_level_reads(wad, markers);
    int pages = 0;
    bool started = false;
    bool all_drawn = true;
    for (const std::int32_t marker : markers) {
        const std::string name = wad.entry(marker).name();
        auto level = read_level_at(wad, marker, name);
        if (!level.ok()) {
            const Failure& failure = level.failure();
            if (failure.status == 255) {
                // Out of memory: the run ends as a single map's would. Pages already
                // written still get their ending, and the message then goes with the
                // other messages.
                if (!started) {
                    return report(failure, out, err);
                }
                write_atlas_end(pages, out);
                finish_output(out, err);
                return report(Failure{failure.message, Stream::standard_error, 255}, out, err);
            }
            err.put(failure.message);
            all_drawn = false;
            continue;
        }
        if (!started) {
            write_atlas_start(options, out);
            started = true;
        }
        write_atlas_page(level.value(), name, ++pages, options, out);
    }
    if (!started) {
        err.flush();
        return 1;
    }
    write_atlas_end(pages, out);
    const int status = finish_output(out, err);
    err.flush();
    return status != 0 ? status : all_drawn ? 0 : 1;
}

} // namespace

int run_quon(std::span<const std::string> args, OutputSink& out, OutputSink& err,
             const SourceOpener& open) {
    MapOptions options = parse_command_line(args);
    if (options.show_help) {
        print_usage(err);
        err.flush();
        return 1;
    }
    if (options.paper_text) {
        options.paper = find_paper(*options.paper_text);
        if (!options.paper) {
            err.put("Error: Unknown paper: " + printable(*options.paper_text) +
                    ". Give LETTER, LEGAL, TABLOID, A5, A4, A3, A2, A1, A0 or a size such as "
                    "600x800 in points.\n");
            err.put(help_hint);
            err.flush();
            return 1;
        }
    }
    auto opened = open_wad(options.wad_file, open);
    if (!opened.ok()) {
        Failure failure = opened.failure();
        failure.message += help_hint;
        return report(failure, out, err);
    }
    WadDirectory& wad = opened.value();
    if (options.directory_listing) {
        list_directory(wad, out);
        return finish_output(out, err);
    }
    if (options.all_levels) {
        return run_atlas(wad, options, out, err);
    }
    auto level = read_level(wad, options.level_name);
    if (!level.ok()) {
        return report(level.failure(), out, err);
    }
    write_map(level.value(), options, out);
    return finish_output(out, err);
}

} // namespace quon
