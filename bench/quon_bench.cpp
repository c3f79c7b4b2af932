// Benchmark: makes its own levels, runs quon on each and prints a table of wall time
// against `cat` of the same document, instructions per byte (callgrind) and peak memory;
// last, a summary of the figures that tell how fast quon is.
//   quon_bench QUON [RUNS] [--targets] [--markdown [FILE]]
// --targets runs only the rows that have targets; --markdown also writes them as a Markdown
// table into FILE (bench/RESULTS.md by default).
// Needs valgrind for the instruction counts (the column shows "-" without it).
// Not a test: it prints figures and passes no judgement.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "crowded_points.h"
#include "level_formats.h"

namespace fs = std::filesystem;
using namespace quon::build;

namespace {

// What one child process cost: wall time in seconds, peak resident memory in KiB and exit code.
// The status stays -1 for a child that a signal ended, so callers that compare it with 0 see a
// failure there as well.
struct Run {
    double seconds = 0;
    long peak_kib = 0;
    int status = -1;
};

/// Runs argv with standard output sent to out_path; times it and reads its peak memory.
Run run_child(const std::vector<std::string>& argv, const std::string& out_path) {
    // The clock starts before fork, so the time takes in fork, exec and the child's exit. quon and
    // cat go through the same steps, which keeps their ratio a comparison of like with like.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // O_TRUNC matters because callers use one path again and again (doc.ps, cost.ps): without
        // it a shorter document would keep the tail of a longer one before it, and its size would
        // be wrong.
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        dup2(null, 2);
        std::vector<char*> args;
        // The pointers lead into the strings of argv, which stay in place until execvp replaces
        // the child's memory. execvp takes pointers to non-const char, hence the cast.
        for (const auto& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        // execvp finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        // A name without a slash, such as cat, valgrind or ps2pdf, is looked up in PATH; quon
        // comes as an absolute path.
        execvp(args[0], args.data());
        // Reached when execvp fails, for example because the program is not installed. _exit skips
        // the flushing of stdio buffers that were copied from the parent, whose pending output
        // would otherwise be printed twice. The parent sees status 127, a failure like any other.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this one child, where getrusage would give a figure over all
    // children waited for so far.
    wait4(pid, &status, 0, &usage);
    Run run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peak_kib = usage.ru_maxrss;
    // The exit code has a meaning only if the child exited by itself, so WIFEXITED is asked first.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Sorts its own copy, so the caller's order is kept. An even count gives the upper of the two
// middle values: of 4 values the one at index 2. The list must not be empty; callers add one value
// a run, and main keeps runs at 1 or more.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The three lists hold 10, 6 and 34 types, 50 together. make_level and random_shape_level draw
// from all of them; small_level leaves out start_types and places one thing of type 1 itself.
constexpr int monster_types[] = {7, 9, 16, 58, 3001, 3002, 3003, 3004, 3005, 3006};
constexpr int start_types[] = {1, 2, 3, 4, 11, 14};
constexpr int object_types[] = {5,    6,    8,    13,   17,   38,   39,   40,   2001,
                                2002, 2003, 2004, 2005, 2006, 2007, 2008, 2010, 2011,
                                2012, 2013, 2014, 2015, 2018, 2019, 2022, 2023, 2024,
                                2025, 2026, 2045, 2046, 2047, 2048, 2049};

/// A level of n vertexes, linedefs, sidedefs and things, with n / 16 sectors (at most
/// 4,000), every tenth of them secret. Lines mix blocking, secret and plain flags; things
/// cover every group and every presence bit.
Level make_level(int n) {
    std::vector<VertexRec> vertex_list;
    std::vector<LinedefRec> line_list;
    std::vector<SidedefRec> side_list;
    std::vector<SectorRec> sector_list;
    std::vector<ThingRec> thing_list;
    // 1,024 gives 64 sectors and 65,535 would give 4,095, which is cut to 4,000. The lower bound
    // of 1 keeps the remainder by sectors_wanted below from dividing by zero when n is under 16.
    const int sectors_wanted = std::clamp(n / 16, 1, 4000);
    for (int i = 0; i < n; ++i) {
        // A grid 256 points wide with a step of 64 units. Index 0 lies at (-8192, -8192) and index
        // 65,534 at (8064, 8128), so the largest level stays well inside signed 16-bit
        // coordinates.
        vertex_list.push_back({(i % 256) * 64 - 8192, (i / 256) * 64 - 8192});
    }
    constexpr int line_flags[] = {0x0001, 0x0004, 0x0020, 0x0021, 0x0000, 0x0081};
    for (int i = 0; i < n; ++i) {
        // Each line runs to the next vertex and the last one returns to vertex 0. Two lines in
        // three name the side after their own as second side, the others 0xFFFF. With n at most
        // 65,535 the highest real index is 65,534, so none collides with 0xFFFF.
        line_list.push_back(
            {i, (i + 1) % n, line_flags[i % 6], i, (i % 3 == 0) ? 0xFFFF : (i + 1) % n});
        side_list.push_back({i % sectors_wanted});
    }
    for (int i = 0; i < sectors_wanted; ++i) {
        sector_list.push_back({i % 10 == 0 ? 9 : 0});
    }
    std::vector<int> types(std::begin(monster_types), std::end(monster_types));
    types.insert(types.end(), std::begin(start_types), std::end(start_types));
    types.insert(types.end(), std::begin(object_types), std::end(object_types));
    // The type repeats every 50 things and the flags every 7. The two numbers share no factor, so
    // each pair of type and flags turns up within 350 things, and even the level of 1,024 holds
    // them all. A change to either list's length can break this.
    constexpr int thing_flags[] = {0x07, 0x17, 0x01, 0x02, 0x04, 0x0C, 0x06};
    for (int i = 0; i < n; ++i) {
        // The offset of -8160 against the vertexes' -8192 puts each thing 32 units in from a grid
        // point, in the middle of a grid square and not on a corner.
        thing_list.push_back({(i % 256) * 64 - 8160, (i / 256) * 64 - 8160, (i % 8) * 45,
                              types[static_cast<std::size_t>(i) % types.size()],
                              thing_flags[i % 7]});
    }
    // The last argument gives the BLOCKMAP's origin and its columns and rows. Doom's blocks are
    // 128 units wide, so 128 of them cover 16,384 units, from -8192 up to 8191, and the whole grid
    // fits.
    return level_from(vertex_list, line_list, side_list, sector_list, thing_list,
                      {-8192, -8192, 128, 128});
}

// Replaces whatever the path held, which lets target_rows write mapinfo.wad twice with different
// contents.
void write_bytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

/// A lump of a benchmark WAD: bytes, or filler of that many bytes written in pieces so
/// that the benchmark itself needs little memory.
struct BenchLump {
    std::string name;
    // Borrowed, not owned: add_level points it into a Level, which must outlive the list of lumps.
    // Null means filler, and with a filler of 0 the lump is an empty marker.
    const Bytes* bytes = nullptr;
    // Must stay 0 when bytes is set. size() would ignore it, yet write_wad would still write it
    // after the bytes, and the lumps behind would no longer lie at their offsets.
    std::int64_t filler = 0;
    std::int64_t size() const {
        return bytes != nullptr ? static_cast<std::int64_t>(bytes->size()) : filler;
    }
};

// Works out the whole directory from the lump sizes before it writes any data, so the file can be
// written straight through with the directory at either end. The loop that computes offsets and
// the loop that writes data must take the lumps in the same order.
void write_wad(const fs::path& path, const std::vector<BenchLump>& lumps, bool directory_first) {
    std::ofstream out(path, std::ios::binary);
    std::int64_t data_bytes = 0;
    for (const BenchLump& lump : lumps) {
        data_bytes += lump.size();
    }
    // A directory entry takes 16 bytes: 4 for the offset, 4 for the size and 8 for the name. The
    // header before everything takes 12.
    const auto directory_size = 16 * static_cast<std::int64_t>(lumps.size());
    Bytes header = {'P', 'W', 'A', 'D'};
    put_i32(header, static_cast<std::int64_t>(lumps.size()));
    // With two lumps of 100 bytes in all, the directory begins at 12 when it comes first and at
    // 112 when it comes last.
    put_i32(header, directory_first ? 12 : 12 + data_bytes);
    Bytes directory;
    // With the directory first, data begins behind it: for two lumps at 12 + 32 = 44.
    std::int64_t offset = directory_first ? 12 + directory_size : 12;
    // An empty marker does not move the offset, so it shares its offset with the lump that follows
    // it.
    for (const BenchLump& lump : lumps) {
        put_i32(directory, offset);
        put_i32(directory, lump.size());
        put_name(directory, lump.name);
        offset += lump.size();
    }
    const auto put = [&](const Bytes& bytes) {
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    };
    put(header);
    if (directory_first) {
        put(directory);
    }
    // One block of 16 MiB serves all filler lumps, so even a WAD of more than 200 MiB costs this
    // program no more than that block in memory.
    const Bytes piece(16 << 20, 0x5A);
    for (const BenchLump& lump : lumps) {
        if (lump.bytes != nullptr) {
            put(*lump.bytes);
        }
        // Writes full pieces and then a shorter last one: a lump of 6 MiB is a single short write.
        // Lumps with bytes have a filler of 0 and skip the loop.
        for (std::int64_t left = lump.filler; left > 0;) {
            const auto count =
                std::min<std::int64_t>(left, static_cast<std::int64_t>(piece.size()));
            out.write(reinterpret_cast<const char*>(piece.data()), count);
            left -= count;
        }
    }
    if (!directory_first) {
        put(directory);
    }
}

/// The level's lumps under the marker name.
void add_level(std::vector<BenchLump>& lumps, const std::string& name, const Level& level) {
    // The marker is empty and comes first, then six lumps that point into level; with the marker
    // that makes the 7 entries callers count for a level's directory. The level must stay alive
    // and unchanged until write_wad has run.
    lumps.insert(lumps.end(), {{name, nullptr, 0},
                               {"LINEDEFS", &level.linedefs},
                               {"VERTEXES", &level.vertexes},
                               {"BLOCKMAP", &level.blockmap},
                               {"SIDEDEFS", &level.sidedefs},
                               {"SECTORS", &level.sectors},
                               {"THINGS", &level.things}});
}

/// A WAD of filler_bytes in other lumps of 16 MiB, with the level's lumps at its end.
void write_large_wad(const fs::path& path, const Level& level, std::int64_t filler_bytes,
                     bool directory_first = false) {
    std::vector<BenchLump> lumps;
    // The division drops any rest, so filler_bytes should be a multiple of 16 MiB. 208 MiB gives
    // 13 lumps, FILL0 to FILL12, and callers use the same division to count the directory's
    // entries.
    for (std::int64_t i = 0; i < filler_bytes / (16 << 20); ++i) {
        lumps.push_back({"FILL" + std::to_string(i), nullptr, 16 << 20});
    }
    add_level(lumps, "E1M1", level);
    write_wad(path, lumps, directory_first);
}

/// What quon must hold: the directory and the six lumps.
std::int64_t level_bytes(const Level& level, std::int64_t directory_entries) {
    // For the level of 1,024 in the large WAD the directory has 7 + 13 = 20 entries and adds 320
    // bytes to the lumps. The filler is left out, since the run has no need to hold it.
    return directory_entries * 16 +
           static_cast<std::int64_t>(level.linedefs.size() + level.vertexes.size() +
                                     level.blockmap.size() + level.sidedefs.size() +
                                     level.sectors.size() + level.things.size());
}

/// Instructions quon executes for one run, from callgrind; -1 without valgrind.
long long instructions(const std::vector<std::string>& quon_args, const fs::path& work) {
    const fs::path out_file = work / "callgrind.out";
    std::vector<std::string> args = {"valgrind", "--tool=callgrind",
                                     "--callgrind-out-file=" + out_file.string()};
    args.insert(args.end(), quon_args.begin(), quon_args.end());
    // An old result must go first. If valgrind is missing or fails, no new file appears, and the
    // count of an earlier run would otherwise be returned as this one's; with the file gone the
    // function returns -1.
    fs::remove(out_file);
    // The child's status is not looked at here. Callers for whom a failed run must not count check
    // it beforehand, as cost() does.
    run_child(args, "/dev/null");
    std::ifstream in(out_file);
    std::string line;
    while (std::getline(in, line)) {
        // rfind with position 0 is a test for a prefix. The first of the two lines found gives the
        // count, and atoll skips the blanks after the colon.
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0) {
            return std::atoll(line.c_str() + line.find(':') + 1);
        }
    }
    return -1;
}

/// The smallest wall time, in seconds, of runs of argv with standard output to /dev/null.
double min_seconds(const std::vector<std::string>& argv, int runs) {
    // Starts above any real time, so the first run replaces it. The minimum suits short runs
    // because other work on the machine can add time to a run but hardly take any away.
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        best = std::min(best, run_child(argv, "/dev/null").seconds);
    }
    return best;
}

double mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

/// Peak resident memory of one run, in KiB. Measured by /usr/bin/time, whose child is
/// forked from a small process: a child forked from this benchmark would inherit its size.
long peak_memory_kib(const std::vector<std::string>& quon_args, const fs::path& work) {
    if (!fs::exists("/usr/bin/time")) {
        return -1;
    }
    const fs::path report = work / "time.out";
    // %M is the peak resident size in KiB. With -o the figure goes to a file of its own, apart
    // from anything quon writes to standard error.
    std::vector<std::string> args = {"/usr/bin/time", "-f", "%M", "-o", report.string()};
    args.insert(args.end(), quon_args.begin(), quon_args.end());
    // time exits with the status of the program it ran, so this catches a failed quon as well as a
    // failed time. The report would then begin with a line of words and not with the number read
    // below.
    if (run_child(args, "/dev/null").status != 0) {
        return -1;
    }
    std::ifstream in(report);
    long kib = -1;
    in >> kib;
    return kib;
}

/// Peak resident memory, in KiB, of quon reading a stream that feed (a shell command)
/// writes into its standard input.
long stream_peak_kib(const std::string& feed, const std::string& quon, const fs::path& work,
                     const std::string& options = "/D") {
    const fs::path report = work / "stream-time.out";
    // time stands in front of quon only, so the memory of the feeding command is not in the
    // figure. feed goes into the shell line as it is and must bring its own quotes; the two paths
    // are put in single quotes and so must not contain one.
    const std::string command = feed + " | /usr/bin/time -f %M -o '" + report.string() + "' '" +
                                quon + "' /W - " + options + " >/dev/null 2>&1";
    // The status is dropped, because a run that quon refuses still has a peak worth reading.
    run_child({"/bin/sh", "-c", command}, "/dev/null");
    // quon fails on these streams, and time puts a line about that before the figure.
    std::ifstream in(report);
    std::string line;
    long kib = -1;
    while (std::getline(in, line)) {
        // Takes the last line made of digits alone: a line of words about the exit status is
        // passed over and a line such as 5120 is kept. With no such line the result stays -1.
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) {
            kib = std::atol(line.c_str());
        }
    }
    return kib;
}

