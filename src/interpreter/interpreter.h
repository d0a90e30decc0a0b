// CInterpreter: runs the reverse Polish code of a CProgram over three stores,
// an operand stack of polynomials, the variable storage (the variable created
// last on top) and a stack of function frames.
//
// Run compiles the code first (compiled_code.h): one instruction per element,
// and units that do the work of several elements in one step with the same
// effect and the same failures, each reported at its own element.  The run
// loop dispatches the instructions with computed goto where the compiler has
// it, with a switch elsewhere.
#pragma once

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <locale>
#include <vector>

#include "foundation/failure.h"
#include "foundation/text.h"
#include "interpreter/compiled_code.h"
#include "interpreter/value_store.h"
#include "language/code_element.h"
#include "platform/platform.h"
#include "polynomial/polynomial.h"
#include "program/function_record.h"
#include "program/program.h"

class CInterpreter;

// A call that has not returned: what its return reads.
struct CCall_Frame {
    std::int32_t parameter_count = 0; // of the function called
    std::int32_t return_index = 0;    // the call element
};

// The stores of a run between two elements, kept whole, and the element to
// run next: a place from which a watched run is run again (replayed).
struct CRun_Point {
    std::int32_t pc = 0;
    std::vector<CPolynomial> stack;
    std::vector<CPolynomial> variables;
    std::vector<CCall_Frame> frames;
};

// Watches a run element by element: the recorder of a run that can be
// stepped through, for one.  A watched run runs every element by itself, so
// that each is one step; a run that nobody watches pays nothing for it.
class CRun_Observer {
public:
    virtual ~CRun_Observer() = default;
    // The run of program starts, with the stores empty.
    virtual void Begin(const CInterpreter& interpreter, const CProgram& program) = 0;
    // Element pc is about to run; the stores hold what the elements before it left.
    virtual void Next(const CInterpreter& interpreter, std::int32_t pc) = 0;
    // The element announced last has ended the run, leaving the stores as they are.
    virtual void End(const CInterpreter& interpreter) = 0;
    // The element announced last failed with failure (null: for want of memory).
    virtual void Fail(const CInterpreter& interpreter, const CFailure* failure) = 0;

    // Where the run writes the elements it is about to run, one after the
    // other, instead of announcing each by Next, while log is below log_end
    // (the observer sets them, in Next); the element that finds the log full
    // is announced.  An input ends the log, so the element behind it is
    // announced.  (64-bit entries: the run's stores of them alias none of
    // its own 32-bit counts.)
    std::int64_t* log = nullptr;
    std::int64_t* log_end = nullptr;
};

class CInterpreter {
public:
    // The three run-time stores.  Run empties them first and leaves them
    // empty on success; after a failure they keep their contents until the
    // next Run.
    CValue_Store<CPolynomial> operand_stack;
    CValue_Store<CPolynomial> variable_storage;
    CValue_Store<CCall_Frame> function_stack;

    CInterpreter();
    CInterpreter(const CInterpreter&) = delete;
    CInterpreter& operator=(const CInterpreter&) = delete;

    // Executes the code table of program from index 0.  Throws a CFailure
    // when the run fails.
    void Run(CProgram* program);
    // Compiles the code of program, beside the caller when beside is set
    // (the caller says when a code is long enough for it), for the next Run
    // of the same program with the same settings, which waits for it (any
    // other Run compiles again).  Nothing may change the program while it is
    // compiled; DropPrepared waits for the compiling and forgets it.
    void Prepare(const CProgram& program, bool beside);
    // A code to compile beside is coming: the thread for it is started ahead.
    void ReadyBeside() { compiling_.Ready(); }
    void DropPrepared() {
        compiling_.Wait();
        prepared_ = nullptr;
        prepare_failure_ = nullptr;
    }

    // "\n на коде: " followed by the lexeme line, the element name and the
    // index of element pc, or by "вышли за приделы кода" outside the code.
    CText DescribePosition(std::int32_t pc) const;
    // The code index whose position the last failure of Run named (for a
    // value read wrong at input, whose message names none, the input's); -1
    // if none.
    std::int32_t FailedElement() const { return failed_element_; }

