// Fuzz target over the whole run. The first two bytes choose the options, the rest is the
// WAD file:
//   byte 0, bits 0-7: /D, /S1, /S3, /S4, /MUL, /NO, /NM, /NS
//   byte 1: bit 7 set gives /L with the name of directory entry (byte 1 & 0x7F) modulo
//           the entry count; else bit 6 set makes the rest the TEXTMAP text of a UDMF
//           level MAP01, drawn with /L MAP01; otherwise the default level E1M1.
//           Bit 5 set adds /ALL: every level, a page each. Bit 2 set (without bit 7)
//           packs the WAD in an archive, in the layout bits 0-1 choose. Bit 3 adds /C.
//           Bit 4 set (without bit 7) runs the same bytes again as a stream.
// Every input must end in one of the run's outcomes, checked here:
//   status 0: a complete document ending in "showpage", or a complete listing; stderr empty;
//   with /ALL: a complete atlas, ending in "%%EOF", and one message line per level left
//   out (status 1 when any is); no atlas only with a one-line message;
//   status 255: the one-line allocation message on stdout, nothing on stderr;
//   other status: nothing on stdout, a one-line message on stderr (plus the help hint
//   after an open failure), or the usage screen.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "level_formats.h"
#include "support/test_wad.h"

namespace {

/// Inputs past this size add no new paths, only time.
constexpr std::size_t max_input = 1 << 20;

void require(bool condition, const char* what, const std::string& out, const std::string& err,
             int status) {
    if (!condition) {
        std::fprintf(stderr, "property broken: %s (status %d)\nstdout: %.300s\nstderr: %.300s\n",
                     what, status, out.c_str(), err.c_str());
        std::abort();
    }
}

std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

/// Whether each line of the text is a message of its own.
bool every_line_is_an_error(const std::string& text) {
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        if (text.compare(at, 7, "Error: ") != 0) {
            return false;
        }
    }
    return true;
}

