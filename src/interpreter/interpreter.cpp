#include "interpreter/interpreter.h"

#include <iostream>
#include <new>
#include <utility>

#include "foundation/cp1251.h"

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
    if (observer_ != nullptr) {
        Watched(*program);
    } else if (step_limit_ >= 0) {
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

void CInterpreter::Watched(const CProgram& program) {
    observer_->Begin(*this, program);
    try {
        Execute<true>();
    } catch (const CFailure& failure) {
        observer_->Fail(*this, &failure);
        throw;
    } catch (const std::bad_alloc&) {
        observer_->Fail(*this, nullptr);
        throw;
    }
    observer_->End(*this);
}

namespace {

// A thread would cost more than a shorter code takes to compile.
constexpr std::int32_t kBesideElements = 20000;

} // namespace

void CInterpreter::ExpectCode(std::int32_t lexemes) {
    if (lexemes >= kBesideElements) compiling_.Ready();
}

void CInterpreter::Prepare(const CProgram& program) {
    compiling_.Wait();
    prepared_ = &program;
    prepared_fuse_ = Fuses();
    prepare_failure_ = nullptr;
    if (program.code.count < kBesideElements) return CompileBeside(this);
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
// of its element.  How a case ends is in dispatch.h.

// The number way of a unit for its operation op: where the run goes on, or
// null, with nothing changed, where a value is not a number or the result
// would not be one (the unit then does the work).  The variables are
// checked at once: the first instruction's target holds the deepest one the
// unit uses.
template <Code kUnit>
POLYTRAN_INLINE const CInstruction* CInterpreter::NumberWay(Operation op, const CInstruction* ip,
                                                            const CInstruction* base) {
    CNumber a, b;
    if constexpr (kUnit == Code::kBinary || kUnit == Code::kTestJump || kUnit == Code::kBinaryAssign) {
        // The two values on top.
        if (operand_stack.count < 2) return nullptr;
        CPolynomial& left = operand_stack.Slot(operand_stack.count - 2);
        if (!AsNumber(&left, a) || !AsNumber(&operand_stack.Top(), b)) return nullptr;
        if constexpr (kUnit == Code::kTestJump) {
            operand_stack.count -= 2;
            return base + (Holds(op, NumberOrder(a, b)) ? ip[1].target : ip[2].target);
        } else {
            if (!NumberStep(op, a, b)) return nullptr;
            if constexpr (kUnit == Code::kBinaryAssign) {
                const CVariables variables = Variables();
                if (!variables.Reach(ip->target)) return nullptr;
                variables.Deep(ip[1].operand)->SetTerm(a.exponent, a.coefficient);
                operand_stack.count -= 2;
                return ip + 2;
            }
            left.SetTerm(a.exponent, a.coefficient);
        }
        operand_stack.Pop();
        return ip + 1;
    } else {
        const CVariables variables = Variables();
        if (!variables.Reach(ip->target)) return nullptr;
        if constexpr (kUnit == Code::kLoadApply || kUnit == Code::kApplyAssign) {
            // The top value and a load.
            if (operand_stack.count == 0) return nullptr;
            CPolynomial& top = operand_stack.Top();
            if (!AsNumber(&top, a) || !LoadNumber(variables, ip[0], b) || !NumberStep(op, a, b))
                return nullptr;
            if constexpr (kUnit == Code::kLoadApply) {
                top.SetTerm(a.exponent, a.coefficient);
                return ip + 2;
            } else {
                variables.Deep(ip[2].operand)->SetTerm(a.exponent, a.coefficient);
                operand_stack.Pop();
                return ip + 3;
            }
        } else {
            // Two loads.
            if (!LoadNumber(variables, ip[0], a) || !LoadNumber(variables, ip[1], b)) return nullptr;
            if constexpr (kUnit == Code::kWhileHead || kUnit == Code::kCompareJump) {
                // The loop head jumps past the loop when the comparison fails,
                // the conditional jump goes on behind itself.
                if (Holds(op, NumberOrder(a, b))) return base + ip[3].target;
                return kUnit == Code::kWhileHead ? base + ip[4].target : ip + 4;
            } else {
                if (!NumberStep(op, a, b)) return nullptr;
                if constexpr (kUnit == Code::kPushBinary) {
                    operand_stack.PushSlot().SetTerm(a.exponent, a.coefficient);
                    return ip + 3;
                } else if constexpr (kUnit == Code::kAssignBinary) {
                    variables.Deep(ip[3].operand)->SetTerm(a.exponent, a.coefficient);
                    return ip + 4;
                } else {
                    static_assert(kUnit == Code::kAssignTwo, "a unit with a number way");
                    CNumber c;
                    if (!LoadNumber(variables, ip[3], c) || !NumberStep(ip[4].operation, a, c))
                        return nullptr;
                    variables.Deep(ip[5].operand)->SetTerm(a.exponent, a.coefficient);
                    return ip + 6;
                }
            }
        }
    }
}

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic" // computed goto
#endif

#include "interpreter/dispatch.h"

template <bool kBounded> void CInterpreter::Execute() {
    const CInstruction* const base = compiled_.instructions.data();
    const CInstruction* ip = base;
    std::int64_t steps_left = step_limit_;
    auto at = [&](std::int32_t k) { return static_cast<std::int32_t>(ip - base) + k; };

    DISPATCH_BEGIN
// --- The elements by themselves.
L_FDO_label:
L_FDO_start_function:
    NEXT(1);
L_FDO_read : {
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
L_FDO_write : {
    const CPolynomial* variable = Variable(ip->operand);
    if (variable == nullptr) FailNoVariable(Operation::FDO_write, at(0));
    operand_stack.PushSlot() = *variable;
    NEXT(1);
}
L_FDO_writeConst : {
    const CPolynomial* constant = Constant(ip->operand);
    if (constant == nullptr) FailNoConstant(at(0));
    operand_stack.PushSlot() = *constant;
    NEXT(1);
}
L_FDO_plus:
L_FDO_minus:
L_FDO_multiply:
L_FDO_divide:
L_FDO_remainder:
L_FDO_equal:
L_FDO_unequal:
L_FDO_is:
L_FDO_less:
L_FDO_lessIs:
L_FDO_more:
L_FDO_moreIs:
    BinaryElement(ip->operation, at(0));
    NEXT(1);
L_FDO_unarMinus:
    if (operand_stack.count == 0) FailEmpty(at(0));
    operand_stack.Top().Negate();
    NEXT(1);
L_FDO_output:
    OutputElement(at(0));
    NEXT(1);
L_FDO_input:
    InputElement(at(0));
    NEXT(1);
L_FDO_ij : {
    if (operand_stack.count == 0) FailEmpty(at(0));
    const bool holds = !operand_stack.Top().IsZero();
    operand_stack.Pop();
    if (holds) JUMP(ip->target);
    NEXT(1);
}
L_FDO_jmp:
    JUMP(ip->target);
L_FDO_jmp_var:
    if (ip->operand < 0) {
        variable_storage.Drop(-static_cast<std::int64_t>(ip->operand));
    } else {
        CreateVariables(ip->operand);
    }
    JUMP(ip->target);
L_FDO_CreateVar:
    CreateVariables(1);
    NEXT(1);
L_FDO_DeleteVar:
    if (ip->operand > variable_storage.count) Fail("FDO_DeleteVar : не могу удолить"_cp, at(0));
    variable_storage.Drop(ip->operand);
    NEXT(1);
L_FDO_call_function:
    JUMP(CallElement(ip->operand, at(0)));
L_FDO_end_function : {
    if (function_stack.count == 0) return;
    const std::int32_t back = function_stack.Top().return_index;
    function_stack.Pop();
    JUMP(back + 1);
}
L_FDO_get_result:
    GetResultElement(at(0));
    NEXT(1);
L_FDO_stop:
    StopElement(at(0));
    NEXT(1);

// --- Units: the general way of each.
L_kWhileHead:
L_kCompareJump : {
    const CPolynomial* left = Load(ip->operation, ip->operand);
    const CPolynomial* right = Load(ip[1].operation, ip[1].operand);
    if (left == nullptr || right == nullptr) BY_ITSELF();
    if (Relation(ip[2].operation, *left, *right)) JUMP(ip[3].target);
    if (ip->code == Code::kWhileHead) JUMP(ip[4].target);
    NEXT(4);
}
L_kAssignTwo:
    if (!AssignUnit(ip, at(0), true)) BY_ITSELF();
    NEXT(6);
L_kAssignBinary:
    if (!AssignUnit(ip, at(0), false)) BY_ITSELF();
    NEXT(4);
L_kReturn : {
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
    if (drop == 2 && stores->code == Code::kStoreTwo &&
        static_cast<std::uint32_t>(stores[0].operand) < callers &&
        static_cast<std::uint32_t>(stores[1].operand) < callers) {
        variables.Deep(2 + stores[0].operand)->Swap(*variables.Deep(0));
        variables.Deep(2 + stores[1].operand)->Swap(*variables.Deep(1));
        variable_storage.Drop(2);
        JUMP(back + 3);
    }
    if (drop == 1 && stores->code == Code::FDO_read &&
        static_cast<std::uint32_t>(stores->operand) < callers) {
        variables.Deep(1 + stores->operand)->Swap(*variables.Deep(0));
        variable_storage.Drop(1);
        JUMP(back + 2);
    }
    MoveParametersOut(drop);
    JUMP(back + 1);
}
L_kCallTwo:
L_kCallOne : {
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
L_kParameterTwo:
    if (operand_stack.count < 2) BY_ITSELF();
    TakeParameter();
    TakeParameter();
    NEXT(4);
L_kParameter:
    if (operand_stack.count == 0) BY_ITSELF();
    TakeParameter();
    NEXT(2);
L_kStoreTwo : {
    CPolynomial* first = Variable(ip->operand);
    CPolynomial* second = Variable(ip[1].operand);
    if (operand_stack.count < 2 || first == nullptr || second == nullptr) BY_ITSELF();
    first->Swap(operand_stack.Top());
    operand_stack.Pop();
    second->Swap(operand_stack.Top());
    operand_stack.Pop();
    NEXT(2);
}
L_kPushBinary:
    if (!PushBinaryUnit(ip, at(0))) BY_ITSELF();
    NEXT(3);
L_kApplyAssign : {
    const CPolynomial* right = Load(ip->operation, ip->operand);
    CPolynomial* x = Variable(ip[2].operand);
    if (operand_stack.count == 0 || right == nullptr || x == nullptr || Refuses(ip[1].operation, *right)) {
        BY_ITSELF();
    }
    CPolynomial& top = operand_stack.Top();
    Arithmetic(ip[1].operation, top, *right, at(1));
    x->Swap(top);
    operand_stack.Pop();
    NEXT(3);
}
L_kAssign : {
    const CPolynomial* value = Load(ip->operation, ip->operand);
    CPolynomial* variable = Variable(ip[1].operand);
    if (value == nullptr || variable == nullptr) BY_ITSELF();
    if (variable != value) *variable = *value;
    NEXT(2);
}
L_kLoadApply : {
    const CPolynomial* right = Load(ip->operation, ip->operand);
    if (operand_stack.count == 0 || right == nullptr || Refuses(ip[1].operation, *right)) BY_ITSELF();
    Arithmetic(ip[1].operation, operand_stack.Top(), *right, at(1));
    NEXT(2);
}
L_kDropJump:
    if (ip->operand > variable_storage.count) BY_ITSELF();
    variable_storage.Drop(ip->operand);
    JUMP(ip[1].target);
L_kBinary:
L_kTestJump:
L_kBinaryAssign:
    BY_ITSELF();

    // --- Number units: the unit's number way, with the operation a constant.
#define POLYTRAN_CASE_OF_NUMBER_UNIT(unit, op)                                                               \
    L_##unit##_##op : if (const CInstruction* next = NumberWay<Code::unit>(Operation::op, ip, base)) {       \
        ip = next;                                                                                           \
        STEP();                                                                                              \
    }                                                                                                        \
    RUN(Code::unit);
    POLYTRAN_NUMBER_UNITS(POLYTRAN_CASE_OF_NUMBER_UNIT)
#undef POLYTRAN_CASE_OF_NUMBER_UNIT

L_kEnd:
    return;
}

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
