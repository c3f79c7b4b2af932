#include <cstdio>
#include <gtest/gtest.h>
#include <limits>
#include <random>

#include "io/output_sink.h"

namespace quon {
namespace {

std::string printf_text(const char* format, double value) {
    char text[512];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

TEST(OutputSink, FixedMatchesPrintfIncludingHalfwayCases) {
    std::vector<double> values = {0.0,         0.5,         2.666666666,
                                  6.4,         0.0000005,   0.0000015,
                                  0.0000025,   1.0000005,   0.1875,
                                  0.263671875, 1.896296296, 1e-7,
                                  123456789.0, 1e15,        1e300,
                                  -0.0000004,  -2.5,        std::numeric_limits<double>::max()};
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> widths(0.0, 1000.0);
    for (int i = 0; i < 2000; ++i) {
        values.push_back(widths(random));
        values.push_back(1.2 / (540.0 / (128.0 * (i + 1))));
        values.push_back(0.5f / (720.0 / (128.0 * (i + 1))));
    }
    StringSink sink;
    std::string expected;
    for (double value : values) {
        sink.put_fixed6(value);
        sink.put_char('|');
        expected += printf_text("%f", value) + "|";
    }
    EXPECT_EQ(sink.text(), expected);
    EXPECT_EQ(format_fixed6(0.263671875), "0.263672");
}

TEST(OutputSink, IntegersMatchPrintf) {
    struct Case {
        std::int64_t value;
        int width;
        const char* expected;
    };
    const Case cases[] = {
        {0, 5, "    0"},
        {-1, 5, "   -1"},
        {12345, 5, "12345"},
        {123456, 5, "123456"},
        {-2147483647 - 1, 8, "-2147483648"},
        {32768, 0, "32768"},
        {-32768, 0, "-32768"},
        {12, 8, "      12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        StringSink sink;
        if (c.width == 0) {
            sink.put_int(c.value);
        } else {
            sink.put_padded(c.value, c.width);
        }
        EXPECT_EQ(sink.text(), c.expected);
    }
}

TEST(OutputSink, LongTextCrossesTheBuffer) {
    StringSink sink;
    const std::string chunk(10000, 'x');
    for (int i = 0; i < 10; ++i) {
        sink.put(chunk);
        sink.put_int(i);
    }
    EXPECT_EQ(sink.text().size(), 100010u);
}

} // namespace
} // namespace quon

namespace quon {
namespace {

TEST(OutputSink, ShortIntegersMatchPrintfForEverySixteenBitValue) {
    char text[16];
    char expected[16];
    for (int value = -99999; value <= 99999; ++value) {
        char* end = write_short_int(text, value);
        std::snprintf(expected, sizeof expected, "%d", value);
        ASSERT_EQ(std::string(text, end), expected) << value;
        end = write_short_int_spaced(text, value);
        ASSERT_EQ(std::string(text, end), std::string(expected) + " ") << value;
    }
}

} // namespace
} // namespace quon
