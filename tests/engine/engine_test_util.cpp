/*
 * Runs helper programs as child processes over pipes, and makes temporary directories and files
 * for the engine tests. spawn forks and execs a program with its standard input and output (and
 * optionally its error output) on pipes. run feeds the input and drains the output in one poll
 * loop until both output pipes close or the deadline passes, then reaps the process. Child keeps
 * the pipes open for line-by-line talk, holding partial reads in buffer_ and reaping once, with
 * reaped_ guarding kill, wait and the destructor. TempDir checks the tables left in its directory
 * before removing it.
 */
#include "engine_test_util.h"

#include "sound_tables.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qb::enginetest {

namespace {

// Setting fd to -1 makes a repeat call do nothing and lets the callers use fd >= 0 to mean the
// pipe is still open.
void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

pid_t spawn(const std::vector<std::string> &argv, int &inFd, int &outFd, int *errFd)
{
    // err stays {-1, -1} when no error pipe is wanted. Close-on-exec keeps every pipe end out of
    // the program that execv starts, except the copies that dup2 makes at 0, 1 and 2, because dup2
    // clears that flag on its copy.
    int in[2], out[2], err[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || (errFd && pipe2(err, O_CLOEXEC)))
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        if (errFd)
            dup2(err[1], 2);
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path. If it fails, _exit(127) ends the
        // forked copy without running the parent's exit handlers or flushing its copied stdio
        // buffers.
        execv(args[0], args.data());
        _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The parent keeps the write end of the input pipe and the read end of the output pipe. It
    // closed the child's ends just above, so reading the output sees end of file once the child
    // closes its side.
    inFd = in[1];
    outFd = out[0];
    if (errFd) {
        ::close(err[1]);
        *errFd = err[0];
    }
    return pid;
}

} // namespace

TempDir::TempDir()
{
    std::random_device rd;
    // Up to 100 random names are tried. create_directory returns false for a name that already
    // exists, so an existing directory is never taken over.
    for (int i = 0; i < 100; ++i) {
        fs::path p = fs::temp_directory_path() / ("qb_enginetest_" + std::to_string(rd()));
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir()
{
    // The check runs before removal. remove_all takes an error_code so that the destructor does
    // not throw.
    if (checkTables_)
        qb::engine::testing::expectSoundTables(path_);
    std::error_code ec;
    fs::remove_all(path_, ec);
}

RunResult run(const std::vector<std::string> &argv, const std::string &input, std::chrono::milliseconds timeout)
{
    RunResult r;
    int inFd, outFd, errFd;
    pid_t pid = spawn(argv, inFd, outFd, &errFd);
    // With SIGPIPE ignored, writing to a child that has closed its input returns an error instead
    // of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    // Empty input closes the child's input at once, so it sees end of input. Otherwise the pipe is
    // made non-blocking, so a partial write cannot stall the loop that drains the output.
    if (input.empty())
        closeFd(inFd);
    else
        fcntl(inFd, F_SETFL, fcntl(inFd, F_GETFL) | O_NONBLOCK);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The loop ends when both output pipes are closed. The input pipe is only polled while it is
    // still open.
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (outFd >= 0)
            fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0)
            fds[n++] = {errFd, POLLIN, 0};
        if (inFd >= 0)
            fds[n++] = {inFd, POLLOUT, 0};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Once the deadline passes the child gets SIGKILL, and the waitpid below reports the
        // signal, leaving exitCode at -1.
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, nfds_t(n), int(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents)
                continue;
            if (fds[i].fd == inFd) {
                // EAGAIN leaves the rest for the next POLLOUT. Any other error, such as EPIPE, or
                // a complete write closes the input.
                ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
                if (w > 0)
                    written += size_t(w);
                if ((w < 0 && errno != EAGAIN) || written == input.size())
                    closeFd(inFd);
                continue;
            }
            char buf[65536];
            ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
            // A read of 0 or less (end of file, or POLLHUP with nothing left) closes that pipe and
            // drops it from the next poll.
            if (got <= 0) {
                if (fds[i].fd == outFd)
                    closeFd(outFd);
                else
                    closeFd(errFd);
                continue;
            }
            (fds[i].fd == outFd ? r.out : r.err).append(buf, size_t(got));
        }
    }
    closeFd(inFd);
    closeFd(outFd);
    closeFd(errFd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    return r;
}

RunResult dbftool(const std::vector<std::string> &args, const std::string &input, std::chrono::milliseconds timeout)
{
    // QB_DBFTOOL is the tool's path, placed in front of the caller's arguments.
    std::vector<std::string> argv = {QB_DBFTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, input, timeout);
}

Child::Child(const std::vector<std::string> &argv)
{
    signal(SIGPIPE, SIG_IGN);
    // No error pipe is made, so the child writes its error output to the test's own.
    pid_ = spawn(argv, in_, out_, nullptr);
}

Child::~Child()
{
    closeFd(in_);
    closeFd(out_);
    // A child that is still running is killed and reaped, so a test cannot leave a process behind.
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
}

bool Child::readLine(std::string &line, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Whole lines already buffered are returned first, so several lines that came in one read
        // are handed out one per call.
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            line = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return true;
        }
        if (out_ < 0)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p = {out_, POLLIN, 0};
        int rc = poll(&p, 1, int(left.count()));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            return false;
        char buf[4096];
        ssize_t got = ::read(out_, buf, sizeof buf);
        // At end of output the pipe is closed and any bytes left without a line break come back
        // once as a last line. For example, with "ok\nlock" buffered, the calls return "ok", then
        // "lock", then false.
        if (got <= 0) {
            closeFd(out_);
            if (buffer_.empty())
                return false;
            line = buffer_;        // a last line without a break
            buffer_.clear();
            return true;
        }
        buffer_.append(buf, size_t(got));
    }
}

void Child::writeLine(const std::string &line)
{
    std::string s = line + "\n";
    // A short or failed write closes the input, and later lines are dropped without an error.
    if (in_ >= 0 && ::write(in_, s.data(), s.size()) != ssize_t(s.size()))
        closeFd(in_);
}

void Child::closeInput()
{
    closeFd(in_);
}

void Child::kill(int sig)
{
    // After the child has been reaped its pid may belong to another process, so no signal is sent.
    if (!reaped_)
        ::kill(pid_, sig);
}

int Child::wait()
{
    // waitpid is retried on EINTR. status_ is kept, so later calls return the same result, for
    // example -9 after SIGKILL.
    if (!reaped_) {
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }
    if (WIFEXITED(status_))
        return WEXITSTATUS(status_);
    return -WTERMSIG(status_);
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void copyFixture(const std::string &base, const fs::path &dir)
{
    bool any = false;
    // Each companion file that exists is copied, overwriting what is there. Only a base name with
    // none of the four files throws, so a fixture without a memo or index file is accepted.
    for (const char *ext : {".dbf", ".dbt", ".mdx", ".cpg"}) {
        fs::path src = fs::path(QB_FIXTURE_DIR) / (base + ext);
        if (fs::exists(src)) {
            fs::copy_file(src, dir / (base + ext), fs::copy_options::overwrite_existing);
            any = true;
        }
    }
    if (!any)
        throw std::runtime_error("no fixture " + base);
}

} // namespace qb::enginetest
