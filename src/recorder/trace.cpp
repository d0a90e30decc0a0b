/*
 * Turns a recorded run into tab-separated text, one line for a step, and writes it to a file. A
 * cursor walks the record from before its first step; each line is built partly from the stores
 * before the step (the changes in words) and partly from those after it (the stack). Writing a
 * line moves the cursor on, so lines must be asked for in step order with the same cursor. A
 * closing line is added where the record holds fewer steps than the run had.
 */
#include "recorder/trace.h"

#include "foundation/dump_file.h"
#include "foundation/text.h"
#include "platform/cp866.h"

namespace record {

namespace {

// The printed form of value v, appended to out.
void AppendValue(const CCursor& cursor, std::uint32_t v, std::string& out) {
    // Value numbers count within a window, so v must come from the cursor's present state or from
    // the changes of a step next to it, not from a number kept while the cursor moved.
    CText printed;
    cursor.Print(v, printed);
    out.append(printed.Data(), static_cast<std::size_t>(printed.Length()));
}

void AppendNumber(std::int64_t n, std::string& out) { out += std::to_string(n); }

void AppendVariable(const CRun_Record& record, std::int32_t name, std::size_t place, std::string& out) {
    // A variable without a name is written by its place alone, as "@3"; the place also tells apart
    // variables that share a name.
    if (name >= 0) out += record.Identifier(name);
    out += '@';
    AppendNumber(static_cast<std::int64_t>(place), out);
}

void AppendFunction(const CRun_Record& record, std::int32_t function, std::string& out) {
    out += record.Identifier(record.FunctionName(function));
}

// The first line of a message in code page 1251 that is not blank, in UTF-8.
void AppendMessage(const std::string& message, std::string& out) {
    // With "\r\n  Error \r\nmore", first is 4 and the line break is found at 10; trimming the
    // space gives last 9, so the five letters are taken. A message that is all blank adds nothing.
    std::size_t first = message.find_first_not_of(" \r\n\t");
    if (first == std::string::npos) return;
    std::size_t last = message.find_first_of("\r\n", first);
    if (last == std::string::npos) last = message.size();
    while (last > first && (message[last - 1] == ' ' || message[last - 1] == '\t')) --last;
    CText line;
    line.Append(message.data(), static_cast<std::int32_t>(first), static_cast<std::int32_t>(last - first));
    line.ToCodePage866();
    for (std::int32_t i = 0; i < line.Length(); ++i) {
        const auto c = static_cast<unsigned char>(line.Data()[i]);
        // A tab inside the message would start a new column of the trace line, so it becomes a
        // space.
        platform::cp866::AppendUtf8(out, c == '\t' ? ' ' : c);
    }
}

// The changes of step k in words, the cursor standing before it.
void AppendChanges(const CRun_Record& record, CCursor& cursor, std::int64_t k, std::string& out) {
    const std::uint32_t* const end = cursor.ChangesEnd(k);
    const CState& state = cursor.State();
    const std::size_t length = out.size();
    // Follows the storage's height through the step, as state stays at the stores before it. With
    // 5 variables, two creations are written "new a@5 b@6", and two deletions "delete b@4 a@3".
    std::size_t variables = state.variables.size();
    // Pushes are never written, so the first creation or deletion still gets its word.
    EChange last = EChange::kPush; // the kind of the change written last, for "new" and "delete" lists
    auto begin_change = [&](EChange kind, const char* word) {
        if (kind == last && (kind == EChange::kCreate || kind == EChange::kDelete)) {
            out += ' ';
        } else {
            // The length at entry tells whether this step has written a change yet, so out may
            // already hold other text.
            if (out.size() != length) out += "; ";
            out += word;
        }
        last = kind;
    };
    for (const std::uint32_t* w = cursor.ChangesBegin(k); w < end; w += Length(KindOf(*w))) {
        const std::uint32_t operand = OperandOf(*w);
        switch (KindOf(*w)) {
        case EChange::kCreate:
            begin_change(EChange::kCreate, "new ");
            // Names are stored plus 1, so 0 becomes -1, a variable with no name.
            AppendVariable(record, static_cast<std::int32_t>(operand) - 1, variables++, out);
            break;
        case EChange::kDelete:
            begin_change(EChange::kDelete, "delete ");
            AppendVariable(record, static_cast<std::int32_t>(w[1]) - 1, --variables, out);
            break;
        case EChange::kAssign:
            begin_change(EChange::kAssign, "");
            // The name is looked up in the stores before the step, so the place must exist there
            // already.
            AppendVariable(record, state.variables[operand].name, operand, out);
            out += " = ";
            AppendValue(cursor, w[2], out);
            break;
        case EChange::kEnter:
            begin_change(EChange::kEnter, "call ");
            AppendFunction(record, static_cast<std::int32_t>(operand), out);
            out += " from ";
            AppendNumber(w[1], out);
            break;
        case EChange::kLeave:
            begin_change(EChange::kLeave, "return from ");
            AppendFunction(record, static_cast<std::int32_t>(operand), out);
            out += " to ";
            // The run goes on behind the call element: a call at 17 reads "from 17" on entry and
            // "to 18" on return.
            AppendNumber(static_cast<std::int64_t>(w[1]) + 1, out);
            break;
        case EChange::kPrint:
            begin_change(EChange::kPrint, "print ");
            AppendValue(cursor, operand, out);
            break;
        case EChange::kRead:
            begin_change(EChange::kRead, "input ");
            AppendValue(cursor, operand, out);
            break;
        case EChange::kStop:
            begin_change(EChange::kStop, "stop");
            break;
        case EChange::kFail:
            begin_change(EChange::kFail, "failed: ");
            if (record.Ending() == EEnd::kOutOfMemory) {
                out += "out of memory";
            } else {
                AppendMessage(record.FailureMessage(), out);
            }
            break;
        // Pushes and pops are left out; their result shows in the stack columns.
        default:
            break;
        }
    }
}

} // namespace

void AppendTraceLine(const CRun_Record& record, CCursor& cursor, std::string& out) {
    const std::int64_t k = cursor.Step() + 1;
    const std::int32_t element = record.Element(k);
    std::string changes;
    // Must come before Forward: the changes are read against the stores before step k, while the
    // stack columns below show those after it.
    AppendChanges(record, cursor, k, changes);
    cursor.Forward();
    const std::vector<std::uint32_t>& stack = cursor.State().stack;
    AppendNumber(k, out);
    out += '\t';
    AppendNumber(element, out);
    out += '\t';
    CText name;
    ElementName(record.Code()[static_cast<std::size_t>(element)], name);
    out.append(name.Data(), static_cast<std::size_t>(name.Length()));
    out += '\t';
    AppendNumber(static_cast<std::int64_t>(stack.size()), out);
    out += '\t';
    if (!stack.empty()) AppendValue(cursor, stack.back(), out);
    out += '\t';
    // The values under the top, from the upper one down to the bottom: a stack of three writes
    // stack[1], a space, then stack[0]. With one value or none the column stays empty.
    for (std::size_t i = stack.size(); i-- > 1;) {
        AppendValue(cursor, stack[i - 1], out);
        if (i > 1) out += ' ';
    }
    out += '\t';
    out += changes;
    out += '\n';
}

void AppendTraceEnd(const CRun_Record& record, std::string& out) {
    // A complete record needs no closing line; if its run failed, the last step's changes already
    // say so.
    if (record.Complete()) return;
    out += "# the record holds the first ";
    AppendNumber(record.Steps(), out);
    out += " steps of ";
    AppendNumber(record.StepsRun(), out);
    out += ": the run went on";
    switch (record.Ending()) {
    case EEnd::kCompleted:
        out += " to its end";
        break;
    case EEnd::kFailed:
        out += " and failed at element ";
        AppendNumber(record.FailedElement(), out);
        out += ": ";
        AppendMessage(record.FailureMessage(), out);
        break;
    case EEnd::kOutOfMemory:
        out += " and ran out of memory";
        break;
    case EEnd::kRunning:
        break;
    }
    out += '\n';
}

void WriteTrace(const CRun_Record& record, const char* name) {
    CDump_File file;
    if (!file.Open(name, true, true)) return;
    CCursor cursor(record);
    std::string text;
    while (cursor.Step() < record.Steps()) {
        AppendTraceLine(record, cursor, text);
        if (text.size() >= static_cast<std::size_t>(kDumpPiece)) {
            // A failed write leaves without Commit, as does a failed last write below.
            if (!file.Write(text.data(), text.size())) return;
            text.clear();
        }
    }
    AppendTraceEnd(record, text);
    if (file.Write(text.data(), text.size())) file.Commit();
}

} // namespace record
