// Where the memory of a session on the generated 1,000,000-tweet corpus goes: the heap held
// after each step of the window's road (read, each derivation, each of the five indexes, the
// word model in 24-hour intervals), with the corpus cells and the index columns counted, so
// that the figures of bench_road can be split into corpus cells, indexes and models.
//
//   build/bench/bench_memory
#include "BenchCorpus.h"
#include "BenchSupport.h"

#include "engine/DocumentSet.h"
#include "engine/SparseVectorSingle.h"
#include "engine/TermDocumentMatrix.h"
#include "engine/TextStream.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

using namespace quillmap;

namespace {

double heapBefore = 0;

void report(const char *what, const std::string &detail = {}) {
    const double now = bench::HeapInUseMegabytes();
    std::printf("%-22s heap %7.0f MB  (%+6.0f MB)  resident %6.0f MB  %s\n", what, now, now - heapBefore,
                bench::ResidentMegabytes(), detail.c_str());
    std::fflush(stdout);
    heapBefore = now;
}

std::string mb(double bytes) { return std::to_string(static_cast<long long>(bytes / (1024.0 * 1024.0) + 0.5)) + " MB"; }

// The cells of the store: their count, their bytes, and how many are too long to sit inside
// the string object (more than 15 bytes), each then a heap block of its own.
std::string cells(const DocumentSet &set) {
    double bytes = 0, longCells = 0, longBytes = 0;
    const int32_t n = set.DocumentCount();
    const int fields = set.FieldCount();
    for (int32_t d = 0; d < n; ++d)
        for (int f = 0; f < fields; ++f) {
            const size_t len = set.Text(d, static_cast<uint8_t>(f)).size();
            bytes += static_cast<double>(len);
            if (len > 15) {
                ++longCells;
                longBytes += static_cast<double>(len + 1);
            }
        }
    const double count = static_cast<double>(n) * fields;
    return std::to_string(n) + " rows x " + std::to_string(fields) + " fields: text " + mb(bytes) + ", string objects " +
           mb(count * sizeof(std::string)) + ", " + std::to_string(static_cast<long long>(longCells)) +
           " cells in heap blocks of their own (" + mb(longBytes) + " of text)";
}

// The columns of an index: their objects, the values they store, the room their blocks
// hold (stored values included) and how many columns have a block.
std::string columns(const TermDocumentMatrix &index) {
    double stored = 0, room = 0, blocks = 0;
    for (int32_t c = 1; c <= index.TDM.ColCount(); ++c) {
        const SparseVectorSingle &v = *index.TDM.Vector(c);
        stored += v.NZElementCount();
        room += v.Capacity();
        blocks += v.Capacity() > 1; // a room of one element needs no block
    }
    return std::to_string(index.TermCount()) + " terms, " + std::to_string(index.TDM.ColCount()) + " columns (" +
           mb(static_cast<double>(index.TDM.ColCount()) * sizeof(SparseVectorSingle)) + " of column objects), " +
           std::to_string(static_cast<long long>(stored)) + " stored values (" + mb(stored * 8) + "), room for " +
           std::to_string(static_cast<long long>(room)) + " in " + std::to_string(static_cast<long long>(blocks)) +
           " blocks";
}

void express(DocumentSet &set, int field) {
    for (uint8_t f = 0; f < set.FieldCount(); ++f) set.FieldExpressed(f, f == field);
}

} // namespace

int main() {
    const std::string path = bench::CorpusFile(1000000);
    std::error_code ec;
    const std::string stop = (std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bin" /
                              "common_words.txt")
                                 .string();
    heapBefore = bench::HeapInUseMegabytes();
    report("start");

    auto set = std::make_shared<DocumentSet>();
    set->ContentField(2);
    set->AuthorField(1);
    set->URLField(12);
    set->CitedField(11);
    std::string p = path;
    if (!set->LoadDocuments(p, LayoutTweets16, "\n", 64, 0, false)) {
        std::fprintf(stderr, "load failed\n");
        return 1;
    }
    report("read", cells(*set));
    set->DeriveLinksField(set->ContentField(), "Extracted Links", set->URLField());
    report("links");
    set->DateTimeField(0);
    set->ConvertTwitterDateTimeField("Twitter1.1", 0);
    report("dates");
    if (!set->DeriveElapsedTimeField(0, "h", "01 Jan 2011 00:00:01", true)) return 1;
    const uint8_t elapsed = static_cast<uint8_t>(set->FieldCount() - 1);
    report("elapsed hours");
    set->SortByInt(elapsed);
    set->ElapsedTimeField(elapsed);
    report("time order");
    set->DeriveTwitterHashField(set->ContentField(), "HashTags");
    set->KeyWordField(static_cast<uint8_t>(set->FieldCount() - 1));
    report("hashtags");
    set->DeriveTwitterMentionField(set->ContentField(), "Mentions");
    set->RefListField(static_cast<uint8_t>(set->FieldCount() - 1));
    report("mentions", cells(*set));

    // The five indexes with the window's options for a million tweets.
    const int32_t n = set->DocumentCount();
    struct Index {
        const char *name;
        int field;
        bool links, split;
        std::string stop;
        int32_t minDF, maxDF;
    } const specs[] = {
        {"word index", set->ContentField(), false, false, stop, n / 1000 + 2, n / 2},
        {"link index", set->URLField(), true, true, "", 2, n},
        {"hashtag index", set->KeyWordField(), false, false, stop, 2, n},
        {"mention index", set->RefListField(), false, true, "", 2, n},
        {"user index", set->AuthorField(), false, true, "", 2, n},
    };
    std::shared_ptr<TermDocumentMatrix> indexes[5];
    for (int k = 0; k < 5; ++k) {
        const Index &s = specs[k];
        indexes[k] = std::make_shared<TermDocumentMatrix>();
        express(*set, s.field);
        indexes[k]->AssignText(*set, n, s.links);
        indexes[k]->Preprocess(s.split, false, 3, s.stop, false);
        indexes[k]->BuildVocab(0, 999);
        indexes[k]->BuildTDM(s.minDF, s.maxDF);
        if (k == 0) indexes[k]->WeightMatrixValues(1);
        express(*set, -1);
        report(s.name, columns(*indexes[k]));
    }

    auto model = std::make_unique<TextStream>();
    model->SetDocumentSet(set);
    model->SetTermDocumentMatrix(indexes[0]);
    model->BuildTermIntervalFrequencyModel(set->ElapsedTimeField(), 24);
    report("word model", std::to_string(model->IntervalCount()) + " intervals");
    std::printf("peak resident %0.f MB\n", bench::PeakMegabytes());
    return 0;
}
