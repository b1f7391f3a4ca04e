// The ".tdm" index file: its name, the bytes written, the round trip, versions and the
// reading failures that leave the index unchanged.
#include "engine/TermDocumentMatrix.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>

using namespace quillmap;
using quillmap::testing::Fixture;
using quillmap::testing::ReadFile;
using quillmap::testing::TempFolder;

namespace {

// A two-document corpus loaded from a file in a folder whose name holds a ".".
class TermDocumentMatrixFile : public ::testing::Test {
protected:
    // A failed ASSERT in here ends the set-up and keeps the test body from running, so each test
    // can rely on two loaded documents.
    void SetUp() override {
        ASSERT_FALSE(folder_.Root().empty());
        // The point in the folder name checks how the extension is cut: a search for the first "."
        // in the path would stop inside "my.corpus" instead of at ".txt".
        std::filesystem::create_directory(folder_.Path("my.corpus"));
        std::string path = folder_.Write("my.corpus/tweets.txt", "apple apple banana apple apple banana\n"
                                                                  "banana cherry banana cherry banana cherry\n");
        ASSERT_TRUE(corpus_.LoadDocuments(path, LayoutPlain, "\n"));
        corpus_.FieldExpressed(0, true);
        ASSERT_EQ(corpus_.DocumentCount(), 2);
    }
    // apple 4 and banana 2 times in document 1, banana and cherry 3 times in document 2.
    void build(TermDocumentMatrix &index) {
        // The order matters: the vocabulary comes from the preprocessed texts, and the matrix
        // counts the terms of that vocabulary. Documents are numbered from 1, so the range 1 to 2
        // covers both.
        index.AssignText(corpus_, 2);
        index.Preprocess();
        index.BuildVocab(0);
        index.BuildTDM(1, 2);
    }
    // The corpus path without ".txt"; the tests append "_<version>.tdm" to it.
    std::string base() const { return folder_.Path("my.corpus/tweets"); }

    TempFolder folder_;
    DocumentSet corpus_;
};

// The difference of two texts, shown from the first differing byte.
void expectSameBytes(const std::string &actual, const std::string &expected) {
    // The failure below is non-fatal, so a test goes on to its other checks after a difference.
    if (actual == expected) return;
    // If one text is the start of the other, i stops at the shorter length, where substr(i) is
    // still valid and gives an empty string.
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    ADD_FAILURE() << "bytes differ from offset " << i << ":\n  actual:   " << ::testing::PrintToString(actual.substr(i))
                  << "\n  expected: " << ::testing::PrintToString(expected.substr(i));
}

} // namespace

TEST_F(TermDocumentMatrixFile, NameIsTheCorpusPathWithoutItsExtension) {
    TermDocumentMatrix index;
    EXPECT_EQ(index.Version(), 0);
    build(index);
    EXPECT_EQ(index.FilePath(), base() + "_0.tdm");
    // Setting the version alone changes the name; no file has to exist for it.
    index.Version(7);
    EXPECT_EQ(index.FilePath(), base() + "_7.tdm");
}

