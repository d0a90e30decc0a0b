// CRun_Record: a run kept so that it can be stepped through, forward and
// back, by a page or a trace: an observer of the interpreter (interpreter.h).
//
// While the run goes, the record keeps only what is cheap to keep or cannot
// be worked out again: the element of every step, the values input read,
// where variables and calls begin and end (their names and blocks), and
// every few thousand steps the interpreter's stores whole (a snapshot).  The
// changes of a step (EChange: values pushed and popped, variables created,
// assigned and deleted, calls entered and left, values printed and read) are
// worked out when they are asked for, a window of steps at a time, by
// running the elements again from the nearest snapshot over the values input
// read; a few windows are kept.  Within a window values are kept once, by
// number (0 is []): a copy pushed from a variable or a constant is the same
// number, so only what an operation computes or input reads is new.  Every
// change names what it replaces, so a step is undone as exactly as it is
// done.
//
// A failing element is the last step, and changes nothing: the stores stay
// as they were when it started.  A run longer than the budget (kMaxSteps
// steps) is kept up to it; the record then says how many steps the run had
// in all and how it ended.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "foundation/failure.h"
#include "interpreter/interpreter.h"
#include "language/code_element.h"
#include "polynomial/polynomial.h"

class CText;

namespace record {

// The budget: steps kept at most.
inline constexpr std::int64_t kMaxSteps = 1 << 20;
// Steps between two snapshots at least (more where the stores are large, so
// that the snapshots never take more room than a term for every step).
inline constexpr std::int64_t kSnapshotSteps = 4096;
// The steps of a window, the terms its values take before it ends early
// (it holds one step at least), and how many windows are kept.
inline constexpr std::int64_t kWindowSteps = 4096;
inline constexpr std::int64_t kWindowTerms = 1 << 21;
inline constexpr std::size_t kWindowsKept = 4;

// One change, in a word: the kind in the low four bits, its operand above
// (a value number, a variable's place counted from the bottom, a function's
// number); some kinds take further words, written out below.
enum class EChange : std::uint8_t {
    kPush,   // value pushed onto the operand stack
    kPop,    // value taken off the top
    kCreate, // a variable [] created on top of the storage; operand: its name + 1 (0: none); next word:
             // its block + 1
    kDelete, // the top variable removed, with value operand; next words: its name + 1, its block + 1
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
    case EChange::kCreate:
        return 2;
    case EChange::kDelete:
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
    std::int32_t name = -1;  // identifier index, -1 when the program has no name for it
    std::int32_t block = -1; // the lexeme "{" of the block that declares it, -1 for none (a parameter)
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
};

// The changes of the steps First() .. Last(), over values of its own.
class CWindow {
public:
    struct CValue_Terms {
        std::uint32_t first; // in terms, exponent and coefficient a term
        std::int32_t count;
    };
    std::int64_t first = 1;
    CState start;                    // the stores after step first - 1
    std::vector<std::uint32_t> ends; // per step from first, where its changes end in changes
    std::vector<std::uint32_t> changes;
    std::vector<CValue_Terms> values{{0, 0}}; // value 0: []
    std::vector<std::int32_t> terms;

    std::int64_t Last() const { return first + static_cast<std::int64_t>(ends.size()) - 1; }
    const std::uint32_t* ChangesBegin(std::int64_t k) const {
        return changes.data() + (k == first ? 0 : ends[static_cast<std::size_t>(k - first - 1)]);
    }
    const std::uint32_t* ChangesEnd(std::int64_t k) const {
        return changes.data() + ends[static_cast<std::size_t>(k - first)];
    }
    // Value number v, and its printed form.
    void Value(std::uint32_t v, CPolynomial& out) const;
    CText& Print(std::uint32_t v, CText& out) const;
    std::uint32_t NewValue(const CPolynomial& value);
};

// Thrown where a run replayed does not do what its record says: a fault of
// the recorder's own, never of the program recorded.
struct CReplay_Differs : std::exception {};

// How the run ended.
enum class EEnd : std::uint8_t {
    kRunning,     // not yet (or no run was watched)
    kCompleted,   // its last element ended it
    kFailed,      // an element failed (FailureMessage())
    kOutOfMemory, // memory ran out
};

// What an element does to what a record keeps as a run goes.
enum class EEffect : std::uint8_t {
    kNone,
    kCreate,
    kDelete,
    kJumpVariables,
    kCall,
    kEndFunction,
    kPrint,
    kInput
};

// What a record keeps of the variables and the calls, as a run goes: the
// stores' shape without the values.
struct CShape {
    std::vector<CVariable> variables; // values unused
    std::vector<CFrame> frames;
};

class CRun_Record : public CRun_Observer {
public:
    CRun_Record();
    ~CRun_Record() override;
    CRun_Record(CRun_Record&&) noexcept;
    CRun_Record& operator=(CRun_Record&&) noexcept;

