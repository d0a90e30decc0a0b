#include "interpreter/interpreter.h"

#include <iostream>

#include "foundation/console.h"
#include "foundation/cp1251.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// Core: the run loop, the end-of-run check and the position text.

CInterpreter::CInterpreter() : input_(&std::cin) { spare_values_.Grow(kSpareValues); }

void CInterpreter::Run(CProgram* program) {
    if (program == nullptr) throw CFailure("не верно: CProgram * _program == NULL  \r\n "_cp);
    program_ = program;
    failed_element_ = -1;
    operand_stack.Clear();
    variable_storage.Clear();
    function_stack.Clear();

    PlanSteps();
    if (step_limit_ < 0) {
        Execute<false>();
    } else {
        Execute<true>();
    }

    if (operand_stack.count == 0 && variable_storage.count == 0 && function_stack.count == 0) return;
    CText message("внутренняя ошибка : утечка памяти \r\n stack = "_cp);
    message += operand_stack.count;
    message += " variable = ";
    message += variable_storage.count;
    message += " function = ";
    message += function_stack.count;
    message += " \r\n";
    throw CFailure(message);
}

template <bool kBounded>
void CInterpreter::Execute() {
    const CPtr_Array<CCode_Element>& code = program_->code;
    const std::uint8_t* steps = steps_.data();
    std::int64_t steps_left = step_limit_;
    for (std::int32_t pc = 0; pc < code.count; ++pc) {
        if constexpr (kBounded) {
            if (steps_left-- == 0) throw CFailure("CInterpreter : превышено допустимое число шагов"_cp);
        }
        switch (steps[pc]) {
#define POLYTRAN_OPERATION_CASE(op, ...) \
    case static_cast<std::uint8_t>(Operation::op):                       \
        op(pc);                                                          \
        break;
            POLYTRAN_OPERATIONS(POLYTRAN_OPERATION_CASE)
#undef POLYTRAN_OPERATION_CASE
        case kUnitAssign:
            RunAssign(pc);
            break;
        case kUnitAssignBinary:
            RunAssignBinary(pc);
            break;
        case kUnitCompareJump:
            RunCompareJump(pc);
            break;
        case kUnitReturn:
            RunReturn(pc);
            break;
        case kUnitParameter:
            RunParameter(pc);
            break;
        case kUnitPushBinary:
            RunPushBinary(pc);
            break;
        case kUnitLoadApply:
            RunLoadApply(pc);
            break;
        default:
            break;
        }
    }
}

void CInterpreter::RunElement(std::int32_t& pc) {
    switch (program_->code.items[pc]->operation) {
#define POLYTRAN_OPERATION_CASE(op, ...) \
    case Operation::op:                                                  \
        op(pc);                                                          \
        break;
        POLYTRAN_OPERATIONS(POLYTRAN_OPERATION_CASE)
#undef POLYTRAN_OPERATION_CASE
    case Operation::kCount:
        break;
    }
}

CText CInterpreter::DescribePosition(std::int32_t pc) const {
    CText text("\n на коде: "_cp);
    if (program_ == nullptr || program_->code.At(pc) == nullptr) {
        text += "вышли за приделы кода"_cp;
        return text;
    }
    const CCode_Element& element = Element(pc);
    program_->LexemeLine(text, element.lexeme);
    text += "\n в обратной польской: "_cp;
    ElementName(element, text);
    text += " :на месте "_cp;
    text += pc;
    return text;
}

void CInterpreter::Fail(const char* message, std::int32_t pc) const {
    failed_element_ = pc;
    CText text(message);
    text += DescribePosition(pc);
    throw CFailure(text);
}

void CInterpreter::ExtendDivisionFailure(const CFailure& caught, std::int32_t pc) const {
    Fail(caught.Message(), pc);
}

void CInterpreter::Recycle(CPolynomial* value) noexcept {
    if (value == nullptr) return;
    if (spare_values_.count < kSpareValues) {
        value->Clear();
        spare_values_.Push(value); // the room was made in the constructor: no growth
    } else {
        delete value;
    }
}

