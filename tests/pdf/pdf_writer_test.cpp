/*
 * Runs the program on small WADs built in memory and checks the PDF files it writes. Each test
 * passes the output to checked_objects, which follows the cross-reference table and returns the
 * objects' bodies by number; content_of then inflates the compressed streams and all_matches picks
 * out fields by pattern. The checks search for exact text, so they fix the spelling and spacing of
 * the output too. Objects 1 to 5 are expected at fixed numbers: catalog, page tree, the two fonts
 * and the document information.
 */
#include <gtest/gtest.h>
#include <libdeflate.h>

#include <map>
#include <regex>

#include "level_formats.h"
#include "support/test_wad.h"

namespace quon {
namespace {

using build::Bytes;
using test::basic_level;
using test::run_on;

/// The objects of a PDF file by number, checked against its cross-reference table: each
/// entry's offset starts its object, startxref finds the table, /Size counts the objects.
std::map<int, std::string> checked_objects(const std::string& pdf) {
    std::map<int, std::string> objects;
    const auto startxref = pdf.rfind("startxref\n");
    EXPECT_NE(startxref, std::string::npos);
    if (startxref == std::string::npos) {
        return objects;
    }
    // Ten characters are "startxref" and its line end; the number after them is the table's offset
    // from the start of the file.
    const std::size_t xref = std::stoul(pdf.substr(startxref + 10));
    EXPECT_EQ(pdf.compare(xref, 5, "xref\n"), 0);
    std::size_t at = xref + 5;
    EXPECT_EQ(pdf.compare(at, 2, "0 "), 0);
    const int count = std::stoi(pdf.substr(at + 2));
    // From here on, at is the start of entry 0, the head of the free list, which belongs to no
    // object.
    at = pdf.find('\n', at) + 1;
    EXPECT_EQ(pdf.substr(at, 20), "0000000000 65535 f \n");
    for (int number = 1; number < count; ++number) {
        // Entries are exactly 20 bytes long, so entry 3 starts 60 bytes after the first. A single
        // byte more or less in one would shift all those after it.
        const std::string entry = pdf.substr(at + 20 * static_cast<std::size_t>(number), 20);
        EXPECT_EQ(entry.substr(10), " 00000 n \n") << "object " << number;
        const std::size_t offset = std::stoul(entry.substr(0, 10));
        const std::string head = std::to_string(number) + " 0 obj\n";
        EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << number;
        // The body kept is what lies between the "N 0 obj" line and "endobj", without either.
        const auto end = pdf.find("\nendobj\n", offset);
        objects[number] = pdf.substr(offset + head.size(), end - offset - head.size());
    }
    const std::string trailer = pdf.substr(at + 20 * static_cast<std::size_t>(count));
    EXPECT_EQ(trailer.rfind("trailer\n<< /Size " + std::to_string(count) + " /Root 1 0 R", 0), 0)
        << trailer;
    EXPECT_TRUE(trailer.ends_with("\n%%EOF\n"));
    return objects;
}

/// The decompressed content of a page's content stream object.
std::string content_of(const std::string& object) {
    // Seven characters are "stream" and its line end. The end is searched from the back, because
    // the compressed bytes before it could hold any sequence.
    const auto start = object.find("stream\n") + 7;
    const auto end = object.rfind("\nendstream");
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    // Room for one mebibyte. The decompressor doesn't grow it, so longer content would fail the
    // check of the result below.
    std::string out(1 << 20, '\0');
    std::size_t size = 0;
    const auto result = libdeflate_zlib_decompress(d, object.data() + start, end - start,
                                                   out.data(), out.size(), &size);
    libdeflate_free_decompressor(d);
    EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
    out.resize(size);
    return out;
}

// Returns the first group of each match, so the pattern needs one. The expression is a named local
// because the iterators keep a pointer to it.
std::vector<std::string> all_matches(const std::string& text, const std::string& pattern) {
    std::vector<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it) {
        found.push_back((*it)[1]);
    }
    return found;
}

// MAP01 gets an imp at (1, 2) and a stimpack at (8, 9), the places looked for in the page's
// content; MAP02 stays as basic_level makes it.
Bytes two_level_wad() {
    build::Level level = basic_level();
    level.things = build::things({{1, 2, 90, 3001, 0x07}, {8, 9, 0, 2011, 0x07}});
    build::WadBuilder wad;
    wad.level("MAP01", level);
    wad.level("MAP02", basic_level());
    return wad.build();
}

TEST(PdfWriter, AnAtlasIsACompleteFileWithAPageALevelItsOutlineAndLabels) {
    const Bytes wad = two_level_wad();
    for (const bool paged : {false, true}) {
        SCOPED_TRACE(paged ? "on A4" : "on Letter");
        std::vector<std::string> args = {"/W", "maps/pack.wad", "/ALL", "/S3", "/F", "pdf"};
        if (paged) {
            args.insert(args.end(), {"/P", "A4"});
        }
        const auto result = run_on(wad, args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out.rfind("%PDF-1.4\n", 0), 0u);
        const auto objects = checked_objects(result.out);
        ASSERT_FALSE(objects.empty());
        // Position 3 is right after the opening "<< ", so these keys must come first.
        EXPECT_EQ(objects.at(1).find("/Type /Catalog /Pages 2 0 R /Outlines"), 3u) << objects.at(1);
        EXPECT_NE(objects.at(1).find("/PageLabels << /Nums [ 0 << /P (MAP01) >> 1 << /P (MAP02) "
                                     ">> ] >>"),
                  std::string::npos);
        EXPECT_NE(objects.at(2).find("/Count 2"), std::string::npos);
        // The title is the WAD's file name in capitals, without the directory given in the
        // arguments.
        EXPECT_EQ(objects.at(5), "<< /Title (PACK.WAD) /Creator (QUON: The Vellograph, Version "
                                 "RQX 1.3a) >>");
        std::vector<std::string> boxes;
        std::vector<std::string> titles;
        for (const auto& [number, object] : objects) {
            // The space after "/Page" keeps the page tree's "/Pages" out.
            if (object.find("/Type /Page ") != std::string::npos) {
                boxes.push_back(all_matches(object, R"(/MediaBox \[([^\]]*)\] /Rotate 0 )").at(0));
            }
            // The document information starts with a title as well, but has no /Parent after it
            // and so isn't taken for an outline entry.
            const auto title = all_matches(object, R"(^<< /Title (\([^)]*\)) /Parent)");
            titles.insert(titles.end(), title.begin(), title.end());
        }
        const std::string box = paged ? "0 0 595 842" : "0 0 612 792";
        EXPECT_EQ(boxes, (std::vector<std::string>{box, box}));
        EXPECT_EQ(titles, (std::vector<std::string>{"(MAP01)", "(MAP02)"}));
        // The same bytes on every run: no date, no object order by address.
        EXPECT_EQ(run_on(wad, args).out, result.out);
    }
}

// Takes the PostScript of the same level as the measure: its transform and wall lines are read by
// pattern and then looked for in the PDF's content.
TEST(PdfWriter, APageDrawsTheMapInMapUnitsUnderTheTransformOfThePostScript) {
    const Bytes wad = two_level_wad();
    const auto ps = run_on(wad, {"/W", "x.wad", "/L", "MAP01", "/S3"});
    const auto pdf = run_on(wad, {"/W", "x.wad", "/L", "MAP01", "/S3", "/F", "PDF"});
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    const auto objects = checked_objects(pdf.out);
    std::string content;
    std::string symbols;
    for (const auto& [number, object] : objects) {
        // Symbol forms without the filter are kept as they stand, so their tags can be searched
        // directly.
        if (object.find("/FlateDecode") != std::string::npos) {
            content += content_of(object);
        } else if (object.find("/Subtype /Form") != std::string::npos) {
            symbols += object;
        }
    }
    // The corner, the turn and the scale as the PostScript sets them, then the origin.
    const auto transform = all_matches(ps.out, R"(\n(\S+ \S+) translate\n)");
    // The first translate goes to the page's corner and the second to the map's origin, which is
    // used as transform[1] below.
    ASSERT_EQ(transform.size(), 2u);
    const auto scale = all_matches(ps.out, R"(\n(\S+) \S+ scale\n)").at(0);
    // An upright map starts at the lower-left margin. A turned one starts at the upper left, 792 -
    // 36 = 756, and the second matrix turns it a quarter clockwise.
    std::string expected = "1 0 0 1 36 36 cm\n";
    if (ps.out.find("-90 rotate") != std::string::npos) {
        expected = "1 0 0 1 36 756 cm\n0 -1 1 0 0 0 cm\n";
    }
    EXPECT_NE(content.find(expected), std::string::npos) << content;
    std::string scaled = scale;
    // The PDF writes the number without its trailing zeros, so 0.2500 is looked for as 0.25.
    scaled.erase(scaled.find_last_not_of('0') + 1);
    EXPECT_NE(content.find(scaled + " 0 0 " + scaled + " 0 0 cm\n"), std::string::npos) << content;
    EXPECT_NE(content.find("1 0 0 1 " + transform[1] + " cm\n"), std::string::npos) << content;
    // Every wall line of the PostScript, from its start to its end.
    const std::regex line(R"((-?\d+) (-?\d+) (-?\d+) (-?\d+) \S+ \S+ l\n)");
    int lines = 0;
    for (auto it = std::sregex_iterator(ps.out.begin(), ps.out.end(), line);
         it != std::sregex_iterator(); ++it, ++lines) {
        const auto& m = *it;
        // The PostScript line puts its end before its start, so the second pair becomes the move
        // and the first the line.
        const std::string drawn =
            m[3].str() + " " + m[4].str() + " m " + m[1].str() + " " + m[2].str() + " l\n";
        EXPECT_NE(content.find(drawn), std::string::npos) << drawn;
    }
    // Without a match the loop would have checked nothing and still passed.
    EXPECT_GT(lines, 0);
    // The imp and the stimpack, each its symbol's form at its place; the imp faces its way.
    EXPECT_NE(content.find("q 20 0 0 20 1 2 cm /T"), std::string::npos) << content;
    EXPECT_NE(content.find("q 20 0 0 20 8 9 cm /T"), std::string::npos) << content;
    EXPECT_NE(content.find(" Do 1 0 0 1 0 0 cm /T"), std::string::npos) << content;
    EXPECT_NE(symbols.find("(IM) Tj"), std::string::npos) << symbols;
    EXPECT_NE(symbols.find("(SM) Tj"), std::string::npos) << symbols;
}

TEST(PdfWriter, TextsAreStringsOfTheirFontsAndTitlesOutsideAsciiAreUtf16) {
    // A title of the level's own, with a character outside ASCII, heads its page.
    build::WadBuilder builder;
    builder.level("MAP01", basic_level());
    // The name holds an e acute as two UTF-8 bytes, and quotes and brackets that each format
    // escapes in its own way. On the page the letter is the single byte 351 in octal, and the
    // brackets get backslashes.
    const std::string umapinfo = "map MAP01 { levelname = \"Caf\xC3\xA9 (\\\"x\\\")\" }\n";
    builder.lump("UMAPINFO", Bytes(umapinfo.begin(), umapinfo.end()));
    const auto result =
        run_on(builder.build(), {"/W", "x.wad", "/L", "MAP01", "/P", "A5", "/F", "PDF"});
    ASSERT_EQ(result.status, 0) << result.err;
    const auto objects = checked_objects(result.out);
    std::string content;
    for (const auto& [number, object] : objects) {
        if (object.find("/FlateDecode") != std::string::npos) {
            content += content_of(object);
        }
    }
    EXPECT_NE(content.find("(MAP01: Caf\\351 \\(\"x\"\\)  X.WAD) Tj"), std::string::npos)
        << content;
    // FEFF is the byte order mark that opens a UTF-16 string, here written in hexadecimal.
    EXPECT_NE(objects.at(5).find("/Title <FEFF"), std::string::npos) << objects.at(5);
    EXPECT_NE(objects.at(3).find("/BaseFont /Helvetica /Encoding /WinAnsiEncoding"),
              std::string::npos);
    EXPECT_NE(objects.at(4).find("/BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding"),
              std::string::npos);
}

} // namespace
} // namespace quon
