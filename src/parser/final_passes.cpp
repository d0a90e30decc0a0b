// The passes over the finished code table: jump targets, the variable
// adjustments of jumps that leave or enter blocks, and function starts.
// Each is linear in the size of the code table.
#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "parser/lexeme_creator.h"

namespace {

// Value -> index of the first element with that operation and value.  The
// values the parser gives labels lie close together (identifier indexes
// from 0, generated labels from -2 down), so they index a table directly;
// values spread wider go into a hash map.
class FirstIndexByValue {
public:
    FirstIndexByValue(const CPtr_Array<CCode_Element>& code, Operation operation) {
        std::int64_t count = 0;
        for (std::int32_t i = 0; i < code.Count(); ++i) {
            const CCode_Element& element = *code[i];
            if (element.operation != operation) continue;
            lowest_ = std::min<std::int64_t>(lowest_, element.value);
            highest_ = std::max<std::int64_t>(highest_, element.value);
            ++count;
        }
        direct_ = count == 0 || highest_ - lowest_ < 4 * count + 64;
        if (direct_ && count > 0) table_.assign(static_cast<std::size_t>(highest_ - lowest_ + 1), -1);
        for (std::int32_t i = 0; i < code.Count(); ++i) {
            const CCode_Element& element = *code[i];
            if (element.operation != operation) continue;
            if (!direct_) {
                map_.emplace(element.value, i);
                continue;
            }
            std::int32_t& first = table_[Slot(element.value)];
            if (first < 0) first = i;
        }
    }
    // The index, or -1 when no element has the value.
    std::int32_t Find(std::int32_t value) const {
        if (!direct_) {
            const auto found = map_.find(value);
            return found == map_.end() ? -1 : found->second;
        }
        if (value < lowest_ || value > highest_) return -1;
        return table_[Slot(value)];
    }

private:
    std::int64_t lowest_ = INT32_MAX;
    std::int64_t highest_ = INT32_MIN;
    bool direct_ = true;
    std::vector<std::int32_t> table_;
    std::unordered_map<std::int32_t, std::int32_t> map_;
    std::size_t Slot(std::int32_t value) const { return static_cast<std::size_t>(value - lowest_); }
};

// Sets the target of every jump that `selected` accepts to its label's index,
// or to the size of the table + 1 when the label is missing.
template <class Selected> void ResolveLabels(CPtr_Array<CCode_Element>& code, Selected selected) {
    const FirstIndexByValue labels(code, Operation::FDO_label);
    const std::int32_t missing = code.Count() + 1;
    for (std::int32_t i = 0; i < code.Count(); ++i) {
        CCode_Element& element = *code[i];
        if (!selected(element)) continue;
        const std::int32_t found = labels.Find(element.value);
        element.target = found < 0 ? missing : found;
    }
}

const COperationFacts& FactsOf(const CCode_Element& element) { return *operation::Facts(element.operation); }

bool IsFunctionBoundary(const CCode_Element& element) {
    return FactsOf(element).kind == EOperationKind::kBoundary;
}

// Running counts over the code: before index j, the variables created minus
// deleted, and the function starts and ends.
class PrefixCounts {
public:
    explicit PrefixCounts(const CPtr_Array<CCode_Element>& code) {
        variables_.reserve(static_cast<std::size_t>(code.Count()) + 1);
        boundaries_.reserve(static_cast<std::size_t>(code.Count()) + 1);
        variables_.push_back(0);
        boundaries_.push_back(0);
        for (std::int32_t j = 0; j < code.Count(); ++j) {
            const CCode_Element& element = *code[j];
            // Counted modulo 2^32: only the 32-bit difference is wanted.
            std::uint32_t change = 0;
            if (element.operation == Operation::FDO_CreateVar) change = 1;
            if (element.operation == Operation::FDO_DeleteVar)
                change = 0u - static_cast<std::uint32_t>(element.value);
            variables_.push_back(variables_.back() + change);
            boundaries_.push_back(boundaries_.back() + (IsFunctionBoundary(element) ? 1 : 0));
        }
    }
    // Over the elements first .. end - 1 (0 <= first <= end <= the code size).
    // The count modulo 2^32.
    std::uint32_t VariablesIn(std::int32_t first, std::int32_t end) const {
        return variables_[Slot(end)] - variables_[Slot(first)];
    }
    bool CrossesFunction(std::int32_t first, std::int32_t end) const {
        return boundaries_[Slot(end)] != boundaries_[Slot(first)];
    }

private:
    std::vector<std::uint32_t> variables_;
    std::vector<std::int32_t> boundaries_;
    static std::size_t Slot(std::int32_t j) { return static_cast<std::size_t>(j); }
};

} // namespace

// User labels are the identifier indexes (0 or more), generated ones -2, -3, ...

void CLexeme_Creator::ResolveUserLabels() {
    ResolveLabels(program_->code, [](const CCode_Element& e) {
        return FactsOf(e).jump == EJumpTarget::kAny && e.value >= 0;
    });
}

void CLexeme_Creator::ResolveGeneratedLabels() {
    ResolveLabels(program_->code,
                  [](const CCode_Element& e) { return operation::Jumps(FactsOf(e)) && e.value < -1; });
}

void CLexeme_Creator::ComputeJumpAdjustments() {
    CPtr_Array<CCode_Element>& code = program_->code;
    const std::int32_t size = code.Count();
    const PrefixCounts counts(code);
    for (std::int32_t i = 0; i < size; ++i) {
        CCode_Element& element = *code[i];
        if (element.operation != Operation::FDO_jmp_var) continue;
        const std::int32_t target = element.target;
        // Forward: the elements i .. target - 1, as far as the table reaches;
        // backward: the elements target + 1 .. i, whose variables are undone.
        const bool forward = target > i;
        const std::int32_t first = forward ? i : std::max(target + 1, 0);
        const std::int32_t end = forward ? std::min(target, size) : i + 1;
        if (counts.CrossesFunction(first, end)) Fail(EParseError::kGotoOutsideFunction);
        const std::uint32_t sum =
            forward ? counts.VariablesIn(first, end) : 0u - counts.VariablesIn(first, end);
        // The sum as the 32-bit count that it is.
        element.value = static_cast<std::int32_t>(sum);
    }
}

void CLexeme_Creator::ResolveFunctionStarts() {
    const FirstIndexByValue starts(program_->code, Operation::FDO_start_function);
    for (std::int32_t r = 0; r < functions_.Count(); ++r) {
        CFunction_Record& record = *functions_[r];
        // One above the stored start is the function's label.
        record.start = static_cast<std::int32_t>(static_cast<std::uint32_t>(record.start) + 1u);
        const std::int32_t found = starts.Find(record.start);
        if (found < 0) Fail(EParseError::kUndefinedFunction);
        record.start = found;
    }
}
