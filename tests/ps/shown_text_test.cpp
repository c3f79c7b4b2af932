// Names outside ASCII: the page's text through a Latin-1 Helvetica, the pdfmark strings as
// UTF-16, and documents whose names are ASCII as they always were.

#include <gtest/gtest.h>

#include "ps/ps_parts.h"
#include "support/test_wad.h"

namespace quon {
namespace {

using test::basic_level;
using test::run_on;
using test::wad_with_level;

/// Text with its bytes past ASCII as \xNN escapes: readable in messages, and 7-bit.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) {
            constexpr char hex[] = "0123456789ABCDEF";
            out += std::string("\\x") + hex[byte >> 4] + hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

TEST(ShownText, Utf8BecomesLatin1AndEverythingElseAQuestionMark) {
    struct Case {
        std::string utf8;
        std::string latin1;
    };
    const Case cases[] = {
        {"MAP07  A(B).WAD", "MAP07  A(B).WAD"},
        {"\xC3\xA9 \xC3\xBC", "\xE9 \xFC"},
        {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},    // the ends of Latin-1's upper half
        {"\xC2\x80\xC2\x9F", "??"},          // C1 controls
        {"\x01\x1F\x7F", "???"},             // C0 controls and DEL, as in the comments
        {"\xC4\x80", "?"},                   // U+0100, just past Latin-1
        {"\xE2\x82\xAC", "?"},               // the euro sign
        {"a\xF0\x9F\x98\x80z", "a?z"},       // four bytes, one character
        {"\xF4\x8F\xBF\xBF", "?"},           // U+10FFFF
        {"\xFF\xFE", "??"},                  // never in UTF-8
        {"\x80", "?"},                       // a continuation without its lead
        {"\xC3", "?"},                       // cut short at the end
        {"\xE2\x82", "??"},                  // cut short: each byte counts
        {"\xE2\x82\x41\xC3\xA9", "??A\xE9"}, // cut short by the next character
        {"\xF0\x9F\x98", "???"},             // four bytes cut short
        {"\xC0\xAF\xC1\xBF", "????"},        // overlong two-byte forms
        {"\xE0\x80\xAF", "???"},             // overlong three-byte form
        {"\xF0\x8F\xBF\xBF", "????"},        // overlong four-byte form
        {"\xED\xA0\x80", "???"},             // a surrogate
        {"\xF4\x90\x80\x80", "????"},        // past U+10FFFF
        {"\xF5\x80\x80\x80", "????"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(escaped(c.utf8));
        EXPECT_EQ(escaped(latin1_text(c.utf8)), escaped(c.latin1));
    }
}

TEST(ShownText, PdfStringsAreUtf16OnlyOutsideAscii) {
    struct Case {
        std::string text;
        std::string pdf;
    };
    const Case cases[] = {
        {"MAP01", "(MAP01)"},
        {"A(B)\\", "(A\\(B\\)\\\\)"},
        {"E1M1  \xC3\xA9 \xC3\xBC.WAD",
         "<FEFF00450031004D00310020002000E9002000FC002E005700410044>"},
        {"(\xC3\xA9)", "<FEFF002800E90029>"},
        {"\xE2\x82\xAC", "<FEFF20AC>"},
        {"\xEF\xBF\xBF", "<FEFFFFFF>"},
        {"\xF0\x90\x80\x80", "<FEFFD800DC00>"}, // beyond the BMP: surrogate pairs
        {"\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},
        {"\xF4\x8F\xBF\xBF", "<FEFFDBFFDFFF>"},
        {"\xE2\x82\x41", "<FEFF003F003F0041>"}, // invalid bytes, and controls, as "?"
        {"\x01\xC2\x85\xC3\xA9", "<FEFF003F003F00E9>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(escaped(c.text));
        EXPECT_EQ(pdf_text_string(c.text), c.pdf);
    }
}

/// The document's PostScript from its prologue on, past the comments that keep the bytes.
std::string body(const std::string& document) {
    const auto at = document.find("%%BeginProlog\n");
    return at == std::string::npos ? "<no prologue>" : document.substr(at);
}

TEST(ShownText, APageNamedOutsideAsciiCarriesTheLatin1FontOnce) {
    const auto result =
        run_on(wad_with_level(basic_level()), {"/W", "maps/\xC3\xA9 \xC3\xBC.wad", "/P", "A4"});
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string& doc = result.out;
    // The comments keep the name's bytes, as they always did.
    EXPECT_TRUE(doc.starts_with("%!PS-Adobe-3.0\n%%Title: E1M1  \xC3\xA9 \xC3\xBC.WAD\n"));
    EXPECT_NE(doc.find("%  Doom Map: MAPS/\xC3\xA9 \xC3\xBC.WAD Episode 1"), std::string::npos);

    const std::string code = body(doc);
    EXPECT_EQ(count(code, "/Latin1Encoding 256 array def\n"), 1u);
    EXPECT_EQ(count(code, "definefont"), 1u);
    EXPECT_NE(code.find("/Helvetica findfont dup length dict begin\n"
                        "    { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
                        "    /Encoding Latin1Encoding def\n"
                        "    currentdict\n"
                        "end\n"
                        "/Helvetica-Latin1 exch definefont pop\n"
                        "%%EndProlog\n"),
              std::string::npos);
    EXPECT_NE(code.find("Latin1Encoding 160 [\n    /space /exclamdown "), std::string::npos);
    EXPECT_NE(code.find("[ /Title <FEFF00450031004D00310020002000E9002000FC002E005700410044> "
                        "/Creator (QUON: The Vellograph, Version RQX 1.3a) /DOCINFO pdfmark\n"),
              std::string::npos);
    EXPECT_NE(code.find("\n/Helvetica-Latin1 findfont 8 scalefont setfont\n"
                        "36 18 moveto (E1M1  \\351 \\374.WAD) show\ncurrentscreen"),
              std::string::npos);
    // The PostScript itself stays 7-bit.
    EXPECT_EQ(escaped(code), code);

    // Without /P the page shows no name, and its document is as it always was.
    const auto plain = run_on(wad_with_level(basic_level()), {"/W", "\xC3\xA9.wad"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.find("Latin1"), std::string::npos);
    EXPECT_NE(plain.out.find("%  Doom Map: \xC3\xA9.WAD Episode 1"), std::string::npos);
}

TEST(ShownText, AnAtlasDecidesOnceForAllItsPages) {
    // An atlas of a WAD named outside ASCII: the font once, every page through it, and the
    // ASCII bookmarks as they were.
    const auto wad_named = run_on(
        build::WadBuilder().level("E1M1", basic_level()).level("E1M2", basic_level()).build(),
        {"/W", "\xC3\x84.wad", "/ALL", "/P", "A4"});
    ASSERT_EQ(wad_named.status, 0) << wad_named.err;
    EXPECT_EQ(count(wad_named.out, "/Latin1Encoding 256 array def\n"), 1u);
    EXPECT_LT(wad_named.out.find("/Latin1Encoding"), wad_named.out.find("%%EndProlog\n"));
    EXPECT_NE(wad_named.out.find("[ /Title <FEFF00C4002E005700410044> /Creator"),
              std::string::npos);
    for (const char* level : {"E1M1", "E1M2"}) {
        SCOPED_TRACE(level);
        EXPECT_NE(wad_named.out.find("[ /Title (" + std::string(level) + ") /OUT pdfmark\n"),
                  std::string::npos);
        EXPECT_NE(wad_named.out.find("/Helvetica-Latin1 findfont 8 scalefont setfont\n"
                                     "36 18 moveto (" +
                                     std::string(level) + "  \\304.WAD) show\n"),
                  std::string::npos);
    }

    // A level named outside ASCII in a WAD that is not: the prologue is told the names, and
    // only that page needs the font.
    MapOptions options;
    options.paper = Paper{"A4", 595, 842};
    const std::vector<std::string> names = {"MAP01", "\xC3\x89\x31"};
    StringSink sink;
    write_atlas_start(options, names, sink);
    write_atlas_page(MapLevel{}, names[0], 1, options, sink);
    write_atlas_page(MapLevel{}, names[1], 2, options, sink);
    write_atlas_end(2, sink);
    const std::string& doc = sink.text();
    EXPECT_EQ(count(doc, "/Latin1Encoding 256 array def\n"), 1u);
    EXPECT_NE(doc.find("[ /Title (DOOM.WAD) /Creator"), std::string::npos);
    EXPECT_NE(doc.find("%%Page: MAP01 1\nsave\n[ /Title (MAP01) /OUT pdfmark\n"),
              std::string::npos);
    EXPECT_NE(doc.find("/Helvetica findfont 8 scalefont setfont\n"
                       "36 18 moveto (MAP01  DOOM.WAD)"),
              std::string::npos);
    EXPECT_NE(doc.find("%%Page: (\xC3\x89\x31) 2\nsave\n[ /Title <FEFF00C90031> /OUT pdfmark\n"),
              std::string::npos);
    EXPECT_NE(doc.find("/Helvetica-Latin1 findfont 8 scalefont setfont\n"
                       "36 18 moveto (\\3111  DOOM.WAD) show\n"),
              std::string::npos);

    // Names all ASCII: no font of its own.
    StringSink ascii;
    write_atlas_start(options, std::vector<std::string>{"MAP01", "MAP02"}, ascii);
    EXPECT_EQ(ascii.text().find("Latin1"), std::string::npos);
}

} // namespace
} // namespace quon
