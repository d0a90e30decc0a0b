// The code that the productions lay out, checked against listings written by
// hand from the grammar.
#include "parser_support.h"

using namespace parser_test;

namespace {

struct Case {
    const char* source;
    const char* code;
};

void ExpectBodies(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) EXPECT_EQ(Body(c->source), c->code) << c->source;
}

} // namespace

TEST(Translation, RoadExample) {
    Translation t("init f ( new ) ; void f ( a ) { a = a * a ; } void main { new x ; input x ; call f ( x ) "
                  "; print x ; }");
    ASSERT_TRUE(t.accepted) << t.message;
    EXPECT_EQ(t.program.lexemes.Count(), 39);
    EXPECT_EQ(t.Listing(), "jmp_14 "
                           "FDO_start_function_-3 CreateVar_0 >x_0 <x_0 <x_0 * >x_0 DeleteVar_0 label_-3 "
                           "get_result_0 DeleteVar_1 "
                           "end_function_0 "
                           "FDO_start_function_-5 label_-2 CreateVar_0 ? >x_0 <x_0 call_function_0 >x_0 <x_0 "
                           "! DeleteVar_1 label_-5 "
                           "end_function_0");
    ASSERT_EQ(t.program.functions.Count(), 1);
    const CFunction_Record& f = *t.program.functions.At(0);
    EXPECT_TRUE(f.defined);
    EXPECT_EQ(f.parameter_count, 1);
    EXPECT_EQ(f.name, 0);
    EXPECT_EQ(f.start, 1);
    EXPECT_EQ(f.return_index, 0);
}

TEST(Translation, ProgramShapes) {
    const std::pair<const char*, const char*> cases[] = {
        {"void main { }", "jmp_2 FDO_start_function_-3 label_-2 DeleteVar_0 label_-3 end_function_0"},
        {"void main { } stop",
         "jmp_2 FDO_start_function_-3 label_-2 DeleteVar_0 label_-3 end_function_0 stop"},
        // Without main the first jump finds no label: size + 1.
        {"stop", "jmp_3 stop"},
        {"init f ( new , new ) ; void f ( a , b ) { } void main { }",
         "jmp_12 FDO_start_function_-3 CreateVar_0 >x_0 CreateVar_0 >x_0 DeleteVar_0 label_-3 get_result_0 "
         "DeleteVar_2 end_function_0 FDO_start_function_-5 label_-2 DeleteVar_0 label_-5 end_function_0"},
        // A local variable may take a parameter's name and hides it.
        {"init f ( new ) ; void f ( a ) { new a ; a = a ; } void main { }",
         "jmp_13 FDO_start_function_-3 CreateVar_0 >x_0 CreateVar_0 <x_0 >x_0 DeleteVar_1 label_-3 "
         "get_result_0 "
         "DeleteVar_1 end_function_0 FDO_start_function_-5 label_-2 DeleteVar_0 label_-5 end_function_0"},
    };
    for (auto [source, code] : cases) {
        Translation t(source);
        EXPECT_TRUE(t.accepted) << source << ": " << t.message;
        EXPECT_EQ(t.Listing(), code) << source;
    }
}

