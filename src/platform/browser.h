// What the browser side of the platform layer offers beyond platform.h: the
// page gives the run its source and input and takes back what it printed and
// the files it wrote, all of which live in memory.
#pragma once

#include <string>

namespace platform::browser {

// Everything written to standard output since the last call; the buffer is emptied.
std::string TakeOutput();
// Makes the working folder hold an empty folder "output" for the dumps of one run.
void PrepareOutputFolder();

} // namespace platform::browser
