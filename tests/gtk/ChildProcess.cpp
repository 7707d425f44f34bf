/*
 * Runs a helper program in its own process with fork and exec, sending its output to a log file,
 * and keeps track of it by pid. m_pid is positive only while a child is being tracked. running
 * reaps the child without blocking and records how it ended in m_ending through noteEnding. stop
 * sends SIGTERM and, if the child has not ended within five seconds, SIGKILL.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quarrow::test {

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& logPath, int keepFd,
                         std::string& error)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Close-on-exec keeps this descriptor out of the helper. The copies that dup2 makes on stdout
    // and stderr do not carry the flag, so they survive exec.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (log < 0) {
        error = "cannot write " + logPath + ": " + std::strerror(errno);
        return false;
    }
    // The child reports a failed exec through this pipe (closed on a
    // successful exec).
    int report[2];
    // Both ends are close-on-exec, so a successful exec closes the child's write end and the
    // parent's read sees end-of-file.
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        ::close(log);
        return false;
    }
    // The parent's pid is taken before fork so the child can check whether it was already
    // reparented before the death signal was set.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        ::close(log);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (pid == 0) {
        // The helper must not outlive a test program that dies abruptly.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent is already gone, the death signal will never arrive, so the child quits.
        if (getppid() != parent) _exit(127);
        setpgid(0, 0); // keeps terminal signals meant for the tests away
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        // Clearing the descriptor flags lets keepFd stay open across exec.
        if (keepFd >= 0) fcntl(keepFd, F_SETFD, 0);
        if (!m_directory.empty() && chdir(m_directory.c_str()) != 0) {
            const int e = errno;
            ssize_t ignored = write(report[1], &e, sizeof e);
            (void)ignored;
            _exit(127);
        }
        if (m_closeInput) ::close(STDIN_FILENO);
        execvp(args[0], args.data());
        const int e = errno;
        ssize_t ignored = write(report[1], &e, sizeof e);
        (void)ignored;
        _exit(127);
    }
    ::close(log);
    ::close(report[1]);
    int childErrno = 0;
    ssize_t n;
    // Blocks until the child either execs (0 bytes) or writes its errno after a failed chdir or
    // exec; it is retried on EINTR.
    do {
        n = read(report[0], &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    m_pid = pid;
    m_ending.clear();
    // A full int means the child failed and exits with 127. stop reaps it, which is why m_pid was
    // set first.
    if (n == sizeof childErrno) {
        error = "cannot run " + argv[0] + ": " + std::strerror(childErrno);
        stop();
        return false;
    }
    return true;
}

void ChildProcess::noteEnding(int status)
{
    if (WIFEXITED(status)) {
        m_ending = "exited with status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        m_ending = "killed by signal " + std::to_string(WTERMSIG(status));
    }
    m_pid = -1;
}

bool ChildProcess::running()
{
    if (m_pid <= 0) return false;
    int status = 0;
    const pid_t r = waitpid(m_pid, &status, WNOHANG);
    if (r == 0) return true;
    // Any other result, such as an error when the child was already reaped elsewhere, forgets the
    // pid and leaves m_ending empty.
    if (r == m_pid) noteEnding(status);
    else m_pid = -1;
    return false;
}

void ChildProcess::stop()
{
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    // The child is polled every 2 ms until this deadline passes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            int status = 0;
            // After SIGKILL, a blocking wait reaps the child so that no zombie is left.
            if (waitpid(m_pid, &status, 0) == m_pid) noteEnding(status);
            m_pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string TestProgramFolder()
{
    char path[4096];
    // readlink does not add a terminator, so the string is built from n, and a failure falls back
    // to the current folder.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    const std::string program(path, static_cast<size_t>(n));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? "." : program.substr(0, slash);
}

} // namespace quarrow::test
