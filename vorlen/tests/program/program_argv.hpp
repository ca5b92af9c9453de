#pragma once

#include <string>
#include <vector>

// Puts the built program's path before `words` and returns the argument vector for execv, which points into them.
inline std::vector<char*> program_argv(std::vector<std::string>& words)
{
    words.insert(words.begin(), TARNWICK_PROGRAM);
    std::vector<char*> argv;
    for (std::string& word : words)
    {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}