CInterpreter::CValue CInterpreter::NewValue() {
    CPolynomial* value = spare_values_.PopLast();
    return CValue(value != nullptr ? value : new CPolynomial(), CRecycle{this});
}

CInterpreter::CValue CInterpreter::CopyValue(const CPolynomial& value) {
    CValue copy = NewValue();
    *copy = value;
    return copy;
}

// The stores take what is pushed even when they cannot grow (CPtr_Array::Push).
void CInterpreter::Push(CValue value) { operand_stack.Push(value.release()); }

void CInterpreter::CreateVariable() { variable_storage.Push(NewValue().release()); }

void CInterpreter::DropVariables(std::int64_t n) {
    for (; n > 0 && variable_storage.count > 0; --n) Recycle(variable_storage.PopLast());
}

// A target outside the code (a missing label is resolved to the code size
// + 1) ends the run after this element.
void CInterpreter::Jump(std::int32_t& pc, std::int32_t target) const {
    std::int32_t count = program_->code.count;
    pc = (target >= 0 && target < count) ? target - 1 : count - 1;
}

// ---------------------------------------------------------------------------
// Loading and storing.

void CInterpreter::FDO_read(std::int32_t& pc) {
    CValue value = Pop();
    if (value == nullptr) Fail("FDO_read : не могу взять из стека - стек пуст"_cp, pc);
    CPolynomial* variable = Variable(Element(pc).value);
    if (variable == nullptr) Fail("FDO_read : такой переменной не существеут"_cp, pc);
    *variable = std::move(*value);
}

void CInterpreter::FDO_write(std::int32_t& pc) {
    const CPolynomial* variable = Variable(Element(pc).value);
    if (variable == nullptr) Fail("FDO_write : такой переменной не существеут"_cp, pc);
    Push(CopyValue(*variable));
}

void CInterpreter::FDO_writeConst(std::int32_t& pc) {
    const CConstant* constant = program_->constants.At(Element(pc).value);
    if (constant == nullptr) Fail("FDO_writeConst : ошибка константы, она не существует"_cp, pc);
    Push(CopyValue(constant->value));
}

// ---------------------------------------------------------------------------
// Arithmetic and comparisons.  The left operand becomes the result in place:
// the same value as a new polynomial, without the extra copy.

template <class Apply>
void CInterpreter::Binary(std::int32_t pc, const char* empty_message, Apply apply) {
    CValue right = Pop();
    CValue left = Pop();
    if (right == nullptr || left == nullptr) Fail(empty_message, pc);
    apply(*left, *right);
    Push(std::move(left));
}

// Plain arithmetic and the fused steps share one operation of each kind.
void CInterpreter::ApplyArithmetic(std::int32_t op_pc, CPolynomial& left, const CPolynomial& right) {
    switch (Element(op_pc).operation) {
    case Operation::FDO_plus:
        left += right;
        break;
    case Operation::FDO_minus:
        left -= right;
        break;
    case Operation::FDO_multiply:
        left *= right;
        break;
    default:
        try {
            if (Element(op_pc).operation == Operation::FDO_divide) {
                left /= right;
            } else {
                left %= right;
            }
        } catch (const CFailure& caught) {
            ExtendDivisionFailure(caught, op_pc);
        }
        break;
    }
}

bool CInterpreter::Relation(Operation op, const CPolynomial& left, const CPolynomial& right) {
    switch (op) {
    case Operation::FDO_equal:
        return left == right;
    case Operation::FDO_unequal:
        return left != right;
    case Operation::FDO_is:
        return left.SameDegree(right);
    case Operation::FDO_less:
        return left < right;
    case Operation::FDO_lessIs:
        return left <= right;
    case Operation::FDO_more:
        return left > right;
    default:
        return left >= right;
    }
}

void CInterpreter::Arithmetic(std::int32_t pc, const char* empty_message) {
    Binary(pc, empty_message, [this, pc](CPolynomial& left, const CPolynomial& right) { ApplyArithmetic(pc, left, right); });
}

