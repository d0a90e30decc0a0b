// What the run loop's cases share: the failures and their position text,
// arithmetic and relations, the longer elements and the units' fast ways.
#include <iostream>
#include <locale>
#include <memory>

#include "foundation/console.h"
#include "foundation/cp1251.h"
#include "interpreter/interpreter.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// Failures and the position text.

void CInterpreter::Throw(const CText& message) { throw CFailure(message); }

CText CInterpreter::DescribePosition(std::int32_t pc) const {
    CText text("\n на коде: "_cp);
    if (program_ == nullptr || program_->code.At(pc) == nullptr) {
        text += "вышли за приделы кода"_cp;
        return text;
    }
    const CCode_Element& element = *program_->code[pc];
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
    Throw(text);
}

void CInterpreter::FailEmpty(std::int32_t pc) const {
    CText text(operation::Facts(program_->code[pc]->operation)->name);
    text += " : не могу взять из стека - стек пуст"_cp;
    Fail(text.Data(), pc);
}

void CInterpreter::FailNoVariable(Operation operation, std::int32_t pc) const {
    Fail(operation == Operation::FDO_read ? "FDO_read : такой переменной не существеут"_cp
                                          : "FDO_write : такой переменной не существеут"_cp,
         pc);
}

void CInterpreter::FailStepLimit() {
    step_limit_reached_ = true;
    Throw(CText("CInterpreter : превышено допустимое число шагов"_cp));
}

void CInterpreter::FailNoConstant(std::int32_t pc) const {
    Fail("FDO_writeConst : ошибка константы, она не существует"_cp, pc);
}

// ---------------------------------------------------------------------------
// What the elements and the units share.

void CInterpreter::ExtendFailure(const CFailure& caught, std::int32_t pc) const {
    Fail(caught.Message(), pc);
}

void CInterpreter::CreateVariables(std::int64_t n) {
    for (; n > 0; --n) variable_storage.PushSlot().Clear();
}

// ---------------------------------------------------------------------------
// The longer elements by themselves.

// Pops right, then left (both gone also when one is missing), pushes left op right.
void CInterpreter::BinaryElement(Operation op, std::int32_t pc) {
    if (operand_stack.count < 2) {
        operand_stack.Clear();
        FailEmpty(pc);
    }
    operand_stack.Drop(2);
    CPolynomial& left = operand_stack.Slot(operand_stack.count);
    const CPolynomial& right = operand_stack.Slot(operand_stack.count + 1);
    if (operation::Facts(op)->kind == EOperationKind::kComparison) {
        left.SetTerm(0, Relation(op, left, right) ? 1 : 0);
    } else {
        Arithmetic(op, left, right, pc);
    }
    ++operand_stack.count; // the result where left was
}

void CInterpreter::OutputElement(std::int32_t pc) {
    if (operand_stack.count == 0) FailEmpty(pc);
    operand_stack.Pop();
    if (replay_inputs_ != nullptr) return; // a replay writes nothing
    console::WriteMessage("Вывод : "_cp);
    CText printed;
    operand_stack.Slot(operand_stack.count).Print(printed);
    printed += '\n';
    console::Write(printed);
}

namespace {

// The characters a typed polynomial may consist of.
bool IsInputCharacter(char c) {
    switch (c) {
    case '[':
    case ']':
    case '-':
    case 'x':
    case '^':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        return true;
    default:
        return false;
    }
}

const char* const kInputEnded = "FDO_input : ввод закончился раньше \"]\""_cp;

// The line after one that ended before the value's "]", at a terminal.
const char* const kInputHint =
    "  значение вводится целиком в квадратных скобках, например [3x^0], и кончается знаком ]\n"_cp;

} // namespace

// Someone typing at a terminal (hints) who ends a line before the value's
// "]" is told on it what the input waits for; the end of the line on which
// the last value ended is no such line unless this value has begun on it.
bool CInterpreter::NextTypedCharacter(const std::ctype<char>& classes, char& c, bool value_begun,
                                      bool hints) {
    for (;;) {
        const std::istream::int_type got = input_->get();
        if (got == std::istream::traits_type::eof()) return false;
        c = std::istream::traits_type::to_char_type(got);
        if (!classes.is(std::ctype_base::space, c)) return true;
        if (c != '\n') continue;
        if (hints && (value_begun || !input_line_open_)) console::WriteMessage(kInputHint);
        input_line_open_ = false;
    }
}