    // Where FDO_input reads from (standard input unless set otherwise).
    void SetInput(std::istream& input) {
        input_ = &input;
        input_line_open_ = false;
    }
    // Runs every element by itself, without the units (for comparing).
    void SetFusion(bool enabled) { fusion_ = enabled; }
    // Ends a run that executes more than limit elements with a message (no
    // bound when negative, as in the driver's runs); for fuzzing.  A bounded
    // run runs every element by itself, so that each is one step.
    void SetStepLimit(std::int64_t limit) { step_limit_ = limit; }
    // Whether the last run ended at the step limit.
    bool StepLimitReached() const { return step_limit_reached_; }
    // Who watches the runs (none when null); a watched run runs every element by itself.
    void SetObserver(CRun_Observer* observer) { observer_ = observer; }

    // --- Replaying a watched run, part by part.
    // The stores as they stand, with pc the element to run next.
    void Save(std::int32_t pc, CRun_Point& point) const;
    // The stores made those of point.
    void Restore(const CRun_Point& point);
    // Runs at most steps elements of program (the one watched), element by
    // element from element pc over the stores as they stand, telling the
    // observer each as a watched run does (Begin, End and Fail excepted).
    // input takes the values the watched run read, inputs[next] on (next
    // counts them); output and the debugging stop write nothing.  True when
    // steps elements ran, false when the run ended before; a failure is
    // thrown as Run throws it.
    bool Resume(const CProgram& program, std::int32_t pc, std::int64_t steps,
                const std::vector<CPolynomial>& inputs, std::size_t& next);

private:
    const CProgram* program_ = nullptr; // the program being run; not owned
    std::istream* input_;
    bool input_line_open_ = false; // the line of the last value's "]" has not ended yet
    std::int64_t step_limit_ = -1;
    bool fusion_ = true;
    bool step_limit_reached_ = false;
    CRun_Observer* observer_ = nullptr;
    // While a replay runs: the values input takes, and the next one.
    const std::vector<CPolynomial>* replay_inputs_ = nullptr;
    std::size_t* replay_next_ = nullptr;
    const CProgram* resumable_ = nullptr; // the program compiled_ runs element by element, for Resume
    mutable std::int32_t failed_element_ = -1;
    CCompiled_Code compiled_;
    CPolynomial scratch_; // a value being computed outside the stores
    // What Prepare compiles into compiled_, and what stopped it.
    const CProgram* prepared_ = nullptr;
    bool prepared_fuse_ = false;
    std::exception_ptr prepare_failure_;
    // A bounded or watched run runs every element by itself, in a step of its own.
    bool Fuses() const { return fusion_ && step_limit_ < 0 && observer_ == nullptr; }
    static void CompileBeside(void* interpreter);

    // Calls that may be active at once.
    static constexpr std::int32_t kMaxCallDepth = 1 << 22;

    template <bool kBounded> void Execute(std::int32_t start);
    void Watched(const CProgram& program); // Execute with the observer told

    // --- Failures: every one leaves through Throw.
    [[noreturn]] static void Throw(const CText& message);
    // message followed by the position text of element pc.
    [[noreturn]] void Fail(const char* message, std::int32_t pc) const;
    // "<operation> : не могу взять из стека - стек пуст" at element pc.
    [[noreturn]] void FailEmpty(std::int32_t pc) const;
    [[noreturn]] void FailNoVariable(Operation operation, std::int32_t pc) const;
    [[noreturn]] void FailNoConstant(std::int32_t pc) const;
    [[noreturn]] void FailStepLimit();

