// Recorded runs: at every step the record holds what the interpreter's stores
// hold; a step back undoes a step exactly, so that the state at step k is the
// same reached forwards from step 0, backwards from the end or from a
// snapshot; a failing element is the last step; a run longer than the budget
// is kept up to it.  The programs: every end-to-end case and every example.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/cp1251.h"
#include "interpreter/interpreter.h"
#include "lexer/lexical_analyzer.h"
#include "parser/lexeme_creator.h"
#include "recorder/checked_record.h"
#include "recorder/run_record.h"
#include "recorder/trace.h"

namespace {

namespace fs = std::filesystem;
using record::CCursor;
using record::CRun_Record;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct CSample {
    std::string name, source, input;
};

// The programs of the end-to-end cases and of examples/, with their input.
std::vector<CSample> Samples() {
    std::vector<CSample> samples;
    const fs::path root(POLYTRAN_SOURCE_DIR);
    for (const auto& entry : fs::directory_iterator(root / "tests/e2e/cases")) {
        const fs::path source = entry.path() / "input.txt", input = entry.path() / "stdin";
        if (!fs::exists(source)) continue;
        samples.push_back(
            {entry.path().filename().string(), ReadFile(source), fs::exists(input) ? ReadFile(input) : ""});
    }
    for (const auto& entry : fs::directory_iterator(root / "examples")) {
        if (entry.path().extension() != ".txt") continue;
        fs::path input = entry.path();
        input.replace_extension(".in");
        samples.push_back({entry.path().filename().string(), ReadFile(entry.path()),
                           fs::exists(input) ? ReadFile(input) : ""});
    }
    return samples;
}

// A translated program, or none.
bool Translate(const std::string& source, CProgram& program) {
    static CLexical_Analyzer lexer;
    static CLexeme_Creator parser;
    program.source.Assign(source.data(), 0, static_cast<std::int32_t>(source.size()));
    testing::internal::CaptureStdout();
    bool translated = true;
    try {
        lexer.Run(&program);
        parser.Run(&program);
    } catch (const CFailure&) {
        translated = false;
    }
    testing::internal::GetCapturedStdout();
    return translated;
}

// What a run shows: its output, then the message it failed with, if any.
std::string RunWith(CProgram& program, const std::string& input, CRun_Observer* observer) {
    CInterpreter interpreter;
    std::istringstream in(input);
    interpreter.SetInput(in);
    interpreter.SetObserver(observer);
    testing::internal::CaptureStdout();
    std::string failure = "(none)";
    try {
        interpreter.Run(&program);
    } catch (const CFailure& caught) {
        failure = caught.Message();
    }
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout() + "|" + failure;
}

// What a cursor shows: the values (a digest of them; the value numbers are
// those of a window), the variables' names and blocks, and the calls.
struct CSeen {
    CChecked_Record::CDigest values;
    std::vector<std::pair<std::int32_t, std::int32_t>> names;
    std::vector<record::CFrame> frames;
    bool operator==(const CSeen&) const = default;
};

CSeen Seen(const CCursor& cursor) {
    CSeen seen{CChecked_Record::Of(cursor), {}, cursor.State().frames};
    for (const record::CVariable& v : cursor.State().variables) seen.names.emplace_back(v.name, v.block);
    return seen;
}

// The whole trace of a record.
std::string TraceOf(const CRun_Record& record) {
    CCursor cursor(record);
    std::string trace;
    while (cursor.Step() < record.Steps()) record::AppendTraceLine(record, cursor, trace);
    record::AppendTraceEnd(record, trace);
    return trace;
}

// Steps forwards from 0 and backwards from the end, and to steps by Seek:
// the states agree everywhere.
void ExpectExactSteps(const CRun_Record& record, const std::string& name) {
    std::vector<CSeen> states;
    CCursor forward(record);
    states.push_back(Seen(forward));
    while (forward.Forward()) states.push_back(Seen(forward));
    ASSERT_EQ(static_cast<std::int64_t>(states.size()), record.Steps() + 1) << name;
    CCursor back(record);
    back.Seek(record.Steps());
    EXPECT_EQ(Seen(back), states.back()) << name;
    for (std::int64_t k = record.Steps(); k > 0; --k) {
        ASSERT_TRUE(back.Back());
        ASSERT_EQ(Seen(back), states[static_cast<std::size_t>(k - 1)]) << name << " step " << (k - 1);
    }
    EXPECT_FALSE(back.Back());
    CCursor seek(record);
    for (std::int64_t k : {record.Steps() / 2, record.Steps(), std::int64_t{1}, record.Steps() * 3 / 4,
                           record.Steps() / 3, std::int64_t{0}}) {
        seek.Seek(k);
        EXPECT_EQ(Seen(seek), states[static_cast<std::size_t>(seek.Step())]) << name << " seek " << k;
    }
}

} // namespace