TEST(Translation, FunctionsBeforeAndAfterMainAndCalls) {
    // Declared first, called from main, defined after it; the call has two
    // arguments and the function returns from a nested block.
    Translation t("init f ( new , new ) ; void main { new x ; new y ; call f ( x , y ) ; } "
                  "void f ( p , q ) { { new r ; return ; } }");
    ASSERT_TRUE(t.accepted) << t.message;
    EXPECT_EQ(t.Listing(),
              "jmp_2 FDO_start_function_-3 label_-2 CreateVar_0 CreateVar_0 "
              "<x_0 <x_1 call_function_0 >x_0 >x_1 DeleteVar_2 label_-3 end_function_0 "
              "FDO_start_function_-4 CreateVar_0 >x_0 CreateVar_0 >x_0 CreateVar_0 jmp_22_var_-1 DeleteVar_1 "
              "DeleteVar_0 label_-4 get_result_0 DeleteVar_2 end_function_0");
    ASSERT_EQ(t.program.functions.Count(), 1);
    EXPECT_EQ(t.program.functions.At(0)->start, 13);

    // Two functions of one name with 1 and 2 parameters; a call with 2
    // arguments finds the second record.  Three arguments: writes last first.
    Translation two(
        "init g ( new ) ; init g ( new , new ) ; init h ( new , new , new ) ; "
        "void g ( a ) { } void g ( a , b ) { } void h ( a , b , c ) { } "
        "void main { new x ; new y ; new z ; call g ( x , y ) ; call h ( x , y , z ) ; call g ( z ) ; }");
    ASSERT_TRUE(two.accepted) << two.message;
    ASSERT_EQ(two.program.functions.Count(), 3);
    const std::int32_t main_start = 31;
    EXPECT_EQ(Names(two.program, main_start, main_start + 20),
              "FDO_start_function_-9 label_-2 CreateVar_0 CreateVar_0 CreateVar_0 "
              "<x_1 <x_2 call_function_1 >x_1 >x_2 "
              "<x_0 <x_1 <x_2 call_function_2 >x_0 >x_1 >x_2 "
              "<x_0 call_function_0 >x_0");
    EXPECT_EQ(two.program.functions.At(0)->start, 1);
    EXPECT_EQ(two.program.functions.At(1)->start, 9);
    EXPECT_EQ(two.program.functions.At(2)->start, 19);
}

TEST(Translation, WorkedExpression) {
    EXPECT_EQ(Body("a = - a + b * ( c - d ) % e ;"), "<x_4 -= <x_3 <x_2 <x_1 - <x_0 % * + >x_4");
}

TEST(Translation, PrecedenceAndAssociativity) {
    const Case cases[] = {
        {"a = a - b + c ;", "<x_4 <x_3 - <x_2 + >x_4"},
        {"a = a + b * c ;", "<x_4 <x_3 <x_2 * + >x_4"},
        {"a = a * b + c ;", "<x_4 <x_3 * <x_2 + >x_4"},
        {"a = a * b % c ;", "<x_4 <x_3 <x_2 % * >x_4"},
        {"a = a % b * c ;", "<x_4 <x_3 % <x_2 * >x_4"},
        {"a = a % b % c ;", "<x_4 <x_3 % <x_2 % >x_4"},
        {"a = a / b / c ;", "<x_4 <x_3 / <x_2 / >x_4"},
        {"a = a / b * c ;", "<x_4 <x_3 / <x_2 * >x_4"},
        {"a = a - b * c % d + e ;", "<x_4 <x_3 <x_2 <x_1 % * - <x_0 + >x_4"},
        {"a = a + b - c * d / e ;", "<x_4 <x_3 + <x_2 <x_1 * <x_0 / - >x_4"},
        {"a = - - a ;", "<x_4 -= -= >x_4"},
        {"a = - a * b ;", "<x_4 -= <x_3 * >x_4"},
        {"a = - ( a + b ) * c ;", "<x_4 <x_3 + -= <x_2 * >x_4"},
        {"a = ( a ) ;", "<x_4 >x_4"},
        {"a = ( ( a + b ) ) ;", "<x_4 <x_3 + >x_4"},
        {"a = a * ( - b + c ) ;", "<x_4 <x_3 -= <x_2 + * >x_4"},
        {"a = [2x^1] ;", "const_0 >x_4"},
        {"a = [2x^1] + [2x^1] ;", "const_0 const_1 + >x_4"},
        {"e = - [1x^0] % a ;", "const_0 -= <x_4 % >x_0"},
        {"; ;", ""},
    };
    ExpectBodies(std::begin(cases), std::end(cases));
}

