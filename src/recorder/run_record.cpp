/*
 * Records a run of the interpreter so that a cursor can later walk its steps in both directions.
 * During the run only the element index of each step, the values read, the steps that printed and
 * some snapshots are kept. On demand, a stretch of steps is run again from a snapshot with the
 * kept inputs, and an observer writes down each change as words; this is a window. The cursor
 * applies or undoes those words on a state of value numbers. Begin comes first, then Next before
 * an element runs, and End or Fail closes the record.
 */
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

void CWindow::Value(std::uint32_t v, CPolynomial& out) const {
    // A value is a slice of terms, which holds exponent and coefficient alternately. With first =
    // 6, term 1 has its exponent at terms[8] and its coefficient at terms[9].
    const CValue_Terms& value = values[v];
    out.Clear();
    // The room is made before the two pointers are taken, and the count is set only once the terms
    // are written.
    out.Reserve(value.count);
    std::int32_t* exponents = out.Exponents();
    std::int32_t* coefficients = out.Coefficients();
    for (std::int32_t i = 0; i < value.count; ++i) {
        exponents[i] = terms[value.first + 2 * static_cast<std::size_t>(i)];
        coefficients[i] = terms[value.first + 2 * static_cast<std::size_t>(i) + 1];
    }
    out.SetCount(value.count);
}

CText& CWindow::Print(std::uint32_t v, CText& out) const {
    CPolynomial value;
    Value(v, value);
    return value.Print(out);
}

std::uint32_t CWindow::NewValue(const CPolynomial& value) {
    // Zero is not stored: it has the fixed number 0, which Track, Completed and Apply also give to
    // a new variable.
    if (value.IsZero()) return 0;
    // A value number must fit into the operand of a change word. The test comes before anything is
    // appended, so this throw leaves the window as it was.
    if (values.size() >= kMaxOperand ||
        terms.size() / 2 + static_cast<std::size_t>(value.Count()) >= kMaxOperand)
        throw std::bad_alloc(); // more than a window can name
    const auto at = static_cast<std::uint32_t>(terms.size());
    const std::int32_t* exponents = value.Exponents();
    const std::int32_t* coefficients = value.Coefficients();
    for (std::int32_t i = 0; i < value.Count(); ++i) {
        terms.push_back(exponents[i]);
        terms.push_back(coefficients[i]);
    }
    values.push_back({at, value.Count()});
    return static_cast<std::uint32_t>(values.size() - 1);
}

// ---------------------------------------------------------------------------
// What the run names, taken when it begins.

// The identifier a CreateVar element declares: the one read just before the
// element's lexeme, after "new" or among a function's parameters; -1 for a
// variable the program has no name for (the value a switch compares).
std::int32_t CRun_Record::DeclaredName(const CProgram& program, const CCode_Element& element) const {
    // At yields null outside the table, so an element too near the start of the source gets -1.
    // For "new x" with "new" at lexeme 4 and x at 5, the element's lexeme is 6.
    const CLexeme* name = program.lexemes.At(element.lexeme - 1);
    const CLexeme* before = program.lexemes.At(element.lexeme - 2);
    if (name == nullptr || before == nullptr || name->code != terminal::kIdentifier) return -1;
    const bool declares = before->code == terminal::kNew || before->code == terminal::kOpenParen ||
                          before->code == terminal::kComma;
    return declares ? name->index : -1;
}

namespace {

// Per lexeme, the "{" of the innermost block around it (-1: none), found
// with a stack of the blocks open.
std::vector<std::int32_t> EnclosingBlocks(const CProgram& program) {
    // For "{ a { b } c }", lexemes 0 to 6, the result is -1, 0, 0, 2, 0, 0, -1.
    std::vector<std::int32_t> enclosing(static_cast<std::size_t>(program.lexemes.Count()), -1);
    std::vector<std::int32_t> open;
    for (std::int32_t i = 0; i < program.lexemes.Count(); ++i) {
        const std::int32_t code = program.lexemes[i]->code;
        // A "}" closes its block before its own entry is written, and a "{" opens one only
        // afterwards, so both braces belong to the block outside. A "}" without a partner is
        // passed over.
        if (code == terminal::kCloseBrace && !open.empty()) open.pop_back();
        enclosing[static_cast<std::size_t>(i)] = open.empty() ? -1 : open.back();
        if (code == terminal::kOpenBrace) open.push_back(i);
    }
    return enclosing;
}

// What an element that runs does to what a record keeps as the run goes.
EEffect EffectOf(const CCode_Element& element) {
    const bool moves = element.value != 0; // a jump or a block end that moves no variable does nothing
    switch (element.operation) {
    case Operation::FDO_CreateVar:
        return EEffect::kCreate;
    case Operation::FDO_DeleteVar:
        return moves ? EEffect::kDelete : EEffect::kNone;
    case Operation::FDO_jmp_var:
        return moves ? EEffect::kJumpVariables : EEffect::kNone;
    case Operation::FDO_call_function:
        return EEffect::kCall;
    case Operation::FDO_end_function:
        return EEffect::kEndFunction;
    case Operation::FDO_output:
        return EEffect::kPrint;
    case Operation::FDO_input:
        return EEffect::kInput;
    // Assignments land here too. The record follows only which variables and calls exist, not
    // their values, which a replay works out again.
    default:
        return EEffect::kNone;
    }
}

} // namespace

