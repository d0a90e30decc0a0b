// The parent's side of the runs: a child process per run, its standard
// output read through a pipe (cut at the output cap), its time watched, and
// at most so many of them at once.
#include "grader/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define POLYTRAN_GRADER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define POLYTRAN_GRADER_ASAN 1
#endif
#endif

namespace grader {

namespace {

void WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

void SetLimit(int resource, rlim_t value) {
    const rlimit limit{value, value};
    setrlimit(resource, &limit);
}

void Confine(const CLimits& limits) {
#ifndef POLYTRAN_GRADER_ASAN
    // The sanitizers map terabytes of shadow memory: there the memory cap is left out.
    SetLimit(RLIMIT_AS, static_cast<rlim_t>(limits.memory_bytes));
#endif
    SetLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.wall_seconds) + 1);
    SetLimit(RLIMIT_CORE, 0);
    SetLimit(RLIMIT_FSIZE, 0); // a run writes no file
}

// The child: standard output into the pipe fd, standard input from nowhere,
// the limits set; the run, its record, and the end of the process.
[[noreturn]] void RunChild(const CJob& job, const CLimits& limits, int fd) {
    dup2(fd, STDOUT_FILENO);
    if (fd != STDOUT_FILENO) close(fd);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        close(null);
    }
    Confine(limits);
    std::string record;
    try {
        record = ChildRecord(job);
    } catch (...) {
        _exit(1); // the parent sees no record: the run crashed
    }
    WriteAll(STDOUT_FILENO, record);
    _exit(0);
}

using Clock = std::chrono::steady_clock;

struct CActive {
    pid_t pid = -1;
    int fd = -1;
    std::size_t job = 0;
    CCollected collected;
    Clock::time_point deadline;
};

// A run that ended without a record: killed, or crashed.
void Unrecorded(int status, CRun& run) {
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
        run.verdict = EVerdict::kWallClock;
        run.message = "the processor time cap ran out";
    } else if (WIFSIGNALED(status)) {
        run.verdict = EVerdict::kCrashed;
        run.message = "the run ended with signal " + std::to_string(WTERMSIG(status)) + " (" +
                      strsignal(WTERMSIG(status)) + ")";
    } else {
        run.verdict = EVerdict::kCrashed;
        run.message = "the run ended with status " + std::to_string(WEXITSTATUS(status)) + " and no result";
    }
}

// Takes what the child wrote, and stops it at the output cap; false at its end.
bool Take(CActive& active, const CLimits& limits) {
    char buffer[65536];
    const ssize_t n = read(active.fd, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    if (active.collected.Take(buffer, static_cast<std::size_t>(n), limits)) kill(active.pid, SIGKILL);
    return true;
}

bool Start(const CJob& job, std::size_t index, const CLimits& limits, CActive& active) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    std::fflush(nullptr); // nothing buffered here is written twice
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        return false;
    }
    if (pid == 0) {
        close(pipe_fds[0]);
        RunChild(job, limits, pipe_fds[1]);
    }
    close(pipe_fds[1]);
    active = CActive();
    active.pid = pid;
    active.fd = pipe_fds[0];
    active.job = index;
    active.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(limits.wall_seconds));
    return true;
}

} // namespace

int CoreCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

void RunJobs(const std::vector<CJob>& jobs, int parallel, const CLimits& limits,
             const std::function<void(std::size_t, CRun&&)>& done,
             const std::function<void(std::size_t)>& progress) {
    if (parallel < 1) parallel = 1;
    std::vector<CActive> active;
    std::vector<pollfd> fds;
    std::size_t next = 0, ended = 0;
    while (next < jobs.size() || !active.empty()) {
        while (active.size() < static_cast<std::size_t>(parallel) && next < jobs.size()) {
            CActive started;
            if (!Start(jobs[next], next, limits, started)) {
                if (active.empty()) {
                    // Not even one process: this run is reported as crashed.
                    CRun run;
                    run.message = std::string("no process for the run: ") + std::strerror(errno);
                    done(next++, std::move(run));
                    progress(++ended);
                    continue;
                }
                break;
            }
            active.push_back(std::move(started));
            ++next;
        }
        if (active.empty()) continue;
        const Clock::time_point now = Clock::now();
        Clock::time_point first = active.front().deadline;
        fds.clear();
        for (const CActive& a : active) {
            fds.push_back(pollfd{a.fd, POLLIN, 0});
            if (!a.collected.over_time && a.deadline < first) first = a.deadline;
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(first - now).count() + 1;
        if (wait < 1) wait = 1;
        if (wait > 200) wait = 200;
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(wait));
        if (ready < 0 && errno != EINTR) break;
        const Clock::time_point after = Clock::now();
        for (std::size_t i = active.size(); i-- > 0;) {
            CActive& a = active[i];
            bool open = true;
            if (fds[i].revents != 0) open = Take(a, limits);
            if (open && !a.collected.over_time && !a.collected.over_output && after >= a.deadline) {
                a.collected.over_time = true;
                kill(a.pid, SIGKILL);
            }
            if (open) continue;
            close(a.fd);
            int status = 0;
            while (waitpid(a.pid, &status, 0) < 0 && errno == EINTR) {
            }
            const std::size_t job = a.job;
            CRun run = FinishRun(a.collected, limits,
                                 [status](CRun& unrecorded) { Unrecorded(status, unrecorded); });
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
            done(job, std::move(run));
            progress(++ended);
        }
    }
}

} // namespace grader
