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
    const CVariables variables = Variables();
    if (!variables.Reach(ip->target)) return nullptr;
    // Two loads, and for the nested unit a third.
    if (!LoadNumber(variables, ip[0], a) || !LoadNumber(variables, ip[1], b)) return nullptr;
    if constexpr (kUnit == Code::kWhileHead) {
        // The loop head jumps past the loop when the comparison fails.
        return base + (Holds(op, NumberOrder(a, b)) ? ip[3].target : ip[4].target);
    } else if constexpr (kUnit == Code::kAssignNested) {
        // a op (b op' c): op' first, then op, written for.
        CNumber c;
        if (!LoadNumber(variables, ip[2], c)) return nullptr;
        CNumber inner = b;
        if (!NumberStep(ip[3].operation, inner, c)) return nullptr;
        if (!NumberStep(op, a, inner)) return nullptr;
        variables.Deep(ip[5].operand)->SetTerm(a.exponent, a.coefficient);
        return ip + 6;
    } else {
        if (!NumberStep(op, a, b)) return nullptr;
        if constexpr (kUnit == Code::kAssignBinary) {
            variables.Deep(ip[3].operand)->SetTerm(a.exponent, a.coefficient);
            return ip + 4;
        } else {
            static_assert(kUnit == Code::kAssignTwo, "a unit with a number way");
            CNumber c;
            if (!LoadNumber(variables, ip[3], c) || !NumberStep(ip[4].operation, a, c)) return nullptr;
            variables.Deep(ip[5].operand)->SetTerm(a.exponent, a.coefficient);
            return ip + 6;
        }
    }
}

// The call unit of kArguments loads at ip entering its function at once,
// which takes them in its first unit (Compile put where it then goes on in
// ip->target): the arguments go straight into the parameters, the one
// pushed last first, and the frame holds what the return reads.  False,
// with nothing done, where the call element must do it.
template <int kArguments>
POLYTRAN_INLINE bool CInterpreter::QuickCall(const CInstruction* ip, std::int32_t pc) {
    if (ip->target < 0 || function_stack.count >= kMaxCallDepth) return false;
    // Room for the parameters first, so that the arguments stay in place.
    variable_storage.Reserve(kArguments);
    // The arguments are variables (Compile made the call quick only then).
    const auto count = static_cast<std::uint32_t>(variable_storage.count);
    const auto first = static_cast<std::uint32_t>(ip->operand);
    const auto second = static_cast<std::uint32_t>(ip[kArguments - 1].operand);
    if (first >= count || second >= count) return false;
    CPolynomial* const top = variable_storage.Data() + count; // the first parameter's slot
    top[0] = top[-1 - static_cast<std::int64_t>(second)];
    if constexpr (kArguments == 2) top[1] = top[-1 - static_cast<std::int64_t>(first)];
    variable_storage.count += kArguments;
    // The function may have more parameters, the first ones pushed by themselves.
    PushFrame(compiled_.parameters[static_cast<std::uint32_t>(ip[kArguments].operand)], pc + kArguments);
    return true;
}

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic" // computed goto
#endif

#include "interpreter/dispatch.h"

// The steps are labels S_<kind>, reached by computed goto where the run
// loop's dispatch has it, by a switch elsewhere.
#define POLYTRAN_STEP_LABEL(kind) &&S_##kind,
#define POLYTRAN_STEP_LABELS(name, op) &&S_k##name, &&S_k##name##Variable, &&S_k##name##Constant,
#define POLYTRAN_STEP_CASE(kind)                                                                             \
    case CExpressionStep::kind:                                                                              \
        goto S_##kind;
