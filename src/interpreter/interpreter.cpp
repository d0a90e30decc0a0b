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
    resumable_ = Fuses() ? nullptr : program;
    if (observer_ != nullptr) {
        Watched(*program);
    } else if (step_limit_ >= 0) {
        Execute<true>(0);
    } else {
        Execute<false>(0);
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
        Execute<true>(0);
    } catch (const CFailure& failure) {
        observer_->Fail(*this, &failure);
        throw;
    } catch (const std::bad_alloc&) {
        observer_->Fail(*this, nullptr);
        throw;
    }
    observer_->End(*this);
}

void CInterpreter::Save(std::int32_t pc, CRun_Point& point) const {
    point.pc = pc;
    point.stack.assign(operand_stack.Begin(), operand_stack.End());
    point.variables.assign(variable_storage.Begin(), variable_storage.End());
    point.frames.assign(function_stack.Begin(), function_stack.End());
}

namespace {

template <class T> void Fill(CValue_Store<T>& store, const std::vector<T>& values) {
    store.Clear();
    for (const T& value : values) store.PushSlot() = value;
}

} // namespace

void CInterpreter::Restore(const CRun_Point& point) {
    Fill(operand_stack, point.stack);
    Fill(variable_storage, point.variables);
    Fill(function_stack, point.frames);
}

bool CInterpreter::Resume(const CProgram& program, std::int32_t pc, std::int64_t steps,
                          const std::vector<CPolynomial>& inputs, std::size_t& next) {
    compiling_.Wait();
    prepared_ = nullptr;
    if (resumable_ != &program) {
        resumable_ = nullptr;
        Compile(program, false, compiled_);
        resumable_ = &program;
    }
    program_ = &program;
    failed_element_ = -1;
    step_limit_reached_ = false;
    // The settings of a run, put back however the replay ends.
    struct CReplay {
        CInterpreter& self;
        std::int64_t limit;
        ~CReplay() {
            self.step_limit_ = limit;
            self.replay_inputs_ = nullptr;
            self.replay_next_ = nullptr;
        }
    } replay{*this, step_limit_};
    step_limit_ = steps;
    replay_inputs_ = &inputs;
    replay_next_ = &next;
    try {
        Execute<true>(pc);
    } catch (const CFailure&) {
        if (step_limit_reached_) return true;
        throw;
    }
    return false;
}

void CInterpreter::Prepare(const CProgram& program, bool beside) {
    compiling_.Wait();
    resumable_ = nullptr;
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
    if constexpr (kUnit == Code::kBinary || kUnit == Code::kTestJump) {
        // The two values on top.
        if (operand_stack.count < 2) return nullptr;
        CPolynomial& left = operand_stack.Slot(operand_stack.count - 2);
        if (!AsNumber(&left, a) || !AsNumber(&operand_stack.Top(), b)) return nullptr;
        if constexpr (kUnit == Code::kTestJump) {
            operand_stack.count -= 2;
            return base + (Holds(op, NumberOrder(a, b)) ? ip[1].target : ip[2].target);
        } else {
            if (!NumberStep(op, a, b)) return nullptr;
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
            // Two loads, and for the nested units a third.
            if (!LoadNumber(variables, ip[0], a) || !LoadNumber(variables, ip[1], b)) return nullptr;
            if constexpr (kUnit == Code::kWhileHead || kUnit == Code::kCompareJump) {
                // The loop head jumps past the loop when the comparison fails,
                // the conditional jump goes on behind itself.
                if (Holds(op, NumberOrder(a, b))) return base + ip[3].target;
                return kUnit == Code::kWhileHead ? base + ip[4].target : ip + 4;
            } else {
                if constexpr (kUnit != Code::kAssignNested && kUnit != Code::kPushNested) {
                    if (!NumberStep(op, a, b)) return nullptr;
                }
                if constexpr (kUnit == Code::kPushBinary) {
                    operand_stack.PushSlot().SetTerm(a.exponent, a.coefficient);
                    return ip + 3;
                } else if constexpr (kUnit == Code::kAssignNested || kUnit == Code::kPushNested) {
                    // a op (b op' c): op' first, then op, written for.
                    CNumber c;
                    if (!LoadNumber(variables, ip[2], c)) return nullptr;
                    CNumber inner = b;
                    if (!NumberStep(ip[3].operation, inner, c)) return nullptr;
                    if (!NumberStep(op, a, inner)) return nullptr;
                    if constexpr (kUnit == Code::kPushNested) {
                        operand_stack.PushSlot().SetTerm(a.exponent, a.coefficient);
                        return ip + 5;
                    } else {
                        variables.Deep(ip[5].operand)->SetTerm(a.exponent, a.coefficient);
                        return ip + 6;
                    }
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

template <bool kBounded> void CInterpreter::Execute(std::int32_t start) {
    const CInstruction* const base = compiled_.instructions.data();
    // A run from the start, unless it resumes a watched one.
    const CInstruction* ip = kBounded ? base + start : base;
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
L_kAssignNested:
    if (!AssignNestedUnit(ip, at(0))) BY_ITSELF();
    NEXT(6);
L_kReturn : {
    const std::int32_t drop = ip[1].operand;
    if (function_stack.count == 0 || function_stack.Top().parameter_count != drop || drop < 0 ||
        drop > variable_storage.count) {
        BY_ITSELF();
    }
    const std::int32_t back = function_stack.Top().return_index;
    function_stack.Pop();
    // Where the call stores the parameters back into its variables right
    // behind the call (Compile marks the call so), they are swapped into them
    // straight away, in the order of the stores: the parameter on top first.
    const CInstruction* stores = base + back + 1;
    const CVariables variables = Variables();
    const std::int32_t reach = base[back].target;
    if (reach >= 0 &&
        static_cast<std::uint32_t>(reach) <= variables.count - static_cast<std::uint32_t>(drop)) {
        for (std::int32_t k = 0; k < drop; ++k)
            variables.Deep(drop + stores[k].operand)->Swap(*variables.Deep(k));
        variable_storage.Drop(drop);
        JUMP(back + 1 + drop);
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
    const Operation op = ip[1].operation;
    if (x == right && (op == Operation::FDO_plus || op == Operation::FDO_multiply)) {
        Arithmetic(op, *x, top, at(1)); // x = top + x and x = top * x, worked in x
    } else {
        Arithmetic(op, top, *right, at(1));
        x->Swap(top);
    }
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
L_kPushNested:
L_kTestJump:
    BY_ITSELF();

    // --- Number units: the unit's number way, with the operation a constant.
    POLYTRAN_NUMBER_UNITS(NUMBER_UNIT_CASE)

L_kEnd:
    return;
}

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
