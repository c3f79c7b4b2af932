#include <cstdio>
#include <string>
#include <vector>

#include "options.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    quon::FileSink out(stdout);
    quon::FileSink err(stderr);
    return quon::run_quon(args, out, err);
}
