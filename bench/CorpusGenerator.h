// Deterministic generator of tweet corpora in the 16-column tweet layout, for the
// sample corpus and the benchmarks.
#pragma once

#include <cstdint>
#include <string>

namespace quillmap::bench {

struct CorpusShape {
    size_t tweets = 1000;
    uint32_t seed = 20110501;
    int days = 30;          // dates spread over this many days from 1 May 2011
    size_t vocabulary = 20000;
    size_t users = 5000;
    size_t hashtags = 400;
};

// The whole file text: one tweet per line (LF), 16 tab-separated columns, no header.
// Rows are not in time order. Words, hashtags and users follow Zipf-like frequencies.
std::string GenerateTweetCorpus(const CorpusShape &shape);

// Writes GenerateTweetCorpus(shape) to path; false when the file cannot be written.
bool WriteTweetCorpus(const std::string &path, const CorpusShape &shape);

} // namespace quillmap::bench