// Where the interpreter that replays the run stands: after step at, with
// element pc to run next, next_input values read, the stores of that shape.
struct CRun_Record::CReplay {
    CInterpreter interpreter;
    bool valid = false;
    std::int64_t at = 0;
    std::int32_t pc = 0;
    std::size_t next_input = 0;
    CShape shape;
};

// These are defaulted here because CReplay, which replay_ owns, is a complete type only from this
// point on.
CRun_Record::CRun_Record() = default;
CRun_Record::~CRun_Record() = default;
CRun_Record::CRun_Record(CRun_Record&&) noexcept = default;
CRun_Record& CRun_Record::operator=(CRun_Record&&) noexcept = default;

void CRun_Record::Begin(const CInterpreter&, const CProgram& program) {
    *this = CRun_Record();
    // Only the pointer is kept, and Build runs this program again and reads its constants, so the
    // program has to outlive the record unchanged.
    program_ = &program;
    const std::vector<std::int32_t> enclosing = EnclosingBlocks(program);
    code_.reserve(static_cast<std::size_t>(program.code.Count()));
    declared_.reserve(static_cast<std::size_t>(program.code.Count()));
    blocks_.reserve(static_cast<std::size_t>(program.code.Count()));
    for (std::int32_t i = 0; i < program.code.Count(); ++i) {
        const CCode_Element& element = *program.code[i];
        code_.push_back(element);
        const bool creates = element.operation == Operation::FDO_CreateVar;
        effects_.push_back(EffectOf(element));
        declared_.push_back(creates ? DeclaredName(program, element) : -1);
        // For a lexeme of 0 the cast turns -1 into a huge number, which then fails the size test
        // below and gives -1.
        const auto name = static_cast<std::size_t>(element.lexeme - 1);
        blocks_.push_back(creates && name < enclosing.size() ? enclosing[name] : -1);
    }
    block_lines_.reserve(static_cast<std::size_t>(program.lexemes.Count()));
    for (std::int32_t i = 0; i < program.lexemes.Count(); ++i)
        block_lines_.push_back(program.lexemes[i]->line);
    for (std::int32_t i = 0; i < program.identifiers.Count(); ++i) {
        const CText& name = *program.identifiers[i];
        identifiers_.emplace_back(name.Data(), static_cast<std::size_t>(name.Length()));
    }
    for (std::int32_t f = 0; f < program.functions.Count(); ++f) functions_.push_back(*program.functions[f]);
    // Up to 65536 elements the largest index is 65535 and fits 16 bits. From 65537 on, each step
    // also needs a high half.
    wide_ = program.code.Count() > 1 << 16;
    // A snapshot at step 0 is there from the start, so Build finds one for any window and
    // TakeSnapshot has one to measure from.
    snapshots_.push_back({0, 0, CShape(), CRun_Point()});
}

// ---------------------------------------------------------------------------
// Keeping the steps: the element, and what cannot be worked out again.

void CRun_Record::Track(const CInterpreter& interpreter, std::int32_t pc, CShape& shape) const {
    // Brings shape into line with the stores after element pc ran, by comparing counts instead of
    // using effects_. It serves the steps a replay passes before its window, where no change words
    // are written.
    const auto variables = static_cast<std::size_t>(interpreter.variable_storage.count);
    const auto at = static_cast<std::size_t>(pc);
    if (shape.variables.size() > variables) shape.variables.resize(variables);
    while (shape.variables.size() < variables) shape.variables.push_back({0, declared_[at], blocks_[at]});
    const auto frames = static_cast<std::size_t>(interpreter.function_stack.count);
    // One element enters or leaves at most one call, so a single frame is dropped or added.
    if (shape.frames.size() > frames) shape.frames.pop_back();
    if (shape.frames.size() < frames)
        shape.frames.push_back({code_[at].value, pc, static_cast<std::int32_t>(variables)});
}

