// The parent's side of the runs on Windows: the grader started again for
// each run (kChildOption), the job written to its standard input, its
// standard output read through a pipe by a thread of its own (cut at the
// output cap), the process in a job object that caps its memory and goes
// with the grader, its time watched; at most so many runs at once.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "grader/runner.h"
#include "platform/cp866.h"

namespace grader {

namespace {

using Clock = std::chrono::steady_clock;

// Start hands this object's address to the reader thread, so it must neither move nor be destroyed
// before that thread ends; hence no copying, and RunJobs holds each one by pointer.
struct CActive {
    HANDLE process = nullptr;
    HANDLE job_object = nullptr;
    HANDLE output = nullptr; // the pipe's end to read
    HANDLE reader = nullptr; // the thread that reads it
    std::size_t job = 0;
    const CLimits* limits = nullptr;
    CCollected collected; // written by the reader until it ends
    Clock::time_point deadline;

    CActive() = default;
    CActive(const CActive&) = delete;
    CActive& operator=(const CActive&) = delete;
    ~CActive() {
        for (HANDLE handle : {reader, output, process, job_object}) {
            if (handle != nullptr) CloseHandle(handle);
        }
    }
};

// Drains one run's pipe into collected. When Take answers true the process is ended, but the loop
// reads on until the pipe itself ends, and the thread's end tells RunJobs that the output is
// complete.
unsigned __stdcall ReadOutput(void* context) {
    auto* active = static_cast<CActive*>(context);
    static thread_local char buffer[65536];
    DWORD n = 0;
    while (ReadFile(active->output, buffer, sizeof buffer, &n, nullptr) != 0 && n > 0) {
        if (active->collected.Take(buffer, n, *active->limits)) TerminateProcess(active->process, 1);
    }
    return 0;
}

std::wstring Executable() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

void WriteAll(HANDLE handle, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        // 100000 bytes go as 65536 and then 34464. A write fails once the child is gone; the rest
        // is dropped, and the run is judged by what it wrote.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 16));
        if (WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) == 0 || written == 0) return;
        done += written;
    }
}

// Caps the process's memory, and ends it when the grader ends.
HANDLE Confine(HANDLE process, const CLimits& limits) {
    HANDLE job_object = CreateJobObjectW(nullptr, nullptr);
    if (job_object == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
    // The kill flag acts when the last handle to the job object closes, so the handle returned
    // here has to stay open for as long as the process is to run.
    limit.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    limit.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memory_bytes);
    SetInformationJobObject(job_object, JobObjectExtendedLimitInformation, &limit, sizeof limit);
    AssignProcessToJobObject(job_object, process);
    return job_object;
}

// The order matters: the process is created suspended, confined, and only then resumed; the reader
// starts before the input is written. On false the pipes are closed again and active holds no
// handles.
bool Start(const CJob& job, std::size_t index, const CLimits& limits, CActive& active) {
    // The child's ends are inherited, the parent's not; only one child is
    // started at a time, and its ends are closed here right after.
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE input_read = nullptr, input_write = nullptr, output_read = nullptr, output_write = nullptr;
    if (CreatePipe(&input_read, &input_write, &inherited, 0) == 0) return false;
    if (CreatePipe(&output_read, &output_write, &inherited, 0) == 0) {
        CloseHandle(input_read);
        CloseHandle(input_write);
        return false;
    }
    // If the child inherited the writing end of its own input, that input would never reach its
    // end, even after the parent closed its copy.
    SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_read;
    startup.hStdOutput = output_write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    const std::wstring executable = Executable();
    // CreateProcessW may write into the command line, so it is a modifiable string; the quotes
    // keep a path with spaces in one piece.
    std::wstring command =
        L"\"" + executable + L"\" " + std::wstring(kChildOption, kChildOption + std::strlen(kChildOption));
    PROCESS_INFORMATION process{};
    std::fflush(nullptr);
    const BOOL started = CreateProcessW(executable.c_str(), command.data(), nullptr, nullptr, TRUE,
                                        CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    // With the parent's copies closed, the child's exit ends the pipe: ReadFile in ReadOutput then
    // fails and its loop stops, and a write to a dead child fails instead of blocking.
    CloseHandle(input_read);
    CloseHandle(output_write);
    if (started == 0) {
        CloseHandle(input_write);
        CloseHandle(output_read);
        return false;
    }
    active.process = process.hProcess;
    active.output = output_read;
    active.job = index;
    active.limits = &limits;
    active.job_object = Confine(process.hProcess, limits);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    active.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double>(limits.wall_seconds));
    active.reader = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ReadOutput, &active, 0, nullptr));
    if (active.reader == nullptr) {
        TerminateProcess(active.process, 1);
        ReadOutput(&active);
    }
    // RunOne takes this apart again: program, steps and the lexeme flag on a line each, then the
    // input as it is, last because it may hold line feeds itself. For 1000 steps with lexemes: the
    // path, 1000, 1, the input.
    WriteAll(input_write, job.program + "\n" + std::to_string(job.steps) + "\n" + (job.lexemes ? "1" : "0") +
                              "\n" + *job.input);
    // RunOne reads to the end of its input before it does anything else, so the run begins only
    // after this close.
    CloseHandle(input_write);
    return true;
}

