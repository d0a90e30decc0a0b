#include "recorder/run_record.h"

#include <algorithm>
#include <new>

#include "foundation/text.h"
#include "language/terminals.h"
#include "program/constant.h"
#include "program/program.h"

namespace record {

// ---------------------------------------------------------------------------
// Values.

void CRun_Record::Value(std::uint32_t v, CPolynomial& out) const {
    const CValue_Terms& value = values_[v];
    out.Clear();
    out.Reserve(value.count);
    std::int32_t* exponents = out.Exponents();
    std::int32_t* coefficients = out.Coefficients();
    for (std::int32_t i = 0; i < value.count; ++i) {
        exponents[i] = terms_[value.first + 2 * static_cast<std::size_t>(i)];
        coefficients[i] = terms_[value.first + 2 * static_cast<std::size_t>(i) + 1];
    }
    out.SetCount(value.count);
}

CText& CRun_Record::Print(std::uint32_t v, CText& out) const {
    CPolynomial value;
    Value(v, value);
    return value.Print(out);
}

std::uint32_t CRun_Record::NewValue(const CPolynomial& value) {
    if (value.IsZero()) return 0;
    const auto first = static_cast<std::uint32_t>(terms_.size());
    const std::int32_t* exponents = value.Exponents();
    const std::int32_t* coefficients = value.Coefficients();
    for (std::int32_t i = 0; i < value.Count(); ++i) {
        terms_.push_back(exponents[i]);
        terms_.push_back(coefficients[i]);
    }
    values_.push_back({first, value.Count()});
    return static_cast<std::uint32_t>(values_.size() - 1);
}

std::uint32_t CRun_Record::ConstantValue(std::int32_t index) {
    std::int32_t& kept = constant_values_[static_cast<std::size_t>(index)];
    if (kept < 0) kept = static_cast<std::int32_t>(NewValue(program_->constants[index]->value));
    return static_cast<std::uint32_t>(kept);
}

// ---------------------------------------------------------------------------
// What the run names, taken when it begins.

// The identifier a CreateVar element declares: the one read just before the
// element's lexeme, after "new" or among a function's parameters; -1 for a
// variable the program has no name for (the value a switch compares).
std::int32_t CRun_Record::DeclaredName(const CProgram& program, const CCode_Element& element) const {
    const CLexeme* name = program.lexemes.At(element.lexeme - 1);
    const CLexeme* before = program.lexemes.At(element.lexeme - 2);
    if (name == nullptr || before == nullptr || name->code != terminal::kIdentifier) return -1;
    const bool declares = before->code == terminal::kNew || before->code == terminal::kOpenParen ||
                          before->code == terminal::kComma;
    return declares ? name->index : -1;
}

void CRun_Record::Begin(const CInterpreter&, const CProgram& program) {
    *this = CRun_Record();
    program_ = &program;
    code_.reserve(static_cast<std::size_t>(program.code.Count()));
    declared_.reserve(static_cast<std::size_t>(program.code.Count()));
    for (std::int32_t i = 0; i < program.code.Count(); ++i) {
        const CCode_Element& element = *program.code[i];
        code_.push_back(element);
        declared_.push_back(element.operation == Operation::FDO_CreateVar ? DeclaredName(program, element)
                                                                          : -1);
    }
    for (std::int32_t i = 0; i < program.identifiers.Count(); ++i) {
        const CText& name = *program.identifiers[i];
        identifiers_.emplace_back(name.Data(), static_cast<std::size_t>(name.Length()));
    }
    for (std::int32_t f = 0; f < program.functions.Count(); ++f) functions_.push_back(*program.functions[f]);
    constant_values_.assign(static_cast<std::size_t>(program.constants.Count()), -1);
    values_.push_back({0, 0}); // value 0: []
    snapshots_.push_back({0, CState()});
}

// ---------------------------------------------------------------------------
// Keeping the steps.

void CRun_Record::Next(const CInterpreter& interpreter, std::int32_t pc) {
    if (running_ >= 0) Keep(interpreter, running_);
    running_ = pc;
    ++steps_run_;
}

void CRun_Record::End(const CInterpreter& interpreter) {
    if (running_ >= 0) Keep(interpreter, running_);
    running_ = -1;
    end_ = EEnd::kCompleted;
    program_ = nullptr;
}

void CRun_Record::Fail(const CInterpreter&, const CFailure* failure) {
    end_ = failure != nullptr ? EEnd::kFailed : EEnd::kOutOfMemory;
    failed_element_ = running_;
    try {
        if (failure != nullptr) failure_ = failure->Message();
        if (running_ >= 0) KeepFailure(running_);
    } catch (const std::bad_alloc&) {
        full_ = true;
    }
    running_ = -1;
    program_ = nullptr;
}

// Whether the budget has room for one more step with these new terms.
bool CRun_Record::Room(std::size_t words, std::int64_t terms) {
    if (!full_ && Steps() < kMaxSteps && changes_.size() + words < kMaxOperand &&
        static_cast<std::int64_t>(terms_.size() / 2) + terms <= kMaxTerms) {
        return true;
    }
    full_ = true;
    return false;
}

void CRun_Record::KeepFailure(std::int32_t pc) {
    if (!Room(1, 0)) return;
    Change(EChange::kFail, 0);
    CloseStep(pc);
}

// The step's changes are in place: the step is kept, and a snapshot taken
// when it is time for one.
void CRun_Record::CloseStep(std::int32_t pc) {
    const std::uint32_t* begin = changes_.data() + steps_.back().end;
    steps_.push_back({pc, static_cast<std::uint32_t>(changes_.size())});
    Apply(state_, begin, changes_.data() + changes_.size());
    if (Steps() - snapshots_.back().step >= kSnapshotSteps &&
        changes_.size() - words_at_snapshot_ >= state_.Size()) {
        snapshots_.push_back({Steps(), state_});
        words_at_snapshot_ = changes_.size();
    }
}

void CRun_Record::Keep(const CInterpreter& interpreter, std::int32_t pc) {
    if (full_) return;
    const CCode_Element& element = code_[static_cast<std::size_t>(pc)];
    const Operation op = element.operation;
    const COperationFacts& facts = *operation::Facts(op);
    const CValue_Store<CPolynomial>& stack = interpreter.operand_stack;
    const std::size_t before = state_.stack.size();
    const std::size_t variables = state_.variables.size();
    const std::size_t frames = state_.frames.size();
    const auto pops = static_cast<std::size_t>(facts.pops);
    const std::size_t kept = before - pops; // the values under the ones taken
    const auto after = static_cast<std::size_t>(stack.count);
    const auto variables_after = static_cast<std::size_t>(interpreter.variable_storage.count);
    const auto frames_after = static_cast<std::size_t>(interpreter.function_stack.count);
    // The values the element computed or read are new.
    const bool computes = facts.kind == EOperationKind::kArithmetic ||
                          facts.kind == EOperationKind::kComparison || op == Operation::FDO_input;
    std::int64_t terms = 0;
    if (computes) {
        for (std::size_t i = kept; i < after; ++i) terms += stack.At(static_cast<std::int32_t>(i))->Count();
    }
    const std::size_t changed_variables =
        variables_after > variables ? variables_after - variables : variables - variables_after;
    const std::size_t words = pops + 2 * changed_variables + 3 + (after - kept) * 2 + 2;
    if (before < pops || after < kept || std::max(variables, variables_after) >= kMaxOperand ||
        !Room(words, terms)) {
        full_ = true;
        return;
    }
    const std::size_t start = changes_.size();
    const std::size_t values = values_.size(), term_count = terms_.size(), steps = steps_.size();
    try {
        std::uint32_t popped = 0;
        for (std::size_t i = 0; i < pops; ++i) {
            popped = state_.stack[before - 1 - i];
            Change(EChange::kPop, popped);
        }
        if (op == Operation::FDO_read) {
            const std::size_t place = variables - 1 - static_cast<std::size_t>(element.value);
            Change(EChange::kAssign, static_cast<std::uint32_t>(place));
            changes_.push_back(state_.variables[place].value);
            changes_.push_back(popped);
        }
        for (std::size_t v = variables; v < variables_after; ++v) {
            Change(EChange::kCreate, static_cast<std::uint32_t>(declared_[static_cast<std::size_t>(pc)] + 1));
        }
        for (std::size_t v = variables; v > variables_after; --v) {
            const CVariable& variable = state_.variables[v - 1];
            Change(EChange::kDelete, variable.value);
            changes_.push_back(static_cast<std::uint32_t>(variable.name + 1));
        }
        if (frames_after > frames) {
            Change(EChange::kEnter, static_cast<std::uint32_t>(element.value));
            changes_.push_back(static_cast<std::uint32_t>(pc));
            changes_.push_back(static_cast<std::uint32_t>(variables));
        } else if (frames_after < frames) {
            const CFrame& frame = state_.frames.back();
            Change(EChange::kLeave, static_cast<std::uint32_t>(frame.function));
            changes_.push_back(static_cast<std::uint32_t>(frame.call));
            changes_.push_back(static_cast<std::uint32_t>(frame.variables));
        }
        if (op == Operation::FDO_output) Change(EChange::kPrint, popped);
        if (op == Operation::FDO_stop) Change(EChange::kStop, 0);
        const std::size_t pushed = after - kept;
        for (std::size_t i = 0; i < pushed; ++i) {
            std::uint32_t value = 0;
            if (op == Operation::FDO_write) {
                value = state_.variables[variables - 1 - static_cast<std::size_t>(element.value)].value;
            } else if (op == Operation::FDO_writeConst) {
                value = ConstantValue(element.value);
            } else if (op == Operation::FDO_get_result) {
                value = state_.variables[variables - pushed + i].value; // the deepest parameter first
            } else {
                value = NewValue(*stack.At(static_cast<std::int32_t>(kept + i)));
                if (op == Operation::FDO_input) Change(EChange::kRead, value);
            }
            Change(EChange::kPush, value);
        }
        CloseStep(pc);
    } catch (const std::bad_alloc&) {
        // The record keeps the steps before; the run goes on without it.
        changes_.resize(start);
        values_.resize(values);
        terms_.resize(term_count);
        steps_.resize(steps);
        full_ = true;
    }
}

const CState* CRun_Record::SnapshotBefore(std::int64_t k, std::int64_t& at) const {
    auto after = std::upper_bound(snapshots_.begin(), snapshots_.end(), k,
                                  [](std::int64_t step, const CSnapshot& s) { return step < s.step; });
    if (after == snapshots_.begin()) return nullptr;
    --after;
    at = after->step;
    return &after->state;
}

// ---------------------------------------------------------------------------
// Steps done and undone.

void Apply(CState& state, const std::uint32_t* begin, const std::uint32_t* end) {
    for (const std::uint32_t* w = begin; w < end; w += Length(KindOf(*w))) {
        const std::uint32_t operand = OperandOf(*w);
        switch (KindOf(*w)) {
        case EChange::kPush:
            state.stack.push_back(operand);
            break;
        case EChange::kPop:
            state.stack.pop_back();
            break;
        case EChange::kCreate:
            state.variables.push_back({0, static_cast<std::int32_t>(operand) - 1});
            break;
        case EChange::kDelete:
            state.variables.pop_back();
            break;
        case EChange::kAssign:
            state.variables[operand].value = w[2];
            break;
        case EChange::kEnter:
            state.frames.push_back({static_cast<std::int32_t>(operand), static_cast<std::int32_t>(w[1]),
                                    static_cast<std::int32_t>(w[2])});
            break;
        case EChange::kLeave:
            state.frames.pop_back();
            break;
        default:
            break;
        }
    }
}

void Undo(CState& state, const std::uint32_t* begin, const std::uint32_t* end) {
    // The changes are undone last first.
    std::vector<const std::uint32_t*> changes;
    for (const std::uint32_t* w = begin; w < end; w += Length(KindOf(*w))) changes.push_back(w);
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        const std::uint32_t* w = *it;
        const std::uint32_t operand = OperandOf(*w);
        switch (KindOf(*w)) {
        case EChange::kPush:
            state.stack.pop_back();
            break;
        case EChange::kPop:
            state.stack.push_back(operand);
            break;
        case EChange::kCreate:
            state.variables.pop_back();
            break;
        case EChange::kDelete:
            state.variables.push_back({operand, static_cast<std::int32_t>(w[1]) - 1});
            break;
        case EChange::kAssign:
            state.variables[operand].value = w[1];
            break;
        case EChange::kEnter:
            state.frames.pop_back();
            break;
        case EChange::kLeave:
            state.frames.push_back({static_cast<std::int32_t>(operand), static_cast<std::int32_t>(w[1]),
                                    static_cast<std::int32_t>(w[2])});
            break;
        default:
            break;
        }
    }
}

bool CCursor::Forward() {
    if (step_ >= record_->Steps()) return false;
    ++step_;
    Apply(state_, record_->ChangesBegin(step_), record_->ChangesEnd(step_));
    return true;
}

bool CCursor::Back() {
    if (step_ <= 0) return false;
    Undo(state_, record_->ChangesBegin(step_), record_->ChangesEnd(step_));
    --step_;
    return true;
}

void CCursor::Seek(std::int64_t k) {
    k = std::clamp<std::int64_t>(k, 0, record_->Steps());
    std::int64_t at = 0;
    const CState* snapshot = record_->SnapshotBefore(k, at);
    const std::int64_t distance = k > step_ ? k - step_ : step_ - k;
    if (snapshot != nullptr && k - at < distance) {
        state_ = *snapshot;
        step_ = at;
    }
    while (step_ < k) Forward();
    while (step_ > k) Back();
}

} // namespace record
