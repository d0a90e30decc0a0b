#include "interpreter/interpreter.h"

#include <iostream>
#include <utility>

#include "foundation/cp1251.h"

// GCC, Clang and mingw-w64 take the address of a label; elsewhere the run
// loop is a switch.
#if defined(__GNUC__)
#define POLYTRAN_COMPUTED_GOTO 1
#endif

CInterpreter::CInterpreter() : input_(&std::cin) {}

void CInterpreter::Run(CProgram* program) {
    if (program == nullptr) Throw(CText("не верно: CProgram * _program == NULL  \r\n "_cp));
    program_ = program;
    failed_element_ = -1;
    step_limit_reached_ = false;
    operand_stack.Clear();
    variable_storage.Clear();
    function_stack.Clear();

    compiling_.Wait();
    const bool prepared = prepared_ == program && prepared_fuse_ == Fuses();
    prepared_ = nullptr;
    const std::exception_ptr failure = std::exchange(prepare_failure_, nullptr);
    if (prepared && failure) std::rethrow_exception(failure);
    if (!prepared) Compile(*program, Fuses(), compiled_);
    if (step_limit_ >= 0) {
        Execute<true>();
    } else {
        Execute<false>();
    }

    if (operand_stack.count == 0 && variable_storage.count == 0 && function_stack.count == 0) return;
    CText message("внутренняя ошибка : утечка памяти \r\n stack = "_cp);
    message += operand_stack.count;
    message += " variable = ";
    message += variable_storage.count;
    message += " function = ";
    message += function_stack.count;
    message += " \r\n";
    Throw(message);
}

void CInterpreter::Prepare(const CProgram& program, bool beside) {
    compiling_.Wait();
    prepared_ = &program;
    prepared_fuse_ = Fuses();
    prepare_failure_ = nullptr;
    if (!beside) return CompileBeside(this);
    compiling_.Start(&CInterpreter::CompileBeside, this);
}

void CInterpreter::CompileBeside(void* interpreter) {
    auto& self = *static_cast<CInterpreter*>(interpreter);
    try {
        Compile(*self.prepared_, self.prepared_fuse_, self.compiled_);
    } catch (...) {
        self.prepare_failure_ = std::current_exception();
    }
}

// ---------------------------------------------------------------------------
// The run loop.  ip is the instruction running; its index is the code index
// of its element.  A case ends by going on to the next instruction (NEXT, n
// elements further), to a resolved target (JUMP), or, for a unit whose fast
// way does not apply, to its first element by itself (BY_ITSELF), after which
// the unit's elements run one by one.

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif

