// What the runs share on every platform: the record a child writes after
// its output, the collecting of a child's bytes up to the output cap, and the
// result of a run from what was collected.
#include <cstring>
#include <sstream>

#include "grader/runner.h"

namespace grader {

namespace {

// What is kept of a run's record, written after a zero byte behind its
// output (which never holds one): a long program's lexeme stream fits.
constexpr std::size_t kRecordCap = 64u << 20;

std::string Megabytes(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

std::string Seconds(double seconds) {
    std::ostringstream out;
    out << seconds;
    return out.str() + " s";
}

} // namespace

bool CCollected::Take(const char* data, std::size_t n, const CLimits& limits) {
    if (output_end == std::string::npos) {
        const void* zero = std::memchr(data, '\0', n);
        if (zero != nullptr)
            output_end = bytes.size() + static_cast<std::size_t>(static_cast<const char*>(zero) - data);
    }
    const std::size_t output = output_end == std::string::npos ? bytes.size() + n : output_end;
    const bool passes = output > limits.output_bytes && !over_output;
    if (passes) over_output = true;
    if (!over_output && bytes.size() + n <= limits.output_bytes + kRecordCap) bytes.append(data, n);
    return passes;
}

CRun FinishRun(const CCollected& collected, const CLimits& limits,
               const std::function<void(CRun&)>& unrecorded) {
    CRun run;
    const std::size_t end = std::min(collected.output_end, collected.bytes.size());
    run.output = collected.bytes.substr(0, std::min(end, limits.output_bytes));
    if (collected.over_output) {
        run.verdict = EVerdict::kOutputCap;
        run.message = "printed more than " + std::to_string(limits.output_bytes) + " bytes";
    } else if (collected.over_time) {
        run.verdict = EVerdict::kWallClock;
        run.message = "ran longer than " + Seconds(limits.wall_seconds) +
                      " of wall-clock time (a safety net: on another machine the result may differ)";
    } else if (collected.output_end == std::string::npos ||
               !DecodeRecord(collected.bytes.substr(collected.output_end + 1), run)) {
        unrecorded(run);
    } else if (run.verdict == EVerdict::kMemoryCap) {
        run.message = (run.message.empty() ? "" : run.message + "\n") + "the run used more than " +
                      Megabytes(limits.memory_bytes) +
                      " of memory (a safety net: on another machine the result may differ)";
    }
    return run;
}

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

bool DecodeRecord(const std::string& record, CRun& run) {
    std::istringstream in(record);
    int verdict = -1;
    std::size_t length = 0, lexemes = 0;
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
    if (part.ends_with(kEnd)) part.remove_suffix(kEnd.size());
    return std::string(part);
}

} // namespace grader
