// What the browser side of the platform layer offers beyond platform.h: the
// page gives the run its source and input and takes back what it printed and
// the files it wrote, all of which live in memory.
#pragma once

#include <cstddef>
#include <string>

namespace platform::browser {

// Everything written to standard output since the last call; the buffer is emptied.
std::string TakeOutput();
// Makes the working folder hold an empty folder "output" for the dumps of one run.
void PrepareOutputFolder();
// Makes the file name (in the working folder) hold exactly the n bytes of
// data; a file that cannot be written whole is removed, so that reading it
// fails as for a missing file.
void PlaceFile(const char* name, const char* data, std::size_t n);

} // namespace platform::browser