// One row of the main table: a WAD on disk and the sizes its figures are divided by or compared
// with.
struct Case {
    std::string name;
    fs::path wad;
    /// Linedefs and things.
    std::int64_t records;
    // The least quon must hold for this level. level_bytes gives it for the binary formats;
    // udmf_case adds up directory, text and records. The table prints it, and 4 MiB more as the
    // limit.
    std::int64_t held_bytes;
    /// The TEXTMAP of a UDMF level; 0 for the binary formats.
    std::int64_t textmap_bytes = 0;
};

/// The level's records in their binary size, the measure of what a UDMF reader holds
/// besides its text.
std::int64_t record_bytes(const Level& level) {
    // Unlike level_bytes this leaves out the BLOCKMAP and the directory; udmf_case adds the
    // directory itself.
    return static_cast<std::int64_t>(level.linedefs.size() + level.vertexes.size() +
                                     level.sidedefs.size() + level.sectors.size() +
                                     level.things.size());
}

/// Writes the level as UDMF and gives its case.
Case udmf_case(const std::string& name, const Level& level, const fs::path& path) {
    const std::string textmap = to_udmf(level, "doom");
    WadBuilder wad;
    add_udmf_level(wad, "E1M1", textmap);
    write_bytes(path, wad.build());
    const auto text_size = static_cast<std::int64_t>(textmap.size());
    // A linedef takes 14 bytes and a thing 10 in Doom's binary format, so the lump sizes give the
    // counts back. The stress level yields 65,535 of each, the same 131,070 records as its binary
    // case, and the two rows can be compared per record.
    const std::int64_t lines = static_cast<std::int64_t>(level.linedefs.size() / 14);
    const std::int64_t things = static_cast<std::int64_t>(level.things.size() / 10);
    // 3 * 16 is a directory of three entries.
    return {name, path, lines + things, 3 * 16 + text_size + record_bytes(level), text_size};
}

/// The length of the first lump of that name in the WAD file, or -1.
std::int64_t lump_length(const fs::path& wad, const std::string& name) {
    // Reads just the header and directory entries, never the lumps, so a large WAD costs little.
    std::ifstream in(wad, std::ios::binary);
    Bytes header(12);
    in.read(reinterpret_cast<char*>(header.data()), 12);
    if (!in) {
        return -1;
    }
    // In the header the number of entries stands at byte 4 and the directory's offset at byte 8.
    const std::int64_t count = get_i32(header, 4);
    in.seekg(get_i32(header, 8));
    Bytes entry(16);
    // The read is part of the condition, so a directory cut short ends the loop and gives -1
    // instead of looking at a stale entry again.
    for (std::int64_t i = 0; i < count && in.read(reinterpret_cast<char*>(entry.data()), 16); ++i) {
        std::string entry_name;
        // A name of eight letters has no zero behind it, so the end of the entry must stop the
        // loop too. Shorter names are padded with zeros.
        for (std::size_t k = 8; k < 16 && entry[k] != 0; ++k) {
            entry_name.push_back(static_cast<char>(entry[k]));
        }
        if (entry_name == name) {
            // Within an entry the length stands at byte 4, after the offset.
            return get_i32(entry, 4);
        }
    }
    return -1;
}

/// A line of the summary of figures at the end: what was measured, in what unit, and its
/// value ("-" where it could not be measured).
struct Figure {
    std::string what;
    std::string unit;
    std::string value;
};

// A text too long for the buffer would be cut by snprintf, not written past its end.
std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

/// What a run of quon costs: its document's bytes and its instructions (-1 without
/// valgrind).
struct Cost {
    std::int64_t document_bytes = 0;
    long long count = -1;
    // Gives "-" both for a run without a count and for an unknown size, such as the -1 of
    // lump_length, so callers need no test of their own. 9,000,000 instructions over 2,000,000
    // bytes give "4.50".
    std::string per(std::int64_t bytes) const {
        return count > 0 && bytes > 0
                   ? fixed(static_cast<double>(count) / static_cast<double>(bytes), 2)
                   : "-";
    }
    std::string per_document_byte() const { return per(document_bytes); }
};