/// Whether each line of /D /ALL's text is a level's: a name, a format, a game and a title,
/// and perhaps an entry, tab-separated; none for a WAD without levels.
bool every_line_lists_a_level(const std::string& text) {
    if (!text.empty() && !ends_with(text, "\n")) {
        return false;
    }
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        const std::size_t end = text.find('\n', at);
        const auto tabs = std::count(text.begin() + static_cast<std::ptrdiff_t>(at),
                                     text.begin() + static_cast<std::ptrdiff_t>(end), '\t');
        if (tabs != 3 && tabs != 4) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > max_input) {
        return 0;
    }
    const std::uint8_t option_bits = data[0];
    const std::uint8_t level_choice = data[1];
    const bool udmf = (level_choice & 0xC0) == 0x40;
    std::vector<std::uint8_t> wad(data + 2, data + size);
    if (udmf) {
        quon::build::WadBuilder builder;
        quon::build::add_udmf_level(builder, "MAP01", std::string(wad.begin(), wad.end()));
        wad = builder.build();
    }
    if ((level_choice & 0x84) == 0x04) {
        // The WAD inside an archive as mods ship them, in one of four layouts.
        using quon::build::ArchiveKind;
        const std::string map = udmf ? "maps/MAP01.wad" : "maps/E1M1.wad";
        const std::vector<std::uint8_t> readme = {'h', 'i'};
        switch (level_choice & 0x03) {
        case 0: // a mod's map
            wad = quon::build::write_archive({{map, wad}}, ArchiveKind::zip_stored);
            break;
        case 1: // a WAD at the root beside its readme
            wad = quon::build::write_archive({{"mod.txt", readme}, {"mod.wad", wad}},
                                             ArchiveKind::seven_zip);
            break;
        case 2: // zipped with its top folder, the WAD both as a map and at the root
            wad = quon::build::write_archive(
                {{"mod/" + map, wad}, {"mod/mod.wad", wad}, {"__MACOSX/mod/._mod.wad", readme}},
                ArchiveKind::zip_deflated);
            break;
        default: // one map given twice, in two cases
            wad = quon::build::write_archive({{map, wad}, {"MAPS/" + map.substr(5), wad}},
                                             ArchiveKind::seven_zip);
            break;
        }
    }
    const quon::SourceOpener opener = quon::test::memory_opener(wad);

    std::vector<std::string> args = {"quon", "/W", "fuzz.wad"};
    if (udmf) {
        args.insert(args.end(), {"/L", "MAP01"});
    }
    const bool atlas = (level_choice & 0x20) != 0;
    if (atlas) {
        args.push_back("/ALL");
    }
    if ((level_choice & 0x08) != 0) {
        args.push_back("/C");
    }
    const bool paged = (level_choice & 0x10) != 0;
    if (paged) {
        // A page laid out with its key, scale bar and legend on a small paper.
        args.insert(args.end(), {"/P", "300x144"});
    }
    const char* const flags[] = {"/D", "/S1", "/S3", "/S4", "/MUL", "/NO", "/NM", "/NS"};
    for (int bit = 0; bit < 8; ++bit) {
        if (option_bits & (1 << bit)) {
            args.push_back(flags[bit]);
        }
    }
    if (level_choice & 0x80) {
        auto directory = quon::open_wad("fuzz.wad", opener);
        if (directory.ok() && directory.value().entry_count > 0) {
            const auto index =
                static_cast<std::int32_t>((level_choice & 0x7F) % directory.value().entry_count);
            std::string name = directory.value().entry(index).name();
            if (!name.empty()) {
                args.push_back("/L");
                args.push_back(name);
            }
        }
    }

    quon::StringSink out;
    quon::StringSink err;
    const int status = quon::run_quon(args, out, err, opener);
    const std::string& out_text = out.text();
    const std::string& err_text = err.text();

    if ((level_choice & 0x90) == 0x10) {
        // The same bytes as a stream read forward, as from a pipe, give the same run.
        const quon::SourceOpener stream =
            [&wad](const std::string&) -> quon::Result<std::unique_ptr<quon::WadSource>> {
            std::FILE* file = std::tmpfile();
            if (file == nullptr ||
                (!wad.empty() && std::fwrite(wad.data(), 1, wad.size(), file) != wad.size())) {
                std::abort();
            }
            std::rewind(file);
            return quon::make_stream_source(file, true);
        };
        quon::StringSink stream_out;
        quon::StringSink stream_err;
        const int stream_status = quon::run_quon(args, stream_out, stream_err, stream);
        // Past the 1 GiB read from a stream, the file's message differs.
        const bool past_limit =
            stream_err.text().find("that quon reads from a stream.\n") != std::string::npos;
        require(past_limit ? stream_status == 1 && stream_out.text().empty()
                           : stream_status == status && stream_out.text() == out_text &&
                                 stream_err.text() == err_text,
                "a stream read otherwise than the file", stream_out.text() + "\n---\n" + out_text,
                stream_err.text() + "\n---\n" + err_text, stream_status);
    }
    const bool listing = option_bits & 1;
    const bool usage = err_text.rfind("\nQUON: The Vellograph", 0) == 0;

    // The other formats: the same run, messages and status, with a complete document of
    // their own where the PostScript is one.
    for (const char* format : {"PDF", "SVG"}) {
        std::vector<std::string> format_args = args;
        format_args.insert(format_args.end(), {"/F", format});
        quon::StringSink format_out;
        quon::StringSink format_err;
        const int format_status = quon::run_quon(format_args, format_out, format_err, opener);
        const std::string& text = format_out.text();
        const bool svg = format[0] == 'S';
        if (svg && atlas && !listing && !usage) {
            require(format_status == 1 && text.empty() &&
                        format_err.text().rfind("Error: An atlas is written as PS or PDF", 0) == 0,
                    "an SVG atlas not refused", text, format_err.text(), format_status);
            continue;
        }
        require(format_status == status && format_err.text() == err_text,
                "another format, another run", text, format_err.text(), format_status);
        if (out_text.rfind("%!", 0) != 0) {
            require(text == out_text, "another format, another listing or message", text,
                    format_err.text(), format_status);
        } else if (svg) {
            require(text.rfind("<?xml ", 0) == 0 && ends_with(text, "</svg>\n"), "incomplete SVG",
                    text, format_err.text(), format_status);
        } else {
            require(text.rfind("%PDF-1.4\n", 0) == 0 && ends_with(text, "\n%%EOF\n"),
                    "incomplete PDF", text, format_err.text(), format_status);
        }
    }

    if (atlas && !listing && !usage && !out_text.empty() && status != 0) {
        // Levels left out, each with one line, around a complete atlas.
        require(status == 1 || status == 255, "unexpected status", out_text, err_text, status);
        require(out_text.rfind("%!PS-Adobe-3.0\n", 0) == 0 && ends_with(out_text, "\n%%EOF\n"),
                "incomplete atlas", out_text, err_text, status);
        require(!err_text.empty() && ends_with(err_text, "\n") && every_line_is_an_error(err_text),
                "atlas without its messages", out_text, err_text, status);
    } else if (status == 0 && atlas && !listing) {
        require(err_text.empty(), "success with a message", out_text, err_text, status);
        require(out_text.rfind("%!PS-Adobe-3.0\n", 0) == 0 && ends_with(out_text, "\n%%EOF\n"),
                "incomplete atlas", out_text, err_text, status);
    } else if (status == 0) {
        require(err_text.empty(), "success with a message", out_text, err_text, status);
        if (listing && atlas) {
            require(every_line_lists_a_level(out_text), "incomplete level listing", out_text,
                    err_text, status);
        } else if (listing) {
            // A WAD without entries lists nothing.
            require(out_text.empty() ||
                        (ends_with(out_text, "\n") && out_text.rfind("Item=", 0) == 0),
                    "incomplete listing", out_text, err_text, status);
        } else {
            // On a named paper a single page is a DSC document, as an atlas is.
            require(paged ? out_text.rfind("%!PS-Adobe-3.0\n", 0) == 0 &&
                                ends_with(out_text, "\n%%EOF\n")
                          : out_text.rfind("%!\n", 0) == 0 && ends_with(out_text, "\nshowpage\n"),
                    "incomplete document", out_text, err_text, status);
        }
    } else if (status == 255) {
        // On standard output for a level's bytes, on standard error for a directory's.
        const std::string& message = out_text.empty() ? err_text : out_text;
        require(
            (out_text.empty() || err_text.empty()) && lines(message) == 1 &&
                (message.rfind("Error: Could not allocate ", 0) == 0 ||
                 message.find(" could not be given memory to decompress.\n") != std::string::npos),
            "allocation failure not alone", out_text, err_text, status);
    } else if (listing && atlas && !usage && !out_text.empty()) {
        // Levels left out of the level listing, each with one line.
        require(status == 1, "unexpected status", out_text, err_text, status);
        require(every_line_lists_a_level(out_text) && every_line_is_an_error(err_text),
                "level listing without its messages", out_text, err_text, status);
    } else {
        require(status == 1, "unexpected status", out_text, err_text, status);
        require(out_text.empty(), "failure with output", out_text, err_text, status);
        // A directory entry named "/?" taken by /L is also tested as /?: the usage screen.
        const bool with_hint = ends_with(err_text, "Type QUON /? for help.\n") ||
                               (err_text.rfind("Unknown level: ", 0) == 0 &&
                                (ends_with(err_text, "; give one with /L, or /ALL for all.\n") ||
                                 ends_with(err_text, " has no levels.\n")));
        // An atlas of no page: each level's message, and no document.
        const bool left_out = atlas && !listing && !with_hint && !err_text.empty() &&
                              ends_with(err_text, "\n") && every_line_is_an_error(err_text);
        require(usage || left_out ||
                    (ends_with(err_text, "\n") && lines(err_text) == (with_hint ? 2u : 1u)),
                "failure message not one line", out_text, err_text, status);
    }
    return 0;
}
