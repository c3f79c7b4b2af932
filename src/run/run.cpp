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

} // namespace

int run_quon(std::span<const std::string> args, OutputSink& out, OutputSink& err,
             const SourceOpener& open) {
    const MapOptions options = parse_command_line(args);
    if (options.show_help) {
        print_usage(err);
        err.flush();
        return 1;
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
    auto level = read_level(wad, options.level_name);
    if (!level.ok()) {
        return report(level.failure(), out, err);
    }
    write_map(level.value(), options, out);
    return finish_output(out, err);
}

} // namespace quon