// Whether the record has room for one more step: the budget, and a piece
// for it.
bool CRun_Record::Room() {
    if (full_) return false;
    if (held_ == kMaxSteps) {
        full_ = true;
        return false;
    }
    // The mask takes the place within a piece, which needs kPieceSteps to be a power of two. A
    // place other than 0 means that the current piece has already been allocated.
    if ((static_cast<std::size_t>(held_) & (kPieceSteps - 1)) != 0) return true;
    try {
        low_.emplace_back(new std::uint16_t[kPieceSteps]);
        if (wide_) high_.emplace_back(new std::uint16_t[kPieceSteps]);
    } catch (const std::bad_alloc&) {
        // The record keeps the steps before; the run goes on without it.
        full_ = true;
        return false;
    }
    return true;
}

// A step begins with element pc: it is kept while the budget lasts.
inline void CRun_Record::Announce(std::int32_t pc) {
    // steps_run_ goes on counting when the record is full, while held_ counts only the steps kept.
    // last_ is set in both cases, because Flush and Fail need the element even if it was not
    // stored.
    ++steps_run_;
    last_ = pc;
    const std::size_t at = static_cast<std::size_t>(held_) & (kPieceSteps - 1);
    // Room is asked only at the start of a piece, at the budget or when full; the usual step gets
    // by with this test.
    if ((full_ || at == 0 || held_ == kMaxSteps) && !Room()) {
        last_held_ = false;
        return;
    }
    // The index is split into halves: 70000 is stored as 4464 here and 1 in the high piece.
    low_.back()[at] = static_cast<std::uint16_t>(pc);
    if (wide_) high_.back()[at] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(pc) >> 16);
    ++held_;
    last_held_ = true;
}

// The step begun last has run: what it did to the variables and the calls,
// what it printed, and the value it read, from the stores (interpreter; it
// is an input only where the stores stand right behind it).
void CRun_Record::Completed(const CInterpreter* interpreter) {
    // Once a step is missing, the shape can no longer be followed, so nothing more is tracked.
    if (!last_held_ || full_) return;
    const auto at = static_cast<std::size_t>(last_);
    const std::int32_t operand = code_[at].value;
    std::vector<CVariable>& variables = shape_.variables;
    try {
        switch (effects_[at]) {
        case EEffect::kNone:
            break;
        case EEffect::kCreate:
            variables.push_back({0, declared_[at], blocks_[at]});
            break;
        case EEffect::kDelete:
            // A negative count deletes nothing. A count above the number of variables means that
            // the shape has gone wrong, so the record stops here.
            if (static_cast<std::size_t>(std::max(operand, 0)) > variables.size()) return GiveUp();
            variables.resize(variables.size() - static_cast<std::size_t>(std::max(operand, 0)));
            break;
        case EEffect::kJumpVariables:
            // The operand is a signed change in the number of variables. It is widened before the
            // sign is turned, since the smallest 32-bit value has no positive counterpart, and the
            // removal is capped at what exists.
            if (operand < 0) {
                variables.resize(variables.size() -
                                 std::min(variables.size(),
                                          static_cast<std::size_t>(-static_cast<std::int64_t>(operand))));
            } else {
                variables.resize(variables.size() + static_cast<std::size_t>(operand), CVariable());
            }
            break;
        case EEffect::kCall:
            shape_.frames.push_back({operand, last_, static_cast<std::int32_t>(variables.size())});
            break;
        case EEffect::kEndFunction:
            if (!shape_.frames.empty()) shape_.frames.pop_back();
            break;
        case EEffect::kPrint:
            // Announce has already counted this step, so held_ is its number, counting from 1. The
            // list therefore stays ascending, as the binary search in PrintedBy needs.
            print_steps_.push_back(held_);
            break;
        case EEffect::kInput:
            // Flush passes null because the stores have moved on since; an input in the middle of
            // the log has lost its value.
            if (interpreter == nullptr) return GiveUp();
            input_steps_.push_back(held_);
            try {
                // The value just read lies on top of the operand stack.
                inputs_.push_back(*interpreter->operand_stack.At(interpreter->operand_stack.count - 1));
            } catch (const std::bad_alloc&) {
                // A step whose value is lost cannot be replayed: it goes.
                input_steps_.pop_back();
                --held_;
                throw;
            }
            break;
        }
    } catch (const std::bad_alloc&) {
        full_ = true;
    }
}

// What the elements did disagrees with the stores (a fault of the record's
// own): the steps since they last agreed are given up, and the run goes on
// unrecorded.
void CRun_Record::GiveUp() {
    // agreed_ is the last step at which Next found the shape and the stores of equal size.
    held_ = agreed_;
    full_ = true;
}