TEST(Translation, Conditions) {
    const std::pair<const char*, const char*> comparisons[] = {
        {">", ">"}, {">=", ">="}, {"<", "<"}, {"<=", "<="}, {"<=>", "<=>"}, {"==", "=="}, {"!=", "!="}};
    for (auto [op, name] : comparisons) {
        EXPECT_EQ(Body(std::string("if ( a ") + op + " b ) { }"),
                  std::string("<x_4 <x_3 ") + name + " ij_13 jmp_15 label_-4 DeleteVar_0 label_-5")
            << op;
    }
    EXPECT_EQ(Body("if ( a + b <=> c ) { }"),
              "<x_4 <x_3 + <x_2 <=> ij_15 jmp_17 label_-4 DeleteVar_0 label_-5");
}

TEST(Translation, InputAndPrintLists) {
    const Case cases[] = {
        {"input a , b , c ;", "? >x_4 ? >x_3 ? >x_2"},
        {"input e ;", "? >x_0"},
        {"print a + b , - c ;", "<x_4 <x_3 + ! <x_2 -= !"},
        {"print [1x^0] ;", "const_0 !"},
        {"print ( a ) * b , a % b * c , - - ( a ) ;", "<x_4 <x_3 * ! <x_4 <x_3 % <x_2 * ! <x_4 -= -= !"},
        {"print a * b + c / d - e ;", "<x_4 <x_3 * <x_2 <x_1 / + <x_0 - !"},
    };
    ExpectBodies(std::begin(cases), std::end(cases));
}

TEST(Translation, IfElseWhileAndBlocks) {
    const Case cases[] = {
        {"if ( a == b ) { new x ; } else { new y ; new z ; }",
         "<x_4 <x_3 == ij_13 jmp_17 label_-4 CreateVar_0 DeleteVar_1 jmp_21 label_-5 CreateVar_0 CreateVar_0 "
         "DeleteVar_2 label_-6"},
        // The else block does not see the if block's variable and may declare its name again.
        {"if ( a == b ) { new x ; x = a ; } else { new x ; x = b ; }",
         "<x_4 <x_3 == ij_13 jmp_19 label_-4 CreateVar_0 <x_5 >x_0 DeleteVar_1 jmp_24 label_-5 CreateVar_0 "
         "<x_4 >x_0 "
         "DeleteVar_1 label_-6"},
        // A declaration inside an if block keeps the list an if list, so else is still seen.
        {"if ( a > b ) { a = b ; new x ; x = a ; } else { }",
         "<x_4 <x_3 > ij_13 jmp_21 label_-4 <x_3 >x_4 CreateVar_0 <x_5 >x_0 DeleteVar_1 jmp_23 label_-5 "
         "DeleteVar_0 "
         "label_-6"},
        {"while ( a < b ) { a = a + b ; }",
         "label_-6 <x_4 <x_3 < ij_14 jmp_21 label_-4 <x_4 <x_3 + >x_4 DeleteVar_0 jmp_8 label_-5"},
        // Blocks with declarations; an inner name hides the outer one until its "}".
        {"{ new x ; a = a ; new y ; { new x ; x = y ; } x = y ; }",
         "CreateVar_0 <x_5 >x_5 CreateVar_0 CreateVar_0 <x_1 >x_0 DeleteVar_1 <x_0 >x_1 DeleteVar_2"},
        {"{ }", "DeleteVar_0"},
    };
    ExpectBodies(std::begin(cases), std::end(cases));
}