// Runs quon twice: once plainly, for its status and the size of its document, and once under
// callgrind. When the plain run fails the slow second one is skipped, and the default values make
// every figure drawn from them "-".
Cost cost(const std::vector<std::string>& quon_args, const fs::path& work) {
    const fs::path doc = work / "cost.ps";
    Cost result;
    if (run_child(quon_args, doc.string()).status == 0) {
        result.document_bytes = static_cast<std::int64_t>(fs::file_size(doc));
        result.count = instructions(quon_args, work);
    }
    return result;
}

/// The figures of runs that lay out pages on a paper (/P).
void add_paper_figures(std::vector<Figure>& figures, const std::string& quon, const fs::path& work,
                       const fs::path& stress_wad) {
    const auto ratio = [](const Cost& with, const Cost& without) {
        return with.count > 0 && without.count > 0
                   ? fixed(static_cast<double>(with.count) / static_cast<double>(without.count), 2)
                   : std::string("-");
    };
    const std::vector<std::string> stress = {quon,  "/W",  stress_wad.string(), "/S1", "/S3",
                                             "/S4", "/MUL"};
    std::vector<std::string> stress_paged = stress;
    stress_paged.insert(stress_paged.end(), {"/P", "A4"});
    figures.push_back({"stress level on A4 (/P A4, the key) against without", "times",
                       ratio(cost(stress_paged, work), cost(stress, work))});
    // Without this WAD the rows are left out of the summary altogether, not shown as "-".
    const fs::path megawad = "/usr/share/games/doom/freedoom2.wad";
    if (fs::exists(megawad)) {
        const std::vector<std::string> atlas = {quon, "/W", megawad.string(), "/ALL", "/S3"};
        std::vector<std::string> paged = atlas;
        paged.insert(paged.end(), {"/P", "A4"});
        // Kept in a variable because two figures use it, which saves a second run of the whole
        // atlas under callgrind.
        const Cost on_paper = cost(paged, work);
        figures.push_back({"freedoom2.wad /ALL /S3 /P A4, per document byte", "instr",
                           on_paper.per_document_byte()});
        figures.push_back({"  on A4 (key, names) against without (instructions)", "times",
                           ratio(on_paper, cost(atlas, work))});
    }
}

/// The figures of the other formats: PDF against PostScript and against ps2pdf, SVG against
/// PostScript.
void add_format_figures(std::vector<Figure>& figures, const std::string& quon, const fs::path& work,
                        const fs::path& stress_wad) {
    // Takes doubles so that it serves both instruction counts and seconds. A missing count of -1
    // arrives as -1.0 and gives "-".
    const auto ratio = [](double a, double b) {
        return a > 0 && b > 0 ? fixed(a / b, 2) : std::string("-");
    };
    const std::vector<std::string> stress = {quon,  "/W",  stress_wad.string(), "/S1", "/S3",
                                             "/S4", "/MUL"};
    std::vector<std::string> stress_svg = stress;
    stress_svg.insert(stress_svg.end(), {"/F", "SVG"});
    figures.push_back({"stress level as SVG against PostScript (instructions)", "times",
                       ratio(static_cast<double>(cost(stress_svg, work).count),
                             static_cast<double>(cost(stress, work).count))});
    const fs::path megawad = "/usr/share/games/doom/freedoom2.wad";
    if (!fs::exists(megawad)) {
        return;
    }
    const std::vector<std::string> atlas = {quon, "/W", megawad.string(), "/ALL", "/S3", "/C",
                                            "/P", "A4"};
    std::vector<std::string> pdf = atlas;
    pdf.insert(pdf.end(), {"/F", "PDF"});
    const Cost ps_cost = cost(atlas, work);
    const Cost pdf_cost = cost(pdf, work);
    // The raw counts go into the label beside the ratio, so a change in the ratio can be traced to
    // the format that moved.
    figures.push_back(
        {"freedoom2.wad /ALL /S3 /C /P A4 as PDF against PostScript (instr: " +
             std::to_string(pdf_cost.count) + " / " + std::to_string(ps_cost.count) + ")",
         "times", ratio(static_cast<double>(pdf_cost.count), static_cast<double>(ps_cost.count))});
    figures.push_back({"  its peak memory as PDF / as PostScript", "KiB",
                       std::to_string(peak_memory_kib(pdf, work)) + " / " +
                           std::to_string(peak_memory_kib(atlas, work))});
    // ps2pdf of the same PostScript, side by side, one run each.
    const fs::path ps_file = work / "atlas.ps";
    const fs::path own_pdf = work / "atlas.pdf";
    const fs::path made_pdf = work / "atlas-ps2pdf.pdf";
    // The PostScript must be on disk before ps2pdf runs below, as it reads this file.
    run_child(atlas, ps_file.string());
    const double own_s = run_child(pdf, own_pdf.string()).seconds;
    const Run made = run_child({"ps2pdf", ps_file.string(), made_pdf.string()}, "/dev/null");
    // A missing ps2pdf ends with status 127, and then neither figure is added.
    if (made.status == 0 && fs::exists(made_pdf)) {
        // The two steps are timed one after the other and added, so the figure is the sum of their
        // times and not the time of a pipe in which both run at once.
        const double ps_s = run_child(atlas, "/dev/null").seconds;
        figures.push_back({"  its file / ps2pdf's of the PostScript", "bytes",
                           std::to_string(fs::file_size(own_pdf)) + " / " +
                               std::to_string(fs::file_size(made_pdf))});
        figures.push_back({"  quon | ps2pdf against quon /F PDF, wall time (" +
                               fixed((ps_s + made.seconds) * 1e3, 1) + " / " +
                               fixed(own_s * 1e3, 1) + " ms)",
                           "times", ratio(ps_s + made.seconds, own_s)});
    }
}

/// A level of 65,535 walk-over lift lines of one tag round the one sector they lower: the
/// sides of a square 16,384 units across, a unit a line, with one corner cut.
Level one_tag_level() {
    constexpr int side = 16384;
    constexpr int low = -8192;
    std::vector<VertexRec> vertex_list;
    // Clockwise, y up, so that the sector lies on each line's front: up the left side from
    // (0, 1), along the top, down the right side, back along the bottom to (1, 0).
    for (int y = 1; y < side; ++y) {
        vertex_list.push_back({low, low + y});
    }
    for (int x = 0; x < side; ++x) {
        vertex_list.push_back({low + x, low + side});
    }
    for (int y = side; y > 0; --y) {
        vertex_list.push_back({low + side, low + y});
    }
    for (int x = side; x > 0; --x) {
        vertex_list.push_back({low + x, low});
    }
    const int n = static_cast<int>(vertex_list.size());
    std::vector<LinedefRec> line_list;
    for (int i = 0; i < n; ++i) {
        // All lines share side 0 and have 0xFFFF as second side. The last 1 is the tag, which
        // matches the 1 at the end of the sector's record; both must change together.
        line_list.push_back({i, (i + 1) % n, 0x0001, 0, 0xFFFF, 88, 1});
    }
    // 129 blocks each way and not 128: the right and top edges lie 16,384 units from the origin,
    // and 16,384 / 128 = 128 is already the index of the 129th block.
    return level_from(vertex_list, line_list, {{0}}, {{0, 0, 128, 160, 1}}, {{0, 0, 90, 1, 0x07}},
                      {low, low, 129, 129});
}

/// The figures of /T: the same runs with it against without.
void add_link_figures(std::vector<Figure>& figures, const std::string& quon, const fs::path& work) {
    // Takes args by value, so that "/T" goes onto its own copy after the run without it.
    const auto compared = [&](const std::string& name, std::vector<std::string> args) {
        const Cost without = cost(args, work);
        args.push_back("/T");
        const Cost with = cost(args, work);
        figures.push_back(
            {name + " with /T against without (instr: " + std::to_string(with.count) + " / " +
                 std::to_string(without.count) + ")",
             "times",
             with.count > 0 && without.count > 0
                 ? fixed(static_cast<double>(with.count) / static_cast<double>(without.count), 2)
                 : std::string("-")});
    };
    const fs::path one_tag = work / "one-tag.wad";
    write_bytes(one_tag, WadBuilder().level("MAP01", one_tag_level()).build());
    compared("65,535 lines of one tag", {quon, "/W", one_tag.string(), "/L", "MAP01", "/S3"});
    const fs::path megawad = "/usr/share/games/doom/freedoom2.wad";
    if (fs::exists(megawad)) {
        compared("freedoom2.wad /ALL /S3 /C /P A4",
                 {quon, "/W", megawad.string(), "/ALL", "/S3", "/C", "/P", "A4"});
    }
}

/// A row of the table of targets: what is measured, its figure and the figure it must not
/// pass.
struct TargetRow {
    // All three fields are text for printing, and no code compares value with target. A value may
    // hold more than a number: the wall time rows put both times in brackets after the ratio.
    std::string what;
    std::string value;
    std::string target;
};

/// A generator whose numbers are the same on every machine, for the levels of random shape.
class Random {
  public:
    explicit Random(std::uint32_t seed) : state_(seed) {}
    /// A number from 0 to below n.
    int below(int n) {
        // A linear congruential step; unsigned arithmetic wraps modulo 2^64 by the language's
        // rules, so each machine gets the same series. The low bits of such a generator repeat
        // quickly, so the shift drops 33 of them, and the 31 bits left fit an int. n must be above
        // 0.
        state_ = state_ * 6364136223846793005u + 1442695040888963407u;
        return static_cast<int>((state_ >> 33) % static_cast<std::uint64_t>(n));
    }

