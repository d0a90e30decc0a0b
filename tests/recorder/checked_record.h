// A recorder that checks itself: whenever an element is about to run (and at
// the end), the record of the steps before it must show the values that the
// interpreter's stores hold.  Used by the recorder's tests and its fuzz target.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/interpreter.h"
#include "recorder/run_record.h"

class CChecked_Record : public CRun_Observer {
public:
    record::CRun_Record record;
    std::int64_t checked = 0; // the steps compared with the stores
    std::string disagreement; // the first difference, if any: what differs after which step

    void Begin(const CInterpreter& interpreter, const CProgram& program) override {
        record.Begin(interpreter, program);
        cursor_ = record::CCursor(record);
    }
    void Next(const CInterpreter& interpreter, std::int32_t pc) override {
        record.Next(interpreter, pc);
        Check(interpreter);
    }
    void End(const CInterpreter& interpreter) override {
        record.End(interpreter);
        Check(interpreter);
    }
    void Fail(const CInterpreter& interpreter, const CFailure* failure) override {
        record.Fail(interpreter, failure);
    }

private:
    record::CCursor cursor_{record};

    // What differs between the values and the store; empty when nothing does.
    std::string Differs(const CValue_Store<CPolynomial>& store, const std::vector<std::uint32_t>& values,
                        const char* what) const {
        if (static_cast<std::size_t>(store.count) != values.size())
            return std::string(what) + " count " + std::to_string(store.count) + " vs " +
                   std::to_string(values.size());
        CPolynomial value;
        for (std::size_t i = 0; i < values.size(); ++i) {
            record.Value(values[i], value);
            if (value != *store.At(static_cast<std::int32_t>(i)))
                return std::string(what) + " " + std::to_string(i);
        }
        return std::string();
    }
    std::string Differs(const CInterpreter& interpreter) const {
        const record::CState& state = cursor_.State();
        std::vector<std::uint32_t> variables;
        for (const record::CVariable& v : state.variables) variables.push_back(v.value);
        std::string differs = Differs(interpreter.operand_stack, state.stack, "stack");
        if (differs.empty()) differs = Differs(interpreter.variable_storage, variables, "variable");
        const CValue_Store<CFunction_Record>& frames = interpreter.function_stack;
        if (differs.empty() && static_cast<std::size_t>(frames.count) != state.frames.size())
            differs = "frames";
        for (std::size_t i = 0; differs.empty() && i < state.frames.size(); ++i) {
            if (frames.At(static_cast<std::int32_t>(i))->return_index != state.frames[i].call)
                differs = "frame " + std::to_string(i);
        }
        return differs;
    }
    void Check(const CInterpreter& interpreter) {
        while (cursor_.Forward()) {
        }
        const bool running = record.Ending() == record::EEnd::kRunning;
        if (!disagreement.empty() || record.StepsRun() - (running ? 1 : 0) != record.Steps())
            return; // past the budget
        const std::string differs = Differs(interpreter);
        if (!differs.empty()) disagreement = differs + " after step " + std::to_string(cursor_.Step());
        ++checked;
    }
};