TEST(Translation, Switch) {
    const std::pair<const char*, const char*> cases[] = {
        // Empty body: default, next-test and end labels, then the hidden variable's block ends.
        {"void main { new a ; switch ( a ) { } }", "jmp_2 FDO_start_function_-3 label_-2 CreateVar_0 "
                                                   "CreateVar_0 <x_1 >x_0 jmp_9 label_-6 label_-5 label_-4 "
                                                   "DeleteVar_1 DeleteVar_1 label_-3 end_function_0"},
        // No default, fall-through from the first body into the second.
        {"void main { new a ; switch ( a ) { case [1x^0] : a = a ; case [2x^0] : a = a ; } }",
         "jmp_2 FDO_start_function_-3 label_-2 CreateVar_0 CreateVar_0 <x_1 >x_0 jmp_9 "
         "jmp_14 label_-5 const_0 <x_0 != ij_18 label_-7 <x_1 >x_1 "
         "jmp_23 label_-8 const_1 <x_0 != ij_27 label_-9 <x_1 >x_1 "
         "label_-6 label_-10 label_-4 DeleteVar_1 DeleteVar_1 label_-3 end_function_0"},
        // Default first: a value matching nothing runs default and falls through.
        {"void main { new a ; switch ( a ) { default : a = a ; case [1x^0] : a = a ; } }",
         "jmp_2 FDO_start_function_-3 label_-2 CreateVar_0 CreateVar_0 <x_1 >x_0 jmp_12 label_-6 <x_1 >x_1 "
         "jmp_17 label_-5 const_0 <x_0 != ij_21 label_-7 <x_1 >x_1 "
         "jmp_23 label_-8 jmp_8 label_-4 DeleteVar_1 DeleteVar_1 label_-3 end_function_0"},
        // Default in the middle; break from a nested block deletes that block's variable.
        {"void main { new a ; switch ( a ) { case [1x^0] : { new t ; break ; } default : a = a ; "
         "case [2x^0] : break ; } }",
         "jmp_2 FDO_start_function_-3 label_-2 CreateVar_0 CreateVar_0 <x_1 >x_0 jmp_9 "
         "jmp_14 label_-5 const_0 <x_0 != ij_22 label_-7 CreateVar_0 jmp_32_var_-1 DeleteVar_1 "
         "label_-6 <x_1 >x_1 "
         "jmp_27 label_-8 const_1 <x_0 != ij_30 label_-9 jmp_32_var_0 "
         "jmp_32 label_-10 jmp_18 label_-4 DeleteVar_1 DeleteVar_1 label_-3 end_function_0"},
        // Nested switches: each hidden variable lives in a block that ends at its switch's "}".
        {"void main { new a ; switch ( a ) { case [1x^0] : switch ( a ) { case [1x^0] : a = a ; } "
         "case [2x^0] : a = a ; } a = a ; }",
         "jmp_2 FDO_start_function_-3 label_-2 CreateVar_0 "
         "CreateVar_0 <x_1 >x_0 jmp_9 jmp_14 label_-5 const_0 <x_0 != ij_33 label_-7 "
         "CreateVar_0 <x_2 >x_0 jmp_20 jmp_25 label_-10 const_1 <x_0 != ij_29 label_-12 <x_2 >x_2 "
         "label_-11 label_-13 label_-9 DeleteVar_1 "
         "jmp_38 label_-8 const_2 <x_0 != ij_42 label_-14 <x_1 >x_1 "
         "label_-6 label_-15 label_-4 DeleteVar_1 "
         "<x_0 >x_0 DeleteVar_1 label_-3 end_function_0"},
        // break inside a while inside a switch body leaves the switch.
        {"void main { new a ; switch ( a ) { case [1x^0] : while ( a > a ) { break ; } } }",
         "jmp_2 FDO_start_function_-3 label_-2 CreateVar_0 CreateVar_0 <x_1 >x_0 jmp_9 "
         "jmp_14 label_-5 const_0 <x_0 != ij_27 label_-7 "
         "label_-11 <x_1 <x_1 > ij_21 jmp_25 label_-9 jmp_28_var_0 DeleteVar_0 jmp_15 label_-10 "
         "label_-6 label_-8 label_-4 DeleteVar_1 DeleteVar_1 label_-3 end_function_0"},
    };
    for (auto [source, code] : cases) {
        Translation t(source);
        EXPECT_TRUE(t.accepted) << source << ": " << t.message;
        EXPECT_EQ(t.Listing(), code) << source;
    }
}

