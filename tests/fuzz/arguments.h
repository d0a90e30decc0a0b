// The fuzz targets work in a folder of their own (so that no dump lands in
// a folder of the user's), which they enter after libFuzzer has its
// arguments: every file name among them is made absolute first, against the
// folder the target was started in.
#pragma once

#include <string>
#include <vector>

namespace fuzz {

// libFuzzer's flags whose value names a file or folder (a prefix, for
// artifact_prefix; a list separated by commas, for seed_inputs).
inline const char* const kPathFlags[] = {
    "artifact_prefix", "exact_artifact_path", "dict",        "merge_control_file",
    "features_dir",    "mutation_graph_file", "seed_inputs", "data_flow_trace",
};

inline std::string Absolute(const std::string& path, const std::string& folder) {
    if (path.empty() || path[0] == '/') return path;
    return folder + "/" + path;
}

// The arguments with their file names made absolute against folder: every
// argument that is no flag (corpus folders and inputs) and the values of the
// path flags.  The program's own path stays as it is (libFuzzer refuses a
// change; its process of -jobs, which starts the jobs with it, never changes
// folder).  Artifacts go into folder when no flag says where (libFuzzer's
// default is the working folder).
inline std::vector<std::string> AbsoluteArguments(const std::vector<std::string>& arguments,
                                                  const std::string& folder) {
    std::vector<std::string> result;
    bool artifact_prefix = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (i != 0 && (argument.empty() || argument[0] != '-')) {
            result.push_back(Absolute(argument, folder));
            continue;
        }
        std::string changed = argument;
        const std::size_t equals = argument.find('=');
        const std::size_t start = argument.find_first_not_of('-');
        if (i != 0 && equals != std::string::npos && start != std::string::npos) {
            const std::string flag = argument.substr(start, equals - start);
            for (const char* path_flag : kPathFlags) {
                if (flag != path_flag) continue;
                std::string value = argument.substr(equals + 1);
                if (flag == "seed_inputs" && !value.empty() && value[0] == '@') {
                    value = "@" + Absolute(value.substr(1), folder);
                } else if (flag == "seed_inputs") {
                    std::string list;
                    std::size_t from = 0;
                    for (;;) {
                        const std::size_t comma = value.find(',', from);
                        list += Absolute(value.substr(from, comma - from), folder);
                        if (comma == std::string::npos) break;
                        list += ',';
                        from = comma + 1;
                    }
                    value = list;
                } else {
                    value = Absolute(value, folder);
                }
                changed = argument.substr(0, equals + 1) + value;
                artifact_prefix = artifact_prefix || flag == "artifact_prefix";
            }
        }
        result.push_back(changed);
    }
    if (!artifact_prefix) result.push_back("-artifact_prefix=" + folder + "/");
    return result;
}

} // namespace fuzz
