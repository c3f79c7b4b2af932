// Helvetica's widths as the page's Latin-1 font shows the bytes, and names cut to fit.

#include <gtest/gtest.h>

#include "page/text_metrics.h"

namespace quon {
namespace {

// Sizes are in points and the widths in thousandths of an em, so "imp" at 7 comes to 1611 * 7 /
// 1000 = 11.277 points. A byte without a glyph adds nothing.
TEST(HelveticaWidth, SumsTheGlyphsOfEachByte) {
    struct Case {
        const char* name;
        std::string text;
        double size;
        double width;
    };
    const Case cases[] = {
        {"empty", "", 10, 0},
        {"lower case", "imp", 7, (222 + 833 + 556) * 7 / 1000.0},
        {"capitals and a full stop", "W.M", 10, (944 + 278 + 833) * 10 / 1000.0},
        {"a fractional size", "a b", 12.5, (556 + 278 + 556) * 12.5 / 1000.0},
        // Latin-1 shows quotesingle and grave here, not StandardEncoding's curly quotes.
        {"straight quote and grave", "'`", 10, (191 + 333) * 10 / 1000.0},
        {"no-break space and soft hyphen", "\xA0\xAD", 10, (278 + 333) * 10 / 1000.0},
        {"AE ae germandbls ydieresis", "\xC6\xE6\xDF\xFF", 10, (1000 + 889 + 611 + 500) / 100.0},
        {"multiply and divide", "\xD7\xF7", 10, (584 + 584) * 10 / 1000.0},
        {"bytes without glyphs", std::string("\x00\x01\x1F\x7F\x80\x9F", 6), 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(helvetica_width(c.text, c.size), c.width);
    }
}

TEST(HelveticaWidth, EveryShownByteHasAGlyphAndNoOtherDoes) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const bool shown = (byte >= 32 && byte <= 126) || byte >= 160;
        // At size 1000 the result is the glyph's width in thousandths of an em.
        const double width = helvetica_width(std::string(1, static_cast<char>(byte)), 1000);
        if (shown) {
            EXPECT_GT(width, 0);
        } else {
            EXPECT_EQ(width, 0);
        }
    }
}

TEST(FitText, CutsAtTheEndWithDots) {
    // At 10 points a unit of 1/1000 em is 0.01 points; "..." takes 834 units.
    struct Case {
        const char* name;
        std::string text;
        double width;
        std::string fitted;
    };
    // "imp" takes 1611 units. One unit less and "im..." would need 1889, so only "i..." at 1056 is
    // left. In "aWiii" the W doesn't fit before the dots; the width of 16.12 is just what "ai..."
    // takes, so a cut that skipped the W would be caught.
    const Case cases[] = {
        {"fits exactly", "imp", 16.11, "imp"},
        {"one unit short", "imp", 16.10, "i..."},
        {"room for the dots alone", "imp", 8.34, "..."},
        {"too narrow for the dots", "imp", 8.33, ""},
        {"nothing at all", "imp", 0, ""},
        {"stops at a wide letter before narrow ones", "aWiii", 16.12, "a..."},
        {"Latin-1 letters kept before the dots", "\xC6\xE6xyz", 27.23, "\xC6\xE6..."},
        {"empty", "", 5, ""},
        {"empty in no room", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fit_text(c.text, 10, c.width), c.fitted);
    }
}

TEST(FitText, TextFitsInTheSumOfItsLettersWidths) {
    // Added one by one, the widths come to slightly less than the word's.
    const double width =
        helvetica_width("i", 9) + helvetica_width("m", 9) + helvetica_width("p", 9);
    // The test rests on this difference in the last bits; if the sums came out equal, it would
    // prove nothing about rounding.
    ASSERT_LT(width, helvetica_width("imp", 9));
    EXPECT_EQ(fit_text("imp", 9, width), "imp");
}

TEST(FitText, KeepsTheLongestStartThatFits) {
    const std::string text = "\xC9ric's Hall, Level 3";
    const double size = 7;
    const double full = helvetica_width(text, size);
    // Small steps from no room to one point more than the whole text needs, so each possible cut
    // comes up on the way.
    for (double width = 0; width < full + 1; width += 0.05) {
        SCOPED_TRACE(width);
        const std::string fitted = fit_text(text, size, width);
        EXPECT_LE(helvetica_width(fitted, size), width);
        if (fitted == text || fitted.empty()) {
            // The whole text appears exactly when it fits, and an empty result is right only when
            // it doesn't.
            EXPECT_EQ(fitted == text, full <= width);
            continue;
        }
        ASSERT_GE(fitted.size(), 3u);
        const std::string kept = fitted.substr(0, fitted.size() - 3);
        EXPECT_EQ(fitted.substr(kept.size()), "...");
        ASSERT_LT(kept.size(), text.size());
        EXPECT_EQ(text.substr(0, kept.size()), kept);
        // One more letter before the dots would be too wide, which makes this the longest start
        // and not just one that fits.
        EXPECT_GT(helvetica_width(text.substr(0, kept.size() + 1) + "...", size), width);
    }
}

} // namespace
} // namespace quon
