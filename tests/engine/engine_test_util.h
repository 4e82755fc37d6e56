// Helpers for the engine's whole-program tests: temporary directories, running
// dbftool and the child program, and talking to a child over pipes.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace qb::enginetest {

// A fresh directory, removed with its contents at the end of the scope,
// after checking that every table left in it opens and is sound.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }
    // For tests that damage tables on purpose: the tables left are not checked.
    void allowDamagedTables() { checkTables_ = false; }

private:
    std::filesystem::path path_;
    bool checkTables_ = true;
};

struct RunResult {
    int exitCode = -1;     // -1 when killed by a signal or not started
    int signal = 0;
    std::string out, err;
};

// Runs `argv` to completion with `input` on its standard input. Gives up
// (kills it) after `timeout`, reporting signal SIGKILL.
RunResult run(const std::vector<std::string> &argv, const std::string &input = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(60));
RunResult dbftool(const std::vector<std::string> &args, const std::string &input = {},
                  std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A child process with a pipe on its standard input and output.
class Child {
public:
    explicit Child(const std::vector<std::string> &argv);
    ~Child();                        // kills and reaps it when still running
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    // Next line of its output without the line break; false on end of output
    // or when `timeout` passes first.
    bool readLine(std::string &line, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    void writeLine(const std::string &line);
    void closeInput();
    void kill(int sig);
    // Waits for its end; returns the exit code, or -signal when killed.
    int wait();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    std::string buffer_;
    bool reaped_ = false;
    int status_ = 0;
};

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &bytes);
// Copies a committed fixture (base name, every extension that exists) into `dir`.
void copyFixture(const std::string &base, const std::filesystem::path &dir);

} // namespace qb::enginetest
