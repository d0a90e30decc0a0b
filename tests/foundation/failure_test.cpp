// CFailure: the owned text and the stage that the stage boundaries give it.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "foundation/failure.h"
#include "foundation/limits.h"

namespace {

// The failure that f throws; a failure "(none)" of unknown stage when it returns.
template <class F> CFailure Caught(F f) {
    try {
        f();
    } catch (const CFailure& failure) {
        // Returned by value, so the caller's copy outlives the exception object.
        return failure;
    }
    return CFailure("(none)");
}

} // namespace

TEST(Failure, OwnsACopyOfItsText) {
    CText text("refused");
    CFailure failure(text);
    // The source text changes after the failure was built; a failure that only pointed at it would
    // now read "changed". Both words have 7 letters, so the message check tells them apart, not
    // the length.
    text.Assign("changed", 0, 7);
    EXPECT_EQ(std::string(failure.Message()), "refused");
    const CFailure copy = failure;
    EXPECT_EQ(copy.Text().Length(), 7);
    EXPECT_EQ(copy.Stage(), EStage::kUnknown);
}

TEST(Failure, TheStageBoundaryNamesAnUnknownStage) {
    // The throw names no stage, so kLexical can only come from the boundary.
    const CFailure failure = Caught([] { failure::InStage(EStage::kLexical, [] { throw CFailure("x"); }); });
    EXPECT_EQ(failure.Stage(), EStage::kLexical);
    EXPECT_EQ(std::string(failure.Message()), "x");
}

TEST(Failure, TheInnerStageWins) {
    const CFailure nested = Caught([] {
        // Unwinding meets the inner boundary first: it sets kLoad, and the outer one must not
        // overwrite a known stage with kRun.
        failure::InStage(EStage::kRun, [] { failure::InStage(EStage::kLoad, [] { throw CFailure("x"); }); });
    });
    EXPECT_EQ(nested.Stage(), EStage::kLoad);
    const CFailure named =
        Caught([] { failure::InStage(EStage::kRun, [] { throw CFailure("x", EStage::kTranslation); }); });
    EXPECT_EQ(named.Stage(), EStage::kTranslation);
}

TEST(Failure, ALimitMetInFoundationCodeGetsTheStageItHappenedIn) {
    const CFailure failure =
        Caught([] { failure::InStage(EStage::kRun, [] { limits::ThrowTextTooLarge(); }); });
    EXPECT_EQ(failure.Stage(), EStage::kRun);
    // Only the number is looked for, so the wording around it may change.
    EXPECT_NE(std::string(failure.Message()).find("2147483646"), std::string::npos);
}

TEST(Failure, TheBoundaryPassesResultsAndOtherExceptionsThrough) {
    EXPECT_EQ(failure::InStage(EStage::kLoad, [] { return 42; }), 42);
    // The exception must keep its own type; turning it into a CFailure would fail here.
    EXPECT_THROW(failure::InStage(EStage::kLoad, [] { throw std::bad_alloc(); }), std::bad_alloc);
}