void CInterpreter::Compare(std::int32_t pc, const char* empty_message) {
    const Operation op = Element(pc).operation;
    Binary(pc, empty_message, [op](CPolynomial& left, const CPolynomial& right) {
        bool holds = Relation(op, left, right);
        left.Clear();
        if (holds) left.AddTerm(0, 1);
    });
}

void CInterpreter::FDO_plus(std::int32_t& pc) { Arithmetic(pc, "FDO_plus : не могу взять из стека - стек пуст"_cp); }
void CInterpreter::FDO_minus(std::int32_t& pc) { Arithmetic(pc, "FDO_minus : не могу взять из стека - стек пуст"_cp); }
void CInterpreter::FDO_multiply(std::int32_t& pc) {
    Arithmetic(pc, "FDO_multiply : не могу взять из стека - стек пуст"_cp);
}
void CInterpreter::FDO_divide(std::int32_t& pc) { Arithmetic(pc, "FDO_divide : не могу взять из стека - стек пуст"_cp); }
void CInterpreter::FDO_remainder(std::int32_t& pc) {
    Arithmetic(pc, "FDO_remainder : не могу взять из стека - стек пуст"_cp);
}

// 0 - v: every coefficient negated, with the same 32-bit wrap-around as the
// subtraction (the exponents and their order do not change).
void CInterpreter::FDO_unarMinus(std::int32_t& pc) {
    CValue value = Pop();
    if (value == nullptr) Fail("FDO_unarMinus : не могу взять из стека - стек пуст"_cp, pc);
    for (CTerm* term = value->head; term != nullptr; term = term->next) {
        term->coefficient = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(term->coefficient));
    }
    Push(std::move(value));
}

void CInterpreter::FDO_equal(std::int32_t& pc) { Compare(pc, "FDO_equal : не могу взять из стека - стек пуст"_cp); }
void CInterpreter::FDO_unequal(std::int32_t& pc) { Compare(pc, "FDO_unequal : не могу взять из стека - стек пуст"_cp); }
void CInterpreter::FDO_is(std::int32_t& pc) { Compare(pc, "FDO_is : не могу взять из стека - стек пуст"_cp); }
void CInterpreter::FDO_less(std::int32_t& pc) { Compare(pc, "FDO_less : не могу взять из стека - стек пуст"_cp); }
void CInterpreter::FDO_lessIs(std::int32_t& pc) { Compare(pc, "FDO_lessIs : не могу взять из стека - стек пуст"_cp); }
void CInterpreter::FDO_more(std::int32_t& pc) { Compare(pc, "FDO_more : не могу взять из стека - стек пуст"_cp); }
void CInterpreter::FDO_moreIs(std::int32_t& pc) { Compare(pc, "FDO_moreIs : не могу взять из стека - стек пуст"_cp); }

// ---------------------------------------------------------------------------
// Console output and input, and the debugging stop.

void CInterpreter::FDO_output(std::int32_t& pc) {
    CValue value = Pop();
    if (value == nullptr) Fail("FDO_output : не могу взять из стека - стек пуст"_cp, pc);
    console::WriteMessage("Вывод : "_cp);
    CText printed;
    value->Print(printed);
    printed += '\n';
    console::Write(printed);
}

namespace {

// The characters a typed polynomial may consist of.
bool IsInputCharacter(char c) {
    switch (c) {
    case '[': case ']': case '-': case 'x': case '^':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
        return true;
    default:
        return false;
    }
}

} // namespace

// Reads with formatted character extraction, which skips blanks, tabs and line
// ends; what follows the closing "]" stays in the stream for the next input.
void CInterpreter::FDO_input(std::int32_t& pc) {
    CValue value = NewValue();
    console::WriteMessage("Ввод : "_cp);
    platform::Flush();
    CText typed;
    char c = 0;
    do {
        if (!(*input_ >> c)) Fail("FDO_input : ввод закончился раньше \"]\""_cp, pc);
        if (!IsInputCharacter(c)) {
            Fail("FDO_input : можно использовать только эти сомволы при вводе \" [0123456789-x^] \""_cp, pc);
        }
        typed += c;
    } while (c != ']');
    value->Parse(typed.buffer);
    Push(std::move(value));
}

