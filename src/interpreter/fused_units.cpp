// Fused units of the interpreter: an assignment or a condition that the
// parser lays out as several elements runs as one step.  Each unit has the
// effect of its elements run one by one (the operand stack is the same
// before and after it) and fails with the same message at the same element.
#include "foundation/cp1251.h"
#include "interpreter/interpreter.h"

namespace {

bool IsLoad(Operation op) { return op == Operation::FDO_write || op == Operation::FDO_writeConst; }

bool IsArithmetic(Operation op) {
    switch (op) {
    case Operation::FDO_plus:
    case Operation::FDO_minus:
    case Operation::FDO_multiply:
    case Operation::FDO_divide:
    case Operation::FDO_remainder:
        return true;
    default:
        return false;
    }
}

bool IsComparison(Operation op) {
    switch (op) {
    case Operation::FDO_equal:
    case Operation::FDO_unequal:
    case Operation::FDO_is:
    case Operation::FDO_less:
    case Operation::FDO_lessIs:
    case Operation::FDO_more:
    case Operation::FDO_moreIs:
        return true;
    default:
        return false;
    }
}

} // namespace

void CInterpreter::PlanSteps() {
    const CPtr_Array<CCode_Element>& code = program_->code;
    const auto n = static_cast<std::size_t>(code.count);
    steps_.resize(n);
    for (std::size_t i = 0; i < n; ++i) steps_[i] = static_cast<std::uint8_t>(code.items[i]->operation);
    if (!fusion_) return;

    // Where execution can arrive other than from the element before: jump
    // targets, function starts, and the element after a call (the return).
    std::vector<bool> entry(n + 1, false);
    for (std::size_t i = 0; i < n; ++i) {
        const CCode_Element& e = *code.items[i];
        switch (e.operation) {
        case Operation::FDO_ij:
        case Operation::FDO_jmp:
        case Operation::FDO_jmp_var:
            if (e.target >= 0 && static_cast<std::size_t>(e.target) < n) entry[static_cast<std::size_t>(e.target)] = true;
            break;
        case Operation::FDO_call_function:
            entry[i + 1] = true;
            break;
        default:
            break;
        }
    }
    for (std::int32_t f = 0; f < program_->functions.count; ++f) {
        std::int32_t start = program_->functions.items[f]->start;
        if (start >= 0 && static_cast<std::size_t>(start) < n) entry[static_cast<std::size_t>(start)] = true;
    }

    auto op = [&](std::size_t i) { return code.items[i]->operation; };
    // No element of a unit but its first may be an entry.
    auto closed = [&](std::size_t i, std::size_t length) {
        if (i + length > n) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if (entry[i + k]) return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < n;) {
        if (op(i) == Operation::FDO_CreateVar && closed(i, 2) && op(i + 1) == Operation::FDO_read &&
            code.items[i + 1]->value == 0) {
            steps_[i] = kUnitParameter;
            i += 2;
            continue;
        }
        if (op(i) == Operation::FDO_get_result && closed(i, 2) && op(i + 1) == Operation::FDO_DeleteVar) {
            steps_[i] = kUnitReturn;
            i += 2;
            continue;
        }
        if (IsLoad(op(i))) {
            if (closed(i, 4) && IsLoad(op(i + 1)) && op(i + 3) == Operation::FDO_read && IsArithmetic(op(i + 2))) {
                steps_[i] = kUnitAssignBinary;
                i += 4;
                continue;
            }
            if (closed(i, 4) && IsLoad(op(i + 1)) && op(i + 3) == Operation::FDO_ij && IsComparison(op(i + 2))) {
                steps_[i] = kUnitCompareJump;
                i += 4;
                continue;
            }
            if (closed(i, 3) && IsLoad(op(i + 1)) && IsArithmetic(op(i + 2))) {
                steps_[i] = kUnitPushBinary;
                i += 3;
                continue;
            }
            if (closed(i, 2) && op(i + 1) == Operation::FDO_read) {
                steps_[i] = kUnitAssign;
                i += 2;
                continue;
            }
            if (closed(i, 2) && IsArithmetic(op(i + 1))) {
                steps_[i] = kUnitLoadApply;
                i += 2;
                continue;
            }
        }
        ++i;
    }
}