// A run that ended without a record: crashed.
void Unrecorded(DWORD code, CRun& run) {
    // Ten characters and the final zero fit. Hexadecimal makes system codes recognisable: an
    // access violation reads 0xC0000005, and RunOne's own failure 0x00000001.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
    run.verdict = EVerdict::kCrashed;
    run.message = std::string("the run ended with exit code ") + text + " and no result";
}

// Standard output as the POSIX build shows it: line feeds alone, and the
// system's words (code page 866) in UTF-8.
std::string AsShown(const std::string& output) {
    std::string shown;
    shown.reserve(output.size() + output.size() / 8);
    for (std::size_t i = 0; i < output.size(); ++i) {
        const auto byte = static_cast<unsigned char>(output[i]);
        // Only a carriage return directly before a line feed is dropped; one on its own, or at the
        // very end, is kept.
        if (byte == '\r' && i + 1 < output.size() && output[i + 1] == '\n') continue;
        platform::cp866::AppendUtf8(shown, byte);
    }
    return shown;
}

bool Finished(HANDLE handle) { return WaitForSingleObject(handle, 0) == WAIT_OBJECT_0; }

} // namespace

int CoreCount() {
    const DWORD count = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return count > 0 ? static_cast<int>(count) : 1;
}

// Fills the free places, waits for a reader to end or a deadline to near, then settles the runs
// that ended. Both callbacks run on the calling thread, in the order the runs end, not that of
// jobs; the index passed to done tells which job it was.
void RunJobs(const std::vector<CJob>& jobs, int parallel, const CLimits& limits,
             const std::function<void(std::size_t, CRun&&)>& done,
             const std::function<void(std::size_t)>& progress) {
    // One wait watches every reader.
    parallel = std::max(1, std::min(parallel, static_cast<int>(MAXIMUM_WAIT_OBJECTS)));
    std::vector<std::unique_ptr<CActive>> active;
    std::size_t next = 0, ended = 0;
    while (next < jobs.size() || !active.empty()) {
        while (active.size() < static_cast<std::size_t>(parallel) && next < jobs.size()) {
            auto started = std::make_unique<CActive>();
            if (!Start(jobs[next], next, limits, *started)) {
                // While other runs are active, a failed start is tried again after one of them may
                // have ended. With none active there is nothing to wait for, so the job is
                // reported and passed over, which keeps the loop finite.
                if (!active.empty()) break;
                CRun run;
                run.message = "no process for the run: error " + std::to_string(GetLastError());
                done(next++, std::move(run));
                progress(++ended);
                continue;
            }
            active.push_back(std::move(started));
            ++next;
        }
        if (active.empty()) continue;
        std::vector<HANDLE> readers;
        Clock::time_point first = active.front()->deadline;
        for (const auto& a : active) {
            readers.push_back(a->reader);
            if (a->deadline < first) first = a->deadline;
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count() + 1;
        // The cast cuts off fractions, hence the 1 added: 50.6 ms left gives 51, not a wake-up
        // just before the deadline. A deadline 5 ms past gives -4, raised to 1; 350 ms is cut to
        // 200.
        wait = std::max<long long>(1, std::min<long long>(wait, 200));
        WaitForMultipleObjects(static_cast<DWORD>(readers.size()), readers.data(), FALSE,
                               static_cast<DWORD>(wait));
        const Clock::time_point now = Clock::now();
        // Backwards, so that erasing entry i shifts only entries already visited.
        for (std::size_t i = active.size(); i-- > 0;) {
            CActive& a = *active[i];
            const bool over = a.collected.over_output || a.collected.over_time;
            if (!Finished(a.reader)) {
                if (!over && now >= a.deadline) {
                    a.collected.over_time = true;
                    TerminateProcess(a.process, 1);
                }
                continue;
            }
            // The pipe can end shortly before the process does; its exit code is final only after
            // this wait.
            WaitForSingleObject(a.process, INFINITE);
            DWORD code = 0;
            GetExitCodeProcess(a.process, &code);
            CRun run =
                FinishRun(a.collected, limits, [code](CRun& unrecorded) { Unrecorded(code, unrecorded); });
            run.output = AsShown(run.output);
            // Copied out because the erase destroys the run that a refers to.
            const std::size_t job = a.job;
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
            done(job, std::move(run));
            progress(++ended);
        }
    }
}

int RunOne() {
    // Text mode would turn CR LF into LF and take a Ctrl-Z byte for the end of the input.
    _setmode(_fileno(stdin), _O_BINARY);
    std::string all;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) all.append(buffer, n);
    std::istringstream header(all);
    CJob job;
    std::string steps, lexemes;
    if (!std::getline(header, job.program) || !std::getline(header, steps) ||
        !std::getline(header, lexemes)) {
        return 1;
    }
    // After three lines read, tellg stands just past the third line feed, so the rest is the input
    // byte for byte, empty if nothing follows.
    const std::string input = all.substr(static_cast<std::size_t>(header.tellg()));
    job.input = &input;
    job.steps = std::stoll(steps);
    job.lexemes = lexemes == "1";
    std::string record;
    try {
        record = ChildRecord(job);
    } catch (...) {
        return 1; // the parent sees no record: the run crashed
    }
    // What the run printed leaves in the old mode before the switch; the record then goes out with
    // its bytes unchanged.
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(record.data(), 1, record.size(), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace grader
