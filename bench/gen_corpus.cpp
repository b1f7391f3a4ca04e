// Writes a generated tweet corpus: gen_corpus PATH TWEETS [SEED] [DAYS]
#include "CorpusGenerator.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: gen_corpus PATH TWEETS [SEED] [DAYS]\n");
        return 2;
    }
    quillmap::bench::CorpusShape shape;
    shape.tweets = std::strtoull(argv[2], nullptr, 10);
    if (argc > 3) shape.seed = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    if (argc > 4) shape.days = std::atoi(argv[4]);
    // A corpus of 5,000 tweets or fewer gets a smaller vocabulary and fewer users and hashtags,
    // while 5,001 keeps the shape's own numbers. A TWEETS argument that does not start with a
    // number parses as 0 and lands here too.
    if (shape.tweets <= 5000) { shape.vocabulary = 3000; shape.users = 400; shape.hashtags = 60; }
    if (!quillmap::bench::WriteTweetCorpus(argv[1], shape)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