    // --- Values.
    POLYTRAN_INLINE CPolynomial* Variable(std::int32_t depth) {
        // Unsigned: a negative depth and one past the bottom are both out of range.
        const auto from_top = static_cast<std::uint32_t>(depth);
        const auto count = static_cast<std::uint32_t>(variable_storage.count);
        return from_top < count ? &variable_storage.Slot(static_cast<std::int32_t>(count - 1 - from_top))
                                : nullptr;
    }
    const CPolynomial* Constant(std::int32_t index) const {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(index)) < compiled_.constants.size()
                   ? compiled_.constants[static_cast<std::uint32_t>(index)]
                   : nullptr;
    }
    // The value a load element (write or writeConst) pushes, or null.
    POLYTRAN_INLINE const CPolynomial* Load(Operation operation, std::int32_t operand) {
        return operation == Operation::FDO_write ? Variable(operand) : Constant(operand);
    }
    // left = left op right for the arithmetic element at pc; a failure of
    // the polynomial (a division by zero, the term limit) extended with that
    // element's position.
    void Arithmetic(Operation op, CPolynomial& left, const CPolynomial& right, std::int32_t pc) {
        try {
            switch (op) {
            case Operation::FDO_plus:
                left += right;
                return;
            case Operation::FDO_minus:
                left -= right;
                return;
            case Operation::FDO_multiply:
                left *= right;
                return;
            case Operation::FDO_divide:
                left /= right;
                return;
            default:
                left %= right;
                return;
            }
        } catch (const CFailure& caught) {
            ExtendFailure(caught, pc);
        }
    }
    [[noreturn]] void ExtendFailure(const CFailure& caught, std::int32_t pc) const;
    static bool Relation(Operation op, const CPolynomial& left, const CPolynomial& right) {
        const int order = op == Operation::FDO_is ? 0 : CompareValues(left, right);
        return op == Operation::FDO_is ? left.SameDegree(right) : Holds(op, order);
    }
    // Whether comparison op holds for two values in the given order.
    POLYTRAN_INLINE static bool Holds(Operation op, int order) {
        switch (op) {
        case Operation::FDO_equal:
            return order == 0;
        case Operation::FDO_unequal:
            return order != 0;
        case Operation::FDO_less:
            return order < 0;
        case Operation::FDO_lessIs:
            return order <= 0;
        case Operation::FDO_more:
            return order > 0;
        default:
            return order >= 0;
        }
    }
    // Whether a op b is b op a for every a and b.
    static bool Commutes(Operation op) { return op == Operation::FDO_plus || op == Operation::FDO_multiply; }
    // Whether op fails on right: a division by zero (the elements then run
    // one by one, which fail as they do).
    static bool Refuses(Operation op, const CPolynomial& right) {
        return right.IsZero() && (op == Operation::FDO_divide || op == Operation::FDO_remainder);
    }
    void CreateVariables(std::int64_t n);

    // Numbers: zero and values of one term, worked in registers.
    // NumberStep does left = left op right where that stays within numbers
    // and cannot fail; false, with left unchanged, where the general way is
    // needed.
    POLYTRAN_INLINE static bool AsNumber(const CPolynomial* p, CNumber& n) {
        return p != nullptr && p->Number(n.exponent, n.coefficient);
    }
    // The variable storage as a number unit reads it, taken once: the slot
    // past the top and the count.
    struct CVariables {
        CPolynomial* end;
        std::uint32_t count;
        POLYTRAN_INLINE CPolynomial* At(std::int32_t depth) const {
            const auto from_top = static_cast<std::uint32_t>(depth);
            return from_top < count ? end - 1 - from_top : nullptr;
        }
        // Whether every depth up to deepest is a variable; then Deep needs no check.
        POLYTRAN_INLINE bool Reach(std::int32_t deepest) const {
            return static_cast<std::uint32_t>(deepest) < count;
        }
        POLYTRAN_INLINE CPolynomial* Deep(std::int32_t depth) const {
            return end - 1 - static_cast<std::uint32_t>(depth);
        }
    };
    POLYTRAN_INLINE CVariables Variables() {
        return {variable_storage.Data() + variable_storage.count,
                static_cast<std::uint32_t>(variable_storage.count)};
    }
    // The number that load element pushes in a number unit, whose constants
    // are numbers and whose deepest variable was reached; false where the
    // value is not a number.
    POLYTRAN_INLINE bool LoadNumber(const CVariables& variables, const CInstruction& load, CNumber& n) const {
        if (load.operation == Operation::FDO_write)
            return variables.Deep(load.operand)->Number(n.exponent, n.coefficient);
        n = compiled_.numbers.data()[static_cast<std::uint32_t>(load.operand)];
        return true;
    }
    static bool NumberStep(Operation op, CNumber& left, CNumber right);
    // Whether left and right are in one of the orders of holds (kLessOrder...).
    POLYTRAN_INLINE static bool OrderHolds(std::uint8_t holds, CNumber left, CNumber right) {
        return ((holds >> (NumberOrder(left, right) + 1)) & 1) != 0;
    }
    const CInstruction* NumberExpression(const CInstruction* ip, const CInstruction* base);
    template <Code kUnit>
    const CInstruction* NumberWay(Operation op, const CInstruction* ip, const CInstruction* base);
    // The order of left and right (as CompareValues gives it): the
    // coefficient of the higher term, or the difference at one exponent.
    POLYTRAN_INLINE static int NumberOrder(CNumber left, CNumber right) {
        std::uint32_t difference = static_cast<std::uint32_t>(left.coefficient);
        if (left.exponent == right.exponent || left.coefficient == 0) {
            difference -= static_cast<std::uint32_t>(right.coefficient);
        } else if (left.exponent < right.exponent && right.coefficient != 0) {
            difference = 0u - static_cast<std::uint32_t>(right.coefficient);
        }
        const auto signed_difference = static_cast<std::int32_t>(difference);
        return signed_difference < 0 ? -1 : (signed_difference > 0 ? 1 : 0);
    }

    // --- The elements by themselves, where their cases would be long.
    void BinaryElement(Operation op, std::int32_t pc);
    void InputElement(std::int32_t pc);
    // The next character of the input that is no blank or line end, as
    // formatted extraction reads it; false at the input's end.
    bool NextTypedCharacter(const std::ctype<char>& classes, char& c, bool value_begun, bool hints);
    void OutputElement(std::int32_t pc);
    void StopElement(std::int32_t pc);
    // Enters the function of the call element pc; returns where it continues.
    std::int32_t CallElement(std::int32_t function, std::int32_t pc);
    void GetResultElement(std::int32_t pc);

    // --- Units; each returns false when its elements must run one by one.
    bool AssignUnit(const CInstruction* unit, std::int32_t pc, bool two_operations);
    bool AssignNestedUnit(const CInstruction* unit, std::int32_t pc);
    // The update unit at ip (kUpdateHead, kUpdate, kUpdateBy): the elements
    // it did, or 0, with nothing done, where its first element must run by itself.
    std::int32_t UpdateUnit(const CInstruction* ip, std::int32_t pc);
    void MoveParametersOut(std::int32_t drop);
    template <int kArguments> bool QuickCall(const CInstruction* ip, std::int32_t pc);
    // The top value moved into a new variable (CreateVar, then read at depth 0).
    void TakeParameter() {
        variable_storage.PushSlot().Swap(operand_stack.Top());
        operand_stack.Pop();
    }
    void PushFrame(std::int32_t parameter_count, std::int32_t pc) {
        function_stack.PushSlot() = {parameter_count, pc};
    }
    platform::CBeside compiling_; // last: its end waits for the compiling before the rest goes
};

