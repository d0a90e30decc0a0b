// CRun_Record: a run kept so that it can be stepped through, forward and
// back, by a page or a trace: an observer of the interpreter (interpreter.h)
// that keeps, for every element executed, what the element changed.
//
// What a step keeps is its element and its changes, each a word or a few
// (EChange): values pushed and popped, variables created, assigned and
// deleted, calls entered and left, values printed and read.  Values are kept
// once, by number (0 is []): a copy pushed from a variable or a constant is
// the same number, so only what an operation computes or input reads is new.
// Every change names what it replaces, so a step is undone as exactly as it
// is done; every few thousand steps the stores are kept whole (a snapshot),
// so that any step is reached from the nearest one.
//
// A failing element is the last step, and changes nothing: the stores stay
// as they were when it started.  A run longer than the budget (kMaxSteps
// steps, kMaxTerms terms of new values) is kept up to it; the record then
// says how many steps the run had in all and how it ended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/failure.h"
#include "interpreter/interpreter.h"
#include "language/code_element.h"
#include "polynomial/polynomial.h"

class CText;

namespace record {

// The budget: steps kept at most, and terms of the values the run computes.
inline constexpr std::int64_t kMaxSteps = 1 << 20;
inline constexpr std::int64_t kMaxTerms = 1 << 24;
// Steps between two snapshots at least (more where the stores are large, so
// that the snapshots never take more room than the changes between them).
inline constexpr std::int64_t kSnapshotSteps = 4096;

// One change, in a word: the kind in the low four bits, its operand above
// (a value number, a variable's place counted from the bottom, a function's
// number); some kinds take further words, written out below.
enum class EChange : std::uint8_t {
    kPush,   // value pushed onto the operand stack
    kPop,    // value taken off the top
    kCreate, // a variable [] created on top of the storage; operand: its name + 1 (0: none)
    kDelete, // the top variable removed, with value operand; next word: its name + 1
    kAssign, // the variable at place operand assigned; next words: old value, new value
    kEnter,  // function operand entered; next words: the call element, variables below the call
    kLeave,  // function operand left; next words as for kEnter
    kPrint,  // value printed
    kRead,   // value read by input (then pushed)
    kStop,   // the debugging stop showed the stores
    kFail,   // the element failed (nothing else changed)
};
inline constexpr int kKindBits = 4;
inline constexpr std::uint32_t kMaxOperand = (1u << (32 - kKindBits)) - 1;

constexpr std::uint32_t Word(EChange kind, std::uint32_t operand) {
    return static_cast<std::uint32_t>(kind) | operand << kKindBits;
}
constexpr EChange KindOf(std::uint32_t word) { return static_cast<EChange>(word & ((1u << kKindBits) - 1)); }
constexpr std::uint32_t OperandOf(std::uint32_t word) { return word >> kKindBits; }
// Words a change of this kind takes.
constexpr int Length(EChange kind) {
    switch (kind) {
    case EChange::kDelete:
        return 2;
    case EChange::kAssign:
    case EChange::kEnter:
    case EChange::kLeave:
        return 3;
    default:
        return 1;
    }
}

struct CVariable {
    std::uint32_t value = 0;
    std::int32_t name = -1; // identifier index, -1 when the program has no name for it
    bool operator==(const CVariable&) const = default;
};

struct CFrame {
    std::int32_t function = 0;
    std::int32_t call = 0;      // the call element, behind which the run goes on
    std::int32_t variables = 0; // the variables below the call's own
    bool operator==(const CFrame&) const = default;
};

// The three stores as a record sees them: value numbers, bottom first.
struct CState {
    std::vector<std::uint32_t> stack;
    std::vector<CVariable> variables;
    std::vector<CFrame> frames;
    bool operator==(const CState&) const = default;
    std::size_t Size() const { return stack.size() + variables.size() + frames.size(); }
};

// How the run ended.
enum class EEnd : std::uint8_t {
    kRunning,     // not yet (or no run was watched)
    kCompleted,   // its last element ended it
    kFailed,      // an element failed (FailureMessage())
    kOutOfMemory, // memory ran out
};

class CRun_Record : public CRun_Observer {
public:
    // --- What was kept.
    std::int64_t Steps() const { return static_cast<std::int64_t>(steps_.size()) - 1; }
    // The steps the run executed in all; more than Steps() when the budget was reached.
    std::int64_t StepsRun() const { return steps_run_; }
    // Whether the record holds every step the run executed.
    bool Complete() const { return StepsRun() == Steps(); }
    EEnd Ending() const { return end_; }
    // The failing element and the failure's message (code page 1251), when it failed.
    std::int32_t FailedElement() const { return failed_element_; }
    const std::string& FailureMessage() const { return failure_; }

