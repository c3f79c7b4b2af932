#pragma once

#include <string>
#include <vector>

#include "run/options.h"
#include "wad/wad.h"
#include "wad_builder.h"

namespace quon::test {

/// An opener that serves the same in-memory WAD under any name.
inline SourceOpener memory_opener(const build::Bytes& wad) {
    return [wad](const std::string&) -> Result<std::unique_ptr<WadSource>> {
        return std::unique_ptr<WadSource>(std::make_unique<MemorySource>(wad));
    };
}

/// A small valid level; tests replace the lumps they are about.
inline build::Level basic_level() {
    build::Level level;
    level.vertexes = build::vertexes({{0, 0}, {64, 0}});
    level.linedefs = build::linedefs({{0, 1, 0x0001, 0}});
    level.sidedefs = build::sidedefs({{0}});
    level.sectors = build::sectors({{0}});
    level.things = build::things({{0, 0, 0, 0, 0}});
    level.blockmap = build::blockmap({0, 0, 1, 1});
    return level;
}

inline build::Bytes wad_with_level(const build::Level& level, const std::string& name = "E1M1") {
    return build::WadBuilder().level(name, level).build();
}

struct RunOutput {
    std::string out;
    std::string err;
    int status = -1;
};

/// Runs the whole program over an in-memory WAD; args exclude the program's name.
inline RunOutput run_on(const build::Bytes& wad, std::vector<std::string> args) {
    args.insert(args.begin(), "quon");
    StringSink out;
    StringSink err;
    RunOutput result;
    result.status = run_quon(args, out, err, memory_opener(wad));
    result.out = out.text();
    result.err = err.text();
    return result;
}

/// The document's lines after the prologue's last "} def" and before "showpage".
inline std::string drawn_lines(const std::string& document) {
    const std::string prologue_end = "    grestore\n} def\n";
    const auto from = document.rfind(prologue_end);
    const auto to = document.rfind("showpage\n");
    if (from == std::string::npos || to == std::string::npos || to < from) {
        return "<no document>";
    }
    const auto begin = from + prologue_end.size();
    return document.substr(begin, to - begin);
}

} // namespace quon::test