// The steps the run wrote into the log since the last Next: each has run
// but the last.
void CRun_Record::Flush() {
    // log is the write position in log_buffer_, and null before the first Next and after End or
    // Fail.
    if (log == nullptr) return;
    const std::int64_t* e = log_buffer_.data();
    const std::int64_t* const end = log;
    const EEffect* const effects = effects_.data();
    while (e != end) {
        // An entry in the log proves that the element before it has run, so that one is completed
        // first. The element of the last entry stays open for the caller.
        if (effects[static_cast<std::size_t>(last_)] != EEffect::kNone) Completed(nullptr);
        Announce(static_cast<std::int32_t>(*e++));
        // The usual way: steps that change nothing kept, inside a piece.
        std::size_t at = static_cast<std::size_t>(held_) & (kPieceSteps - 1);
        // The short way below writes low halves only, into an existing piece, and only for steps
        // that are being kept.
        if (!last_held_ || wide_ || at == 0) continue; // at 0, a new piece first
        std::uint16_t* const piece = low_.back().get();
        // The stretch ends with the piece, the log or the budget, whichever comes first.
        const std::size_t room = std::min<std::size_t>({kPieceSteps - at, static_cast<std::size_t>(end - e),
                                                        static_cast<std::size_t>(kMaxSteps - held_)});
        std::int32_t last = last_;
        const std::size_t first = at;
        // The loop stops behind an element that has an effect. That element is already stored, and
        // the outer loop completes it when it takes the next entry.
        for (const std::size_t stop = at + room;
             at < stop && effects[static_cast<std::size_t>(last)] == EEffect::kNone; ++at) {
            last = static_cast<std::int32_t>(*e++);
            piece[at] = static_cast<std::uint16_t>(last);
        }
        // This must be up to date before Completed runs again, as the numbers of printing and
        // reading steps are taken from held_.
        held_ += static_cast<std::int64_t>(at - first);
        steps_run_ += static_cast<std::int64_t>(at - first);
        last_ = last;
    }
    log = log_buffer_.data();
    log_end = log;
}

void CRun_Record::Next(const CInterpreter& interpreter, std::int32_t pc) {
    // The order matters: the logged steps are settled first, then the last one against the stores
    // as they stand now, and only then is pc announced as a new step.
    Flush();
    if (last_ >= 0) Completed(&interpreter);
    if (!full_ && last_held_) {
        // What the elements did agrees with the stores.
        if (static_cast<std::size_t>(interpreter.variable_storage.count) != shape_.variables.size() ||
            static_cast<std::size_t>(interpreter.function_stack.count) != shape_.frames.size()) {
            GiveUp();
        } else {
            agreed_ = held_;
            // Taken before pc is announced, so the snapshot stands after step held_ with pc as the
            // element to run next.
            if (held_ >= next_snapshot_) TakeSnapshot(interpreter, pc);
        }
    }
    Announce(pc);
    // The next steps go into the log, up to the budget; an input ends it
    // early, so that the value it read is taken here.
    if (log_buffer_.empty()) log_buffer_.resize(kLogSteps);
    log = log_buffer_.data();
    // With 10 steps left in the budget the log gets at most 10 entries, so it cannot run past the
    // budget. A full record only counts steps and uses the whole log.
    const std::int64_t room = full_ ? kLogSteps : std::min<std::int64_t>(kLogSteps, kMaxSteps - held_);
    log_end = log + room;
}

void CRun_Record::TakeSnapshot(const CInterpreter& interpreter, std::int32_t pc) {
    // The snapshots take no more room than a term for every step.
    auto size =
        static_cast<std::int64_t>(interpreter.operand_stack.count + interpreter.variable_storage.count +
                                  interpreter.function_stack.count);
    for (const CPolynomial* p = interpreter.operand_stack.Begin(); p != interpreter.operand_stack.End(); ++p)
        size += p->Count();
    for (const CPolynomial* p = interpreter.variable_storage.Begin(); p != interpreter.variable_storage.End();
         ++p)
        size += p->Count();
    const std::int64_t last = snapshots_.back().step;
    // If the last snapshot is at step 1000 and the state has size 5000, step 3000 is too early:
    // only 2000 steps have passed, and the next try is put off to step 6000.
    if (Steps() - last < size) {
        next_snapshot_ = last + size;
        return;
    }
    // Set before the attempt, so that a failed one is not repeated at the very next call.
    next_snapshot_ = Steps() + kSnapshotSteps;
    try {
        // The number of inputs read so far tells a replay which kept value the next input element
        // gets.
        CSnapshot snapshot{Steps(), inputs_.size(), shape_, CRun_Point()};
        interpreter.Save(pc, snapshot.point);
        snapshots_.push_back(std::move(snapshot));
    } catch (const std::bad_alloc&) {
        // Without it, the steps are reached from the one before.
    }
}

