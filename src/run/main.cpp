#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "options.h"

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv, argv + argc);
        quon::FileSink out(stdout);
        quon::FileSink err(stderr);
        return quon::run_quon(args, out, err);
    } catch (const std::bad_alloc&) {
        // Allocations sized by the input report their own size; this is what is left, such
        // as a message's text when memory has run out.
        std::fputs("Error: Could not allocate memory.\n", stderr);
        return 255;
    }
}