#define POLYTRAN_STEP_CASES(name, op)                                                                        \
    POLYTRAN_STEP_CASE(k##name) POLYTRAN_STEP_CASE(k##name##Variable) POLYTRAN_STEP_CASE(k##name##Constant)
#ifdef POLYTRAN_COMPUTED_GOTO
#define STEP_DISPATCH() goto* kStepLabels[step->kind]
#else
#define STEP_DISPATCH() goto step_dispatch
#endif
#define STEP_NEXT()                                                                                          \
    do {                                                                                                     \
        ++step;                                                                                              \
        STEP_DISPATCH();                                                                                     \
    } while (0)

// A number expression at ip (CExpression): where the run goes on; where a
// value is not a number or a result would not be one, the instruction where
// that statement began, or null, with nothing changed, where that is the
// first, whose fallback then does the work.  A function of its own, so that
// its state takes no registers from the run loop.
const CInstruction* CInterpreter::NumberExpression(const CInstruction* ip, const CInstruction* base) {
    // A number expression (CExpression); where a value is not a number or
    // a result would not be one, its fallback from the start.
    const CExpression* const expression = &compiled_.expressions[static_cast<std::uint32_t>(ip->target)];
    CVariables reached = Variables();
    if (!reached.Reach(expression->deepest)) return nullptr;
    CNumber stack[kMaxExpressionDepth + 1];
    CNumber* below = stack; // past the values under the one in hand
    CNumber hand{0, 0}, given{0, 0};
    const CExpressionStep* const steps = compiled_.steps.data();
    const CExpressionStep* step = steps + expression->first;
#ifdef POLYTRAN_COMPUTED_GOTO
    static const void* const kStepLabels[] = {POLYTRAN_EXPRESSION_STEPS(POLYTRAN_STEP_LABEL)
                                                  POLYTRAN_EXPRESSION_OPERATIONS(POLYTRAN_STEP_LABELS)};
    STEP_DISPATCH();
#else
step_dispatch:
    switch (step->kind) {
        POLYTRAN_EXPRESSION_STEPS(POLYTRAN_STEP_CASE)
        POLYTRAN_EXPRESSION_OPERATIONS(POLYTRAN_STEP_CASES)
    }
#endif
S_kTake:
    if (!reached.Deep(step->operand)->Number(hand.exponent, hand.coefficient)) goto failed;
    STEP_NEXT();
S_kTakeConstant:
    hand = compiled_.numbers.data()[static_cast<std::uint32_t>(step->operand)];
    STEP_NEXT();
S_kVariable:
    *below++ = hand;
    if (!reached.Deep(step->operand)->Number(hand.exponent, hand.coefficient)) goto failed;
    STEP_NEXT();
S_kConstant:
    *below++ = hand;
    hand = compiled_.numbers.data()[static_cast<std::uint32_t>(step->operand)];
    STEP_NEXT();
S_kNegate:
    hand.coefficient = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(hand.coefficient));
    STEP_NEXT();
S_kStore:
#if defined(__GNUC__) && !defined(__clang__)
    // The value in hand stays in two registers (packed into a vector one, it
    // costs every step more).
    asm("" : "+r"(hand.exponent), "+r"(hand.coefficient));
#endif
    reached.Deep(step->operand)->SetTerm(hand.exponent, hand.coefficient);
    STEP_NEXT();
S_kStoreEnd:
    reached.Deep(step->operand)->SetTerm(hand.exponent, hand.coefficient);
    return ip + expression->length;
S_kPush:
    operand_stack.PushSlot().SetTerm(hand.exponent, hand.coefficient);
    return ip + expression->length;
S_kBranch:
    if (hand.coefficient != 0) return base + step->operand;
    STEP_NEXT();
S_kBranchIn:
    if (hand.coefficient == 0) STEP_NEXT();
    step = steps + step->operand;
    STEP_DISPATCH();
S_kJump:
    return base + step->operand;
S_kJumpIn:
    step = steps + step->operand;
    STEP_DISPATCH();
S_kUpdate : {
    CPolynomial* x = reached.Deep(step->variable);
    CNumber value, c = compiled_.numbers.data()[static_cast<std::uint32_t>(step->operand)];
    if (step->holds != 0)
        c.coefficient = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(c.coefficient));
    if (!x->Number(value.exponent, value.coefficient) || !NumberStep(Operation::FDO_plus, value, c))
        goto failed;
    x->SetTerm(value.exponent, value.coefficient);
    STEP_NEXT();
}
S_kCreate:
    variable_storage.PushSlot().Clear();
    reached = Variables();
    STEP_NEXT();
S_kDrop:
    // As many are there (Compile counted them in the deepest).
    variable_storage.count -= step->operand;
    reached = Variables();
    STEP_NEXT();
S_kTest:
    given = hand;
    hand = *--below;
    goto test;
S_kTestVariable:
    if (!reached.Deep(step->operand)->Number(given.exponent, given.coefficient)) goto failed;
    goto test;
S_kTestConstant:
    given = compiled_.numbers.data()[static_cast<std::uint32_t>(step->operand)];
test:
    if (!OrderHolds(step->holds, hand, given)) {
        step += 2; // past the branch
        STEP_DISPATCH();
    }
    ++step;
    if (step->kind == CExpressionStep::kBranchIn) {
        step = steps + step->operand;
        STEP_DISPATCH();
    }
    return base + step->operand;