const CPolynomial& CInterpreter::Load(std::int32_t pc) const {
    const CCode_Element& element = Element(pc);
    if (element.operation == Operation::FDO_write) {
        const CPolynomial* variable = Variable(element.value);
        if (variable == nullptr) Fail("FDO_write : такой переменной не существеут"_cp, pc);
        return *variable;
    }
    const CConstant* constant = program_->constants.At(element.value);
    if (constant == nullptr) Fail("FDO_writeConst : ошибка константы, она не существует"_cp, pc);
    return constant->value;
}

// x = value: write or writeConst, then read.
void CInterpreter::RunAssign(std::int32_t& pc) {
    const CPolynomial& value = Load(pc);
    CPolynomial* target = Variable(Element(pc + 1).value);
    if (target == nullptr) Fail("FDO_read : такой переменной не существеут"_cp, pc + 1);
    if (target != &value) *target = value;
    pc += 1;
}

// x = a op b: two loads, the operation, then read.  When x is a itself (and
// not b), the operation works on x in place: the same value without a copy.
void CInterpreter::RunAssignBinary(std::int32_t& pc) {
    const CPolynomial& left = Load(pc);
    const CPolynomial& right = Load(pc + 1);
    const std::int32_t op_pc = pc + 2;
    CPolynomial* target = Variable(Element(pc + 3).value);
    if (target == &left && target != &right) {
        ApplyArithmetic(op_pc, *target, right);
    } else {
        CValue result = CopyValue(left);
        ApplyArithmetic(op_pc, *result, right);
        if (target == nullptr) Fail("FDO_read : такой переменной не существеут"_cp, pc + 3);
        *target = std::move(*result);
    }
    pc += 3;
}

// if (a cmp b) jump: two loads, the comparison, then ij.
void CInterpreter::RunCompareJump(std::int32_t& pc) {
    const CPolynomial& left = Load(pc);
    const CPolynomial& right = Load(pc + 1);
    const bool holds = Relation(Element(pc + 2).operation, left, right);
    pc += 3;
    if (holds) Jump(pc, Element(pc).target);
}

// The end of a function: get_result pushes copies of the parameters, the
// DeleteVar after it drops them.  When it drops exactly the parameters, their
// values are moved onto the operand stack instead of copied.
void CInterpreter::RunReturn(std::int32_t& pc) {
    const CFunction_Record* frame = function_stack.At(function_stack.count - 1);
    const std::int32_t drop = Element(pc + 1).value;
    if (frame == nullptr || frame->parameter_count != drop || drop > variable_storage.count || drop < 0) {
        RunElement(pc);
        ++pc;
        RunElement(pc);
        return;
    }
    for (std::int32_t depth = drop - 1; depth >= 0; --depth) {
        CValue value = NewValue();
        *value = std::move(*Variable(depth));
        Push(std::move(value));
    }
    DropVariables(drop);
    ++pc;
}

// A new variable that takes the value on top of the operand stack (a
// parameter, or a declaration with its first value): the value itself
// becomes the variable.
void CInterpreter::RunParameter(std::int32_t& pc) {
    if (operand_stack.count == 0) {
        RunElement(pc);
        ++pc;
        RunElement(pc);
        return;
    }
    variable_storage.Push(operand_stack.PopLast());
    ++pc;
}

// a op b inside a longer expression: two loads and the operation; the result
// is pushed.
void CInterpreter::RunPushBinary(std::int32_t& pc) {
    const CPolynomial& left = Load(pc);
    const CPolynomial& right = Load(pc + 1);
    CValue result = CopyValue(left);
    ApplyArithmetic(pc + 2, *result, right);
    Push(std::move(result));
    pc += 2;
}

// (value on top) op b: a load and the operation, worked on the top of the
// operand stack in place.  Without a value there the elements run one by
// one, which fails as they do.
void CInterpreter::RunLoadApply(std::int32_t& pc) {
    if (operand_stack.count == 0) {
        RunElement(pc);
        ++pc;
        RunElement(pc);
        return;
    }
    const CPolynomial& right = Load(pc);
    ApplyArithmetic(pc + 1, *operand_stack.items[operand_stack.count - 1], right);
    pc += 1;
}
