// The parent's side of the runs: a child process per run, its standard
// output read through a pipe (cut at the output cap), its time watched, and
// at most so many of them at once.
#include "grader/runner.h"

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace grader {

namespace {

using Clock = std::chrono::steady_clock;

// What is kept of a run's record, written after a zero byte behind its
// output (which never holds one): a long program's lexeme stream fits.
constexpr std::size_t kRecordCap = 64u << 20;

// The shift drops any fraction of a mebibyte: 1 << 30 bytes gives "1024 MiB".
std::string Megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

std::string Seconds(double seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str() + " s";
}

// A child between Start and its reaping in RunJobs. Take fills bytes and output_end, and the two
// flags tell Finish why the parent killed it.
struct CActive {
    pid_t pid = -1;
    int fd = -1;
    std::size_t job = 0;
    std::string bytes;
    std::size_t output_end = std::string::npos; // where the record begins, once seen
    bool over_output = false, over_time = false;
    Clock::time_point deadline;
};

// A run that ended without a record: killed, or crashed.
void Unrecorded(int status, CRun& run) {
    // SIGXCPU is the system's signal for used-up processor time, so it counts as a time verdict
    // and not as a crash.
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

// The parent's own reasons for a kill come first, since a killed child may have left no record or
// only part of one. The record is trusted only when neither flag is set.
CRun Finish(CActive& active, int status, const CLimits& limits) {
    CRun run;
    // Without a zero byte output_end is npos, and the minimum then takes all the collected bytes
    // as output.
    const std::size_t end = std::min(active.output_end, active.bytes.size());
    run.output = active.bytes.substr(0, std::min(end, limits.output_bytes));
    if (active.over_output) {
        run.verdict = EVerdict::kOutputCap;
        run.message = "printed more than " + std::to_string(limits.output_bytes) + " bytes";
    } else if (active.over_time) {
        run.verdict = EVerdict::kWallClock;
        run.message = "ran longer than " + Seconds(limits.wall_seconds) +
                      " of wall-clock time (a safety net: on another machine the result may differ)";
    } else if (active.output_end == std::string::npos ||
               !DecodeRecord(active.bytes.substr(active.output_end + 1), run)) {
        Unrecorded(status, run);
    } else if (run.verdict == EVerdict::kMemoryCap) {
        // A message already in the record stays, with the memory note on a new line below it.
        run.message = (run.message.empty() ? "" : run.message + "\n") + "the run used more than " +
                      Megabytes(limits.memory_bytes) +
                      " of memory (a safety net: on another machine the result may differ)";
    }
    return run;
}

// Takes what the child wrote; false at its end.
bool Take(CActive& active, const CLimits& limits) {
    char buffer[65536];
    const ssize_t n = read(active.fd, buffer, sizeof buffer);
    // An interrupted or empty read leaves the run open for the next poll; another error counts as
    // the end of the pipe.
    if (n < 0) return errno == EINTR || errno == EAGAIN;
    if (n == 0) return false;
    const std::size_t got = static_cast<std::size_t>(n);
    if (active.output_end == std::string::npos) {
        const void* zero = std::memchr(buffer, '\0', got);
        if (zero != nullptr) {
            // Up to the zero byte every chunk within the cap was appended, so bytes.size() is this
            // chunk's offset: with 100 bytes held and the zero at index 5, output_end is 105.
            active.output_end =
                active.bytes.size() + static_cast<std::size_t>(static_cast<const char*>(zero) - buffer);
        }
    }
    // Only bytes before the zero count against the cap. With a cap of 1000 and 900 bytes held, a
    // chunk of 200 without a zero makes 1100 and stops the run; with the zero at index 50 it makes
    // 950 and passes.
    const std::size_t output =
        active.output_end == std::string::npos ? active.bytes.size() + got : active.output_end;
    if (output > limits.output_bytes && !active.over_output) {
        active.over_output = true;
        kill(active.pid, SIGKILL);
    }
    // The chunk that crosses the cap is dropped, as are later ones, but the pipe is still read
    // until its end.
    if (!active.over_output && active.bytes.size() + got <= limits.output_bytes + kRecordCap) {
        active.bytes.append(buffer, got);
    }
    return true;
}

// Returns false, with both pipe ends closed, when no process could be made; active is then
// untouched.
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
        // RunChild must not return: the child would go on below as a second parent, with pid 0.
        RunChild(job, limits, pipe_fds[1]);
    }
    // While the parent held the writing end, read would never report the end. Closing it before
    // the next fork also keeps later children from inheriting it.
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

// The record: "verdict line\n", the message's length and the message, then
// the lexemes' count and "code line" per lexeme.
std::string EncodeRecord(const CRun& run) {
    std::string record = std::to_string(static_cast<int>(run.verdict)) + " " + std::to_string(run.line) +
                         "\n" + std::to_string(run.message.size()) + "\n" + run.message +
                         std::to_string(run.lexeme_codes.size()) + "\n";
    for (std::size_t i = 0; i < run.lexeme_codes.size(); ++i) {
        record += std::to_string(run.lexeme_codes[i]);
        record += ' ';
        record += std::to_string(run.lexeme_lines[i]);
        record += '\n';
    }
    return record;
}

// On false, run may already be partly filled.
bool DecodeRecord(const std::string& record, CRun& run) {
    std::istringstream in(record);
    int verdict = -1;
    std::size_t length = 0, lexemes = 0;
    // Exactly one newline is taken after the length, so a message that begins with spaces or
    // newlines keeps them.
    if (!(in >> verdict >> run.line >> length) || verdict < 0 ||
        verdict >= static_cast<int>(kVerdicts.size()) || in.get() != '\n') {
        return false;
    }
    run.verdict = static_cast<EVerdict>(verdict);
    run.message.resize(length);
    if (!in.read(run.message.data(), static_cast<std::streamsize>(length)) || !(in >> lexemes)) return false;
    run.lexeme_codes.resize(lexemes);
    run.lexeme_lines.resize(lexemes);
    for (std::size_t i = 0; i < lexemes; ++i) {
        if (!(in >> run.lexeme_codes[i] >> run.lexeme_lines[i])) return false;
    }
    return true;
}

std::string ProgramOutput(const std::string& stdout_text) {
    static constexpr std::string_view kStart = "Debug Start\n\n";
    static constexpr std::string_view kEnd = "\nDebug end\n Accept, Press any key to continue...\n";
    const std::size_t start = stdout_text.find(kStart);
    if (start == std::string::npos) return std::string();
    std::string_view part(stdout_text);
    part.remove_prefix(start + kStart.size());
    // A run that stopped early lacks the closing text, and everything after the start marker is
    // kept.
    if (part.ends_with(kEnd)) part.remove_suffix(kEnd.size());
    return std::string(part);
}

int CoreCount() {
    cpu_set_t set;
    // The affinity mask comes first because it may allow fewer cores than are online; the last
    // resort is 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

// Each round fills the free places, waits for output or a deadline, then reads, stops and reaps.
// All of it happens on one thread, so a slow done or progress delays the reading of the other
// pipes.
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
                // With other runs still going, the job keeps its place in next and is tried again
                // in the following round.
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
            if (!a.over_time && a.deadline < first) first = a.deadline;
        }
        // The cast cuts to whole milliseconds, so one is added to avoid waking just before the
        // deadline: 1.5 ms left waits 2. A past deadline is raised to 1, since a negative timeout
        // would make poll wait without end.
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(first - now).count() + 1;
        if (wait < 1) wait = 1;
        if (wait > 200) wait = 200;
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(wait));
        if (ready < 0 && errno != EINTR) break;
        const Clock::time_point after = Clock::now();
        // Going backwards, an erase shifts only entries already handled, so fds[i] still belongs
        // to active[i].
        for (std::size_t i = active.size(); i-- > 0;) {
            CActive& a = active[i];
            bool open = true;
            if (fds[i].revents != 0) open = Take(a, limits);
            // A killed run stays in the list until its pipe ends; the flags keep it from being
            // killed twice or given a second reason.
            if (open && !a.over_time && !a.over_output && after >= a.deadline) {
                a.over_time = true;
                kill(a.pid, SIGKILL);
            }
            if (open) continue;
            close(a.fd);
            int status = 0;
            // The child is reaped only here, so until now its pid could not pass to another
            // process and kill was aimed right.
            while (waitpid(a.pid, &status, 0) < 0 && errno == EINTR) {
            }
            // The index and the result are taken before the erase, which makes the reference a
            // invalid.
            const std::size_t job = a.job;
            CRun run = Finish(a, status, limits);
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
            done(job, std::move(run));
            progress(++ended);
        }
    }
}

} // namespace grader