void CRun_Record::End(const CInterpreter& interpreter) {
    Flush();
    // No Next follows the last element, so its effects are taken from the final stores here.
    if (last_ >= 0) Completed(&interpreter);
    log = log_end = nullptr;
    end_ = EEnd::kCompleted;
}

void CRun_Record::Fail(const CInterpreter&, const CFailure* failure) {
    // Flush completes the steps before the last but not the last itself, so the failing element
    // leaves no effect in the shape.
    Flush(); // the last step is the failing one
    log = log_end = nullptr;
    // A null failure stands for memory running out.
    end_ = failure != nullptr ? EEnd::kFailed : EEnd::kOutOfMemory;
    failed_element_ = last_;
    try {
        // If copying the message runs out of memory, the record keeps how the run ended, without
        // the text.
        if (failure != nullptr) failure_ = failure->Message();
    } catch (const std::bad_alloc&) {
    }
}

// Counts the printing steps up to and including k. With prints at steps 3, 7 and 12, k = 7 gives 2
// and k = 6 gives 1.
std::int64_t CRun_Record::PrintedBy(std::int64_t k) const {
    return std::upper_bound(print_steps_.begin(), print_steps_.end(), k) - print_steps_.begin();
}

std::int64_t CRun_Record::ReadBy(std::int64_t k) const {
    return std::upper_bound(input_steps_.begin(), input_steps_.end(), k) - input_steps_.begin();
}

std::int64_t CRun_Record::SnapshotBefore(std::int64_t k) const {
    // Finds the first snapshot behind k and steps back one. With snapshots at 0, 500 and 900, both
    // k = 500 and k = 899 give 500.
    auto after = std::upper_bound(snapshots_.begin(), snapshots_.end(), k,
                                  [](std::int64_t step, const CSnapshot& s) { return step < s.step; });
    return after == snapshots_.begin() ? 0 : std::prev(after)->step;
}

// ---------------------------------------------------------------------------
// A window: the elements run again from where the replay stands or from the
// nearest snapshot, the steps before the window only followed, the steps in
// it kept change by change.

namespace {

// Thrown from the observer to end a replay whose window is full.
struct CWindow_Full {};

} // namespace

// Watches a replay and fills one window. An element counts as run when the next one is announced
// or the run ends. Up to the window's first step only the shape is followed; right before that
// step the whole state is captured; from then on Keep writes the changes of each step. Done,
// Announced and Shape tell Build where the interpreter stands afterwards.
class CWindow_Builder final : public CRun_Observer {
public:
    CWindow_Builder(const CRun_Record& record, std::int64_t at, const CShape& shape, CWindow& window,
                    std::int64_t last)
        : record_(record), window_(window), shape_(shape), done_(at), last_(last),
          constants_(static_cast<std::size_t>(record.program_->constants.Count()), -1) {}

    std::int64_t Done() const { return done_; }
    std::int32_t Announced() const { return running_; }
    // Inside the window shape_ is no longer updated, and the variables and frames of state_ take
    // its place.
    CShape Shape() const { return done_ >= window_.first ? CShape{state_.variables, state_.frames} : shape_; }

    void Begin(const CInterpreter&, const CProgram&) override {}
    void Next(const CInterpreter& interpreter, std::int32_t pc) override {
        const std::int32_t ran = running_;
        running_ = pc;
        if (ran >= 0) Ran(interpreter, ran);
        // Also holds at the first call when the replay already stands right before the window,
        // with no element run yet.
        if (done_ == window_.first - 1) Capture(interpreter);
        // Ends the window early once its values take too many terms, but not before it has one
        // step. The throw comes before pc runs, so the interpreter stands between two elements and
        // can go on from pc later.
        if (done_ >= window_.first && done_ < last_ &&
            static_cast<std::int64_t>(window_.terms.size() / 2) >= kWindowTerms) {
            throw CWindow_Full();
        }
    }
    void End(const CInterpreter& interpreter) override {
        if (running_ >= 0) Ran(interpreter, running_);
        // Without a running element, a second End changes nothing.
        running_ = -1;
    }
    void Fail(const CInterpreter&, const CFailure*) override {}

    // The failing element, kept as a step that changes nothing.
    void KeepFailure() {
        Change(EChange::kFail, 0);
        CloseStep();
    }

private:
    const CRun_Record& record_;
    CWindow& window_;
    CShape shape_; // before the window
    CState state_; // in it
    std::int64_t done_;
    std::int64_t last_;
    std::int32_t running_ = -1;
    std::vector<std::int32_t> constants_; // per constant, its value number once used, or -1