#define POLYTRAN_EXPRESSION_CASES(name, op)                                                                  \
    S_k##name : given = hand;                                                                                \
    hand = *--below;                                                                                         \
    if (!NumberStep(Operation::op, hand, given)) goto failed;                                                \
    STEP_NEXT();                                                                                             \
    S_k##name##Variable : if (!reached.Deep(step->operand)->Number(given.exponent, given.coefficient) ||     \
                              !NumberStep(Operation::op, hand, given)) goto failed;                          \
    STEP_NEXT();                                                                                             \
    S_k##name##Constant                                                                                      \
        : if (!NumberStep(Operation::op, hand,                                                               \
                          compiled_.numbers.data()[static_cast<std::uint32_t>(step->operand)])) goto failed; \
    STEP_NEXT();
    POLYTRAN_EXPRESSION_OPERATIONS(POLYTRAN_EXPRESSION_CASES)
#undef POLYTRAN_EXPRESSION_CASES
failed:
    const std::int32_t resume = compiled_.resumes[static_cast<std::size_t>(step - steps)];
    return resume == ip - base ? nullptr : base + resume;
}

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
    variable_storage.PushSlot().Clear();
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
L_kWhileHead : {
    const CPolynomial* left = Load(ip->operation, ip->operand);
    const CPolynomial* right = Load(ip[1].operation, ip[1].operand);
    if (left == nullptr || right == nullptr) BY_ITSELF();
    JUMP(Relation(ip[2].operation, *left, *right) ? ip[3].target : ip[4].target);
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
    const std::int32_t frames = function_stack.count;
    const auto count = static_cast<std::uint32_t>(variable_storage.count);
    // Unsigned: a negative drop fails the check too.
    if (frames == 0 || function_stack.Slot(frames - 1).parameter_count != drop ||
        static_cast<std::uint32_t>(drop) > count) {
        BY_ITSELF();
    }
    const std::int32_t back = function_stack.Slot(frames - 1).return_index;
    function_stack.count = frames - 1;
    // Where the call stores the parameters back into its variables right
    // behind the call (Compile marks the call so), they are swapped into them
    // straight away, in the order of the stores: the parameter on top first.
    const CInstruction* const call = base + back;
    const auto reach = static_cast<std::uint32_t>(call->target);
    if (reach <= count - static_cast<std::uint32_t>(drop)) { // unsigned: -1 (no stores) fails
        CPolynomial* const top = variable_storage.Data() + count;
        CPolynomial* const caller = top - drop; // the caller's variables end below the parameters
        CPolynomial* parameter = top;
        for (const CInstruction* store = call + 1; parameter != caller; ++store)
            caller[-1 - store->operand].Swap(*--parameter);
        variable_storage.count = static_cast<std::int32_t>(count) - drop;
        JUMP(back + 1 + drop);
    }
    MoveParametersOut(drop);
    JUMP(back + 1);
}
L_kCallTwo:
    if (QuickCall<2>(ip, at(0))) JUMP(ip->target);
    goto call_general;
L_kCallOne:
    if (QuickCall<1>(ip, at(0))) JUMP(ip->target);
call_general : {
    const std::int32_t call = ip->code == Code::kCallTwo ? 2 : 1;
    const CPolynomial* first = Load(ip->operation, ip->operand);
    const CPolynomial* second = call == 2 ? Load(ip[1].operation, ip[1].operand) : first;
    if (first == nullptr || second == nullptr) BY_ITSELF();
    operand_stack.PushSlot() = *first;
    if (call == 2) operand_stack.PushSlot() = *second;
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
// The updates (UpdateUnit): one case, which keeps the run loop's registers
// as they are without them.
L_kUpdateHead:
L_kUpdate:
L_kUpdateBy : {
    const std::int32_t done = UpdateUnit(ip, at(0));
    if (done == 0) BY_ITSELF();
    NEXT(done);
}
    // --- Number units: the unit's number way, with the operation a constant.
    POLYTRAN_NUMBER_UNITS(NUMBER_UNIT_CASE)
L_kExpression:
    if (const CInstruction* next = NumberExpression(ip, base)) {
        ip = next;
        STEP();
    }
    RUN(compiled_.expressions[static_cast<std::uint32_t>(ip->target)].fallback);

L_kEnd:
    return;
}

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
