// CFailure: how every stage refuses its input.  A failure owns its message
// text (code page 1251 bytes, printed unchanged by the entry point) and knows
// the stage of the run it happened in.  Thrown by value, caught by const
// reference:
//
//     throw CFailure(text);
//     ...
//     } catch (const CFailure& failure) { console::WriteMessage(failure.Message()); }
#pragma once

#include <utility>

#include "foundation/text.h"

// The stages of a run, in their order.  kUnknown until a stage boundary names it.
enum class EStage { kUnknown, kLoad, kLexical, kTranslation, kRun };

class CFailure {
public:
    explicit CFailure(const CText& text, EStage stage = EStage::kUnknown) : text_(text), stage_(stage) {}
    explicit CFailure(const char* text, EStage stage = EStage::kUnknown) : text_(text), stage_(stage) {}

    // A name the user gave (a file name typed on the command line), shown
    // after the message as it was typed: it is no text of the system's, so it
    // is not converted the way the messages are.
    CFailure(const CText& text, const CText& name) : text_(text), name_(name), stage_(EStage::kUnknown) {}

    const CText& Text() const { return text_; }
    const char* Message() const { return text_.Data(); }
    const CText& Name() const { return name_; }
    EStage Stage() const { return stage_; }
    // A stage boundary names the stage of a failure that does not know it yet
    // (a text limit met inside foundation code, say); an inner boundary wins.
    void EnterStage(EStage stage) {
        if (stage_ == EStage::kUnknown) stage_ = stage;
    }

private:
    CText text_;
    CText name_;
    EStage stage_;
};

namespace failure {

// Runs f as stage `stage`: a failure leaving it carries that stage unless it
// already names one.
template <class F> decltype(auto) InStage(EStage stage, F&& f) {
    try {
        return std::forward<F>(f)();
    } catch (CFailure& failure) {
        failure.EnterStage(stage);
        throw;
    }
}

} // namespace failure