    void Ran(const CInterpreter& interpreter, std::int32_t pc) {
        ++done_;
        if (done_ >= window_.first) {
            Keep(interpreter, pc);
        } else {
            record_.Track(interpreter, pc, shape_);
        }
    }
    void Capture(const CInterpreter& interpreter) {
        CState& start = window_.start;
        for (const CPolynomial* p = interpreter.operand_stack.Begin(); p != interpreter.operand_stack.End();
             ++p)
            start.stack.push_back(window_.NewValue(*p));
        // Names and blocks come from the shape followed so far, the values from the stores; the
        // two must have the same order and count.
        start.variables = shape_.variables;
        for (std::size_t i = 0; i < start.variables.size(); ++i)
            start.variables[i].value =
                window_.NewValue(*interpreter.variable_storage.At(static_cast<std::int32_t>(i)));
        start.frames = shape_.frames;
        state_ = start;
    }
    void Change(EChange kind, std::uint32_t operand) { window_.changes.push_back(Word(kind, operand)); }
    void Words(std::uint32_t a, std::uint32_t b) {
        window_.changes.push_back(a);
        window_.changes.push_back(b);
    }
    void CloseStep() {
        const std::uint32_t* begin =
            window_.changes.data() + (window_.ends.empty() ? 0 : window_.ends.back());
        // The words just written are run through the same Apply the cursor uses, so state_ follows
        // exactly what a reader will rebuild. The step begins where the one before ended.
        Apply(state_, begin, window_.changes.data() + window_.changes.size());
        window_.ends.push_back(static_cast<std::uint32_t>(window_.changes.size()));
    }
    std::uint32_t ConstantValue(std::int32_t index) {
        // A constant is stored once in a window, however often a loop writes it. A zero constant
        // gets number 0, which still differs from the -1 of an unused one.
        std::int32_t& kept = constants_[static_cast<std::size_t>(index)];
        if (kept < 0)
            kept = static_cast<std::int32_t>(window_.NewValue(record_.program_->constants[index]->value));
        return static_cast<std::uint32_t>(kept);
    }
    void Keep(const CInterpreter& interpreter, std::int32_t pc);
};

// Works out what element pc did by comparing state_, which still shows the state before the step,
// with the interpreter's stores, which show the one after. Nothing touches state_ until CloseStep,
// so the parts below can read the old values in any order.
void CWindow_Builder::Keep(const CInterpreter& interpreter, std::int32_t pc) {
    const CCode_Element& element = record_.code_[static_cast<std::size_t>(pc)];
    const Operation op = element.operation;
    const COperationFacts& facts = *operation::Facts(op);
    const CValue_Store<CPolynomial>& stack = interpreter.operand_stack;
    const std::size_t before = state_.stack.size();
    const std::size_t variables = state_.variables.size();
    const std::size_t frames = state_.frames.size();
    const auto pops = static_cast<std::size_t>(facts.pops);
    // With 5 values before, 2 taken and 4 afterwards, 3 were left untouched and 1 was pushed.
    const std::size_t kept = before - pops; // the values under the ones taken
    const auto after = static_cast<std::size_t>(stack.count);
    const auto variables_after = static_cast<std::size_t>(interpreter.variable_storage.count);
    const auto frames_after = static_cast<std::size_t>(interpreter.function_stack.count);
    if (before < pops || after < kept) throw CReplay_Differs();
    // The place of a variable goes into an operand and must fit there.
    if (std::max(variables, variables_after) >= kMaxOperand) throw std::bad_alloc();
    std::uint32_t popped = 0;
    // Values are taken from the top down, so popped ends up as the deepest one taken. Each word
    // carries its value, which Undo needs to put it back.
    for (std::size_t i = 0; i < pops; ++i) {
        popped = state_.stack[before - 1 - i];
        Change(EChange::kPop, popped);
    }
    if (op == Operation::FDO_read) {
        // The element counts variables from the newest: with 5 variables, a value of 1 means place
        // 3.
        const std::size_t place = variables - 1 - static_cast<std::size_t>(element.value);
        Change(EChange::kAssign, static_cast<std::uint32_t>(place));
        // The old value first, then the new one: Undo reads the first and Apply the second.
        Words(state_.variables[place].value, popped);
    }
    const auto at = static_cast<std::size_t>(pc);
    for (std::size_t v = variables; v < variables_after; ++v) {
        // Name and block are stored one higher, so that -1 becomes 0 in an unsigned word; Apply
        // and Undo subtract it again.
        Change(EChange::kCreate, static_cast<std::uint32_t>(record_.declared_[at] + 1));
        window_.changes.push_back(static_cast<std::uint32_t>(record_.blocks_[at] + 1));
    }
    // Deleted from the newest down, each with its value, name and block, since Undo has nothing
    // else to rebuild it from.
    for (std::size_t v = variables; v > variables_after; --v) {
        const CVariable& variable = state_.variables[v - 1];
        Change(EChange::kDelete, variable.value);
        Words(static_cast<std::uint32_t>(variable.name + 1), static_cast<std::uint32_t>(variable.block + 1));
    }
    if (frames_after > frames) {
        Change(EChange::kEnter, static_cast<std::uint32_t>(element.value));
        Words(static_cast<std::uint32_t>(pc), static_cast<std::uint32_t>(variables));
    } else if (frames_after < frames) {
        const CFrame& frame = state_.frames.back();
        Change(EChange::kLeave, static_cast<std::uint32_t>(frame.function));
        Words(static_cast<std::uint32_t>(frame.call), static_cast<std::uint32_t>(frame.variables));
    }
    if (op == Operation::FDO_output) Change(EChange::kPrint, popped);
    if (op == Operation::FDO_stop) Change(EChange::kStop, 0);
    const std::size_t pushed = after - kept;
    for (std::size_t i = 0; i < pushed; ++i) {
        std::uint32_t value = 0;
        // Copies of a variable or constant reuse its value number, so they add no terms to the
        // window.
        if (op == Operation::FDO_write) {
            value = state_.variables[variables - 1 - static_cast<std::size_t>(element.value)].value;
        } else if (op == Operation::FDO_writeConst) {
            value = ConstantValue(element.value);
        } else if (op == Operation::FDO_get_result) {
            // With 6 variables before the step and 2 values pushed, these are places 4 and 5, read
            // from state_ even if the step removed them.
            value = state_.variables[variables - pushed + i].value; // the deepest parameter first
        } else {
            value = window_.NewValue(*stack.At(static_cast<std::int32_t>(kept + i)));
            if (op == Operation::FDO_input) Change(EChange::kRead, value);
        }
        Change(EChange::kPush, value);
    }
    CloseStep();
}

