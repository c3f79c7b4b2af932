// Runs the built executable into a pipe whose reader has gone: quon ends by SIGPIPE as
// other Unix tools do, and, where its parent ignores SIGPIPE, reports the failed write.

#if !defined(_WIN32)

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/test_wad.h"

namespace quon {
namespace {

namespace fs = std::filesystem;

/// A level of 60,000 lines: its document is many times the 64 KiB of a pipe's buffer, so
/// quon is still writing when the reader goes.
build::Bytes big_wad(int levels) {
    constexpr int count = 60000;
    std::vector<build::VertexRec> vertexes;
    std::vector<build::LinedefRec> lines;
    vertexes.reserve(count + 1);
    lines.reserve(count);
    for (int i = 0; i <= count; ++i) {
        vertexes.push_back({(i % 250) * 64, (i / 250) * 64});
    }
    for (int i = 0; i < count; ++i) {
        lines.push_back({i, i + 1, i % 2, 0});
    }
    const build::Level level =
        build::level_from(vertexes, lines, {{0}}, {{0}}, {{0, 0, 0, 3001, 7}}, {0, 0, 1, 1});
    build::WadBuilder wad;
    for (int i = 1; i <= levels; ++i) {
        wad.level("MAP0" + std::to_string(i), level);
    }
    return wad.build();
}

struct Ending {
    bool signalled = false;
    int signal = 0;
    int status = -1;
    std::string err;
};

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Runs quon with args and its standard output on out, SIGPIPE at its default action or
/// ignored; close_out is the parent's end to close once it has read read_first bytes from it
/// (-1 when out is no pipe).
Ending run_quon(const std::vector<std::string>& args, int out, int close_out,
                std::size_t read_first, bool ignore_sigpipe, const fs::path& err_path) {
    std::vector<std::string> words{QUON_EXECUTABLE};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(err, 0) << std::strerror(errno);
    const pid_t child = fork();
    if (child == 0) {
        // Set here whatever the test runner left: the disposition and the mask survive exec.
        std::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
        if (close_out >= 0) {
            close(close_out);
        }
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        close(out);
        close(err);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(err);
    close(out);
    if (close_out >= 0) {
        char block[4096];
        for (std::size_t got = 0; got < read_first;) {
            const ssize_t n = read(close_out, block, std::min(sizeof block, read_first - got));
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        close(close_out);
    }
    Ending ending;
    int raw = 0;
    EXPECT_EQ(waitpid(child, &raw, 0), child);
    ending.signalled = WIFSIGNALED(raw);
    ending.signal = ending.signalled ? WTERMSIG(raw) : 0;
    ending.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    ending.err = read_text(err_path);
    return ending;
}

class Signals : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quon-signals-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        const build::Bytes one = big_wad(1);
        const build::Bytes three = big_wad(3);
        std::ofstream(dir_ / "big.wad", std::ios::binary)
            .write(reinterpret_cast<const char*>(one.data()),
                   static_cast<std::streamsize>(one.size()));
        std::ofstream(dir_ / "atlas.wad", std::ios::binary)
            .write(reinterpret_cast<const char*>(three.data()),
                   static_cast<std::streamsize>(three.size()));
    }
    void TearDown() override { fs::remove_all(dir_); }

    /// Runs quon into a pipe whose read end is closed after read_first bytes.
    Ending into_closed_pipe(const std::vector<std::string>& args, std::size_t read_first,
                            bool ignore_sigpipe) {
        int ends[2];
        EXPECT_EQ(pipe(ends), 0) << std::strerror(errno);
        if (read_first == 0) {
            close(ends[0]); // gone before quon starts
            return run_quon(args, ends[1], -1, 0, ignore_sigpipe, dir_ / "stderr");
        }
        return run_quon(args, ends[1], ends[0], read_first, ignore_sigpipe, dir_ / "stderr");
    }

    fs::path dir_;
};

TEST_F(Signals, AClosedPipeEndsQuonBySigpipeUnlessItIsIgnored) {
    struct Case {
        std::vector<std::string> args;
        std::size_t read_first;
    };
    const Case cases[] = {
        {{"/W", "big.wad", "/L", "MAP01", "/S3"}, 0},
        {{"/W", "big.wad", "/L", "MAP01", "/S3"}, 70000},
        {{"/W", "atlas.wad", "/ALL", "/S3", "/P", "A4"}, 200000},
        {{"/W", "big.wad", "/D"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2] + ", reader gone after " +
                     std::to_string(c.read_first) + " bytes");
        std::vector<std::string> args = c.args;
        args[1] = (dir_ / args[1]).string();
        // The document really is larger than what the reader takes and a pipe holds.
        const fs::path whole = dir_ / "whole.ps";
        const int file = open(whole.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0) << std::strerror(errno);
        const Ending written = run_quon(args, file, -1, 0, false, dir_ / "stderr");
        ASSERT_EQ(written.status, 0) << written.err;
        if (c.read_first > 0) {
            EXPECT_GT(fs::file_size(whole), c.read_first + std::size_t{4} * 65536);
        }

        const Ending killed = into_closed_pipe(args, c.read_first, false);
        EXPECT_TRUE(killed.signalled);
        EXPECT_EQ(killed.signal, SIGPIPE);
        EXPECT_EQ(killed.err, "");

        const Ending failed = into_closed_pipe(args, c.read_first, true);
        EXPECT_FALSE(failed.signalled);
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.err, "Error: Could not write to standard output: " +
                                  std::string(std::strerror(EPIPE)) + "\n");
    }
}

} // namespace
} // namespace quon

#endif
