#include "interpreter/compiled_code.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "program/constant.h"
#include "program/program.h"

namespace {

struct Pattern {
    Code unit;
    Shape shapes[kMaxUnit];
};

using enum Shape;
constexpr Pattern kPatterns[] = {
#define POLYTRAN_PATTERN_ROW(unit, shapes, ...) {Code::unit, {POLYTRAN_UNPACK shapes}},
    POLYTRAN_UNITS(POLYTRAN_PATTERN_ROW)
#undef POLYTRAN_PATTERN_ROW
};

constexpr std::size_t Length(const Pattern& pattern) {
    std::size_t n = 0;
    while (n < kMaxUnit && pattern.shapes[n] != kNone) ++n;
    return n;
}

// Each pattern's length, worked out once rather than for every element tried.
constexpr auto kPatternLengths = [] {
    std::array<std::size_t, std::size(kPatterns)> lengths{};
    for (std::size_t p = 0; p < std::size(kPatterns); ++p) lengths[p] = Length(kPatterns[p]);
    return lengths;
}();

// Whether an element of operation op (and value 0 where it matters) fits shape.
constexpr bool Fits(Shape shape, Operation op, bool value_zero) {
    const COperationFacts& facts = *operation::Facts(op);
    switch (shape) {
    case kLoad:
        return facts.kind == EOperationKind::kLoad;
    case kArithmetic:
        return facts.kind == EOperationKind::kArithmetic && facts.pops == 2;
    case kComparison:
        return facts.kind == EOperationKind::kComparison;
    case kRead:
        return op == Operation::FDO_read;
    case kReadTop:
        return op == Operation::FDO_read && value_zero;
    case kIj:
        return op == Operation::FDO_ij;
    case kJmp:
        return op == Operation::FDO_jmp;
    case kCreateVar:
        return op == Operation::FDO_CreateVar;
    case kDeleteVar:
        return op == Operation::FDO_DeleteVar;
    case kGetResult:
        return op == Operation::FDO_get_result;
    case kEndFunction:
        return op == Operation::FDO_end_function;
    case kCall:
        return op == Operation::FDO_call_function;
    case kNone:
    case kUpdated:
        break;
    }
    return false;
}

// The shapes an element fits, one bit each: per operation, and with value 0.
using ShapeMask = std::uint16_t;
constexpr ShapeMask Bit(Shape shape) { return static_cast<ShapeMask>(1u << static_cast<unsigned>(shape)); }
struct ShapeTable {
    ShapeMask masks[2][static_cast<std::size_t>(Operation::kCount)] = {};
    constexpr ShapeTable() {
        for (std::size_t op = 0; op < static_cast<std::size_t>(Operation::kCount); ++op) {
            for (unsigned shape = 1; shape <= static_cast<unsigned>(kCall); ++shape) {
                for (int zero = 0; zero < 2; ++zero) {
                    if (Fits(static_cast<Shape>(shape), static_cast<Operation>(op), zero == 1)) {
                        masks[zero][op] =
                            static_cast<ShapeMask>(masks[zero][op] | Bit(static_cast<Shape>(shape)));
                    }
                }
            }
        }
    }
};
constexpr ShapeTable kShapes;
static_assert(static_cast<unsigned>(kUpdated) < 16, "a shape mask has a bit for every shape");

ShapeMask ShapesOf(const CCode_Element& element) {
    return kShapes.masks[element.value == 0 ? 1 : 0][static_cast<std::size_t>(element.operation)];
}

// Per unit: its length, the element whose operation its number way is
// written for (-1 for none), and its number unit for each operation
// (Code::kCount for none).
struct NumberUnitTable {
    static constexpr std::size_t kCodes = static_cast<std::size_t>(Code::kCount);
    static constexpr std::size_t kOps = static_cast<std::size_t>(Operation::kCount);
    std::size_t length[kCodes] = {};
    int at[kCodes] = {};
    Code codes[kCodes][kOps] = {};
    Code unit[kCodes] = {}; // of a number unit, its unit (Code::kCount for other codes)
    constexpr NumberUnitTable() {
        for (std::size_t c = 0; c < kCodes; ++c) {
            at[c] = -1;
            unit[c] = Code::kCount;
            for (Code& code : codes[c]) code = Code::kCount;
        }
        for (std::size_t p = 0; p < std::size(kPatterns); ++p)
            length[static_cast<std::size_t>(kPatterns[p].unit)] = kPatternLengths[p];
#define POLYTRAN_NUMBER_AT(unit, shapes, numbers, element) at[static_cast<std::size_t>(Code::unit)] = element;
        POLYTRAN_UNITS(POLYTRAN_NUMBER_AT)
#undef POLYTRAN_NUMBER_AT
#define POLYTRAN_NUMBER_UNIT_ROW(of, op)                                                                     \
    codes[static_cast<std::size_t>(Code::of)][static_cast<std::size_t>(Operation::op)] = Code::of##_##op;    \
    unit[static_cast<std::size_t>(Code::of##_##op)] = Code::of;
        POLYTRAN_NUMBER_UNITS(POLYTRAN_NUMBER_UNIT_ROW)
#undef POLYTRAN_NUMBER_UNIT_ROW
    }
};
constexpr NumberUnitTable kNumberUnits;

class CCompiler {
public:
    CCompiler(const CProgram& program, bool fuse, CCompiled_Code& out)
        : code_(program.code), n_(program.code.Count()), fuse_(fuse), out_(out) {}

    void Run(const CProgram& program) {
        out_.instructions.assign(static_cast<std::size_t>(n_) + 1, CInstruction{});
        for (std::int32_t i = 0; i < n_; ++i) Plain(i);
        out_.constants.clear();
        out_.constants.reserve(static_cast<std::size_t>(program.constants.Count()));
        for (std::int32_t i = 0; i < program.constants.Count(); ++i)
            out_.constants.push_back(&program.constants[i]->value);
        out_.numbers.clear();
        out_.numbers.reserve(out_.constants.size());
        for (const CPolynomial* constant : out_.constants) {
            CNumber number{0, 0}; // stays so when the constant is not a number
            constant->Number(number.exponent, number.coefficient);
            out_.numbers.push_back(number);
        }
        out_.entries.clear();
        out_.parameters.clear();
        for (std::int32_t f = 0; f < program.functions.Count(); ++f) {
            out_.entries.push_back(Resolve(program.functions[f]->start));
            out_.parameters.push_back(program.functions[f]->parameter_count);
        }
        MarkStoresBehindCalls(program);
        out_.steps.clear();
        out_.resumes.clear();
        out_.expressions.clear();
        if (fuse_) {
            Fuse();
            FindUpdates();
            ChooseNumberUnits();
            SkipEmptyDrops();
            FindExpressions();
            FindTakes(program);
        }
    }

private:
    const CPtr_Array<CCode_Element>& code_;
    const std::int32_t n_;
    const bool fuse_;
    CCompiled_Code& out_;
    std::vector<bool> entry_;        // where execution can arrive other than from the element before
    std::vector<bool> starts_;       // where an instruction that runs begins: a unit, or an element by itself
    bool saves_ = false;             // whether the last run that Expression found saves an instruction alone
    std::int32_t scanned_ = 0;       // how far Region has looked for statements and found none that saves
    std::vector<CExpression> inner_; // the last region's entries after its first element, in order

    const CCode_Element& Element(std::int32_t i) const { return *code_[i]; }

    // Where execution continues for a jump to t: the end when t is outside
    // the code; fused, past the labels and function starts, which do nothing.
    std::int32_t Resolve(std::int32_t t) const {
        if (t < 0 || t >= n_) return n_;
        while (fuse_ && t < n_ &&
               (Element(t).operation == Operation::FDO_label ||
                Element(t).operation == Operation::FDO_start_function)) {
            ++t;
        }
        return t;
    }

    void Plain(std::int32_t i) {
        const CCode_Element& element = Element(i);
        CInstruction& instruction = out_.instructions[static_cast<std::size_t>(i)];
        instruction.code = static_cast<Code>(element.operation);
        instruction.operation = element.operation;
        instruction.operand = element.value;
        instruction.target = Resolve(element.target);
    }

    // Where execution can arrive other than from the element before: jump
    // targets, the places where calls continue, and behind every call.
    std::vector<bool> Entries() const {
        std::vector<bool> entry(static_cast<std::size_t>(n_) + 1, false);
        for (std::int32_t i = 0; i < n_; ++i) {
            if (operation::Jumps(*operation::Facts(Element(i).operation)))
                entry[static_cast<std::size_t>(Resolve(Element(i).target))] = true;
            if (Element(i).operation == Operation::FDO_call_function)
                entry[static_cast<std::size_t>(i) + 1] = true;
        }
        for (std::int32_t start : out_.entries) entry[static_cast<std::size_t>(start)] = true;
        return entry;
    }

    // The first pattern that the elements from i on fit, none of them but
    // the first an entry; its length, or 0.
    std::size_t Match(std::int32_t i, const std::vector<bool>& entry, const std::vector<ShapeMask>& shapes,
                      const Pattern*& found) const {
        const ShapeMask first = shapes[static_cast<std::size_t>(i)];
        for (std::size_t p = 0; p < std::size(kPatterns); ++p) {
            const Pattern& pattern = kPatterns[p];
            if ((first & Bit(pattern.shapes[0])) == 0) continue;
            const std::size_t length = kPatternLengths[p];
            if (static_cast<std::size_t>(i) + length > static_cast<std::size_t>(n_)) continue;
            bool fits = true;
            for (std::size_t k = 1; k < length && fits; ++k) {
                const std::size_t at = static_cast<std::size_t>(i) + k;
                fits = (shapes[at] & Bit(pattern.shapes[k])) != 0 && !entry[at];
            }
            if (fits) {
                found = &pattern;
                return length;
            }
        }
        return 0;
    }

    // A call element's target (a call has none of its own) says whether the
    // elements right behind it store every parameter of the function into
    // a variable: then 1 more than the deepest of those variables, -1
    // otherwise.  The return then swaps the parameters into them at once.
    void MarkStoresBehindCalls(const CProgram& program) {
        for (std::int32_t i = 0; i < n_; ++i) {
            if (Element(i).operation != Operation::FDO_call_function) continue;
            const CFunction_Record* function = program.functions.At(Element(i).value);
            std::int32_t reach = function != nullptr && function->parameter_count >= 0 ? 0 : -1;
            for (std::int32_t k = 1; reach >= 0 && k <= function->parameter_count; ++k) {
                const bool store = i + k < n_ && Element(i + k).operation == Operation::FDO_read &&
                                   Element(i + k).value >= 0;
                reach = store ? std::max(reach, Element(i + k).value + 1) : -1;
            }
            out_.instructions[static_cast<std::size_t>(i)].target = reach;
        }
    }

    // The updates (POLYTRAN_UNITS): an arithmetic element stored into a
    // variable that its right operand only loads, for + and *, or its left
    // operand, w before it then a run of loads and operations (found going
    // back from the operation; each such run belongs to one store, so the
    // code is looked at once).  None of their elements but the first is an
    // entry, and all run by themselves so far.
    void FindUpdates() {
        for (std::int32_t k = 1; k + 1 < n_; ++k) {
            const CCode_Element& store = Element(k + 1);
            if (store.operation != Operation::FDO_read) continue;
            const COperationFacts& facts = *operation::Facts(Element(k).operation);
            if (facts.kind != EOperationKind::kArithmetic || facts.pops != 2 ||
                entry_[static_cast<std::size_t>(k)] || entry_[static_cast<std::size_t>(k) + 1] || !Alone(k) ||
                !Alone(k + 1)) {
                continue;
            }
            // Element at loads the variable stored into, and nothing else.
            auto loads = [&](std::int32_t at) {
                return Element(at).operation == Operation::FDO_write && Element(at).value == store.value &&
                       Alone(at);
            };
            const Operation op = Element(k).operation;
            if ((op == Operation::FDO_plus || op == Operation::FDO_multiply) && loads(k - 1)) {
                Place(k - 1, Code::kUpdateBy);
                continue;
            }
            const std::int32_t w = RightOperand(k);
            if (w >= 1 && loads(w - 1)) {
                Place(w - 1, Code::kUpdateHead);
                Place(k, Code::kUpdate);
            }
        }
    }

    // Where the right operand of the operation at k begins, a run of loads
    // and operations none of which is an entry: back from k until the values
    // it takes are all there; -1 where there is none.
    std::int32_t RightOperand(std::int32_t k) const {
        std::int32_t missing = 1;
        for (std::int32_t w = k - 1; w >= 0 && !entry_[static_cast<std::size_t>(w)]; --w) {
            const COperationFacts& facts = *operation::Facts(Element(w).operation);
            if (facts.kind == EOperationKind::kLoad) {
                if (--missing == 0) return w;
            } else if (facts.kind != EOperationKind::kArithmetic &&
                       facts.kind != EOperationKind::kComparison) {
                return -1;
            } else if (facts.pops == 2) {
                ++missing;
            }
        }
        return -1;
    }

    // Whether instruction at runs its element by itself.
    bool Alone(std::int32_t at) const {
        return starts_[static_cast<std::size_t>(at)] &&
               out_.instructions[static_cast<std::size_t>(at)].code ==
                   static_cast<Code>(Element(at).operation);
    }

    // Unit code at instruction i, over the elements of its pattern.
    void Place(std::int32_t i, Code code) {
        out_.instructions[static_cast<std::size_t>(i)].code = code;
        for (std::size_t p = 0; p < std::size(kPatterns); ++p) {
            if (kPatterns[p].unit != code) continue;
            for (std::size_t k = 1; k < kPatternLengths[p]; ++k)
                starts_[static_cast<std::size_t>(i) + k] = false;
        }
    }

    // A unit whose constants all exist and are numbers runs as its number
    // unit, if it has one.
    void ChooseNumberUnits() {
        for (std::int32_t i = 0; i < n_; ++i) {
            CInstruction* unit = &out_.instructions[static_cast<std::size_t>(i)];
            const auto c = static_cast<std::size_t>(unit->code);
            if (c >= NumberUnitTable::kCodes || kNumberUnits.at[c] < 0) continue;
            const Code code =
                kNumberUnits.codes[c][static_cast<std::size_t>(unit[kNumberUnits.at[c]].operation)];
            if (code == Code::kCount) continue;
            bool constants_exist = true;
            std::uint32_t deepest = 0; // the deepest variable, which a number unit may check alone
            for (std::size_t k = 0; k < kNumberUnits.length[c]; ++k) {
                const auto operand = static_cast<std::uint32_t>(unit[k].operand);
                CNumber number;
                if (unit[k].operation == Operation::FDO_writeConst) {
                    // A constant that is no number would send the unit to its general way every time.
                    constants_exist = constants_exist &&
                                      operand < static_cast<std::uint32_t>(out_.numbers.size()) &&
                                      out_.constants[operand]->Number(number.exponent, number.coefficient);
                } else if ((unit[k].operation == Operation::FDO_write ||
                            unit[k].operation == Operation::FDO_read) &&
                           operand > deepest) {
                    deepest = operand;
                }
            }
            if (!constants_exist) continue;
            unit->code = code;
            unit->target = static_cast<std::int32_t>(deepest);
        }
    }

    // DeleteVar of no variable does nothing: it runs as a jump to where the
    // code goes on, past the labels.  A jump that creates or drops no
    // variable (a break or goto out of no block of its own) is a plain jump.
    void SkipEmptyDrops() {
        for (std::int32_t i = 0; i < n_; ++i) {
            CInstruction& instruction = out_.instructions[static_cast<std::size_t>(i)];
            if (instruction.operation == Operation::FDO_jmp_var && instruction.operand == 0) {
                instruction.code = Code::FDO_jmp;
                continue;
            }
            if (instruction.operation != Operation::FDO_DeleteVar || instruction.operand != 0) continue;
            instruction.target = Resolve(i + 1);
            instruction.code = Code::FDO_jmp;
        }
    }
    Code CodeAt(std::int32_t k) const { return out_.instructions[static_cast<std::size_t>(k)].code; }
    // Whether element k runs as a jump to its target (an empty drop runs as
    // one too, to the element behind it).
    bool Jump(std::int32_t k) const {
        return out_.instructions[static_cast<std::size_t>(k)].code == Code::FDO_jmp &&
               Element(k).operation != Operation::FDO_DeleteVar;
    }

    // A call unit of variables whose function takes them in its first unit
    // (kParameter one, kParameterTwo two) keeps in its first instruction's
    // target where the call goes on, past that unit; -1 for the others.
    void FindTakes(const CProgram& program) {
        std::vector<std::int8_t> takes(out_.entries.size(), 0);
        for (std::size_t f = 0; f < out_.entries.size(); ++f) {
            const CFunction_Record& function = *program.functions[static_cast<std::int32_t>(f)];
            if (function.start < 0 || function.start >= n_) continue;
            const Code first = out_.instructions[static_cast<std::size_t>(out_.entries[f])].code;
            takes[f] = first == Code::kParameter ? 1 : first == Code::kParameterTwo ? 2 : 0;
        }
        for (std::int32_t i = 0; i < n_; ++i) {
            CInstruction* unit = &out_.instructions[static_cast<std::size_t>(i)];
            if (unit->code != Code::kCallOne && unit->code != Code::kCallTwo) continue;
            const std::int32_t call = unit->code == Code::kCallTwo ? 2 : 1;
            const auto f = static_cast<std::uint32_t>(unit[call].operand);
            const bool variables =
                unit[0].operation == Operation::FDO_write && unit[call - 1].operation == Operation::FDO_write;
            unit->target =
                f < takes.size() && takes[f] == call && variables ? out_.entries[f] + 2 * call : -1;
        }
    }

    // A run of loads and operations from element i on that leaves one value
    // and ends where an instruction begins, none of its elements but the
    // first an entry: the steps that work it in numbers, appended to
    // out_.steps, and its length; 0 (nothing appended) where there is none,
    // or, alone (not a statement of a longer expression), where it would not
    // save an instruction.  Only alone may it end by pushing its value.
    std::int32_t Expression(std::int32_t i, CExpression& expression, bool alone) {
        using Step = CExpressionStep;
        std::int32_t depth = 0, end = 0, at_end = 0, instructions = 0;
        std::size_t steps = 0; // the steps up to the end
        Step last{};
        const std::size_t first = out_.steps.size();
        // Where the run may end: an instruction begins there, or a jump that
        // costs as much by itself.
        auto continues = [&](std::int32_t k) {
            return k >= n_ || starts_[static_cast<std::size_t>(k)] || Jump(k);
        };
        for (std::int32_t k = i; k < n_ && (k == i || !entry_[static_cast<std::size_t>(k)]); ++k) {
            const CCode_Element& element = Element(k);
            const Operation op = element.operation;
            const EOperationKind kind = operation::Facts(op)->kind;
            CNumber number;
            if (op == Operation::FDO_write && element.value >= 0) {
                out_.steps.push_back({depth == 0 ? Step::kTake : Step::kVariable, 0, 0, element.value});
                ++depth;
            } else if (op == Operation::FDO_writeConst &&
                       static_cast<std::uint32_t>(element.value) < out_.constants.size() &&
                       out_.constants[static_cast<std::uint32_t>(element.value)]->Number(
                           number.exponent, number.coefficient)) {
                out_.steps.push_back(
                    {depth == 0 ? Step::kTakeConstant : Step::kConstant, 0, 0, element.value});
                ++depth;
            } else if (op == Operation::FDO_unarMinus && depth >= 1) {
                out_.steps.push_back({Step::kNegate, 0, 0, 0});
            } else if (((kind == EOperationKind::kArithmetic && op != Operation::FDO_unarMinus) ||
                        (kind == EOperationKind::kComparison && op != Operation::FDO_is && k + 1 < n_ &&
                         Element(k + 1).operation == Operation::FDO_ij)) &&
                       depth >= 2) {
                // A comparison is worked only where it is tested right away (a Test step).
                Step& right = out_.steps.back(); // a load right before becomes the operand
                const int by = right.kind == Step::kVariable ? 1 : right.kind == Step::kConstant ? 2 : 0;
                const Step step{static_cast<Step::Kind>(OperationStep(op) + by), Holding(op), 0,
                                by != 0 ? right.operand : 0};
                if (by != 0) {
                    right = step;
                } else {
                    out_.steps.push_back(step);
                }
                --depth;
            } else {
                break;
            }
            if (depth > kMaxExpressionDepth) break;
            if (starts_[static_cast<std::size_t>(k)]) ++instructions;
            if (depth != 1) continue;
            // It may end here: pushed, or stored or tested by the element behind.
            const std::size_t next = static_cast<std::size_t>(k) + 1;
            const CCode_Element* behind = k + 1 < n_ ? &Element(k + 1) : nullptr;
            const bool store =
                behind != nullptr && behind->operation == Operation::FDO_read && behind->value >= 0;
            const bool test = behind != nullptr && behind->operation == Operation::FDO_ij;
            if ((store || test) && !entry_[next] && continues(k + 2)) {
                end = k + 2;
                last = store ? Step{Step::kStore, 0, 0, behind->value}
                             : Step{Step::kBranch, 0, 0, out_.instructions[next].target};
                at_end = instructions + (starts_[next] ? 1 : 0);
                steps = out_.steps.size();
            } else if (alone && continues(k + 1) && kind != EOperationKind::kComparison) {
                end = k + 1;
                last = {Step::kPush, 0, 0, 0};
                at_end = instructions;
                steps = out_.steps.size();
            }
        }
        // A value stored as it is (x = a) costs the elements by themselves less.
        const bool copy = steps == first + 1 && last.kind == Step::kStore;
        saves_ = end != 0 && at_end >= 2 && !copy;
        if (end == 0 || (alone && !saves_)) {
            out_.steps.resize(first);
            return 0;
        }
        out_.steps.resize(steps);
        // x = x + c and x = x - c: one step.
        const Step* taken = &out_.steps[first];
        if (steps == first + 2 && last.kind == Step::kStore && taken[0].kind == Step::kTake &&
            taken[0].operand == last.operand && last.operand <= UINT16_MAX &&
            (taken[1].kind == Step::kPlusConstant || taken[1].kind == Step::kMinusConstant)) {
            const Step update{Step::kUpdate, static_cast<std::uint8_t>(taken[1].kind == Step::kMinusConstant),
                              static_cast<std::uint16_t>(last.operand), taken[1].operand};
            out_.steps.resize(first);
            out_.steps.push_back(update);
        } else {
            out_.steps.push_back(last);
        }
        out_.resumes.resize(out_.steps.size(), i);
        expression = {static_cast<std::int32_t>(first), end - i, 0, Code::kCount};
        return end - i;
    }

    // An expression from element i on (CExpression): its first statement
    // (or the run that Expression finds alone), then the statements, jumps,
    // labels, empty drops and the variables that blocks make and drop behind
    // it, up to the first element that is none of these, or a statement that
    // is no number run.  Its length, or 0 (nothing appended) where no
    // statement of it would save an instruction alone and it holds no loop:
    // statements that units work in one instruction each cost more as steps
    // than the jumps between them that the expression saves, unless the
    // expression runs their loop to its end.  Its statements where the run
    // may arrive from elsewhere enter it too (inner_).
    std::int32_t Region(std::int32_t i, CExpression& region) {
        using Step = CExpressionStep;
        const std::size_t first = out_.steps.size();
        std::vector<std::int32_t> at;     // per element from i on, its first step where a jump may go, or -1
        std::vector<std::int32_t> begins; // the elements where its statements begin
        std::vector<std::int32_t> nets;   // per element from i on, the variables made since i before it
        std::int32_t k = i, statements = 0, net = 0;
        bool saves = false;
        // Where a scan before found no statement that saves, none from
        // inside it is tried again: the code is scanned once.
        while (k < n_ && i >= scanned_) {
            const CCode_Element& element = Element(k);
            const auto here = static_cast<std::int32_t>(out_.steps.size());
            CExpression statement;
            std::int32_t length = 0;
            if (k != i && (element.operation == Operation::FDO_label ||
                           (element.operation == Operation::FDO_DeleteVar && element.value == 0))) {
                length = 1;
            } else if (k != i && Jump(k)) {
                out_.steps.push_back({Step::kJump, 0, 0, Resolve(element.target)});
                out_.resumes.push_back(k);
                length = 1;
            } else if (k != i && starts_[static_cast<std::size_t>(k)] &&
                       (CodeAt(k) == Code::FDO_CreateVar || CodeAt(k) == Code::FDO_DeleteVar)) {
                // A block's variables made and dropped (one made, or value dropped).
                const bool create = CodeAt(k) == Code::FDO_CreateVar;
                out_.steps.push_back({create ? Step::kCreate : Step::kDrop, 0, 0, element.value});
                out_.resumes.push_back(k);
                nets.resize(static_cast<std::size_t>(k - i + 1), net);
                net += create ? 1 : -element.value;
                length = 1;
            } else if ((length = Expression(k, statement, false)) != 0) {
                begins.push_back(k);
                ++statements;
                saves = saves || saves_;
            } else {
                break;
            }
            at.resize(static_cast<std::size_t>(k - i + length), -1);
            at[static_cast<std::size_t>(k - i)] = here;
            nets.resize(static_cast<std::size_t>(k - i + length), net);
            k += length;
        }
        // Every jump to its own elements must find there the variables it
        // leaves.  One back is a loop that the expression runs to its end.
        bool consistent = true, loops = false;
        for (std::size_t s = first; s < out_.steps.size() && consistent; ++s) {
            const Step& step = out_.steps[s];
            const std::int32_t to = step.operand;
            if ((step.kind != Step::kBranch && step.kind != Step::kJump) || to < i || to >= k) continue;
            consistent =
                nets[static_cast<std::size_t>(out_.resumes[s] - i)] == nets[static_cast<std::size_t>(to - i)];
            loops = loops || to <= out_.resumes[s];
        }
        if (statements < 2 || !(saves || loops) || !consistent) {
            scanned_ = std::max(scanned_, k);
            out_.steps.resize(first);
            out_.resumes.resize(first);
            const std::int32_t length = Expression(i, region, true);
            if (length == 0) return 0;
            inner_.clear();
            End(i + length, false);
            Finish(region, i, {});
            return length;
        }
        // A jump to the labels or drops behind its last statement goes to a step there.
        End(k, std::find(at.begin(), at.end(), static_cast<std::int32_t>(out_.steps.size())) != at.end());
        // Jumps to its own elements go to their steps.
        for (std::size_t s = first; s < out_.steps.size(); ++s) {
            Step& step = out_.steps[s];
            if (step.kind != Step::kBranch && step.kind != Step::kJump) continue;
            const std::int32_t to = step.operand;
            if (to < i || to >= k || at[static_cast<std::size_t>(to - i)] < 0) continue;
            step.kind = step.kind == Step::kBranch ? Step::kBranchIn : Step::kJumpIn;
            step.operand = at[static_cast<std::size_t>(to - i)];
        }
        region = {static_cast<std::int32_t>(first), k - i, 0, Code::kCount};
        Finish(region, i, nets);
        // Where the run arrives at one of its statements from elsewhere
        // (after a statement of it fell back on its own code, say), it
        // enters there.
        inner_.clear();
        for (const std::int32_t e : begins) {
            if (e != i && entry_[static_cast<std::size_t>(e)]) {
                // It finds the variables made before it above those it checks.
                const std::int32_t deepest =
                    std::max(0, region.deepest + nets[static_cast<std::size_t>(e - i)]);
                inner_.push_back({at[static_cast<std::size_t>(e - i)], k - e, deepest, Code::kCount});
            }
        }
        return k - i;
    }

    // The end of an expression's steps, at element end: its last store or
    // push ends it, or a jump there, which is also where a jump to the
    // elements behind its last statement goes (arrived).
    void End(std::int32_t end, bool arrived) {
        CExpressionStep& last = out_.steps.back();
        if (last.kind == CExpressionStep::kPush) return;
        if (last.kind == CExpressionStep::kStore && !arrived) {
            last.kind = CExpressionStep::kStoreEnd;
            return;
        }
        out_.steps.push_back({CExpressionStep::kJump, 0, 0, end});
        out_.resumes.push_back(end);
    }

    // The deepest variable that an expression from element i on uses, of
    // those there at its start: a step's depth less the variables made
    // before it (nets, per element from i on; none where empty), and for a
    // drop, the last variable it takes off.
    void Finish(CExpression& expression, std::int32_t i, const std::vector<std::int32_t>& nets) const {
        std::int32_t deepest = 0;
        for (std::size_t k = static_cast<std::size_t>(expression.first); k < out_.steps.size(); ++k) {
            const CExpressionStep& step = out_.steps[k];
            const auto from = static_cast<std::size_t>(out_.resumes[k] - i);
            const std::int32_t made = from < nets.size() ? nets[from] : 0;
            const bool variable =
                step.kind == CExpressionStep::kVariable || step.kind == CExpressionStep::kTake ||
                step.kind == CExpressionStep::kStore || step.kind == CExpressionStep::kStoreEnd ||
                step.kind == CExpressionStep::kTestVariable ||
                (step.kind >= CExpressionStep::kPlus && (step.kind - CExpressionStep::kPlus) % 3 == 1);
            if (variable) deepest = std::max(deepest, step.operand - made);
            if (step.kind == CExpressionStep::kUpdate) deepest = std::max(deepest, step.variable - made);
            if (step.kind == CExpressionStep::kDrop) deepest = std::max(deepest, step.operand - made - 1);
        }
        expression.deepest = deepest;
    }
    // The orders in which comparison op holds (CExpressionStep::holds); none
    // for the other operations.
    static std::uint8_t Holding(Operation op) {
        switch (op) {
        case Operation::FDO_equal:
            return kEqualOrder;
        case Operation::FDO_unequal:
            return kAnyOrder ^ kEqualOrder;
        case Operation::FDO_less:
            return kLessOrder;
        case Operation::FDO_lessIs:
            return kLessOrder | kEqualOrder;
        case Operation::FDO_more:
            return kGreaterOrder;
        case Operation::FDO_moreIs:
            return kGreaterOrder | kEqualOrder;
        default:
            return 0;
        }
    }
    // The step of operation op with its right operand popped; the steps with
    // it a variable and a constant follow.
    static CExpressionStep::Kind OperationStep(Operation op) {
#define POLYTRAN_STEP_OF(name, operation)                                                                    \
    if (op == Operation::operation) return CExpressionStep::k##name;
        POLYTRAN_EXPRESSION_OPERATIONS(POLYTRAN_STEP_OF)
#undef POLYTRAN_STEP_OF
        return CExpressionStep::kTest; // a comparison
    }

    // Runs of loads and operations worked as numbers where they save
    // instructions; each keeps its first instruction's code to fall back on.
    void FindExpressions() {
        for (std::int32_t i = 0; i < n_;) {
            CExpression expression;
            const std::int32_t length = starts_[static_cast<std::size_t>(i)] ? Region(i, expression) : 0;
            if (length == 0) {
                ++i;
                continue;
            }
            Enter(i, expression);
            for (const CExpression& inner : inner_) Enter(i + length - inner.length, inner);
            i += length;
        }
    }
    // Instruction i runs expression.
    void Enter(std::int32_t i, CExpression expression) {
        CInstruction& instruction = out_.instructions[static_cast<std::size_t>(i)];
        // A number unit's first instruction keeps the deepest variable in its target, which now
        // says which expression it is: the expression falls back on the unit's general way.
        const auto code = static_cast<std::size_t>(instruction.code);
        expression.fallback = code < NumberUnitTable::kCodes && kNumberUnits.unit[code] != Code::kCount
                                  ? kNumberUnits.unit[code]
                                  : instruction.code;
        instruction.target = static_cast<std::int32_t>(out_.expressions.size());
        out_.expressions.push_back(expression);
        instruction.code = Code::kExpression;
    }

    void Fuse() {
        entry_ = Entries();
        const std::vector<bool>& entry = entry_;
        starts_.assign(static_cast<std::size_t>(n_) + 1, true);
        std::vector<ShapeMask> shapes(static_cast<std::size_t>(n_));
        ShapeMask starts = 0; // the shapes a unit starts with
        for (const Pattern& pattern : kPatterns)
            starts = static_cast<ShapeMask>(starts | Bit(pattern.shapes[0]));
        for (std::int32_t i = 0; i < n_; ++i) shapes[static_cast<std::size_t>(i)] = ShapesOf(Element(i));
        for (std::int32_t i = 0; i < n_;) {
            const Pattern* pattern = nullptr;
            const std::size_t length =
                (shapes[static_cast<std::size_t>(i)] & starts) != 0 ? Match(i, entry, shapes, pattern) : 0;
            if (length == 0) {
                ++i;
                continue;
            }
            // The unit's elements keep their own instructions, which it reads.
            out_.instructions[static_cast<std::size_t>(i)].code = pattern->unit;
            for (std::size_t k = 1; k < length; ++k) starts_[static_cast<std::size_t>(i) + k] = false;
            i += static_cast<std::int32_t>(length);
        }
    }
};

} // namespace

void Compile(const CProgram& program, bool fuse, CCompiled_Code& out) {
    CCompiler(program, fuse, out).Run(program);
}
