// A recorder that checks itself: whenever an element is about to run (and at
// the end) it keeps a digest of what the interpreter's stores hold; Verify
// then walks the record, whose steps are worked out by running the elements
// again, and its state after every step must have the same digest.  Used by
// the recorder's tests and its fuzz target.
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
        digests_.clear();
    }
    void Next(const CInterpreter& interpreter, std::int32_t pc) override {
        record.Next(interpreter, pc);
        Keep(interpreter);
    }
    void End(const CInterpreter& interpreter) override {
        record.End(interpreter);
        Keep(interpreter);
    }
    void Fail(const CInterpreter& interpreter, const CFailure* failure) override {
        record.Fail(interpreter, failure);
    }

    // Every step the record holds against the stores then, forwards; a
    // failing element shows the stores as they were before it.
    void Verify() {
        if (digests_.empty() && record.Steps() == 0) return; // no run began
        record::CCursor cursor(record);
        for (std::int64_t k = 0; k <= record.Steps() && disagreement.empty(); ++k) {
            if (k > 0) cursor.Forward();
            const std::size_t at = static_cast<std::size_t>(record.Failed(k) ? k - 1 : k);
            if (at >= digests_.size()) {
                disagreement = "no stores kept for step " + std::to_string(k);
                break;
            }
            const CDigest got = Of(cursor), want = digests_[at];
            if (!(got == want)) {
                disagreement = std::string(got.stack != want.stack           ? "stack"
                                           : got.variables != want.variables ? "variables"
                                                                             : "frames") +
                               " after step " + std::to_string(k);
            }
            ++checked;
        }
    }

    // A digest of the values in the stores, and of the calls.
    struct CDigest {
        std::uint64_t stack = 0, variables = 0, frames = 0;
        bool operator==(const CDigest&) const = default;
    };

    static void Mix(std::uint64_t& h, std::uint64_t v) {
        h = (h ^ v) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull;
    }
    static void Mix(std::uint64_t& h, const CPolynomial& p) {
        Mix(h, static_cast<std::uint64_t>(p.Count()));
        for (std::int32_t i = 0; i < p.Count(); ++i) {
            Mix(h, static_cast<std::uint32_t>(p.Exponents()[i]));
            Mix(h, static_cast<std::uint32_t>(p.Coefficients()[i]));
        }
    }
    static CDigest Of(const CInterpreter& interpreter) {
        CDigest d;
        for (const CPolynomial* p = interpreter.operand_stack.Begin(); p != interpreter.operand_stack.End();
             ++p)
            Mix(d.stack, *p);
        for (const CPolynomial* p = interpreter.variable_storage.Begin();
             p != interpreter.variable_storage.End(); ++p)
            Mix(d.variables, *p);
        for (const CCall_Frame* f = interpreter.function_stack.Begin(); f != interpreter.function_stack.End();
             ++f)
            Mix(d.frames, static_cast<std::uint32_t>(f->return_index));
        return d;
    }
    static CDigest Of(const record::CCursor& cursor) {
        CDigest d;
        CPolynomial value;
        const record::CState& state = cursor.State();
        for (std::uint32_t v : state.stack) {
            cursor.Value(v, value);
            Mix(d.stack, value);
        }
        for (const record::CVariable& variable : state.variables) {
            cursor.Value(variable.value, value);
            Mix(d.variables, value);
        }
        for (const record::CFrame& frame : state.frames)
            Mix(d.frames, static_cast<std::uint32_t>(frame.call));
        return d;
    }

private:
    std::vector<CDigest> digests_; // after step i, at i

    // The stores after the step before the one announced, while the record holds it.
    void Keep(const CInterpreter& interpreter) {
        const bool running = record.Ending() == record::EEnd::kRunning;
        const std::int64_t done = record.StepsRun() - (running ? 1 : 0);
        if (static_cast<std::int64_t>(digests_.size()) == done && done <= record.Steps())
            digests_.push_back(Of(interpreter));
    }
};
