// The one call the page makes: runs a program as the native driver runs it
// (started without arguments, so that it reads input.txt) and keeps what the
// page shows: standard output, the exit status, the five dumps and a JSON
// side channel of what the pictures need.
#pragma once

#include <cstdint>

extern "C" {

// Runs the source with the given standard input; returns the exit status
// (0 accepted, 2 lexical, 3 translation, 4 run-time failure).
std::int32_t polytran_run(const char* source, std::int32_t source_length, const char* input,
                          std::int32_t input_length);

// The number of parts a run leaves (dumps/dump_table.h).
std::int32_t polytran_part_count();
// The parts the last run left, by number (the dump table's); their bytes
// stay valid until the next run.  Size -1: the part does not exist (a dump
// the native build does not write for this run); -2: it was handed to the
// page when its stage ended.
const char* polytran_part_data(std::int32_t part);
std::int32_t polytran_part_size(std::int32_t part);

// Whether the next runs are recorded, so that the page can step through them
// (0: not, the default).  A recorded run prints and writes the same, but runs
// every element by itself, so it is slower.
void polytran_set_recording(std::int32_t on);

// For measuring what a recorded run costs: whether the runs nobody records
// use the compiled units (1, the default) or run every element by itself, as
// a recorded run must (0).  What they print and write is the same.
void polytran_set_fusion(std::int32_t on);

// The record of the last run at step k (0: before the first element; a k past
// the last step is the last step) as JSON, a part of its own (the part number
// polytran_part_data and polytran_part_size take is returned; -1 when the last
// run was not recorded).  The fields are described in playground.cpp.
std::int32_t polytran_record_step(std::int32_t k);

// How many times the kept steps of the last run ran each element, as a JSON
// array (a part, as for polytran_record_step; -1 when not recorded).
std::int32_t polytran_record_counts();

// The elements at which a move to a breakpoint stops (for the last run).
void polytran_record_breakpoints(const std::int32_t* elements, std::int32_t count);

// The step that a move from step k reaches: 0 step over (the next step back
// in the calls active at k, a call run whole), 1 step out (the first step
// out of the call active at k), 2 the next breakpoint, 3 the next print, 4
// the next input; direction -1 looks back for 2 to 4.  With none found, the
// last step (or 0 looking back); -1 when the last run was not recorded.
std::int32_t polytran_record_find(std::int32_t k, std::int32_t move, std::int32_t direction);

} // extern "C"