std::shared_ptr<const CWindow> CRun_Record::Build(std::int64_t first) const {
    auto window = std::make_shared<CWindow>();
    window->first = first;
    const std::int64_t last = std::min(Steps(), first + kWindowSteps - 1);
    // A failing last step is left out of the replay and added by KeepFailure.
    const bool fails = Failed(last); // the failing element is not run again
    const std::int64_t run_to = fails ? last - 1 : last;
    auto snapshot =
        std::prev(std::upper_bound(snapshots_.begin(), snapshots_.end(), first - 1,
                                   [](std::int64_t step, const CSnapshot& s) { return step < s.step; }));
    if (replay_ == nullptr) replay_ = std::make_unique<CReplay>();
    CReplay& replay = *replay_;
    // The replay goes on from where it stands if that is no further from the window than the
    // snapshot is, and not beyond its start. For first = 2001 and a snapshot at 1500, a replay at
    // 1800 is reused, while one at 1200 or 2500 is restored.
    if (!replay.valid || replay.at < snapshot->step || replay.at > first - 1) {
        replay.interpreter.Restore(snapshot->point);
        replay.at = snapshot->step;
        replay.pc = snapshot->point.pc;
        replay.next_input = snapshot->inputs;
        replay.shape = snapshot->shape;
    }
    // Stays false if anything but a full window throws below, so the next Build starts from a
    // snapshot again.
    replay.valid = false;
    CWindow_Builder builder(*this, replay.at, replay.shape, *window, run_to);
    replay.interpreter.SetObserver(&builder);
    bool stands = true;
    try {
        stands =
            replay.interpreter.Resume(*program_, replay.pc, run_to - replay.at, inputs_, replay.next_input);
        // When the interpreter does not stand before a further element, the last one was followed
        // by no Next, and End counts it.
        if (!stands) builder.End(replay.interpreter);
    } catch (const CWindow_Full&) {
    }
    replay.interpreter.SetObserver(nullptr);
    if (stands) {
        replay.at = builder.Done();
        replay.pc = builder.Announced();
        replay.shape = builder.Shape();
        replay.valid = true;
    }
    // Only if the window got as far as the step before the failing one; a window that filled up
    // early leaves it to a later window.
    if (fails && window->Last() == last - 1) builder.KeepFailure();
    // A window holds at least one step, otherwise the loop in WindowOf would not advance.
    if (window->ends.empty()) throw CReplay_Differs();
    return window;
}

void CRun_Record::ForgetWindows() const {
    // A cursor that still holds a window keeps it alive through its shared pointer.
    windows_.clear();
    replay_.reset();
}