    // --- What was kept.
    std::int64_t Steps() const { return held_; }
    // The steps the run executed in all; more than Steps() when the budget was reached.
    std::int64_t StepsRun() const { return steps_run_; }
    // Whether the record holds every step the run executed.
    bool Complete() const { return StepsRun() == Steps(); }
    EEnd Ending() const { return end_; }
    // The failing element and the failure's message (code page 1251), when it failed.
    std::int32_t FailedElement() const { return failed_element_; }
    const std::string& FailureMessage() const { return failure_; }
    // Whether step k is a failing element (the last step of a failed run).
    bool Failed(std::int64_t k) const {
        return k == Steps() && Complete() && (end_ == EEnd::kFailed || end_ == EEnd::kOutOfMemory);
    }

    // Step k (1 .. Steps()): its element.
    std::int32_t Element(std::int64_t k) const {
        const auto i = static_cast<std::size_t>(k - 1);
        const std::size_t piece = i >> kPieceBits, at = i & (kPieceSteps - 1);
        return static_cast<std::int32_t>(low_[piece][at] |
                                         (wide_ ? static_cast<std::uint32_t>(high_[piece][at]) << 16 : 0u));
    }
    // The values printed, and the values read, by steps 1 .. k.
    std::int64_t PrintedBy(std::int64_t k) const;
    std::int64_t ReadBy(std::int64_t k) const;
    // The i-th value input read (from 0).
    const CPolynomial& Read(std::int64_t i) const { return inputs_[static_cast<std::size_t>(i)]; }

    // The changes of step k (1 .. Steps()): the window that holds them,
    // worked out when none kept does.  The program recorded must still be
    // there.  Throws std::bad_alloc when there is no memory for it.
    std::shared_ptr<const CWindow> WindowOf(std::int64_t k) const;
    // Forgets the windows worked out, and the replay, as if none had been.
    void ForgetWindows() const;

    // What the steps name, copied from the program.
    const std::vector<CCode_Element>& Code() const { return code_; }
    const std::string& Identifier(std::int32_t i) const { return identifiers_[static_cast<std::size_t>(i)]; }
    // The identifier index of function f's name, and how many parameters it has.
    std::int32_t FunctionName(std::int32_t f) const { return functions_[static_cast<std::size_t>(f)].name; }
    std::int32_t ParameterCount(std::int32_t f) const {
        return functions_[static_cast<std::size_t>(f)].parameter_count;
    }
    // The source line of block b (a CVariable's block), counted from 0 as the lexemes count.
    std::int32_t BlockLine(std::int32_t b) const { return block_lines_[static_cast<std::size_t>(b)]; }

    // The step of the snapshot nearest before step k.
    std::int64_t SnapshotBefore(std::int64_t k) const;

    // --- The observer.  A record watches one run of a program, which must
    // stay as it is while the record is read.
    void Begin(const CInterpreter& interpreter, const CProgram& program) override;
    void Next(const CInterpreter& interpreter, std::int32_t pc) override;
    void End(const CInterpreter& interpreter) override;
    void Fail(const CInterpreter& interpreter, const CFailure* failure) override;

private:
    struct CSnapshot {
        std::int64_t step;
        std::size_t inputs; // values read before
        CShape shape;
        CRun_Point point;
    };
    // Where the interpreter that replays the run stands.
    struct CReplay;