TEST(RunRecord, EveryStepShowsTheStoresAndStepsBackExactly) {
    int recorded = 0;
    for (const CSample& sample : Samples()) {
        CProgram program;
        if (!Translate(sample.source, program)) continue;
        // The endless recursion is far past the budget (and its stores grow
        // to millions of values, too many to compare at every step).
        if (sample.name == "run-endless-recursion-error") continue;
        CChecked_Record checked;
        const std::string watched = RunWith(program, sample.input, &checked);
        EXPECT_EQ(watched, RunWith(program, sample.input, nullptr)) << sample.name << ": the run changed";
        checked.Verify();
        const CRun_Record& record = checked.record;
        EXPECT_EQ(checked.disagreement, "") << sample.name;
        // A record watching by itself takes the steps from the run's log, not
        // one by one as the checking one does: the same record.
        CRun_Record logged;
        RunWith(program, sample.input, &logged);
        EXPECT_EQ(TraceOf(logged), TraceOf(record)) << sample.name;
        EXPECT_GE(checked.checked, record.Steps() - 1) << sample.name;
        // The loop of the budget's case is kept up to the budget.
        EXPECT_EQ(record.Complete(), sample.name != "trace-budget-loop") << sample.name;
        if (!record.Complete()) continue;
        ExpectExactSteps(record, sample.name);
        ++recorded;
    }
    EXPECT_GT(recorded, 40);
}

// Far more steps than snapshots are apart, with a call, variables created
// and deleted in the loop, and values that grow.
TEST(RunRecord, LongRunIsReachedFromItsSnapshots) {
    const std::string source = "init f(new);\n"
                               "void f(p) { new q; q = p * [1x^1]; p = q + [1x^0]; }\n"
                               "void main {\n new i; new v; v = [1x^0];\n"
                               " while (i < [3000x^0]) { new t; t = i % [7x^0]; call f(v); v = v / [2x^1]; "
                               "i = i + [1x^0]; }\n print v;\n}\n";
    CProgram program;
    ASSERT_TRUE(Translate(source, program));
    CChecked_Record checked;
    RunWith(program, "", &checked);
    checked.Verify();
    const CRun_Record& record = checked.record;
    ASSERT_TRUE(record.Complete());
    ASSERT_GT(record.Steps(), 10 * record::kSnapshotSteps);
    EXPECT_EQ(checked.disagreement, "");
    ExpectExactSteps(record, "long");
    EXPECT_GT(record.SnapshotBefore(record.Steps()), 0) << "no snapshot after the first";
}

// The failing element is the last step; it changes nothing, and the record
// knows the failure.
TEST(RunRecord, FailingElementIsTheLastStep) {
    struct Case {
        const char* source;
        const char* input;
        const char* message_begins;
    } cases[] = {
        {"void main { new a; new b; a = [3x^1]; print a % b; }", "", "Ошибка при делении"_cp},
        {"void main { new a; input a; input a; }", "[1x^0]", "FDO_input : ввод закончился"_cp},
    };
    for (const Case& c : cases) {
        CProgram program;
        ASSERT_TRUE(Translate(c.source, program)) << c.source;
        CChecked_Record checked;
        RunWith(program, c.input, &checked);
        checked.Verify();
        const CRun_Record& record = checked.record;
        EXPECT_EQ(checked.disagreement, "") << c.source;
        ASSERT_TRUE(record.Complete()) << c.source;
        EXPECT_EQ(record.Ending(), record::EEnd::kFailed);
        EXPECT_EQ(record.Element(record.Steps()), record.FailedElement());
        EXPECT_EQ(record.FailureMessage().rfind(std::string(c.message_begins)), 0u)
            << record.FailureMessage();
        CCursor cursor(record);
        cursor.Seek(record.Steps() - 1);
        const CSeen before = Seen(cursor);
        cursor.Forward();
        EXPECT_EQ(Seen(cursor), before) << c.source;
        ExpectExactSteps(record, c.source);
    }
}

// A run longer than the budget: the first kMaxSteps steps are kept, the run
// goes on to its end unchanged, and the trace says so in its last line.
TEST(RunRecord, LongerRunIsKeptUpToTheBudget) {
    const std::string source = "void main { new i; while (i < [300000x^0]) { i = i + [1x^0]; } print i; }";
    CProgram program;
    ASSERT_TRUE(Translate(source, program));
    CRun_Record record;
    EXPECT_EQ(RunWith(program, "", &record), "Вывод : [300000 x^0]\n|(none)");
    EXPECT_EQ(record.Steps(), record::kMaxSteps);
    EXPECT_GT(record.StepsRun(), record::kMaxSteps);
    EXPECT_FALSE(record.Complete());
    EXPECT_EQ(record.Ending(), record::EEnd::kCompleted);
    std::string end;
    record::AppendTraceEnd(record, end);
    EXPECT_EQ(end, "# the record holds the first " + std::to_string(record::kMaxSteps) + " steps of " +
                       std::to_string(record.StepsRun()) + ": the run went on to its end\n");
}