POLYTRAN_INLINE bool CInterpreter::NumberStep(Operation op, CNumber& left, CNumber right) {
    const auto lc = static_cast<std::uint32_t>(left.coefficient),
               rc = static_cast<std::uint32_t>(right.coefficient);
    const bool divides = left.exponent >= right.exponent;
    switch (op) {
    case Operation::FDO_plus:
    case Operation::FDO_minus:
        if (left.exponent != right.exponent) {
            if (rc == 0) return true;  // left + 0
            if (lc != 0) return false; // two terms
            left.exponent = right.exponent;
        }
        left.coefficient = static_cast<std::int32_t>(op == Operation::FDO_plus ? lc + rc : lc - rc);
        return true;
    case Operation::FDO_multiply:
        left.exponent = static_cast<std::int32_t>(static_cast<std::uint32_t>(left.exponent) +
                                                  static_cast<std::uint32_t>(right.exponent));
        left.coefficient = static_cast<std::int32_t>(lc * rc);
        return true;
    case Operation::FDO_divide:
        // The quotient of one term by one term, truncated, in one division;
        // -2^31 / -1 stays -2^31.  Zero divides into zero.
        if (rc == 0) return false; // the division fails
        left.coefficient = !divides                  ? 0
                           : right.coefficient == -1 ? static_cast<std::int32_t>(0u - lc)
                                                     : left.coefficient / right.coefficient;
        left.exponent = static_cast<std::int32_t>(static_cast<std::uint32_t>(left.exponent) -
                                                  static_cast<std::uint32_t>(right.exponent));
        return true;
    case Operation::FDO_remainder:
        if (rc == 0) return false;
        if (divides) left.coefficient = right.coefficient == -1 ? 0 : left.coefficient % right.coefficient;
        return true;
    default:
        return false;
    }
}