void CInterpreter::FDO_stop(std::int32_t& pc) {
    CText lines("stop\ni = ");
    lines += pc;
    lines += "\nlexem = ";
    lines += Element(pc).lexeme;
    lines += "\nstack.len = ";
    lines += operand_stack.count;
    lines += "\nvariable.len = ";
    lines += variable_storage.count;
    lines += "\nfunction.len = ";
    lines += function_stack.count;
    lines += '\n';
    console::Write(lines);
    console::WaitKey();
}

// ---------------------------------------------------------------------------
// Labels, jumps and variables.

void CInterpreter::FDO_label(std::int32_t&) {}

void CInterpreter::FDO_ij(std::int32_t& pc) {
    CValue value = Pop();
    if (value == nullptr) Fail("FDO_ij : не могу взять из стека - стек пуст"_cp, pc);
    if (!value->IsZero()) Jump(pc, Element(pc).target);
}

void CInterpreter::FDO_jmp(std::int32_t& pc) { Jump(pc, Element(pc).target); }

void CInterpreter::FDO_jmp_var(std::int32_t& pc) {
    const CCode_Element& element = Element(pc);
    Jump(pc, element.target);
    if (element.value < 0) {
        DropVariables(-static_cast<std::int64_t>(element.value));
    } else {
        for (std::int32_t i = 0; i < element.value; ++i) CreateVariable();
    }
}

void CInterpreter::FDO_CreateVar(std::int32_t&) { CreateVariable(); }

void CInterpreter::FDO_DeleteVar(std::int32_t& pc) {
    std::int32_t n = Element(pc).value;
    if (n > variable_storage.count) Fail("FDO_DeleteVar : не могу удолить"_cp, pc);
    DropVariables(n);
}

// ---------------------------------------------------------------------------
// Calls.

void CInterpreter::FDO_call_function(std::int32_t& pc) {
    const CFunction_Record* function = program_->functions.At(Element(pc).value);
    if (function == nullptr) throw CFailure(" FDO_call_function ");
    // A recursion without end would otherwise take all the memory there is.
    if (function_stack.count >= kMaxCallDepth) {
        Fail("FDO_call_function : слишком много вложенных вызовов (4194304)"_cp, pc);
    }
    CFunction_Record* frame = spare_frames_.PopLast();
    if (frame == nullptr) {
        frame = new CFunction_Record(*function);
    } else {
        *frame = *function;
    }
    frame->return_index = pc;
    function_stack.Push(frame);
    if (function->start < 0 || function->start >= program_->code.count) {
        throw CFailure(" FDO_call_function ");
    }
    pc = function->start - 1;
}

void CInterpreter::FDO_start_function(std::int32_t&) {}

void CInterpreter::FDO_end_function(std::int32_t& pc) {
    CFunction_Record* frame = function_stack.PopLast();
    if (frame == nullptr) {
        pc = program_->code.count - 1;
        return;
    }
    pc = frame->return_index;
    // Kept for the next call rather than given back to the heap.
    if (spare_frames_.count < kSpareValues) {
        spare_frames_.Push(frame);
    } else {
        delete frame;
    }
}

void CInterpreter::FDO_get_result(std::int32_t& pc) {
    const CFunction_Record* frame = function_stack.At(function_stack.count - 1);
    if (frame == nullptr) throw CFailure(DescribePosition(pc));
    for (std::int32_t depth = frame->parameter_count - 1; depth >= 0; --depth) {
        const CPolynomial* variable = Variable(depth);
        if (variable == nullptr) Fail("FDO_write : такой переменной не существеут"_cp, pc);
        Push(CopyValue(*variable));
    }
}
