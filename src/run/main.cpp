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
        // Memory that runs out once the run has begun is told by run_quon; this is what is
        // left, the output's own buffers, before any document: told as run_quon tells it.
        std::fputs("Error: Could not allocate memory.\n", stdout);
        return 255;
    }
}