// Reads characters as formatted extraction does, skipping blanks, tabs and
// line ends; what follows the closing "]" stays in the stream for the next
// input.
void CInterpreter::InputElement(std::int32_t pc) {
    if (replay_inputs_ != nullptr) {
        // A replay reads what the run it replays read.
        if (*replay_next_ >= replay_inputs_->size()) Fail(kInputEnded, pc);
        operand_stack.PushSlot() = (*replay_inputs_)[(*replay_next_)++];
        if (observer_ != nullptr) observer_->log_end = observer_->log;
        return;
    }
    console::WriteMessage("Ввод : "_cp);
    platform::Flush();
    const bool hints = input_ == &std::cin && platform::InputIsTerminal() && platform::OutputIsTerminal();
    // Blanks are what the stream's locale calls them, as for formatted
    // extraction; its facet is looked up once a value, not once a character.
    const std::ctype<char>& classes = std::use_facet<std::ctype<char>>(input_->getloc());
    CText typed;
    char c = 0;
    do {
        if (!NextTypedCharacter(classes, c, typed.Length() > 0, hints)) Fail(kInputEnded, pc);
        if (!IsInputCharacter(c)) {
            Fail("FDO_input : можно использовать только эти сомволы при вводе \" [0123456789-x^] \""_cp, pc);
        }
        typed += c;
    } while (c != ']');
    input_line_open_ = true;
    try {
        scratch_.Parse(typed.Data());
    } catch (const CFailure&) {
        failed_element_ = pc; // its message names no place, but this is where it failed
        throw;
    }
    operand_stack.PushSlot().Swap(scratch_);
    if (observer_ != nullptr) observer_->log_end = observer_->log; // the observer sees the value read
}

void CInterpreter::StopElement(std::int32_t pc) {
    if (replay_inputs_ != nullptr) return;
    CText lines("stop\ni = ");
    lines += pc;
    lines += "\nlexem = ";
    lines += program_->code[pc]->lexeme;
    lines += "\nstack.len = ";
    lines += operand_stack.count;
    lines += "\nvariable.len = ";
    lines += variable_storage.count;
    lines += "\nfunction.len = ";
    lines += function_stack.count;
    lines += '\n';
    console::Write(lines);
    console::WaitKeyToGoOn();
}

std::int32_t CInterpreter::CallElement(std::int32_t function_index, std::int32_t pc) {
    const CFunction_Record* function = program_->functions.At(function_index);
    if (function == nullptr) Throw(CText(" FDO_call_function "));
    // A recursion without end would otherwise take all the memory there is.
    if (function_stack.count >= kMaxCallDepth) {
        Fail("FDO_call_function : слишком много вложенных вызовов (4194304)"_cp, pc);
    }
    PushFrame(function->parameter_count, pc);
    if (function->start < 0 || function->start >= program_->code.Count()) Throw(CText(" FDO_call_function "));
    return compiled_.entries[static_cast<std::size_t>(function_index)];
}

// Copies of the parameters, the deepest first.
void CInterpreter::GetResultElement(std::int32_t pc) {
    if (function_stack.count == 0) Throw(DescribePosition(pc));
    for (std::int32_t depth = function_stack.Top().parameter_count - 1; depth >= 0; --depth) {
        const CPolynomial* variable = Variable(depth);
        if (variable == nullptr) FailNoVariable(Operation::FDO_write, pc);
        operand_stack.PushSlot() = *variable;
    }
}

// ---------------------------------------------------------------------------
// The units' fast ways: the effect of their elements without the operand
// stack; false, with nothing done, where an element would fail.

