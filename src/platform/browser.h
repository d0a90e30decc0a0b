// What the browser side of the platform layer offers beyond platform.h: the
// page gives the run its source and input and takes back what it printed and
// the files it wrote, all of which live in memory.
#pragma once

#include <cstddef>
#include <string>

namespace platform::browser {

// Everything written to standard output since the last call; the buffer is emptied.
std::string TakeOutput();
// From now on (on) or no longer, standard output is also handed to the page's
// script in pieces as its lines end, a few hundred a tenth of a second at
// most, which the worker posts to the page while the run goes on; what was
// not handed over when it is turned off stays unsent.
void StreamOutput(bool on);
// Hands the page's script what it has not had yet of standard output.
void SendPendingOutput();
// Makes the working folder hold an empty folder "output" for the dumps of one run.
void PrepareOutputFolder();
// Makes the file name (in the working folder) hold exactly the n bytes of
// data; a file that cannot be written whole is removed, so that reading it
// fails as for a missing file.
void PlaceFile(const char* name, const char* data, std::size_t n);

} // namespace platform::browser