  private:
    std::uint64_t state_;
};

/// A Doom-format level of another shape than make_level's: 65,535 vertexes at random over
/// the whole coordinate range, 65,535 lines between random vertexes with random flags,
/// 65,535 sides over 3,000 sectors (a quarter of them secret), 65,535 things of the 50 types
/// with random flags.
Level random_shape_level() {
    constexpr int n = 65535;
    constexpr int sector_count = 3000;
    // The seed is fixed, so the level is the same in every run. Each draw depends on the number of
    // draws before it: adding, dropping or moving one changes all that follows, and the figures
    // are then no longer comparable with their target.
    Random random(37);
    std::vector<VertexRec> vertex_list;
    for (int i = 0; i < n; ++i) {
        // Gives -32,768 to 32,767, the full range of a signed 16-bit coordinate. The values in
        // braces are evaluated from left to right, which fixes which draw becomes x and which y.
        vertex_list.push_back({random.below(65536) - 32768, random.below(65536) - 32768});
    }
    constexpr int line_flags[] = {0, 1, 0x20, 0x21, 4};
    std::vector<LinedefRec> line_list;
    for (int i = 0; i < n; ++i) {
        // About half of the lines get 0xFFFF as second side. below(n) reaches 65,534 at most, so a
        // drawn side is never mistaken for it. The second draw happens only for the other half.
        const int back = random.below(2) == 0 ? 0xFFFF : random.below(n);
        line_list.push_back(
            {random.below(n), random.below(n), line_flags[random.below(5)], i, back});
    }
    std::vector<SidedefRec> side_list;
    for (int i = 0; i < n; ++i) {
        side_list.push_back({random.below(sector_count)});
    }
    std::vector<SectorRec> sector_list;
    for (int i = 0; i < sector_count; ++i) {
        sector_list.push_back({i % 4 == 0 ? 9 : 0});
    }
    std::vector<int> types(std::begin(monster_types), std::end(monster_types));
    types.insert(types.end(), std::begin(start_types), std::end(start_types));
    types.insert(types.end(), std::begin(object_types), std::end(object_types));
    std::vector<ThingRec> thing_list;
    for (int i = 0; i < n; ++i) {
        thing_list.push_back(
            {random.below(65536) - 32768, random.below(65536) - 32768, random.below(8) * 45,
             types[static_cast<std::size_t>(random.below(static_cast<int>(types.size())))],
             random.below(32)});
    }
    // 512 blocks of 128 units make 65,536, the whole coordinate range from the origin on.
    return level_from(vertex_list, line_list, side_list, sector_list, thing_list,
                      {-32768, -32768, 512, 512});
}

/// A small level of 40 lines, its size and contents varied by seed: a round room of 32 walls
/// with a pillar of 4 and a closet of 4 in it, some of those secret, and a few things.
Level small_level(int seed) {
    // The same seed gives the same level, so level 0 in the atlas and the level in the WAD of one
    // are identical, as the subtraction in target_rows needs.
    Random random(static_cast<std::uint32_t>(seed) + 1000);
    std::vector<VertexRec> vertex_list;
    // From 512 to 1,535 units, which stays inside the BLOCKMAP of 32 blocks that begins at -2048
    // and spans 4,096 units.
    const int radius = 512 + random.below(1024);
    // Points round a circle, a quarter at a time from a table of its first quarter.
    constexpr int cosines[] = {1000, 981, 924, 831, 707, 556, 383, 195};
    for (int quarter = 0; quarter < 4; ++quarter) {
        for (int step = 0; step < 8; ++step) {
            int x = cosines[step] * radius / 1000;
            // The sine at one step is the cosine at 8 minus that step, so the same table serves
            // both. Step 0 is set apart because it would ask for index 8, one past the table's
            // end.
            int y = step == 0 ? 0 : cosines[8 - step] * radius / 1000;
            for (int turn = 0; turn < quarter; ++turn) {
                // Turns the point by 90 degrees: exchange stores x in y and returns the old y,
                // whose negative becomes x. (1000, 0) becomes (0, 1000), then (-1000, 0).
                x = -std::exchange(y, x);
            }
            vertex_list.push_back({x, y});
        }
    }
    // The pillar reaches at most 191 units from the centre, while the closet below begins at half
    // the radius, 256 at the least, so the two cannot overlap. The closet's far edge, 96 units on,
    // stays within the room: 352 of 512 in the smallest one.
    const int p = 64 + random.below(128);
    for (const auto& [x, y] : {std::pair{-p, -p}, {-p, p}, {p, p}, {p, -p}}) {
        vertex_list.push_back({x, y});
    }
    const int c = radius / 2;
    for (const auto& [x, y] : {std::pair{c, -48}, {c, 48}, {c + 96, 48}, {c + 96, -48}}) {
        vertex_list.push_back({x, y});
    }
    std::vector<LinedefRec> line_list;
    std::vector<SidedefRec> side_list;
    constexpr int flags[] = {1, 1, 1, 0x21, 0x20, 4};
    // The first 32 vertexes make the ring. Each wall names the side that is pushed right after it,
    // so the size of side_list taken here is that side's index; the two pushes must stay in this
    // order.
    for (int i = 0; i < 32; ++i) {
        line_list.push_back(
            {i, (i + 1) % 32, flags[random.below(6)], static_cast<int>(side_list.size())});
        side_list.push_back({0});
    }
    // Vertexes 32 to 35 are the pillar (k = 0) and 36 to 39 the closet (k = 1). The inner
    // remainder closes each ring: the closet's last line runs from 39 back to 36.
    for (int k = 0; k < 2; ++k) {
        for (int i = 0; i < 4; ++i) {
            const int from = 32 + 4 * k + i;
            const int to = 32 + 4 * k + (i + 1) % 4;
            const int front = static_cast<int>(side_list.size());
            // Each of these lines has two sides: the front in sector 1 or 2, the back in the room,
            // sector 0. The two pushes below must follow in that order to match front and front +
            // 1.
            line_list.push_back({from, to, 4, front, front + 1});
            side_list.push_back({1 + k});
            side_list.push_back({0});
        }
    }
    // The room has special 0; the pillar becomes secret in about one level of three and the closet
    // in about one of two.
    const std::vector<SectorRec> sector_list = {
        {0}, {random.below(3) == 0 ? 9 : 0}, {random.below(2) == 0 ? 9 : 0}};
    std::vector<int> types(std::begin(monster_types), std::end(monster_types));
    types.insert(types.end(), std::begin(object_types), std::end(object_types));
    // The list begins with one thing of type 1, so every level has it; the types drawn below come
    // without start_types.
    std::vector<ThingRec> thing_list = {{0, radius / 2, 90, 1, 7}};
    // The count is drawn once, before the loop, and gives 4 to 11 things. Drawing it in the
    // condition would change both the number and every later draw.
    for (int i = 0, count = 4 + random.below(8); i < count; ++i) {
        thing_list.push_back(
            {random.below(radius) - radius / 2, random.below(radius) - radius / 2,
             random.below(8) * 45,
             types[static_cast<std::size_t>(random.below(static_cast<int>(types.size())))],
             1 + random.below(31)});
    }
    return level_from(vertex_list, line_list, side_list, sector_list, thing_list,
                      {-2048, -2048, 32, 32});
}

/// About 3.3 MB of MAPINFO: ZDoom's braced blocks of six keys, or Hexen's old lines.
std::string big_mapinfo(bool braced) {
    std::string text;
    // The size is tested between entries, so the last one is complete and the text ends a little
    // above 3,300,000 bytes.
    for (int i = 1; text.size() < 3300000; ++i) {
        const std::string number = std::to_string(i);
        // Pads to two digits as map names do: 7 gives MAP07 and 12 gives MAP12. Later numbers
        // simply grow, as in MAP1234.
        const std::string level = (i < 10 ? "MAP0" : "MAP") + number;
        if (braced) {
            text += "map " + level + " \"Level " + number +
                    " of the series\"\n{\n    next = \"MAP" + std::to_string(i + 1) +
                    "\"\n    sky1 = \"SKY1\"\n    music = \"D_RUNNIN\"\n" +
                    "    cluster = " + std::to_string(i / 8 + 1) +
                    "\n    par = " + std::to_string(30 * (i % 10 + 1)) +
                    "\n    levelnum = " + number + "\n}\n\n";
        } else {
            text += "map " + number + " \"LEVEL " + number + " OF THE SERIES\"\nwarptrans " +
                    number + "\nnext " + std::to_string(i + 1) + "\ncluster " +
                    std::to_string(i / 8 + 1) + "\nsky1 SKY2 0\nlightning\ncdtrack " +
                    std::to_string(i % 20 + 2) + "\n\n";
        }
    }
    return text;
}

/// The largest TEXTMAP of the WADs under dir: its WAD, its level and its length.
struct Textmap {
    fs::path wad;
    std::string level;
    // 0 means that no TEXTMAP was found; target_rows tests this before it uses the other two
    // fields.
    std::int64_t bytes = 0;
};