// The cases are labels (computed goto) or case labels (switch), one macro
// for both, which the formatter would take for expressions.
// clang-format off
template <bool kBounded>
void CInterpreter::Execute() {
    const CInstruction* const base = compiled_.instructions.data();
    const CInstruction* ip = base;
    std::int64_t steps_left = step_limit_;
    auto at = [&](std::int32_t k) { return static_cast<std::int32_t>(ip - base) + k; };

#ifdef POLYTRAN_COMPUTED_GOTO
#define POLYTRAN_LABEL_OF_OPERATION(op, ...) &&L_##op,
#define POLYTRAN_LABEL_OF_UNIT(unit, shapes) &&L_##unit,
#define POLYTRAN_LABEL_OF_NUMBER_UNIT(code, ...) &&L_##code,
    static const void* const kLabels[] = {POLYTRAN_OPERATIONS(POLYTRAN_LABEL_OF_OPERATION)
                                              POLYTRAN_UNITS(POLYTRAN_LABEL_OF_UNIT)
                                                  POLYTRAN_NUMBER_UNITS(POLYTRAN_LABEL_OF_NUMBER_UNIT) &&L_kEnd};
#undef POLYTRAN_LABEL_OF_OPERATION
#undef POLYTRAN_LABEL_OF_UNIT
#undef POLYTRAN_LABEL_OF_NUMBER_UNIT
    static_assert(sizeof kLabels / sizeof kLabels[0] == static_cast<std::size_t>(Code::kCount));
#define CASE(name) L_##name
#define RUN(code) goto* kLabels[static_cast<std::size_t>(code)]
#else
#define CASE(name) case Code::name
#define RUN(code)          \
    do {                   \
        current = (code);  \
        goto dispatch;     \
    } while (0)
    Code current = Code::kEnd;
#endif
#define STEP()                                                                                                  \
    do {                                                                                                        \
        if constexpr (kBounded) {                                                                               \
            if (ip->code != Code::kEnd && steps_left-- == 0) FailStepLimit();                              \
        }                                                                                                       \
        RUN(ip->code);                                                                                          \
    } while (0)
#define NEXT(n)    \
    do {           \
        ip += (n); \
        STEP();    \
    } while (0)
#define JUMP(t)           \
    do {                  \
        ip = base + (t);  \
        STEP();           \
    } while (0)
#define BY_ITSELF() RUN(ip->operation)

    STEP();
#ifndef POLYTRAN_COMPUTED_GOTO
dispatch:
    switch (current) {
#endif
    // --- The elements by themselves.
CASE(FDO_label):
CASE(FDO_start_function):
    NEXT(1);
CASE(FDO_read): {
    if (operand_stack.count == 0) FailEmpty(at(0));
    CPolynomial* variable = Variable(ip->operand);
    if (variable == nullptr) {
        operand_stack.Pop();
        FailNoVariable(Operation::FDO_read, at(0));
    }
    variable->Swap(operand_stack.Top());
    operand_stack.Pop();
    NEXT(1);
}
CASE(FDO_write): {
    const CPolynomial* variable = Variable(ip->operand);
    if (variable == nullptr) FailNoVariable(Operation::FDO_write, at(0));
    operand_stack.PushSlot() = *variable;
    NEXT(1);
}
CASE(FDO_writeConst): {
    const CPolynomial* constant = Constant(ip->operand);
    if (constant == nullptr) FailNoConstant(at(0));
    operand_stack.PushSlot() = *constant;
    NEXT(1);
}
CASE(FDO_plus):
CASE(FDO_minus):
CASE(FDO_multiply):
CASE(FDO_divide):
CASE(FDO_remainder):
CASE(FDO_equal):
CASE(FDO_unequal):
CASE(FDO_is):
CASE(FDO_less):
CASE(FDO_lessIs):
CASE(FDO_more):
CASE(FDO_moreIs):
    BinaryElement(ip->operation, at(0));
    NEXT(1);
CASE(FDO_unarMinus):
    if (operand_stack.count == 0) FailEmpty(at(0));
    operand_stack.Top().Negate();
    NEXT(1);
CASE(FDO_output):
    OutputElement(at(0));
    NEXT(1);
CASE(FDO_input):
    InputElement(at(0));
    NEXT(1);
CASE(FDO_ij): {
    if (operand_stack.count == 0) FailEmpty(at(0));
    const bool holds = !operand_stack.Top().IsZero();
    operand_stack.Pop();
    if (holds) JUMP(ip->target);
    NEXT(1);
}
CASE(FDO_jmp):
    JUMP(ip->target);
CASE(FDO_jmp_var):
    if (ip->operand < 0) {
        variable_storage.Drop(-static_cast<std::int64_t>(ip->operand));
    } else {
        CreateVariables(ip->operand);
    }
    JUMP(ip->target);
CASE(FDO_CreateVar):
    CreateVariables(1);
    NEXT(1);
CASE(FDO_DeleteVar):
    if (ip->operand > variable_storage.count) Fail("FDO_DeleteVar : не могу удолить"_cp, at(0));
    variable_storage.Drop(ip->operand);
    NEXT(1);
CASE(FDO_call_function):
    JUMP(CallElement(ip->operand, at(0)));
CASE(FDO_end_function): {
    if (function_stack.count == 0) return;
    const std::int32_t back = function_stack.Top().return_index;
    function_stack.Pop();
    JUMP(back + 1);
}
CASE(FDO_get_result):
    GetResultElement(at(0));
    NEXT(1);
CASE(FDO_stop):
    StopElement(at(0));
    NEXT(1);

    // --- Units.
CASE(kWhileHead):
CASE(kCompareJump): {
    const CPolynomial* left = Load(ip->operation, ip->operand);
    const CPolynomial* right = Load(ip[1].operation, ip[1].operand);
    if (left == nullptr || right == nullptr) BY_ITSELF();
    CNumber l, r;
    const bool numbers = ip[2].operation != Operation::FDO_is && AsNumber(left, l) && AsNumber(right, r);
    if (numbers ? Holds(ip[2].operation, NumberOrder(l, r)) : Relation(ip[2].operation, *left, *right)) {
        JUMP(ip[3].target);
    }
    if (ip->code == Code::kWhileHead) JUMP(ip[4].target);
    NEXT(4);
}
CASE(kAssignTwo): {
    CNumber a, b, c;
    CPolynomial* x = Variable(ip[5].operand);
    if (x != nullptr && AsNumber(Load(ip->operation, ip->operand), a) &&
        AsNumber(Load(ip[1].operation, ip[1].operand), b) && AsNumber(Load(ip[3].operation, ip[3].operand), c) &&
        NumberStep(ip[2].operation, a, b) && NumberStep(ip[4].operation, a, c)) {
        x->SetTerm(a.exponent, a.coefficient);
    } else if (!AssignUnit(ip, at(0), true)) {
        BY_ITSELF();
    }
    NEXT(6);
}
CASE(kAssignBinary): {
    CNumber a, b;
    CPolynomial* x = Variable(ip[3].operand);
    if (x != nullptr && AsNumber(Load(ip->operation, ip->operand), a) &&
        AsNumber(Load(ip[1].operation, ip[1].operand), b) && NumberStep(ip[2].operation, a, b)) {
        x->SetTerm(a.exponent, a.coefficient);
    } else if (!AssignUnit(ip, at(0), false)) {
        BY_ITSELF();
    }
    NEXT(4);
}
CASE(kReturn): {
    const std::int32_t drop = ip[1].operand;
    if (function_stack.count == 0 || function_stack.Top().parameter_count != drop || drop < 0 ||
        drop > variable_storage.count) {
        BY_ITSELF();
    }
    const std::int32_t back = function_stack.Top().return_index;
    function_stack.Pop();
    // Where the call stores the parameters back into its variables right
    // behind the call, they are swapped into them straight away.
    const CInstruction* stores = base + back + 1;
    const CVariables variables = Variables();
    const std::uint32_t callers = variables.count - static_cast<std::uint32_t>(drop);
    if (drop == 2 && stores->code == Code::kStoreTwo && static_cast<std::uint32_t>(stores[0].operand) < callers &&
        static_cast<std::uint32_t>(stores[1].operand) < callers) {
        variables.Deep(2 + stores[0].operand)->Swap(*variables.Deep(0));
        variables.Deep(2 + stores[1].operand)->Swap(*variables.Deep(1));
        variable_storage.Drop(2);
        JUMP(back + 3);
    }
    if (drop == 1 && stores->code == Code::FDO_read && static_cast<std::uint32_t>(stores->operand) < callers) {
        variables.Deep(1 + stores->operand)->Swap(*variables.Deep(0));
        variable_storage.Drop(1);
        JUMP(back + 2);
    }
    MoveParametersOut(drop);
    JUMP(back + 1);
}
CASE(kCallTwo):
CASE(kCallOne): {
    const bool two = ip->code == Code::kCallTwo;
    const std::int32_t call = two ? 2 : 1;
    // Room for the parameters first, so that the arguments stay in place.
    variable_storage.Reserve(call);
    const CPolynomial* first = Load(ip->operation, ip->operand);
    const CPolynomial* second = two ? Load(ip[1].operation, ip[1].operand) : first;
    if (first == nullptr || second == nullptr) BY_ITSELF();
    const std::int32_t entry = QuickEntry(ip[call].operand, two ? Code::kParameterTwo : Code::kParameter);
    if (entry >= 0) {
        // The function takes its parameters first: the arguments go straight
        // into them, the one pushed last first.
        variable_storage.PushSlot() = *second;
        if (two) variable_storage.PushSlot() = *first;
        PushFrame(ip[call].operand, at(call));
        JUMP(entry + 2 * call);
    }
    operand_stack.PushSlot() = *first;
    if (two) operand_stack.PushSlot() = *second;
    JUMP(CallElement(ip[call].operand, at(call)));
}
CASE(kParameterTwo):
    if (operand_stack.count < 2) BY_ITSELF();
    TakeParameter();
    TakeParameter();
    NEXT(4);
CASE(kParameter):
    if (operand_stack.count == 0) BY_ITSELF();
    TakeParameter();
    NEXT(2);
CASE(kStoreTwo): {
    CPolynomial* first = Variable(ip->operand);
    CPolynomial* second = Variable(ip[1].operand);
    if (operand_stack.count < 2 || first == nullptr || second == nullptr) BY_ITSELF();
    first->Swap(operand_stack.Top());
    operand_stack.Pop();
    second->Swap(operand_stack.Top());
    operand_stack.Pop();
    NEXT(2);
}
CASE(kPushBinary):
    if (!PushBinaryUnit(ip, at(0))) BY_ITSELF();
    NEXT(3);
CASE(kAssign): {
    const CPolynomial* value = Load(ip->operation, ip->operand);
    CPolynomial* variable = Variable(ip[1].operand);
    if (value == nullptr || variable == nullptr) BY_ITSELF();
    if (variable != value) *variable = *value;
    NEXT(2);
}
CASE(kLoadApply): {
    const CPolynomial* right = Load(ip->operation, ip->operand);
    if (operand_stack.count == 0 || right == nullptr || Refuses(ip[1].operation, *right)) BY_ITSELF();
    CPolynomial& top = operand_stack.Top();
    CNumber l, r;
    if (AsNumber(&top, l) && AsNumber(right, r) && NumberStep(ip[1].operation, l, r)) {
        top.SetTerm(l.exponent, l.coefficient);
    } else {
        Arithmetic(ip[1].operation, top, *right, at(1));
    }
    NEXT(2);
}
CASE(kDropJump):
    if (ip->operand > variable_storage.count) BY_ITSELF();
    variable_storage.Drop(ip->operand);
    JUMP(ip[1].target);
    // --- Number units: the operations are constants here.  The variables
    // are checked at once (the first instruction's target holds the deepest
    // the unit uses), the loads read numbers; otherwise the unit itself does
    // the whole work.
#define NUMBER_kAssignBinary(op, unused)                                                        \
    {                                                                                           \
        const CVariables variables = Variables();                                               \
        CNumber a, b;                                                                           \
        if (variables.Reach(ip->target) && LoadNumber(variables, ip[0], a) &&                \
            LoadNumber(variables, ip[1], b) && NumberStep(op, a, b)) {                       \
            variables.Deep(ip[3].operand)->SetTerm(a.exponent, a.coefficient);                  \
            NEXT(4);                                                                            \
        }                                                                                       \
        RUN(Code::kAssignBinary);                                                               \
    }
#define NUMBER_kUpdate(op, unused)                                                              \
    {                                                                                           \
        CPolynomial* x = Variables().At(ip[3].operand);                                         \
        CNumber a, b = compiled_.numbers.data()[static_cast<std::uint32_t>(ip[1].operand)];     \
        if (AsNumber(x, a) && b.coefficient != 0 && NumberStep(op, a, b)) {                     \
            x->SetTerm(a.exponent, a.coefficient);                                              \
            NEXT(4);                                                                            \
        }                                                                                       \
        RUN(Code::kAssignBinary);                                                               \
    }
#define NUMBER_kAssignTwo(first, second)                                                        \
    {                                                                                           \
        const CVariables variables = Variables();                                               \
        CNumber a, b, c;                                                                        \
        if (variables.Reach(ip->target) && LoadNumber(variables, ip[0], a) &&                \
            LoadNumber(variables, ip[1], b) && LoadNumber(variables, ip[3], c) &&         \
            NumberStep(first, a, b) && NumberStep(second, a, c)) {                              \
            variables.Deep(ip[5].operand)->SetTerm(a.exponent, a.coefficient);                  \
            NEXT(6);                                                                            \
        }                                                                                       \
        RUN(Code::kAssignTwo);                                                                  \
    }
// The loop head jumps past the loop when the comparison fails, the
// conditional jump goes on behind itself.
#define NUMBER_COMPARISON(op, unit, otherwise)                                                  \
    {                                                                                           \
        const CVariables variables = Variables();                                               \
        CNumber l, r;                                                                           \
        if (variables.Reach(ip->target) && LoadNumber(variables, ip[0], l) &&                \
            LoadNumber(variables, ip[1], r)) {                                               \
            if (Holds(op, NumberOrder(l, r))) JUMP(ip[3].target);                               \
            otherwise;                                                                          \
        }                                                                                       \
        RUN(Code::unit);                                                                        \
    }
#define NUMBER_kWhileHead(op, unused) NUMBER_COMPARISON(op, kWhileHead, JUMP(ip[4].target))
#define NUMBER_kCompareJump(op, unused) NUMBER_COMPARISON(op, kCompareJump, NEXT(4))
#define POLYTRAN_CASE_OF_NUMBER_UNIT(code, unit, first, second) \
    CASE(code):                                                 \
    NUMBER_##unit(Operation::first, Operation::second)
    POLYTRAN_NUMBER_UNITS(POLYTRAN_CASE_OF_NUMBER_UNIT)
#undef POLYTRAN_CASE_OF_NUMBER_UNIT
#undef NUMBER_kAssignBinary
#undef NUMBER_kUpdate
#undef NUMBER_kAssignTwo
#undef NUMBER_kWhileHead
#undef NUMBER_kCompareJump
#undef NUMBER_COMPARISON

CASE(kEnd):
    return;
#ifndef POLYTRAN_COMPUTED_GOTO
    case Code::kCount:
        return;
    }
#endif
#undef CASE
#undef RUN
#undef STEP
#undef NEXT
#undef JUMP
#undef BY_ITSELF
}

// clang-format on

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
