// The recorded run as a fuzz target: a program and its input as RunCase takes
// them, run for a bounded number of steps with the recorder watching.  At
// every step the record, worked out again from its snapshots, must show the
// values the interpreter's stores held,
// and stepping back from the end must meet every state that stepping forward
// met; a program whose record disagrees ends the process.
#pragma once

#include <cstdlib>
#include <vector>

#include "recorder/checked_record.h"
#include "recorder/run_record.h"
#include "targets.h"

namespace fuzz {

inline void RecordCase(const std::uint8_t* data, std::size_t size) {
    static CLexical_Analyzer lexer;
    static CLexeme_Creator parser;
    static CInterpreter interpreter;
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(bytes, 0, size);
    const std::size_t source_size =
        zero == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(zero) - bytes);
    std::istringstream input(std::string(bytes + source_size, size - source_size));
    CProgram program;
    UseSmallTables(program);
    program.source.Assign(bytes, 0, static_cast<std::int32_t>(source_size));
    CChecked_Record checked;
    interpreter.SetInput(input);
    interpreter.SetStepLimit(5000); // far below the record's budget
    interpreter.SetObserver(&checked);
    bool translated = false;
    RunGuarded([&] {
        lexer.Run(&program);
        parser.Run(&program);
        translated = true;
        interpreter.Run(&program);
    });
    interpreter.SetObserver(nullptr);
    const record::CRun_Record& record = checked.record;
    checked.Verify();
    if (!checked.disagreement.empty() || !record.Complete()) std::abort();
    // Stepping back meets the states stepping forward met (in the values
    // they name: a state's value numbers are its window's).
    std::vector<CChecked_Record::CDigest> states;
    record::CCursor cursor(record);
    states.push_back(CChecked_Record::Of(cursor));
    while (cursor.Forward()) states.push_back(CChecked_Record::Of(cursor));
    while (cursor.Back()) {
        if (!(CChecked_Record::Of(cursor) == states[static_cast<std::size_t>(cursor.Step())])) std::abort();
    }
    if (!translated) return;
    // A record watching by itself takes the steps from the run's log: the
    // same steps, the same states.
    record::CRun_Record logged;
    std::istringstream again(std::string(bytes + source_size, size - source_size));
    interpreter.SetInput(again);
    interpreter.SetObserver(&logged);
    RunGuarded([&] { interpreter.Run(&program); });
    interpreter.SetObserver(nullptr);
    if (logged.Steps() != record.Steps() || logged.StepsRun() != record.StepsRun()) std::abort();
    record::CCursor other(logged);
    while (other.Forward()) {
        if (logged.Element(other.Step()) != record.Element(other.Step()) ||
            !(CChecked_Record::Of(other) == states[static_cast<std::size_t>(other.Step())])) {
            std::abort();
        }
    }
}

} // namespace fuzz