Textmap largest_textmap(const fs::path& dir) {
    Textmap best;
    // With an error code a missing directory is just a false answer and no exception, so the
    // benchmark also runs where these WADs are absent.
    std::error_code error;
    if (!fs::is_directory(dir, error)) {
        return best;
    }
    std::vector<fs::path> wads;
    for (const auto& file : fs::recursive_directory_iterator(dir, error)) {
        std::string extension = file.path().extension().string();
        // Lower case lets .WAD match as well. The parameter is unsigned char because tolower is
        // undefined for negative values, which a plain char can have.
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (file.is_regular_file() && extension == ".wad") {
            wads.push_back(file.path());
        }
    }
    // A directory is walked in no particular order. Sorting, together with the strict comparison
    // below that keeps the first of equal lengths, makes the same files give the same choice each
    // time.
    std::sort(wads.begin(), wads.end());
    for (const fs::path& wad : wads) {
        std::ifstream in(wad, std::ios::binary);
        Bytes header(12);
        if (!in.read(reinterpret_cast<char*>(header.data()), 12)) {
            continue;
        }
        const std::int64_t count = get_i32(header, 4);
        in.seekg(get_i32(header, 8));
        Bytes entry(16);
        std::string previous;
        for (std::int64_t i = 0; i < count && in.read(reinterpret_cast<char*>(entry.data()), 16);
             ++i) {
            std::string name;
            for (std::size_t k = 8; k < 16 && entry[k] != 0; ++k) {
                name.push_back(static_cast<char>(entry[k]));
            }
            // In a UDMF level the marker stands right before TEXTMAP, so the name seen last is the
            // level's: MAP01 then TEXTMAP gives MAP01. A TEXTMAP at the very start of a directory
            // has no such name and is passed over.
            if (name == "TEXTMAP" && get_i32(entry, 4) > best.bytes && !previous.empty()) {
                best = {wad, previous, get_i32(entry, 4)};
            }
            // Set after the test, so that the test still sees the entry before this one.
            previous = name;
        }
    }
    return best;
}

/// The figures of the runs users make most, each against the figure it must not pass. The
/// last rows keep the formats' and the links' costs from growing: their targets are their
/// figures when these targets were set.
std::vector<TargetRow> target_rows(const std::string& quon, const fs::path& work,
                                   const fs::path& stress_wad) {
    std::vector<TargetRow> rows;
    const auto count_text = [](long long count) {
        return count > 0 ? std::to_string(count) : std::string("-");
    };
    const auto per = [](long long count, double per_what) {
        return count > 0 && per_what > 0 ? fixed(static_cast<double>(count) / per_what, 2)
                                         : std::string("-");
    };
    // Wall time against cat of the same document, the smallest of 30 runs of each.
    const auto against_cat = [&](const std::vector<std::string>& args) {
        const fs::path doc = work / "target-wall.ps";
        if (run_child(args, doc.string()).status != 0) {
            return std::string("-");
        }
        const double quon_s = min_seconds(args, 30);
        const double cat_s = min_seconds({"cat", doc.string()}, 30);
        return fixed(quon_s / cat_s, 2) + " (" + fixed(quon_s * 1e3, 2) + " / " +
               fixed(cat_s * 1e3, 2) + " ms)";
    };

    const fs::path random_wad = work / "random-shape.wad";
    write_bytes(random_wad, WadBuilder().level("E1M1", random_shape_level()).build());
    const std::vector<std::string> random_run = {quon,  "/W",  random_wad.string(), "/S1", "/S3",
                                                 "/S4", "/MUL"};
    rows.push_back({"random-shape stress level /S1 /S3 /S4 /MUL, instructions per document byte",
                    cost(random_run, work).per_document_byte(), "4.5"});
    rows.push_back({"  the same, wall time against cat (min of 30)", against_cat(random_run), "3"});
    const std::vector<std::string> stress = {quon,  "/W",  stress_wad.string(), "/S1", "/S3",
                                             "/S4", "/MUL"};
    rows.push_back({"stress level /S1 /S3 /S4 /MUL, instructions per document byte",
                    cost(stress, work).per_document_byte(), "4.2"});

    const fs::path megawad = "/usr/share/games/doom/freedoom2.wad";
    const std::vector<std::string> atlas = {quon, "/W", megawad.string(), "/ALL", "/S3", "/C",
                                            "/P", "A4"};
    if (fs::exists(megawad)) {
        rows.push_back({"freedoom2.wad /ALL /S3 /C /P A4, instructions",
                        count_text(instructions(atlas, work)), "55000000"});
        rows.push_back({"  the same, wall time against cat (min of 30)", against_cat(atlas), "3"});
    }

    {
        // Two WADs are built so that the fixed cost of a run can be taken off: many holds levels 0
        // to 999, one holds level 0 alone.
        WadBuilder many;
        WadBuilder one;
        for (int i = 0; i < 1000; ++i) {
            // Eight characters, the longest name a lump can have, and the closing zero: level 999
            // becomes S0000999.
            char name[9];
            std::snprintf(name, sizeof name, "S%07d", i);
            const Level level = small_level(i);
            many.level(name, level);
            if (i == 0) {
                one.level(name, level);
            }
        }
        write_bytes(work / "small-atlas.wad", many.build());
        write_bytes(work / "small-one.wad", one.build());
        const auto run = [&](const char* file) {
            return instructions(
                {quon, "/W", (work / file).string(), "/ALL", "/S3", "/C", "/P", "A4"}, work);
        };
        const long long all = run("small-atlas.wad");
        const long long single = run("small-one.wad");
        // The difference leaves the cost of the 999 further levels without the start of the
        // program and the first level. 160,000,000 against 1,000,000 gives 159,000,000 / 999 =
        // 159,159, the fraction dropped.
        rows.push_back({"atlas of 1,000 small levels /S3 /C /P A4, instructions per level",
                        all > 0 && single > 0 ? std::to_string((all - single) / 999) : "-",
                        "200000"});
    }

    // Rows that need a file from outside the benchmark appear only where that file exists.
    const fs::path mod = "/work/shared/mods/mrsmiley2.pk3";
    if (fs::exists(mod)) {
        rows.push_back({"mrsmiley2.pk3 /ALL /S3 /C /P A4, instructions",
                        count_text(instructions(
                            {quon, "/W", mod.string(), "/ALL", "/S3", "/C", "/P", "A4"}, work)),
                        "423000000"});
    }

    // Both rounds write the same path, so each must finish its measurement before the next one
    // begins.
    for (const bool braced : {true, false}) {
        const std::string text = big_mapinfo(braced);
        WadBuilder wad;
        wad.lump("MAPINFO", text_bytes(text));
        wad.level("MAP01", small_level(0));
        const fs::path path = work / "mapinfo.wad";
        write_bytes(path, wad.build());
        // The count covers the whole run, the drawing of the small level included, and is then
        // divided by the length of the MAPINFO alone.
        const long long count =
            instructions({quon, "/W", path.string(), "/L", "MAP01", "/S3", "/P", "A4"}, work);
        rows.push_back({std::string("MAPINFO of ") +
                            fixed(static_cast<double>(text.size()) / 1e6, 1) + " MB, " +
                            (braced ? "braced blocks" : "Hexen's lines") +
                            ", instructions per byte of it",
                        per(count, static_cast<double>(text.size())), "25"});
    }

    // The row names the WAD and level it found, because the choice depends on what lies in the
    // directory and a figure from another file is not comparable.
    const Textmap real = largest_textmap("/work/shared/realworld");
    if (real.bytes > 0) {
        rows.push_back(
            {real.wad.filename().string() + " " + real.level +
                 " /S3, instructions per TEXTMAP byte",
             per(instructions({quon, "/W", real.wad.string(), "/L", real.level, "/S3"}, work),
                 static_cast<double>(real.bytes)),
             "8"});
    }

    std::vector<std::string> svg = stress;
    svg.insert(svg.end(), {"/F", "SVG"});
    rows.push_back({"stress level /S1 /S3 /S4 /MUL /F SVG, instructions",
                    count_text(instructions(svg, work)), "31630457"});
    if (fs::exists(megawad)) {
        std::vector<std::string> pdf = atlas;
        pdf.insert(pdf.end(), {"/F", "PDF"});
        rows.push_back({"freedoom2.wad /ALL /S3 /C /P A4 /F PDF, instructions",
                        count_text(instructions(pdf, work)), "234053398"});
        std::vector<std::string> links = atlas;
        links.push_back("/T");
        rows.push_back({"freedoom2.wad /ALL /S3 /C /P A4 /T, instructions",
                        count_text(instructions(links, work)), "120533942"});
    }
    // add_link_figures writes this WAD too, but it belongs to the summary, which does not run with
    // --targets, so the file is made here again.
    const fs::path one_tag = work / "one-tag.wad";
    write_bytes(one_tag, WadBuilder().level("MAP01", one_tag_level()).build());
    rows.push_back(
        {"65,535 lines of one tag /S3 /T, instructions",
         count_text(instructions({quon, "/W", one_tag.string(), "/L", "MAP01", "/S3", "/T"}, work)),
         "89307931"});
    return rows;
}

void print_target_rows(const std::vector<TargetRow>& rows) {
    std::printf("\ntargets                                                                   "
                "   value  target\n");
    for (const TargetRow& row : rows) {
        std::printf("%-74s %8s  <= %s\n", row.what.c_str(), row.value.c_str(), row.target.c_str());
    }
}