TEST_F(TermDocumentMatrixFile, SaveWritesTheFileByteForByte) {
    struct Case {
        const char *name;
        int32_t scheme;
        std::string fixture;
    };
    // With N = 2, the weights are apple 4 x ln(2 / 1) = 2.77, cherry 3 x ln(2 / 1) = 2.08 and
    // banana 0 in both documents, because ln(2 / 2) = 0.
    const std::vector<Case> cases = {
        {"counts", 0, "tdm/counts.tdm"},
        {"tf x ln(N / df) with fifteen significant digits", 1, "tdm/weights.tdm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new index for each case, so no weighting carries over. Both cases save as version 0,
        // so the second must replace the first one's file.
        TermDocumentMatrix index;
        build(index);
        ASSERT_TRUE(index.SaveTDM(c.scheme, false, false, false)) << index.LastError();
        expectSameBytes(ReadFile(base() + "_0.tdm"), ReadFile(Fixture(c.fixture)));
    }
    TermDocumentMatrix dense;
    build(dense);
    // The third argument limits the output to the header line: 3 terms, 2 documents, the scheme
    // and the normalise flag. The longer file left by the cases above must be cut to that line.
    ASSERT_TRUE(dense.SaveTDM(2, true, true, false));
    EXPECT_EQ(ReadFile(base() + "_0.tdm"), "3\t2\tWeight=2\tNormalise=True\r\n");
}

TEST_F(TermDocumentMatrixFile, NumbersUseAPointWhateverTheLocale) {
    const char *old = std::setlocale(LC_ALL, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the pointer.
    const std::string saved = old ? old : "C";
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup generates this locale";
    TermDocumentMatrix index;
    build(index);
    // Results are only noted until the locale is restored: an ASSERT that failed before then would
    // return early and leave the German locale, with its decimal comma, set for the rest of the
    // process.
    const bool written = index.SaveTDM(1, false, false, false);
    TermDocumentMatrix reread;
    // Only the texts are assigned, not the terms, since LoadTDM refuses an index that already has
    // a vocabulary.
    reread.AssignText(corpus_, 2);
    const bool read = reread.LoadTDM();
    std::setlocale(LC_ALL, saved.c_str());
    ASSERT_TRUE(written);
    expectSameBytes(ReadFile(base() + "_0.tdm"), ReadFile(Fixture("tdm/weights.tdm")));
    ASSERT_TRUE(read) << reread.LastError();
    // Compared exactly: the digits in the file must lead back to the same float.
    EXPECT_EQ(reread.TDM.Value(1, 1), static_cast<float>(4 * std::log(2.0)));
}

TEST_F(TermDocumentMatrixFile, RoundTrip) {
    // Starting from the fixture instead of a saved file tests the reader independently of the
    // writer.
    std::filesystem::copy_file(Fixture("tdm/counts.tdm"), base() + "_0.tdm");
    TermDocumentMatrix index;
    index.AssignText(corpus_, 2);
    ASSERT_TRUE(index.LoadTDM()) << index.LastError();
    ASSERT_EQ(index.TermCount(), 3);
    EXPECT_EQ(index.DocCount(), 2);
    EXPECT_EQ(index.Term(2), "banana");
    EXPECT_EQ(index.TDM.Value(1, 1), 4.0f);
    EXPECT_EQ(index.TDM.Value(3, 2), 3.0f);
    EXPECT_TRUE(index.TDM.IsEmpty(3, 1));
    // The dimension is declared as the term count. Document 1 ends at banana, term 2, so without a
    // declaration this would be 2.
    EXPECT_EQ(index.TDM.Vector(1)->DimensionCount(), 3);
    for (int32_t d = 1; d <= 2; ++d) // read term by term, the columns keep no room to spare
        EXPECT_EQ(index.TDM.Vector(d)->Capacity(), index.TDM.Vector(d)->NZElementCount()) << d;
    EXPECT_EQ(index.DocFreq(1), 0); // not in the file
    EXPECT_EQ(index.TermIndex("cherry"), 3);
    // Removed so that the comparison can only see what SaveTDM writes.
    std::filesystem::remove(base() + "_0.tdm");
    ASSERT_TRUE(index.SaveTDM(0, false, false, false));
    expectSameBytes(ReadFile(base() + "_0.tdm"), ReadFile(Fixture("tdm/counts.tdm")));
}

TEST_F(TermDocumentMatrixFile, DocumentFrequencyVariantAndDocumentLimit) {
    // The header announces three documents but the index has two texts, so the 9s are left out.
    // With LoadTDM(true) the second field is the document frequency: x has 5, then 1.5 and 0 for
    // documents 1 and 2. The surplus field and the bare "\n" of the last line are accepted.
    folder_.Write("my.corpus/tweets_0.tdm", "2\t3\tWeight=0\tNormalise=False\r\n"
                                            "x\t5\t1.5\t0\t9\r\n"
                                            "y\t1\t0\t-2\t9\textra\n");
    TermDocumentMatrix index;
    index.AssignText(corpus_, 2);
    ASSERT_TRUE(index.LoadTDM(true)) << index.LastError();
    EXPECT_EQ(index.DocCount(), 2); // the smaller of the texts' and the file's counts
    EXPECT_EQ(index.DocFreq(1), 5);
    EXPECT_EQ(index.DocFreq(2), 1);
    EXPECT_EQ(index.TDM.Value(1, 1), 1.5f);
    EXPECT_TRUE(index.TDM.IsEmpty(2, 2)); // values of 0 or less are not stored
    EXPECT_EQ(index.TDM.ColCount(), 2);
}

TEST_F(TermDocumentMatrixFile, NewVersions) {
    TermDocumentMatrix index;
    build(index);
    folder_.Write("my.corpus/tweets_0.tdm", "old");
    folder_.Write("my.corpus/tweets_1.tdm", "old");
    // The last argument asks for a new version: 0 and 1 are taken, so the save goes to 2.
    ASSERT_TRUE(index.SaveTDM(1, false, true, true));
    EXPECT_EQ(index.Version(), 2);
    EXPECT_EQ(ReadFile(base() + "_2.tdm"), "3\t2\tWeight=1\tNormalise=False\r\n");
    EXPECT_EQ(ReadFile(base() + "_0.tdm"), "old");

    for (int v = 0; v <= 255; ++v) folder_.Write("my.corpus/tweets_" + std::to_string(v) + ".tdm", "old");
    // With 0 to 255 all taken there is no number left: the save fails, keeps version 2 and
    // overwrites nothing.
    EXPECT_FALSE(index.SaveTDM(1, false, true, true));
    EXPECT_EQ(index.LastErrorNumber(), TermDocumentMatrix::kFileError);
    EXPECT_EQ(index.Version(), 2);
    EXPECT_EQ(ReadFile(base() + "_255.tdm"), "old");
}

TEST_F(TermDocumentMatrixFile, FailedWriteIsReported) {
    TermDocumentMatrix index;
    build(index);
    // The corpus is already in memory, so only the save meets the missing folder.
    std::filesystem::remove_all(folder_.Path("my.corpus"));
    EXPECT_FALSE(index.SaveTDM(0, false, false, false));
    EXPECT_EQ(index.LastErrorNumber(), TermDocumentMatrix::kFileError);
    EXPECT_FALSE(index.LastError().empty());
}

TEST_F(TermDocumentMatrixFile, ReadingFailuresLeaveTheIndexUnchanged) {
    struct Case {
        const char *name;
        const char *file; // null: no file
    };
    // The last row is a valid double, but 1e300 is far above the largest float, about 3.4e38.
    const std::vector<Case> cases = {
        {"no file of this version", nullptr},
        {"empty file", ""},
        {"header with three fields", "1\t2\tWeight=0\r\nx\t1\t1\r\n"},
        {"header count not a number", "one\t2\tWeight=0\tNormalise=False\r\nx\t1\t1\r\n"},
        {"negative term count", "-1\t2\tWeight=0\tNormalise=False\r\n"},
        {"header without the weight field", "1\t2\tscheme 0\tNormalise=False\r\nx\t1\t1\r\n"},
        {"fewer term lines than announced", "3\t2\tWeight=0\tNormalise=False\r\nx\t1\t1\r\ny\t1\t1\r\n"},
        {"a term count far beyond the file", "2147483647\t2\tWeight=0\tNormalise=False\r\nx\t1\t1\r\n"},
        {"a line with too few values", "2\t2\tWeight=0\tNormalise=False\r\nx\t1\t1\r\ny\t1\r\n"},
        {"a value that is not a number", "1\t2\tWeight=0\tNormalise=False\r\nx\t1\tabc\r\n"},
        {"a comma as the decimal mark", "1\t2\tWeight=0\tNormalise=False\r\nx\t1,5\t1\r\n"},
        {"a value beyond single precision", "1\t2\tWeight=0\tNormalise=False\r\nx\t1e300\t1\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's file, so the null case finds none; removing an absent file is
        // not an error.
        std::filesystem::remove(base() + "_0.tdm");
        if (c.file) folder_.Write("my.corpus/tweets_0.tdm", c.file);
        TermDocumentMatrix index;
        index.AssignText(corpus_, 2);
        // No case announces 4 terms or 5 documents, so a matrix resized by a partial read would
        // show below.
        index.TDM.Reset(4, 5);
        EXPECT_FALSE(index.LoadTDM());
        EXPECT_EQ(index.LastErrorNumber(), TermDocumentMatrix::kFileError);
        EXPECT_FALSE(index.LastError().empty());
        EXPECT_EQ(index.TermCount(), 0);
        EXPECT_EQ(index.DocCount(), 2);
        EXPECT_EQ(index.TDM.RowCount(), 4);
        EXPECT_EQ(index.TDM.ColCount(), 5);
        EXPECT_EQ(index.Text(1), "apple apple banana apple apple banana");
    }
    {
        SCOPED_TRACE("an index that already has terms");
        // This file is valid, so only the terms already in the index can cause the refusal.
        folder_.Write("my.corpus/tweets_0.tdm", ReadFile(Fixture("tdm/counts.tdm")));
        TermDocumentMatrix index;
        build(index);
        EXPECT_FALSE(index.LoadTDM());
        EXPECT_EQ(index.LastError(), "TDM file version does not exist (try lower number)");
        EXPECT_EQ(index.TermCount(), 3);
    }
}
