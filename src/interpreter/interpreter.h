// CInterpreter: runs the reverse Polish code of a CProgram over three stores,
// an operand stack of polynomials, the variable storage (the variable created
// last on top) and a stack of function frames.
//
// Every operation takes the current code index pc by reference.  To continue
// at index t an operation sets pc = t - 1 (the run loop adds 1 after every
// element); to end the run it sets pc = number of elements - 1.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "foundation/failure.h"
#include "foundation/ptr_array.h"
#include "foundation/text.h"
#include "language/code_element.h"
#include "polynomial/polynomial.h"
#include "program/function_record.h"
#include "program/program.h"

class CInterpreter {
public:
    // The three run-time stores; each owns what it holds.  Run empties them
    // first and leaves them empty on success; after a failure they keep their
    // contents until the next Run or the destructor.  Declared so that the
    // function stack is destroyed first and the operand stack last.
    CPtr_Array<CPolynomial> operand_stack;
    CPtr_Array<CPolynomial> variable_storage;
    CPtr_Array<CFunction_Record> function_stack;

    CInterpreter();
    CInterpreter(const CInterpreter&) = delete;
    CInterpreter& operator=(const CInterpreter&) = delete;

    // Executes the code table of program from index 0.  Throws a CFailure
    // when the run fails.
    void Run(CProgram* program);

    // "\n на коде: " followed by the lexeme line, the element name and the
    // index of element pc, or by "вышли за приделы кода" outside the code.
    CText DescribePosition(std::int32_t pc) const;
    // The code index whose position the last failure of Run named; -1 if none.
    std::int32_t FailedElement() const { return failed_element_; }

    // Where FDO_input reads from (standard input unless set otherwise).
    void SetInput(std::istream& input) { input_ = &input; }
    // Runs every element by itself, without the fused units (for comparing).
    void SetFusion(bool enabled) { fusion_ = enabled; }
    // Ends a run that executes more than limit elements with a message
    // (no bound when negative, as in the driver's runs); for fuzzing.
    void SetStepLimit(std::int64_t limit) { step_limit_ = limit; }

    // The 29 operations, in slot order (see POLYTRAN_OPERATIONS).
#define POLYTRAN_OPERATION_DECLARE(op, ...) void op(std::int32_t& pc);
    POLYTRAN_OPERATIONS(POLYTRAN_OPERATION_DECLARE)
#undef POLYTRAN_OPERATION_DECLARE

private:
    CProgram* program_ = nullptr; // the program being run; not owned
    std::istream* input_;
    std::int64_t step_limit_ = -1;
    bool fusion_ = true;
    mutable std::int32_t failed_element_ = -1;

    // Fused units: short runs of elements that the parser lays out for an
    // assignment or a condition, executed as one step with the same effect
    // and the same failures, each reported at its own element.  A unit never
    // spans an element at which execution can arrive by a jump, a call or a
    // return.  Codes past the 29 operations, one per code index.
    enum Unit : std::uint8_t {
        kUnitAssign = static_cast<std::uint8_t>(Operation::kCount), // load; read
        kUnitAssignBinary,  // load; load; + - * / or %; read
        kUnitCompareJump,   // load; load; comparison; ij
        kUnitReturn,        // get_result; DeleteVar
        kUnitParameter,     // CreateVar; read 0
        kUnitPushBinary,    // load; load; + - * / or %  (the result stays on the stack)
        kUnitLoadApply,     // load; + - * / or %  (with the value on top of the stack)
    };
    std::vector<std::uint8_t> steps_; // per code index: its operation, or the unit starting there
    void PlanSteps();
    void RunAssign(std::int32_t& pc);
    void RunAssignBinary(std::int32_t& pc);
    void RunCompareJump(std::int32_t& pc);
    void RunReturn(std::int32_t& pc);
    void RunParameter(std::int32_t& pc);
    void RunPushBinary(std::int32_t& pc);
    void RunLoadApply(std::int32_t& pc);
    // left = left op right for the arithmetic element op_pc, a division
    // failure extended with that element's position.
    void ApplyArithmetic(std::int32_t op_pc, CPolynomial& left, const CPolynomial& right);
    // Whether the comparison op holds between left and right.
    static bool Relation(Operation op, const CPolynomial& left, const CPolynomial& right);
    // Runs element pc by itself (a unit whose fast path does not apply).
    void RunElement(std::int32_t& pc);
    // The value that the write or writeConst element pc would push (not copied).
    const CPolynomial& Load(std::int32_t pc) const;

    template <bool kBounded>
    void Execute();

    const CCode_Element& Element(std::int32_t pc) const { return *program_->code.items[pc]; }

    // Throws message followed by the position text of element pc.
    [[noreturn]] void Fail(const char* message, std::int32_t pc) const;

    // Values taken off the stores are not given back to the heap but kept,
    // emptied, for the next value that an operation makes (up to kSpareValues).
    static constexpr std::int32_t kSpareValues = 100;
    // Calls that may be active at once.
    static constexpr std::int32_t kMaxCallDepth = 1 << 22;
    CPtr_Array<CPolynomial> spare_values_;
    CPtr_Array<CFunction_Record> spare_frames_; // frames of finished calls, for reuse
    void Recycle(CPolynomial* value) noexcept;
    struct CRecycle {
        CInterpreter* owner;
        void operator()(CPolynomial* value) const noexcept { owner->Recycle(value); }
    };
    // A value owned by the operation that holds it; freed (recycled) on every path.
    using CValue = std::unique_ptr<CPolynomial, CRecycle>;

    CValue NewValue(); // the zero polynomial
    CValue CopyValue(const CPolynomial& value);
    CValue Pop() { return CValue(operand_stack.PopLast(), CRecycle{this}); }
    void Push(CValue value);
    // The variable at depth d (0 = created last), or null.
    CPolynomial* Variable(std::int32_t depth) const {
        // Unsigned: a negative depth and one past the bottom are both out of range.
        std::uint32_t from_top = static_cast<std::uint32_t>(depth);
        std::uint32_t count = static_cast<std::uint32_t>(variable_storage.count);
        return from_top < count ? variable_storage.items[count - 1 - from_top] : nullptr;
    }
    // A new zero variable on top; removes the n topmost (as many as exist).
    void CreateVariable();
    void DropVariables(std::int64_t n);
    void Jump(std::int32_t& pc, std::int32_t target) const;

    // Pops right, then left; fails with empty_message when either is missing.
    // apply(left, right) turns left into the result, which is pushed.
    template <class Apply>
    void Binary(std::int32_t pc, const char* empty_message, Apply apply);
    // The arithmetic element pc: pops both, pushes the result.
    void Arithmetic(std::int32_t pc, const char* empty_message);
    // The comparison element pc: pushes [1 x^0] when it holds, [] otherwise.
    void Compare(std::int32_t pc, const char* empty_message);
    // Rethrows a division failure with the position text of element pc.
    [[noreturn]] void ExtendDivisionFailure(const CFailure& caught, std::int32_t pc) const;
};