std::shared_ptr<const CWindow> CRun_Record::WindowOf(std::int64_t k) const {
    for (std::size_t i = windows_.size(); i-- > 0;) {
        if (windows_[i]->first <= k && k <= windows_[i]->Last()) {
            // The window found moves to the back, so the front is the one unused for longest and
            // the first to be dropped.
            std::rotate(windows_.begin() + static_cast<std::ptrdiff_t>(i),
                        windows_.begin() + static_cast<std::ptrdiff_t>(i) + 1, windows_.end());
            return windows_.back();
        }
    }
    // Windows begin every kWindowSteps steps, or behind one that ended early.
    std::int64_t first = (k - 1) / kWindowSteps * kWindowSteps + 1;
    // If kWindowSteps were 1000, k = 2500 would start at 2001; a kept window that ended early at
    // 2300 moves the start to 2301.
    for (const auto& window : windows_) {
        if (window->Last() < k && window->Last() + 1 > first) first = window->Last() + 1;
    }
    // A window that fills up may end before k, and the next one then begins right behind it.
    for (;;) {
        std::shared_ptr<const CWindow> window = Build(first);
        if (windows_.size() == kWindowsKept) windows_.erase(windows_.begin());
        windows_.push_back(window);
        if (window->Last() >= k) return window;
        first = window->Last() + 1;
    }
}

// ---------------------------------------------------------------------------
// Steps done and undone.

void Apply(CState& state, const std::uint32_t* begin, const std::uint32_t* end) {
    // Words have no fixed size per change: the kind in the first word gives the length, and
    // further words follow it.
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
            state.variables.push_back(
                {0, static_cast<std::int32_t>(operand) - 1, static_cast<std::int32_t>(w[1]) - 1});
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
        // Prints, reads, stops and failures are there for the reader and leave the state as it is.
        default:
            break;
        }
    }
}

void Undo(CState& state, const std::uint32_t* begin, const std::uint32_t* end) {
    // The changes are undone last first.
    std::vector<const std::uint32_t*> changes;
    // Lengths can be read only from the front, so the start of each change is collected before
    // going backwards.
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
            state.variables.push_back(
                {operand, static_cast<std::int32_t>(w[1]) - 1, static_cast<std::int32_t>(w[2]) - 1});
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

// ---------------------------------------------------------------------------
// The cursor.

void CCursor::Hold(std::int64_t k) {
    // Makes the window of step k current while the cursor stays at step_. Value numbers mean
    // something only within their own window, so on a change of window the state is built anew,
    // even though it stands for the same step.
    if (window_ != nullptr && window_->first <= k && k <= window_->Last()) return;
    std::shared_ptr<const CWindow> window = record_->WindowOf(k);
    // The window begins at step_ at the latest, k being step_ or the one after.
    CState state = window->start;
    for (std::int64_t j = window->first; j <= step_; ++j)
        Apply(state, window->ChangesBegin(j), window->ChangesEnd(j));
    // Both are replaced only after the new state is complete, so an exception before this leaves
    // the cursor as it was.
    state_ = std::move(state);
    window_ = std::move(window);
}

const std::uint32_t* CCursor::ChangesBegin(std::int64_t k) {
    Hold(k);
    return window_->ChangesBegin(k);
}

const std::uint32_t* CCursor::ChangesEnd(std::int64_t k) {
    Hold(k);
    return window_->ChangesEnd(k);
}

CText& CCursor::Print(std::uint32_t v, CText& out) const {
    if (window_ != nullptr) return window_->Print(v, out);
    return CPolynomial().Print(out); // before the first step, only [] is named
}

bool CCursor::Forward() {
    if (step_ >= record_->Steps()) return false;
    // Has to come before step_ is raised, because Hold rebuilds the state as of step_.
    Hold(step_ + 1);
    ++step_;
    Apply(state_, window_->ChangesBegin(step_), window_->ChangesEnd(step_));
    return true;
}

bool CCursor::Back() {
    if (step_ <= 0) return false;
    // Undoing a step needs its own words, so the window must contain step_ itself, not just begin
    // behind it.
    Hold(step_);
    Undo(state_, window_->ChangesBegin(step_), window_->ChangesEnd(step_));
    --step_;
    return true;
}

void CCursor::Seek(std::int64_t k) {
    k = std::clamp<std::int64_t>(k, 0, record_->Steps());
    if (k == 0) {
        step_ = 0;
        state_ = CState(); // which names no value but [], in any window
        return;
    }
    // The step right before the window counts as near, since it is the window's start state and
    // can be reached by undoing alone.
    const bool near =
        window_ == nullptr ? step_ == 0 && k == 0 : window_->first - 1 <= k && k <= window_->Last();
    if (!near) {
        // For a far target the steps between are skipped: the cursor is set to the start of the
        // window that holds k and goes forward from there.
        window_ = record_->WindowOf(k);
        state_ = window_->start;
        step_ = window_->first - 1;
    }
    while (step_ < k) Forward();
    while (step_ > k) Back();
}

} // namespace record
