// One function of the source program: known by its name and parameter count.
#pragma once

#include <cstdint>

struct CFunction_Record {
    bool defined = false;
    std::int32_t parameter_count = 0;
    std::int32_t name = 0;         // identifier index of the name
    std::int32_t start = 0;        // after the final passes: index of its FDO_start_function
    std::int32_t return_index = 0; // written only in the interpreter's frames
};