TEST(Translation, SwitchHiddenVariables) {
    Translation t("void main { new a ; switch ( a ) { case [1x^0] : switch ( a ) { } } }");
    ASSERT_TRUE(t.accepted) << t.message;
    ASSERT_EQ(t.program.identifiers.Count(), 3);
    EXPECT_EQ(Str(*t.program.identifiers.At(1)), "LocalVar_1");
    EXPECT_EQ(Str(*t.program.identifiers.At(2)), "LocalVar_2");
}

TEST(Translation, TryCatchThrow) {
    const Case cases[] = {
        {"try { new x ; throw ; } catch { a = a ; }",
         "CreateVar_0 jmp_12_var_-1 DeleteVar_1 jmp_16 label_-4 <x_4 >x_4 DeleteVar_0 label_-5"},
        // throw from a loop and a block nested in the try body.
        {"try { while ( a > b ) { new x ; { new y ; throw ; } } } catch { }",
         "label_-8 <x_4 <x_3 > ij_14 jmp_21 label_-6 CreateVar_0 CreateVar_0 jmp_24_var_-2 DeleteVar_1 "
         "DeleteVar_1 jmp_8 label_-7 DeleteVar_0 jmp_26 label_-4 DeleteVar_0 label_-5"},
        // A try inside a catch block: the inner throw goes to the inner handler.
        {"try { } catch { try { throw ; } catch { } }",
         "DeleteVar_0 jmp_18 label_-4 jmp_14_var_0 DeleteVar_0 jmp_16 label_-6 DeleteVar_0 label_-7 "
         "DeleteVar_0 "
         "label_-5"},
    };
    ExpectBodies(std::begin(cases), std::end(cases));
}

TEST(Translation, GotoAndLabels) {
    // Forward out of a block, backward into the middle of an outer block.
    Translation t(
        "void main { new a ; { new b ; goto L ; } << L >> { new c ; << M >> new d ; { goto M ; } } }");
    ASSERT_TRUE(t.accepted) << t.message;
    EXPECT_EQ(t.Listing(),
              "jmp_2 FDO_start_function_-3 label_-2 CreateVar_0 CreateVar_0 jmp_7_var_-1 DeleteVar_1 label_2 "
              "CreateVar_0 label_4 CreateVar_0 jmp_9_var_-1 DeleteVar_0 DeleteVar_2 DeleteVar_1 label_-3 "
              "end_function_0");
    // Two labels of one name: the first in code order wins; a backward jump
    // into the same block needs no adjustment.
    EXPECT_EQ(Body("<< L >> a = b ; << L >> goto L ;"), "label_5 <x_3 >x_4 label_5 jmp_8_var_0");
    // A forward jump over a block that created and deleted two variables.
    EXPECT_EQ(Body("goto L ; { new x ; new y ; } << L >>"),
              "jmp_12_var_0 CreateVar_0 CreateVar_0 DeleteVar_2 label_5");
}

TEST(Translation, ReturnAndStopStatements) {
    const Case cases[] = {
        // In main, return jumps to main's end, deleting every variable of the blocks it leaves.
        {"return ;", "jmp_10_var_-5"},
        {"{ new x ; { new y ; return ; } }", "CreateVar_0 CreateVar_0 jmp_14_var_-7 DeleteVar_1 DeleteVar_1"},
        {"stop ;", "stop"},
    };
    ExpectBodies(std::begin(cases), std::end(cases));
    // The return jump is stamped with the "return" lexeme, stop with the lexeme after "stop".
    Translation t("void main { return ; stop ; }");
    ASSERT_TRUE(t.accepted) << t.message;
    EXPECT_EQ(t.program.code.At(3)->lexeme, 3);
    EXPECT_EQ(t.program.code.At(4)->lexeme, 6);
}