    // The element of every step from 1, in pieces of kPieceSteps: its low 16
    // bits, and where the code is longer than 65,536 elements its high ones.
    static constexpr int kPieceBits = 16;
    static constexpr std::size_t kPieceSteps = std::size_t{1} << kPieceBits;
    std::vector<std::unique_ptr<std::uint16_t[]>> low_, high_;
    std::int64_t held_ = 0;
    std::int64_t agreed_ = 0; // the steps held when the stores last agreed with them
    bool wide_ = false;
    // The steps a run writes one after the other before it calls Next (log).
    static constexpr std::int64_t kLogSteps = 4096;
    std::vector<std::int64_t> log_buffer_;
    std::vector<EEffect> effects_; // per element
    std::vector<CPolynomial> inputs_;
    std::vector<std::int64_t> input_steps_, print_steps_;
    std::vector<CSnapshot> snapshots_;
    std::int64_t next_snapshot_ = kSnapshotSteps;

    std::vector<CCode_Element> code_;
    std::vector<std::string> identifiers_;
    std::vector<CFunction_Record> functions_;
    std::vector<std::int32_t> declared_;    // per element, the identifier a CreateVar declares, or -1
    std::vector<std::int32_t> blocks_;      // per element, the block a variable it creates is in, or -1
    std::vector<std::int32_t> block_lines_; // per lexeme, its line
    const CProgram* program_ = nullptr;

    CShape shape_;           // the stores' shape as the run goes
    std::int32_t last_ = -1; // the element announced last
    bool last_held_ = false; // and whether the record holds its step
    std::int64_t steps_run_ = 0;
    bool full_ = false; // the budget is reached: nothing more is kept
    EEnd end_ = EEnd::kRunning;
    std::int32_t failed_element_ = -1;
    std::string failure_;

    mutable std::unique_ptr<CReplay> replay_;
    mutable std::vector<std::shared_ptr<const CWindow>> windows_; // the one used last, last

    bool Room();
    void Announce(std::int32_t pc);
    void Completed(const CInterpreter* interpreter);
    void Flush();
    void GiveUp();
    void TakeSnapshot(const CInterpreter& interpreter, std::int32_t pc);
    std::shared_ptr<const CWindow> Build(std::int64_t first) const;
    // The variables and the frames element pc (which ran last) added to
    // the shape or took off it.
    void Track(const CInterpreter& interpreter, std::int32_t pc, CShape& shape) const;
    std::int32_t DeclaredName(const CProgram& program, const CCode_Element& element) const;
    friend class CWindow_Builder;
};

// Does the changes of one step to state (Apply), or undoes them (Undo).
void Apply(CState& state, const std::uint32_t* begin, const std::uint32_t* end);
void Undo(CState& state, const std::uint32_t* begin, const std::uint32_t* end);

// A place in a record: the stores after step k (0: before the first), in
// the value numbers of a window.
class CCursor {
public:
    explicit CCursor(const CRun_Record& record) : record_(&record) {}

    std::int64_t Step() const { return step_; }
    const CState& State() const { return state_; }
    // One step on or back; false at either end.
    bool Forward();
    bool Back();
    // To step k (clamped to 0 .. Steps()).
    void Seek(std::int64_t k);
    // The changes of step k, Step() or Step() + 1, in the value numbers of State().
    const std::uint32_t* ChangesBegin(std::int64_t k);
    const std::uint32_t* ChangesEnd(std::int64_t k);
    // Value number v of State() or the changes, and its printed form.
    void Value(std::uint32_t v, CPolynomial& out) const {
        if (window_ != nullptr) return window_->Value(v, out);
        out.Clear(); // before the first step, only [] is named
    }
    CText& Print(std::uint32_t v, CText& out) const;

private:
    const CRun_Record* record_;
    std::shared_ptr<const CWindow> window_; // holds step_ (or its changes); none at step 0
    std::int64_t step_ = 0;
    CState state_;
    // Makes window_ one that holds step k's changes, State() unchanged.
    void Hold(std::int64_t k);
};

} // namespace record
