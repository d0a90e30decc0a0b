// The trace: a run record written as text, one line per step, its fields
// separated by tabs, in UTF-8 with line feeds:
//
//   step  element  operation  depth  top  rest  changes
//
//   step       the step, from 1
//   element    the index of the element in the code listing
//   operation  the element as the listing names it ("<x_1", "jmp_12", "+")
//   depth      values on the operand stack after the step
//   top        the value on top after it, as print writes it; empty when none
//   rest       the values below the top, the next one first, a blank between
//   changes    what else the step did, "; " between: "new x@2" (variables
//              created, [] each), "x@2 = [4 x^2]", "delete k@4 m@3" (the top
//              one first), "call fact from 25", "return from fact to 26",
//              "print [4 x^2]", "input [2 x^1]", "stop", "failed: <message>"
//
// A variable is its name and its place in the variable storage, counted
// from the bottom (0 is the one created first): x@2.  One the program has
// no name for (the value a switch compares, one a jump into a block
// creates) is its place alone: @2.  A failing element is the last line; it
// changes nothing, so its line shows the stores as they were when it
// started.  A record that does not hold the whole run ends with a line that
// begins with "#" and says so.
#pragma once

#include <string>

#include "recorder/run_record.h"

namespace record {

// Appends the line of step k (cursor stands at step k - 1, and moves to k).
void AppendTraceLine(const CRun_Record& record, CCursor& cursor, std::string& out);
// Appends the closing line of a record that does not hold the whole run; nothing otherwise.
void AppendTraceEnd(const CRun_Record& record, std::string& out);
// Writes the whole trace as the file name (named the system's way), whole
// or not at all; a failure is reported as a dump's is, a missing folder
// included.
void WriteTrace(const CRun_Record& record, const char* name);

} // namespace record