    // Step k (1 .. Steps()): its element and its changes.
    std::int32_t Element(std::int64_t k) const { return steps_[Index(k)].element; }
    const std::uint32_t* ChangesBegin(std::int64_t k) const {
        return changes_.data() + steps_[Index(k - 1)].end;
    }
    const std::uint32_t* ChangesEnd(std::int64_t k) const { return changes_.data() + steps_[Index(k)].end; }

    // Value number v, and its printed form.
    void Value(std::uint32_t v, CPolynomial& out) const;
    CText& Print(std::uint32_t v, CText& out) const;

    // What the steps name, copied from the program.
    const std::vector<CCode_Element>& Code() const { return code_; }
    const std::string& Identifier(std::int32_t i) const { return identifiers_[static_cast<std::size_t>(i)]; }
    // The identifier index of function f's name, and how many parameters it has.
    std::int32_t FunctionName(std::int32_t f) const { return functions_[static_cast<std::size_t>(f)].name; }
    std::int32_t ParameterCount(std::int32_t f) const {
        return functions_[static_cast<std::size_t>(f)].parameter_count;
    }

    // The snapshot nearest before step k: its step, and the stores then.
    const CState* SnapshotBefore(std::int64_t k, std::int64_t& at) const;

    // --- The observer.
    void Begin(const CInterpreter& interpreter, const CProgram& program) override;
    void Next(const CInterpreter& interpreter, std::int32_t pc) override;
    void End(const CInterpreter& interpreter) override;
    void Fail(const CInterpreter& interpreter, const CFailure* failure) override;

private:
    struct CStep {
        std::int32_t element;
        std::uint32_t end; // where its changes end in changes_ (the next step's begin)
    };
    struct CValue_Terms {
        std::uint32_t first; // in terms_, exponent and coefficient a term
        std::int32_t count;
    };
    struct CSnapshot {
        std::int64_t step;
        CState state;
    };

    std::vector<CStep> steps_{{-1, 0}}; // per step from 1; steps_[0] is where step 1's changes begin
    std::vector<std::uint32_t> changes_;
    std::vector<CValue_Terms> values_;
    std::vector<std::int32_t> terms_;
    std::vector<CSnapshot> snapshots_;

    std::vector<CCode_Element> code_;
    std::vector<std::string> identifiers_;
    std::vector<CFunction_Record> functions_;
    std::vector<std::int32_t> declared_;        // per element, the identifier a CreateVar declares, or -1
    std::vector<std::int32_t> constant_values_; // per constant, its value number once used, or -1
    const CProgram* program_ = nullptr;         // during the run only

    CState state_;              // the stores after the steps kept
    std::int32_t running_ = -1; // the element announced last, not yet kept
    std::int64_t steps_run_ = 0;
    bool full_ = false; // the budget is reached: nothing more is kept
    EEnd end_ = EEnd::kRunning;
    std::int32_t failed_element_ = -1;
    std::string failure_;
    std::size_t words_at_snapshot_ = 0;

    static std::size_t Index(std::int64_t i) { return static_cast<std::size_t>(i); }
    void Keep(const CInterpreter& interpreter, std::int32_t pc);
    void KeepFailure(std::int32_t pc);
    bool Room(std::size_t words, std::int64_t terms);
    void CloseStep(std::int32_t pc);
    std::uint32_t NewValue(const CPolynomial& value);
    std::uint32_t ConstantValue(std::int32_t index);
    void Change(EChange kind, std::uint32_t operand) { changes_.push_back(Word(kind, operand)); }
    std::int32_t DeclaredName(const CProgram& program, const CCode_Element& element) const;
};

// Does the changes of one step to state (Apply), or undoes them (Undo).
void Apply(CState& state, const std::uint32_t* begin, const std::uint32_t* end);
void Undo(CState& state, const std::uint32_t* begin, const std::uint32_t* end);

// A place in a record: the stores after step k (0: before the first).
class CCursor {
public:
    explicit CCursor(const CRun_Record& record) : record_(&record) {}

    std::int64_t Step() const { return step_; }
    const CState& State() const { return state_; }
    // One step on or back; false at either end.
    bool Forward();
    bool Back();
    // To step k (clamped to 0 .. Steps()), from the nearest snapshot or from here.
    void Seek(std::int64_t k);

private:
    const CRun_Record* record_;
    std::int64_t step_ = 0;
    CState state_;
};

} // namespace record