/// The rows as a Markdown table, written to path between its two marker lines; the rest of
/// the file is kept (a new file gets a heading and the markers).
bool write_markdown(const std::vector<TargetRow>& rows, const fs::path& path) {
    constexpr std::string_view begin = "<!-- quon_bench --markdown -->\n";
    constexpr std::string_view end = "<!-- end of quon_bench --markdown -->\n";
    // This heading is used only when the file cannot be read, that is, as a rule, when it does not
    // exist yet.
    std::string before = "# Benchmark figures\n\nWritten by `build/bench/quon_bench build/quon "
                         "--markdown`.\n\n";
    std::string after;
    // The reader lives no longer than this if statement, and its text has been copied into old by
    // then, so opening the same path for writing below cannot lose the part to be kept.
    if (std::ifstream in(path); in) {
        const std::string old((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
        const std::size_t from = old.find(begin);
        // The end marker is looked for from the begin marker on, so one standing earlier in the
        // file does not count. Without a begin marker both positions are npos.
        const std::size_t to = from == std::string::npos ? from : old.find(end, from);
        if (to != std::string::npos) {
            // Both markers are cut out with the old table, since the new table brings its own.
            // Running the program twice therefore leaves one table in the file and not two.
            before = old.substr(0, from);
            after = old.substr(to + end.size());
        } else {
            // Without a complete pair of markers the whole old text is kept and the table goes to
            // its end.
            before = old + "\n";
        }
    }
    std::ostringstream table;
    table << begin << "| what | figure | target |\n|---|---|---|\n";
    for (const TargetRow& row : rows) {
        std::string what = row.what;
        // Drops the indent that marks a continued row in the printed table.
        what.erase(0, what.find_first_not_of(' '));
        table << "| " << what << " | " << row.value << " | <= " << row.target << " |\n";
    }
    table << end;
    std::ofstream out(path);
    out << before << table.str() << after;
    // False when the file could not be opened; main then prints a message and exits with 1.
    return static_cast<bool>(out);
}

/// The summary: the figures the work on speed is judged by, one a line.
std::vector<Figure> summary_figures(const std::string& quon, const fs::path& work,
                                    const fs::path& stress_wad) {
    std::vector<Figure> figures;
    // The usage screen draws nothing, so this is the share of every run that goes into starting
    // and ending the program.
    const long long start = instructions({quon, "/?"}, work);
    figures.push_back({"quon /?, the whole run", "instr", start > 0 ? std::to_string(start) : "-"});

    const std::vector<std::string> stress = {quon,  "/W",  stress_wad.string(), "/S1", "/S3",
                                             "/S4", "/MUL"};
    std::vector<std::string> coloured = stress;
    coloured.push_back("/C");
    // Both costs are kept because each gives a figure of its own and the two together give the
    // ratio.
    const Cost plain = cost(stress, work);
    const Cost colour = cost(coloured, work);
    figures.push_back(
        {"stress level /S1 /S3 /S4 /MUL, per document byte", "instr", plain.per_document_byte()});
    figures.push_back({"the same with /C, per document byte", "instr", colour.per_document_byte()});
    figures.push_back(
        {"  with /C against without (instructions)", "times",
         plain.count > 0 && colour.count > 0
             ? fixed(static_cast<double>(colour.count) / static_cast<double>(plain.count), 2)
             : "-"});

    const fs::path megawad = "/usr/share/games/doom/freedoom2.wad";
    if (fs::exists(megawad)) {
        figures.push_back(
            {"freedoom2.wad /ALL /S3, per document byte", "instr",
             cost({quon, "/W", megawad.string(), "/ALL", "/S3"}, work).per_document_byte()});
    }

    // Wall time against cat of the same document, the smallest of 30 runs of each.
    const fs::path doc = work / "wall.ps";
    run_child(stress, doc.string());
    const double quon_s = min_seconds(stress, 30);
    const double cat_s = min_seconds({"cat", doc.string()}, 30);
    figures.push_back({"stress level, wall time against cat (min of 30: " + fixed(quon_s * 1e3, 2) +
                           " / " + fixed(cat_s * 1e3, 2) + " ms)",
                       "ratio", fixed(quon_s / cat_s, 2)});

    // TEXTMAPs in the layout editors write: the stress level converted, and a real one.
    const fs::path convert = fs::path(quon).parent_path() / "convert_wad";
    const fs::path editor = work / "editor-stress.wad";
    // The tests run from left to right: the converter starts only if it exists, and the figure is
    // added only if it ended with 0 and so has written the WAD.
    if (fs::exists(convert) &&
        run_child({convert.string(), stress_wad.string(), editor.string(), "udmf-editor"},
                  "/dev/null")
                .status == 0) {
        figures.push_back(
            {"editor-layout UDMF stress level /S3, per TEXTMAP byte", "instr",
             cost({quon, "/W", editor.string(), "/S3"}, work).per(lump_length(editor, "TEXTMAP"))});
    }
    const fs::path real = "/work/shared/realworld/src/drdteam-20heretics-MAP15.wad";
    if (fs::exists(real)) {
        figures.push_back({"drdteam-20heretics-MAP15.wad MAP15 /S3, per TEXTMAP byte", "instr",
                           cost({quon, "/W", real.string(), "/L", "MAP15", "/S3"}, work)
                               .per(lump_length(real, "TEXTMAP"))});
    }
    add_paper_figures(figures, quon, work, stress_wad);
    add_format_figures(figures, quon, work, stress_wad);
    add_link_figures(figures, quon, work);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: quon_bench QUON [RUNS] [--targets] [--markdown [FILE]]\n");
        return 2;
    }
    // Made absolute because execvp would look for a bare name in PATH and not in the current
    // directory, and because the converter is found through this path.
    const std::string quon = fs::absolute(argv[1]).string();
    int runs = 11;
    bool targets_only = false;
    std::optional<fs::path> markdown;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--targets") {
            targets_only = true;
        } else if (arg == "--markdown") {
            targets_only = true;
            // The next argument is taken as FILE unless it begins with a dash. In "--markdown 20"
            // the 20 is therefore a file name; RUNS has to stand before --markdown, or after the
            // FILE.
            markdown = i + 1 < argc && argv[i + 1][0] != '-' ? fs::path(argv[++i])
                                                             : fs::path("bench/RESULTS.md");
        } else {
            // Anything that is not a known option is read as RUNS. atoi gives 0 for text that is
            // no number, and the bound turns that into 1, so median never gets an empty list.
            runs = std::max(1, std::atoi(arg.c_str()));
        }
    }
    // The process id keeps two benchmarks running at the same time out of each other's files.
    const fs::path work = fs::temp_directory_path() / ("quon-bench-" + std::to_string(getpid()));
    fs::create_directories(work);

    std::vector<Case> cases;
    const Level stress = make_level(65535);
    // Written before the branch below because the targets, the summary and several tables all read
    // this file.
    write_bytes(work / "stress.wad", WadBuilder().level("E1M1", stress).build());
    if (targets_only) {
        const std::vector<TargetRow> rows = target_rows(quon, work, work / "stress.wad");
        print_target_rows(rows);
        int status = 0;
        if (markdown && !write_markdown(rows, *markdown)) {
            std::fprintf(stderr, "quon_bench: cannot write %s\n", markdown->c_str());
            status = 1;
        }
        // The variable's presence is enough to keep the levels, whatever its value.
        if (std::getenv("QUON_BENCH_KEEP") != nullptr) {
            std::printf("levels kept in %s\n", work.c_str());
        } else {
            fs::remove_all(work);
        }
        return status;
    }
    // Records are linedefs and things, 65,535 of each. The 7 directory entries are the marker and
    // its six lumps.
    cases.push_back(
        {"stress (65,535 of each)", work / "stress.wad", 2 * 65535, level_bytes(stress, 7)});
    // Each size is four times the one before, the last short by one so that indexes stay below
    // 0xFFFF. Where the figures per record stay level from row to row, the cost grows in step with
    // the level.
    for (int n : {1024, 4096, 16384, 65535}) {
        const Level level = make_level(n);
        const std::string name = "scale-" + std::to_string(n);
        write_bytes(work / (name + ".wad"), WadBuilder().level("E1M1", level).build());
        cases.push_back({"series " + std::to_string(n), work / (name + ".wad"), 2 * std::int64_t{n},
                         level_bytes(level, 7)});
    }
    cases.push_back(udmf_case("UDMF stress", stress, work / "udmf-stress.wad"));
    for (int n : {1024, 4096, 16384, 65535}) {
        cases.push_back(udmf_case("UDMF series " + std::to_string(n), make_level(n),
                                  work / ("udmf-" + std::to_string(n) + ".wad")));
    }
    const Level small = make_level(1024);
    // Must stay a multiple of 16 MiB, because write_large_wad and the counts of directory entries
    // below divide by that: 208 MiB makes 13 filler lumps.
    constexpr std::int64_t filler = 208LL << 20;
    write_large_wad(work / "large.wad", small, filler);
    cases.push_back({"208 MB WAD, small level", work / "large.wad", 2 * 1024,
                     level_bytes(small, 7 + filler / (16 << 20))});

    // What a run costs before it reads anything (the usage screen), in instructions: taken
    // off for the per-record figure, which then shows how the cost grows.
    const long long start_count = instructions({quon, "/?"}, work);

    std::printf("quon benchmark: %d runs each (median), %u cores; a run that only starts "
                "costs %lld instructions\n",
                runs, static_cast<unsigned>(sysconf(_SC_NPROCESSORS_ONLN)), start_count);
    std::printf("%-24s %9s %8s %7s %6s %9s %10s %10s %8s %8s %8s %10s %10s\n", "level", "doc bytes",
                "quon ms", "cat ms", "ratio", "ns/record", "instr/byte", "instr/rec", "peak MB",
                "held MB", "limit MB", "TEXTMAP B", "instr/TM B");
    for (const Case& c : cases) {
        const std::vector<std::string> quon_args = {quon,  "/W",  c.wad.string(), "/S1",
                                                    "/S3", "/S4", "/MUL"};
        const fs::path doc = work / "doc.ps";
        // This run writes the document that is measured and that cat reads. Its time is not used,
        // as the timed runs write to /dev/null.
        const Run first = run_child(quon_args, doc.string());
        if (first.status != 0) {
            std::printf("%-24s quon failed with status %d\n", c.name.c_str(), first.status);
            continue;
        }
        std::vector<double> quon_times, cat_times;
        // quon and cat take turns, so that a slow spell of the machine falls on both and disturbs
        // their ratio less than two separate series would.
        for (int i = 0; i < runs; ++i) {
            quon_times.push_back(run_child(quon_args, "/dev/null").seconds);
            cat_times.push_back(run_child({"cat", doc.string()}, "/dev/null").seconds);
        }
        const long peak_kib = peak_memory_kib(quon_args, work);
        const double quon_s = median(quon_times);
        const double cat_s = median(cat_times);
        const auto doc_bytes = static_cast<double>(fs::file_size(doc));
        const auto records = static_cast<double>(c.records);
        const long long count = instructions(quon_args, work);
        char per_byte[32] = "-";
        char per_record[32] = "-";
        char per_text_byte[32] = "-";
        if (count > 0 && c.textmap_bytes > 0) {
            std::snprintf(per_text_byte, sizeof per_text_byte, "%.2f",
                          static_cast<double>(count) / static_cast<double>(c.textmap_bytes));
        }
        if (count > 0) {
            std::snprintf(per_byte, sizeof per_byte, "%.2f",
                          static_cast<double>(count) / doc_bytes);
            // The cost of merely starting is taken off first: 2,248,000 instructions less 200,000
            // over 2,048 records make 1000.0. Without the maximum a missing start count of -1
            // would be added instead.
            std::snprintf(per_record, sizeof per_record, "%.1f",
                          static_cast<double>(count - std::max(0LL, start_count)) / records);
        }
        // The limit column is the held bytes plus 4 MiB. It is printed beside the measured peak
        // for the reader to compare; nothing here fails when the peak is higher.
        std::printf("%-24s %9.0f %8.2f %7.2f %6.2f %9.1f %10s %10s %8.2f %8.2f %8.2f %10lld %10s\n",
                    c.name.c_str(), doc_bytes, quon_s * 1e3, cat_s * 1e3, quon_s / cat_s,
                    quon_s * 1e9 / records, per_byte, per_record, mib(peak_kib),
                    static_cast<double>(c.held_bytes) / 1048576.0,
                    static_cast<double>(c.held_bytes) / 1048576.0 + 4.0,
                    static_cast<long long>(c.textmap_bytes), per_text_byte);
    }
    // Colour fills each sector's area under the lines: its cost against the same page
    // without colour, on the stress level, and the memory its loops take.
    {
        std::printf("\nstress level, /S1 /S3 /S4 /MUL    instructions  peak MB\n");
        long long plain_count = 0;
        // The run without colour must come first, since its count is the divisor for the second
        // row.
        for (const bool colour : {false, true}) {
            std::vector<std::string> args = {
                quon, "/W", (work / "stress.wad").string(), "/S1", "/S3", "/S4", "/MUL"};
            if (colour) {
                args.push_back("/C");
            }
            const long long count = instructions(args, work);
            // Kept from the first round; the second must not overwrite it before the ratio is
            // printed.
            plain_count = colour ? plain_count : count;
            std::printf("%-33s %13lld %8.2f", colour ? "with /C (areas filled)" : "without /C",
                        count, mib(peak_memory_kib(args, work)));
            if (colour && plain_count > 0) {
                std::printf("   %.2f times",
                            static_cast<double>(count) / static_cast<double>(plain_count));
            }
            std::printf("\n");
        }
    }
    // Points placed to crowd the table the area loops find their start points in: 65,535
    // sectors of four sides, every corner where a fixed multiplier would put it in the
    // table's first slots. Bound: 2 s.
    {
        // 65,535 quads of four sides make the 262,140 sides named in the row below.
        WadBuilder crowded;
        add_udmf_level(crowded, "MAP01", crowded_textmap(crowded_quads(65535)));
        write_bytes(work / "crowded.wad", crowded.build());
        const std::vector<std::string> args = {quon, "/W",    (work / "crowded.wad").string(),
                                               "/L", "MAP01", "/C"};
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            times.push_back(run_child(args, "/dev/null").seconds);
        }
        std::printf("\n%-33s %8s %8s %8s\n", "areas of placed points, /C", "ms", "peak MB",
                    "limit ms");
        std::printf("%-33s %8.2f %8.2f %8.0f\n", "262,140 sides, crowded corners",
                    median(times) * 1e3, mib(peak_memory_kib(args, work)), 2000.0);
    }
    // Hostile streams: a header that claims a directory just short of the 1 GiB quon reads
    // from a stream, fed by a generator that stops where the directory would begin; and
    // one that claims a directory past the limit.
    const auto hostile_header = [&](const std::string& name, std::int64_t count,
                                    std::int64_t offset) {
        // Twelve bytes, a header and nothing else: the number of entries and the offset at which
        // the directory is said to begin. Whatever follows comes from the command that feeds the
        // stream.
        Bytes header = {'P', 'W', 'A', 'D'};
        put_i32(header, count);
        put_i32(header, offset);
        write_bytes(work / name, header);
        return (work / name).string();
    };
    // 1 GiB less 1 MiB. The 4,096 entries claimed there take 64 KiB, so the directory would still
    // end below 1 GiB.
    constexpr std::int64_t near_limit = (1LL << 30) - (1LL << 20);
    const std::string near = hostile_header("near.bin", 4096, near_limit);
    const std::string past = hostile_header("past.bin", 0x7FFFFFFF, 12);
    std::printf("\nstreams (standard input)          delivered MB  peak MB  limit MB\n");
    // The header already supplies 12 bytes, so head adds 12 fewer, and the stream ends exactly
    // where the directory should begin.
    const long near_kib = stream_peak_kib("(cat '" + near + "'; head -c " +
                                              std::to_string(near_limit - 12) + " /dev/zero)",
                                          quon, work);
    std::printf("%-33s %12.2f %8.2f %9.2f\n", "directory claimed near 1 GiB",
                static_cast<double>(near_limit) / 1048576.0, mib(near_kib),
                static_cast<double>(near_limit) / 1048576.0 + 16.0);
    // This feed has no end of its own. It stops when quon exits and closes the pipe, because the
    // next write then ends cat.
    const long past_kib = stream_peak_kib("(cat '" + past + "'; exec cat /dev/zero)", quon, work);
    std::printf("%-33s %12.2f %8.2f %9.2f\n", "directory claimed past 1 GiB", 12 / 1048576.0,
                mib(past_kib), 16.0);

    // What a stream costs against the same WAD read from its file: with the directory
    // first, only the bytes the run needs are held; with it last, every byte before it.
    std::printf("\nfile against stream (cat |)       WAD MB needed MB  file MB  pipe MB  limit "
                "MB\n");
    // Runs one WAD with the same options in two ways, by path and through a pipe, and prints the
    // two peaks beside a limit of the needed bytes plus 16 MiB.
    const auto compare = [&](const char* name, const fs::path& wad, const std::string& options,
                             std::int64_t needed) {
        std::vector<std::string> args = {quon, "/W", wad.string()};
        std::istringstream words(options);
        // The run on the file needs separate arguments, so the options are split at blanks; for
        // the pipe the shell splits the same text. An option that contains a blank would come out
        // differently in the two.
        for (std::string word; words >> word;) {
            args.push_back(word);
        }
        const long file_kib = peak_memory_kib(args, work);
        const long pipe_kib = stream_peak_kib("cat '" + wad.string() + "'", quon, work, options);
        const double needed_mb = static_cast<double>(needed) / 1048576.0;
        std::printf("%-33s %6.0f %9.2f %8.2f %8.2f %9.2f\n", name,
                    static_cast<double>(fs::file_size(wad)) / 1048576.0, needed_mb, mib(file_kib),
                    mib(pipe_kib), needed_mb + 16.0);
    };
    write_large_wad(work / "first.wad", stress, filler, true);
    compare("stress level, directory first", work / "first.wad", "/S3",
            level_bytes(stress, 7 + filler / (16 << 20)));
    write_large_wad(work / "last.wad", stress, filler, false);
    // With the directory last, a stream shows where the lumps lie only after all of them have
    // passed, so the 208 MiB of filler count as needed here.
    compare("stress level, directory last", work / "last.wad", "/S3",
            filler + level_bytes(stress, 7 + filler / (16 << 20)));
    for (const Case& c : cases) {
        // The case is found by its name: a new name in the list above would make this row vanish
        // without a message.
        if (c.name == "UDMF stress") {
            compare("UDMF stress level", c.wad, "/S3", c.held_bytes);
        }
    }
    {
        // 32 small levels, each after 6 MiB of other lumps.
        std::vector<BenchLump> lumps;
        // Each round adds one filler lump and seven for the level, which makes 256 entries and a
        // directory of 4,096 bytes. All 32 levels point to the same small, so the list takes
        // little memory.
        for (int i = 1; i <= 32; ++i) {
            lumps.push_back({"FILL" + std::to_string(i), nullptr, 6 << 20});
            add_level(lumps, (i < 10 ? "MAP0" : "MAP") + std::to_string(i), small);
        }
        // The directory, and one level's lumps at a time.
        const std::int64_t needed = level_bytes(small, static_cast<std::int64_t>(lumps.size()));
        write_wad(work / "atlas.wad", lumps, true);
        compare("atlas of 32 levels, dir. first", work / "atlas.wad", "/ALL /S3", needed);
    }

    // Many small levels read forward from a pipe against the same WAD from its file, and at
    // the root of a pk3. Bound: the pipe within 3 times the file plus 0.5 s.
    {
        // A square room with a monster, its BLOCKMAP one cell.
        const Level tiny = level_from({{0, 0}, {0, 64}, {64, 64}, {64, 0}},
                                      {{0, 1, 1, 0}, {1, 2, 1, 0}, {2, 3, 1, 0}, {3, 0, 1, 0}},
                                      {{0}}, {{}}, {{32, 32, 0, 3004, 7}}, {0, 0, 1, 1});
        WadBuilder many;
        for (int i = 0; i < 40000; ++i) {
            // Room for eight characters and the closing zero; the names run from L0000000 to
            // L0039999.
            char name[9];
            std::snprintf(name, sizeof name, "L%07d", i);
            many.level(name, tiny);
        }
        const fs::path wad = work / "many.wad";
        write_bytes(wad, many.build());
        const auto timed = [&](const std::string& command) {
            std::vector<double> times;
            for (int i = 0; i < runs; ++i) {
                const Run run = run_child({"/bin/sh", "-c", command}, "/dev/null");
                // A failed run counts as -1 second. It sorts to the front, and once more than half
                // of the runs fail the median prints as -1000.00.
                times.push_back(run.status == 0 ? run.seconds : -1);
            }
            return median(times) * 1e3;
        };
        const std::string draw = "'" + quon + "' /W ";
        const double file_ms = timed(draw + "'" + wad.string() + "' /ALL /S3");
        // The shell reports the status of the last command in the pipe, which is quon, so the test
        // in timed still applies to it.
        const double pipe_ms = timed("cat '" + wad.string() + "' | " + draw + "- /ALL /S3");
        std::printf("\n40,000 small levels, /ALL /S3          ms  limit ms\n");
        std::printf("%-33s %8.2f\n", "from the file", file_ms);
        std::printf("%-33s %8.2f %9.2f\n", "from a pipe", pipe_ms, 3 * file_ms + 500);
        const fs::path pk3 = work / "many.pk3";
        // The cd makes zip store the bare name, which puts the WAD at the archive's root, and -0
        // stores it without compression. If zip is missing the row is left out.
        if (run_child(
                {"/bin/sh", "-c", "cd '" + work.string() + "' && zip -q -0 many.pk3 many.wad"},
                "/dev/null")
                .status == 0) {
            std::printf("%-33s %8.2f\n", "at the root of a pk3",
                        timed(draw + "'" + pk3.string() + "' /ALL /S3"));
        }
    }

    // The atlas of a real megawad against the shell loop that draws its levels one by one.
    const fs::path megawad = "/usr/share/games/doom/freedoom2.wad";
    if (fs::exists(megawad)) {
        const fs::path listing = work / "listing.txt";
        run_child({quon, "/W", megawad.string(), "/D"}, listing.string());
        std::vector<std::string> levels;
        {
            std::ifstream in(listing);
            std::string line, previous;
            while (std::getline(in, line)) {
                const std::string name = line.substr(line.find("Name=") + 5);
                // A level's marker is the entry just before its THINGS or TEXTMAP, so the name
                // read last is the level's: MAP01 followed by THINGS gives MAP01.
                if ((name == "THINGS" || name == "TEXTMAP") && !previous.empty()) {
                    levels.push_back(previous);
                }
                previous = name;
            }
        }
        std::string loop;
        // One quon call a level, each into its own file. The semicolons let the loop go on when a
        // single call fails.
        for (const std::string& level : levels) {
            loop += "'" + quon + "' /W '" + megawad.string() + "' /L " + level + " /S3 > '" +
                    (work / (level + ".ps")).string() + "'; ";
        }
        std::vector<double> atlas_times, loop_times;
        for (int i = 0; i < runs; ++i) {
            atlas_times.push_back(
                run_child({quon, "/W", megawad.string(), "/ALL", "/S3"}, "/dev/null").seconds);
            loop_times.push_back(run_child({"/bin/sh", "-c", loop}, "/dev/null").seconds);
        }
        const long long atlas_count =
            instructions({quon, "/W", megawad.string(), "/ALL", "/S3"}, work);
        // The sum of one callgrind run a level. The work of the shell and its forks is therefore
        // in the milliseconds of this row but not in its instructions.
        long long loop_count = 0;
        for (const std::string& level : levels) {
            loop_count += instructions({quon, "/W", megawad.string(), "/L", level, "/S3"}, work);
        }
        std::printf("\n%s, %zu levels, /S3            ms    instructions\n",
                    megawad.filename().c_str(), levels.size());
        std::printf("%-33s %8.2f %15lld\n", "atlas (/ALL), one document", median(atlas_times) * 1e3,
                    atlas_count);
        std::printf("%-33s %8.2f %15lld\n", "shell loop, a process a level",
                    median(loop_times) * 1e3, loop_count);
        // On A4 the pages show the levels' own titles, from the WAD's DEHACKED: the cost of
        // reading them, against a copy whose DEHACKED lump is renamed so that none is read.
        const fs::path unnamed = work / "unnamed.wad";
        // The change is made to a copy, since the installed WAD must stay as it is.
        fs::copy_file(megawad, unnamed, fs::copy_options::overwrite_existing);
        {
            // Opened for reading and writing, because opening for output alone would empty the
            // file.
            std::fstream wad(unnamed, std::ios::in | std::ios::out | std::ios::binary);
            char header[12] = {};
            wad.read(header, sizeof header);
            // Puts a little-endian 32-bit number together: the bytes 10 27 00 00 in hex give
            // 10,000. Going through uint8_t keeps bytes above 127 from turning negative, and the
            // top byte is shifted as unsigned so that it cannot overflow into the sign.
            const auto field = [&](int at) {
                return static_cast<std::int32_t>(
                    static_cast<std::uint8_t>(header[at]) |
                    static_cast<std::uint8_t>(header[at + 1]) << 8 |
                    static_cast<std::uint8_t>(header[at + 2]) << 16 |
                    static_cast<std::uint32_t>(static_cast<std::uint8_t>(header[at + 3])) << 24);
            };
            for (std::int32_t i = 0; i < field(4); ++i) {
                char name[8] = {};
                // The name fills bytes 8 to 15 of a 16-byte entry.
                wad.seekg(field(8) + 16 * i + 8);
                wad.read(name, sizeof name);
                // DEHACKED uses all eight bytes and leaves no closing zero, so the length is given
                // outright.
                if (std::string(name, 8).rfind("DEHACKED", 0) == 0) {
                    // The read has moved the position past the name, so it is set back to the
                    // name's start; a file stream also needs such a move between reading and
                    // writing.
                    wad.seekp(field(8) + 16 * i + 8);
                    // Just as long as the old name, so no offset or size in the WAD changes and
                    // both files cost the same to read apart from the titles.
                    wad.write("XEHACKED", 8);
                }
            }
        }
        for (const auto& [label, file] : {std::pair{"atlas on A4, with the titles", megawad},
                                          std::pair{"atlas on A4, no titles to read", unnamed}}) {
            std::vector<double> times;
            for (int i = 0; i < runs; ++i) {
                times.push_back(
                    run_child({quon, "/W", file.string(), "/ALL", "/S3", "/P", "A4"}, "/dev/null")
                        .seconds);
            }
            std::printf("%-33s %8.2f %15lld\n", label, median(times) * 1e3,
                        instructions({quon, "/W", file.string(), "/ALL", "/S3", "/P", "A4"}, work));
        }
        // The same levels as a mod's maps in a pk3 and a pk7, packed by the converter.
        const fs::path convert = fs::path(quon).parent_path() / "convert_wad";
        for (const char* kind : {"pk3", "pk7"}) {
            const fs::path archive = work / (std::string("freedoom2.") + kind);
            // Without the converter, or when it cannot write this kind of archive, the row is
            // skipped and the other kind is still tried.
            if (!fs::exists(convert) ||
                run_child({convert.string(), megawad.string(), archive.string(), kind}, "/dev/null")
                        .status != 0) {
                continue;
            }
            std::vector<double> times;
            for (int i = 0; i < runs; ++i) {
                times.push_back(
                    run_child({quon, "/W", archive.string(), "/ALL", "/S3"}, "/dev/null").seconds);
            }
            const std::vector<std::string> args = {quon, "/W", archive.string(), "/ALL", "/S3"};
            const std::string label = std::string("atlas of the ") + kind + " (" +
                                      std::to_string(fs::file_size(archive) / 1024) + " KB)";
            std::printf("%-33s %8.2f %15lld   peak %.2f MB\n", label.c_str(), median(times) * 1e3,
                        instructions(args, work), mib(peak_memory_kib(args, work)));
        }
    }

    std::printf("\nsummary                                                              unit     "
                "value\n");
    for (const Figure& figure : summary_figures(quon, work, work / "stress.wad")) {
        std::printf("%-68s %6s %9s\n", figure.what.c_str(), figure.unit.c_str(),
                    figure.value.c_str());
    }
    // The full run ends with the same targets that --targets prints alone. Figures over their
    // target do not change the exit status, which is 0 here.
    print_target_rows(target_rows(quon, work, work / "stress.wad"));

    if (std::getenv("QUON_BENCH_KEEP") != nullptr) {
        std::printf("levels kept in %s\n", work.c_str());
    } else {
        fs::remove_all(work);
    }
    return 0;
}
