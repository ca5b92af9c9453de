#pragma once

#include "tarnwick_testing/corpus.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace tarnwick_testing
{

// The corpus for a test that reads it. A missing or empty corpus folder fails the calling test with the folder's
// path, so a broken checkout never passes as a run over no scripts.
inline const std::vector<Script>& required_corpus()
{
    const std::vector<Script>& scripts = corpus();
    if (scripts.empty())
    {
        ADD_FAILURE() << "corpus folder missing or empty: " << corpus_folder().string();
    }
    return scripts;
}

} // namespace tarnwick_testing