// x = a op b, or x = a op b op c: worked in x itself unless x is an operand
// that is still to be read.
bool CInterpreter::AssignUnit(const CInstruction* unit, std::int32_t pc, bool two_operations) {
    const CPolynomial* a = Load(unit[0].operation, unit[0].operand);
    const CPolynomial* b = Load(unit[1].operation, unit[1].operand);
    const CPolynomial* c = two_operations ? Load(unit[3].operation, unit[3].operand) : nullptr;
    CPolynomial* x = Variable(unit[two_operations ? 5 : 3].operand);
    if (a == nullptr || b == nullptr || x == nullptr || Refuses(unit[2].operation, *b)) return false;
    if (two_operations && (c == nullptr || Refuses(unit[4].operation, *c))) return false;
    const Operation first = unit[2].operation;
    if (!two_operations && x == b && x != a && Commutes(first)) {
        // x = a + x and x = a * x: the same as x + a and x * a, worked in x.
        Arithmetic(first, *x, *a, pc + 2);
        return true;
    }
    // x = a op b + x and x = a op b * x: a op b in the scratch value, then worked into x.
    const bool into = two_operations && x == c && x != a && x != b && Commutes(unit[4].operation);
    const bool in_place = x != b && x != c;
    CPolynomial& result = in_place ? *x : scratch_;
    if (&result != a) result = *a;
    Arithmetic(unit[2].operation, result, *b, pc + 2);
    if (two_operations) Arithmetic(unit[4].operation, into ? *x : result, into ? scratch_ : *c, pc + 4);
    if (!in_place && !into) x->Swap(scratch_);
    return true;
}

// x = a op (b op' c): b op' c in the scratch value, then worked into x
// itself when x is a (so that p = p + e * c adds to p in place).
bool CInterpreter::AssignNestedUnit(const CInstruction* unit, std::int32_t pc) {
    const CPolynomial* a = Load(unit[0].operation, unit[0].operand);
    const CPolynomial* b = Load(unit[1].operation, unit[1].operand);
    const CPolynomial* c = Load(unit[2].operation, unit[2].operand);
    CPolynomial* x = Variable(unit[5].operand);
    if (a == nullptr || b == nullptr || c == nullptr || x == nullptr || Refuses(unit[3].operation, *c))
        return false;
    scratch_ = *b;
    Arithmetic(unit[3].operation, scratch_, *c, pc + 3);
    if (x != a || Refuses(unit[4].operation, scratch_)) return false; // the elements do it, from the start
    Arithmetic(unit[4].operation, *x, scratch_, pc + 4);
    return true;
}

// v = v op w worked in v: the load of v pushes nothing (it fails by itself
// where v is none), w (loads and operations, which change no variable) leaves
// its value on top of the operand stack, and the operation takes it into v.
// v = w op v is v op w for + and *.  Out of the run loop, whose registers the
// arithmetic would take.
std::int32_t CInterpreter::UpdateUnit(const CInstruction* ip, std::int32_t pc) {
    // The unit, also where it is the fallback of a number expression.
    const Code unit = ip->code == Code::kExpression
                          ? compiled_.expressions[static_cast<std::uint32_t>(ip->target)].fallback
                          : ip->code;
    switch (unit) {
    case Code::kUpdateHead:
        return Variable(ip->operand) != nullptr ? 1 : 0;
    case Code::kUpdate:
        Arithmetic(ip->operation, *Variable(ip[1].operand), operand_stack.Top(), pc);
        operand_stack.Pop();
        return 2;
    default: {
        CPolynomial* const v = Variable(ip->operand);
        if (v == nullptr || operand_stack.count == 0) return 0;
        Arithmetic(ip[1].operation, *v, operand_stack.Top(), pc + 1);
        operand_stack.Pop();
        return 3;
    }
    }
}

// The parameters of the return unit (its checks passed), moved onto the
// operand stack instead of copied, since the DeleteVar behind get_result
// drops them; the deepest first.
void CInterpreter::MoveParametersOut(std::int32_t drop) {
    for (std::int32_t depth = drop - 1; depth >= 0; --depth) operand_stack.PushSlot().Swap(*Variable(depth));
    variable_storage.Drop(drop);
}