// The elements a run announces one by one, as many as a record holds.
class CElements final : public CRun_Observer {
public:
    std::vector<std::int32_t> elements;
    void Begin(const CInterpreter&, const CProgram&) override {}
    void Next(const CInterpreter&, std::int32_t pc) override {
        if (static_cast<std::int64_t>(elements.size()) < record::kMaxSteps) elements.push_back(pc);
    }
    void End(const CInterpreter&) override {}
    void Fail(const CInterpreter&, const CFailure*) override {}
};

// Past the budget, with calls and variables at every few steps: the steps a
// record takes from the run's log are the elements the run announces one by
// one, across every piece they are kept in.
TEST(RunRecord, StepsTakenFromTheLogAreTheElementsRun) {
    for (const char* name : {"run-endless-recursion-error", "trace-budget-loop"}) {
        CProgram program;
        ASSERT_TRUE(Translate(
            ReadFile(fs::path(POLYTRAN_SOURCE_DIR) / "tests/e2e/cases" / name / "input.txt"), program));
        CElements elements;
        RunWith(program, "", &elements);
        CRun_Record record;
        RunWith(program, "", &record);
        ASSERT_EQ(record.Steps(), record::kMaxSteps) << name;
        ASSERT_EQ(static_cast<std::int64_t>(elements.elements.size()), record.Steps()) << name;
        for (std::int64_t k = 1; k <= record.Steps(); ++k)
            ASSERT_EQ(record.Element(k), elements.elements[static_cast<std::size_t>(k - 1)])
                << name << " step " << k;
    }
}

// The trace's lines of a small program, whole: calls, parameters by name,
// variables created, assigned and deleted, input and print.
TEST(Trace, LinesOfASmallProgram) {
    const std::string source = "init sq(new);\nvoid sq(p) { p = p * p; }\n"
                               "void main { new x; input x; call sq(x); print x; }\n";
    CProgram program;
    ASSERT_TRUE(Translate(source, program));
    CRun_Record record;
    RunWith(program, "[2x^1]", &record);
    EXPECT_EQ(TraceOf(record), "1\t0\tjmp_14\t0\t\t\t\n"
                               "2\t14\tlabel_-2\t0\t\t\t\n"
                               "3\t15\tCreateVar_0\t0\t\t\tnew x@0\n"
                               "4\t16\t?\t1\t[2 x^1]\t\tinput [2 x^1]\n"
                               "5\t17\t>x_0\t0\t\t\tx@0 = [2 x^1]\n"
                               "6\t18\t<x_0\t1\t[2 x^1]\t\t\n"
                               "7\t19\tcall_function_0\t1\t[2 x^1]\t\tcall sq from 19\n"
                               "8\t1\tFDO_start_function_-3\t1\t[2 x^1]\t\t\n"
                               "9\t2\tCreateVar_0\t1\t[2 x^1]\t\tnew p@1\n"
                               "10\t3\t>x_0\t0\t\t\tp@1 = [2 x^1]\n"
                               "11\t4\t<x_0\t1\t[2 x^1]\t\t\n"
                               "12\t5\t<x_0\t2\t[2 x^1]\t[2 x^1]\t\n"
                               "13\t6\t*\t1\t[4 x^2]\t\t\n"
                               "14\t7\t>x_0\t0\t\t\tp@1 = [4 x^2]\n"
                               "15\t8\tDeleteVar_0\t0\t\t\t\n"
                               "16\t9\tlabel_-3\t0\t\t\t\n"
                               "17\t10\tget_result_0\t1\t[4 x^2]\t\t\n"
                               "18\t11\tDeleteVar_1\t1\t[4 x^2]\t\tdelete p@1\n"
                               "19\t12\tend_function_0\t1\t[4 x^2]\t\treturn from sq to 20\n"
                               "20\t20\t>x_0\t0\t\t\tx@0 = [4 x^2]\n"
                               "21\t21\t<x_0\t1\t[4 x^2]\t\t\n"
                               "22\t22\t!\t0\t\t\tprint [4 x^2]\n"
                               "23\t23\tDeleteVar_1\t0\t\t\tdelete x@0\n"
                               "24\t24\tlabel_-5\t0\t\t\t\n"
                               "25\t25\tend_function_0\t0\t\t\t\n");
}
