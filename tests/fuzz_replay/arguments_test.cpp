// The fuzz targets change folder after libFuzzer has its arguments: every
// file name among them must be absolute by then.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz/arguments.h"

// Feeds literal argument lists and the folder "/w" to fuzz::AbsoluteArguments and compares whole
// vectors, so order and count matter too; paths are only joined as text, so none need exist.
TEST(FuzzArguments, FileNamesBecomeAbsoluteAndTheRestStays) {
    const std::vector<std::string> given = {
        "build-fuzz/fuzz_run",
        "scratch",
        "/abs/corpus",
        "-max_total_time=45",
        "-artifact_prefix=found/",
        "-dict=words.dict",
        "-exact_artifact_path=/abs/crash",
        "-seed_inputs=a,/b,c",
        "--merge_control_file=m",
        "-jobs=4",
    };
    // Element 0 stays relative as the program's path. The seed list is split at commas, each name
    // judged alone; both dashes of "--merge_control_file" survive.
    const std::vector<std::string> expected = {
        "build-fuzz/fuzz_run",
        "/w/scratch",
        "/abs/corpus",
        "-max_total_time=45",
        "-artifact_prefix=/w/found/",
        "-dict=/w/words.dict",
        "-exact_artifact_path=/abs/crash",
        "-seed_inputs=/w/a,/b,/w/c",
        "--merge_control_file=/w/m",
        "-jobs=4",
    };
    EXPECT_EQ(fuzz::AbsoluteArguments(given, "/w"), expected);
}

TEST(FuzzArguments, ArtifactsStayInTheStartingFolderWithoutAPrefix) {
    // The '@' stays in front and only the name behind it is joined; the default prefix comes last,
    // its slash making it a folder.
    const std::vector<std::string> expected = {"fuzz_lexer", "/w/corpus", "-seed_inputs=@/w/list",
                                               "-artifact_prefix=/w/"};
    EXPECT_EQ(fuzz::AbsoluteArguments({"fuzz_lexer", "corpus", "-seed_inputs=@list"}, "/w"), expected);
}
