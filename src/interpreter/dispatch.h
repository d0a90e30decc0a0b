// The run loop's dispatch, for CInterpreter::Execute only: its cases are
// labels reached by computed goto where the compiler has it (GCC, Clang,
// mingw-w64), the cases of a switch elsewhere.  A case ends by going on to
// the next instruction (NEXT, n elements further), to a resolved target
// (JUMP), to another code for the same instruction (RUN), or, for a unit
// whose fast way does not apply, to its first element by itself
// (BY_ITSELF), after which the unit's elements run one by one.  In a bounded
// or watched run (kBounded) every step is written into the observer's log or
// announced to it, if there is one, and counts against the step limit, if
// any.
//
// Execute names ip (the instruction running), base (the first one),
// steps_left and kBounded; DISPATCH_BEGIN starts the run at ip.
#pragma once

#if defined(__GNUC__) && !defined(POLYTRAN_SWITCH_DISPATCH)
#define POLYTRAN_COMPUTED_GOTO 1
#endif

// The cases are the labels L_<code>, one for every code (in the order of Code).
#define POLYTRAN_LABEL_OF_OPERATION(op, ...) &&L_##op,
#define POLYTRAN_LABEL_OF_UNIT(unit, ...) &&L_##unit,
#define POLYTRAN_LABEL_OF_NUMBER_UNIT(unit, op) &&L_##unit##_##op,
#define POLYTRAN_SWITCH_CASE_OF_OPERATION(op, ...)                                                           \
    case Code::op:                                                                                           \
        goto L_##op;
#define POLYTRAN_SWITCH_CASE_OF_UNIT(unit, ...)                                                              \
    case Code::unit:                                                                                         \
        goto L_##unit;
#define POLYTRAN_SWITCH_CASE_OF_NUMBER_UNIT(unit, op)                                                        \
    case Code::unit##_##op:                                                                                  \
        goto L_##unit##_##op;

#ifdef POLYTRAN_COMPUTED_GOTO
#define DISPATCH_BEGIN                                                                                       \
    static const void* const kLabels[] = {                                                                   \
        POLYTRAN_OPERATIONS(POLYTRAN_LABEL_OF_OPERATION) POLYTRAN_UNITS(POLYTRAN_LABEL_OF_UNIT)              \
                POLYTRAN_NUMBER_UNITS(POLYTRAN_LABEL_OF_NUMBER_UNIT) &&                                      \
            L_kExpression,                                                                                   \
        &&L_kEnd};                                                                                           \
    static_assert(sizeof kLabels / sizeof kLabels[0] == static_cast<std::size_t>(Code::kCount));             \
    STEP();
#define RUN(code) goto* kLabels[static_cast<std::size_t>(code)]
#else
#define DISPATCH_BEGIN                                                                                       \
    Code current = Code::kEnd;                                                                               \
    STEP();                                                                                                  \
    dispatch:                                                                                                \
    switch (current) {                                                                                       \
        POLYTRAN_OPERATIONS(POLYTRAN_SWITCH_CASE_OF_OPERATION)                                               \
        POLYTRAN_UNITS(POLYTRAN_SWITCH_CASE_OF_UNIT)                                                         \
        POLYTRAN_NUMBER_UNITS(POLYTRAN_SWITCH_CASE_OF_NUMBER_UNIT)                                           \
    case Code::kExpression:                                                                                  \
        goto L_kExpression;                                                                                  \
    case Code::kEnd:                                                                                         \
        goto L_kEnd;                                                                                         \
    case Code::kCount:                                                                                       \
        return;                                                                                              \
    }
#define RUN(code)                                                                                            \
    do {                                                                                                     \
        current = (code);                                                                                    \
        goto dispatch;                                                                                       \
    } while (0)
#endif

#define STEP()                                                                                               \
    do {                                                                                                     \
        if constexpr (kBounded) {                                                                            \
            if (ip->code != Code::kEnd) {                                                                    \
                if (observer_ != nullptr) {                                                                  \
                    if (observer_->log < observer_->log_end) {                                               \
                        *observer_->log++ = ip - base;                                                       \
                    } else {                                                                                 \
                        observer_->Next(*this, static_cast<std::int32_t>(ip - base));                        \
                    }                                                                                        \
                }                                                                                            \
                if (steps_left-- == 0) FailStepLimit();                                                      \
            }                                                                                                \
        }                                                                                                    \
        RUN(ip->code);                                                                                       \
    } while (0)
#define NEXT(n)                                                                                              \
    do {                                                                                                     \
        ip += (n);                                                                                           \
        STEP();                                                                                              \
    } while (0)
#define JUMP(t)                                                                                              \
    do {                                                                                                     \
        ip = base + (t);                                                                                     \
        STEP();                                                                                              \
    } while (0)
#define BY_ITSELF() RUN(static_cast<Code>(ip->operation))

// The case of a number unit: its unit's number way (NumberWay, a function
// of its own), and where that does not apply, the unit itself.
#define NUMBER_UNIT_CASE(unit, op)                                                                           \
    L_##unit##_##op : if (const CInstruction* next = NumberWay<Code::unit>(Operation::op, ip, base)) {       \
        ip = next;                                                                                           \
        STEP();                                                                                              \
    }                                                                                                        \
    RUN(Code::unit);
