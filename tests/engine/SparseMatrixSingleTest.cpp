/*
 * Checks a column-wise sparse float matrix in two ways: small matrices with hand-worked results,
 * and seeded random ones compared with slow reference loops. For the random checks, randomMatrix
 * supplies input, a plain loop over SetValue builds the expected matrix, and expectSameMatrix
 * compares the two down to the bits of the values, so a faster or threaded path may not round
 * differently. Rows and columns count from 1, an empty cell shows as -1 in the dense copy, and
 * SetValue with 0 or less leaves the cell empty. Values of 0 or below therefore enter through
 * SetValueByListIndex, and several tests depend on that difference. File tests use fixtures and a
 * temporary folder, and a counting host records how often long calls yield.
 */
#include "engine/SparseMatrixSingle.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quillmap;
using quillmap::testing::Fixture;
using quillmap::testing::ReadFile;
using quillmap::testing::TempFolder;

namespace {

// Comparing the bit patterns is stricter than == for zeros, as 0.0 and -0.0 differ, and it lets
// two identical NaNs match, which == would reject.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Builds a matrix from dense columns (0 entries left out).
SparseMatrixSingle fromColumns(int32_t rows, const std::vector<std::vector<float>> &cols) {
    SparseMatrixSingle m;
    m.Reset(rows, static_cast<int32_t>(cols.size()));
    // The vectors count from 0 and the matrix from 1, so cols[2][0] lands at row 1, column 3. An
    // inner {} gives an empty column.
    for (size_t c = 0; c < cols.size(); ++c)
        for (size_t r = 0; r < cols[c].size(); ++r) m.SetValue(static_cast<int32_t>(r + 1), static_cast<int32_t>(c + 1), cols[c][r]);
    return m;
}

// Same counts, same stored elements, values bit for bit, same declared dimensions.
void expectSameMatrix(const SparseMatrixSingle &got, const SparseMatrixSingle &expected) {
    // The counts must agree before the loop, because Vector returns null for a column outside the
    // matrix and the result is dereferenced below. A failed ASSERT leaves this helper but not the
    // calling test.
    ASSERT_EQ(got.RowCount(), expected.RowCount());
    ASSERT_EQ(got.ColCount(), expected.ColCount());
    for (int32_t c = 1; c <= got.ColCount(); ++c) {
        SCOPED_TRACE("column " + std::to_string(c));
        const SparseVectorSingle &a = *got.Vector(c);
        const SparseVectorSingle &b = *expected.Vector(c);
        // Equal list lengths are needed first: p runs over the list of a and also indexes the list
        // of b.
        ASSERT_EQ(a.NZElementCount(), b.NZElementCount());
        for (int32_t p = 1; p <= a.NZElementCount(); ++p) {
            ASSERT_EQ(a.ElementByListIndex(p), b.ElementByListIndex(p));
            ASSERT_EQ(bits(a.ValueByListIndex(p)), bits(b.ValueByListIndex(p)))
                << "row " << a.ElementByListIndex(p) << ": " << a.ValueByListIndex(p) << " vs " << b.ValueByListIndex(p);
        }
        EXPECT_EQ(a.DeclaredDimension(), b.DeclaredDimension());
    }
}

// Counts the yields of a long call, so a test can compare them with the number of rows worked
// through. The counter is a plain int, so the count is dependable only while Yield is called from
// one thread at a time.
class CountingHost : public Host {
public:
    void Yield() override { ++yields; }
    int yields = 0;
};

// The dense copy of a column over rows 1..rows.
std::vector<float> denseColumn(const SparseMatrixSingle &m, int32_t col, int32_t rows) {
    std::vector<float> d(static_cast<size_t>(rows), 0.0f);
    const SparseVectorSingle &v = *m.Vector(col);
    for (int32_t p = 1; p <= v.NZElementCount(); ++p) {
        const int32_t r = v.ElementByListIndex(p);
        // The list is in ascending row order, so the first row past the end finishes the column.
        // Without this stop the write below would run past d, since randomMatrix also stores rows
        // above the row count.
        if (r > rows) break;
        d[static_cast<size_t>(r - 1)] = v.ValueByListIndex(p);
    }
    return d;
}

// The similarity matrix as the loop over column pairs defines it: one dense copy per
// outer column, each later column's similarity against it, through SetValue.
SparseMatrixSingle literalSimilarityMatrix(const SparseMatrixSingle &m, const SparseMatrixSingle &m2, int32_t metric) {
    const int32_t c = m.ColCount();
    SparseMatrixSingle r;
    r.Reset(c, c);
    // Stands in for the columns that m2 lacks when it is narrower than m, so those pairs are
    // computed against an empty vector instead of a null pointer.
    SparseVectorSingle none;
    auto inner = [&](int32_t j) -> const SparseVectorSingle & { return j <= m2.ColCount() ? *m2.Vector(j) : none; };
    // For metric 2 just the cells right of the diagonal are computed, and the diagonal is set to 1
    // outright, even for an empty column. Any other metric than 1 and 2 falls through and returns
    // a c by c matrix without cells.
    if (metric == 2) {
        for (int32_t i = 1; i <= c - 1; ++i) {
            const std::vector<float> d = denseColumn(m, i, m.RowCount());
            const float mag = m.Magnitude(0, i);
            // SetValue drops results of 0 or less, so orthogonal columns, and the -1 that an empty
            // column gives, leave the cell empty.
            for (int32_t j = i + 1; j <= c; ++j) r.SetValue(i, j, inner(j).GetSimilarity(d, 2, mag));
            r.SetValue(i, i, 1.0f);
        }
        // The loop stops at c - 1 because the last column has no later partner, so its diagonal
        // cell is written here. The test on c covers a matrix without columns.
        if (c > 0) r.SetValue(c, c, 1.0f);
    } else if (metric == 1) {
        // Metric 1 starts at j = i: the diagonal is a computed product here, not a fixed 1.
        for (int32_t i = 1; i <= c; ++i) {
            const std::vector<float> d = denseColumn(m, i, m.RowCount());
            for (int32_t j = i; j <= c; ++j) r.SetValue(i, j, inner(j).GetSimilarity(d, 1, 0.0f));
        }
    }
    return r;
}

// A random matrix with the shapes the program meets: skewed column lengths, columns
// that repeat others (identical vectors, cosine 1), empty columns, a few values of
// 0 or below written through the list writer, and rows above the row count.
SparseMatrixSingle randomMatrix(std::mt19937 &rng, int32_t rows, int32_t cols, int32_t maxPerColumn) {
    SparseMatrixSingle m;
    m.Reset(rows, cols);
    // Few distinct values make repeated values likely, and 0.1 with 0.4 is the pair whose cosine
    // with itself rounds to just above 1.
    const float palette[] = {1.0f, 2.0f, 0.5f, 0.1f, 0.4f, 3.0f};
    for (int32_t c = 1; c <= cols; ++c) {
        const unsigned kind = rng() % 10;
        if (kind == 0) continue; // empty
        // Copies one of the columns 1 to c - 1. Column 1 has no earlier column, and c - 1 would be
        // a modulus of 0, so it goes on to random values instead.
        if (kind == 1 && c > 1) {
            m.SetVector(c, *m.Vector(1 + static_cast<int32_t>(rng() % static_cast<unsigned>(c - 1))));
            continue;
        }
        // This is an upper limit on the stored elements, as the same row can be drawn more than
        // once.
        const int32_t n = 1 + static_cast<int32_t>(rng() % static_cast<unsigned>(maxPerColumn));
        for (int32_t k = 0; k < n; ++k) {
            // Rows run from 1 to rows + rows / 10 + 1, so with 40 rows up to 45. The surplus rows
            // test that code honours the row count, not just the stored list.
            const int32_t r = 1 + static_cast<int32_t>(rng() % static_cast<unsigned>(rows + rows / 10 + 1));
            // About a third of the values come from the palette. The others are 1 to 5000 divided
            // by 512, about 0.002 to 9.77, which a float holds exactly.
            const float v = rng() % 3 == 0 ? palette[rng() % 6] : std::ldexp(static_cast<float>(1 + rng() % 5000), -9);
            m.SetValue(r, c, v);
        }
        SparseVectorSingle &col = *m.Vector(c);
        // About one non-empty column in eight gets a stored 0 or -0.5. This has to go through the
        // list index, because SetValue would leave the cell empty instead.
        if (rng() % 8 == 0 && col.NZElementCount() > 0)
            col.SetValueByListIndex(1 + static_cast<int32_t>(rng() % static_cast<unsigned>(col.NZElementCount())),
                                    rng() % 2 ? 0.0f : -0.5f);
    }
    return m;
}

} // namespace

TEST(SparseMatrixSingle, ElementAccessIsRangeChecked) {
    SparseMatrixSingle m;
    m.Reset(4, 3);
    m.SetValue(2, 1, 1.5f);
    m.SetValue(5, 3, 2.0f); // rows are not tested against the row count
    EXPECT_EQ(m.Value(2, 1), 1.5f);
    EXPECT_EQ(m.Value(5, 3), 2.0f);
    // These columns lie outside 1..3. Reads must give 0, empty or null, and writes must do
    // nothing; the column count checked after the loop shows that no write widened the matrix.
    for (int32_t col : {0, -1, 4, 100}) {
        SCOPED_TRACE(col);
        EXPECT_EQ(m.Value(5, col), 0.0f);
        EXPECT_TRUE(m.IsEmpty(2, col));
        EXPECT_EQ(m.Magnitude(0, col), 0.0f);
        EXPECT_EQ(m.Vector(col), nullptr);
        m.SetValue(1, col, 1.0f);
        m.SetVector(col, *m.Vector(1));
        EXPECT_EQ(m.GetSimilarity(1, col, m, 1), 0.0f);
        EXPECT_EQ(m.GetSimilarityVector(col, m, 2).NZElementCount(), 0);
    }
    EXPECT_EQ(m.ColCount(), 3);
    m.SetValue(0, 1, 4.0f);
    // Writing a negative value removes the 1.5 stored at (2, 1) earlier, instead of replacing it.
    m.SetValue(2, 1, -1.0f);
    EXPECT_TRUE(m.IsEmpty(2, 1));
    m.Vector(2)->SetValue(3, 7.0f); // the live column
    EXPECT_EQ(m.Value(3, 2), 7.0f);
    // Column 2 holds a single 7, so its length is 7. The 99 in place of the usual 0 must make no
    // difference.
    EXPECT_EQ(m.Magnitude(99, 2), 7.0f);
    // Changing the row count alone keeps the stored values, whereas Reset empties the matrix.
    m.SetRowCount(10);
    EXPECT_EQ(m.RowCount(), 10);
    EXPECT_EQ(m.Value(3, 2), 7.0f);
}

TEST(SparseMatrixSingle, ResetAndDenseCopy) {
    SparseMatrixSingle m;
    m.Reset(3, 2);
    EXPECT_TRUE(m.IsEmpty(1, 1));
    // The dense copy is a list of rows, so this is 3 rows of 2 cells, with -1 in each empty cell.
    EXPECT_EQ(m.GetDenseMatrix(), (std::vector<std::vector<float>>(3, std::vector<float>(2, -1.0f))));
    m.SetValue(1, 2, 0.5f);
    m.SetValue(3, 1, 2.0f);
    m.SetValue(9, 1, 4.0f); // above the row count: not in the copy
    m.SetValue(2, 2, 1.0f);
    // List index 2 is the second stored element of the column, which here is row 2.
    m.Vector(2)->SetValueByListIndex(2, 0.0f); // a stored zero comes out as 0
    EXPECT_EQ(m.GetDenseMatrix(), (std::vector<std::vector<float>>{{-1, 0.5f}, {-1, 0}, {2, -1}}));
    // Without columns the dense copy still has one entry for each row, and each of them is empty.
    m.Reset(2, 0);
    EXPECT_EQ(m.ColCount(), 0);
    EXPECT_EQ(m.GetDenseMatrix(), (std::vector<std::vector<float>>(2, std::vector<float>())));
    // Negative counts are taken as 0.
    m.Reset(-1, -1);
    EXPECT_EQ(m.RowCount(), 0);
    EXPECT_EQ(m.ColCount(), 0);
}

TEST(SparseMatrixSingle, ColumnSimilarity) {
    const SparseMatrixSingle m = fromColumns(2, {{1, 1}, {}, {2, 0}, {}});
    // The two empty cases differ: an empty second column gives -1, an empty first column gives 0.
    // Swapping the arguments therefore changes the result.
    EXPECT_EQ(m.GetSimilarity(1, 2, m, 2), -1.0f); // column 2 empty
    EXPECT_EQ(m.GetSimilarity(2, 1, m, 2), 0.0f);  // only the first column empty
    EXPECT_EQ(m.GetSimilarity(4, 4, m, 2), 1.0f);  // even for an empty column
    // The exact comparison demands the squared length to the last bit when a column meets itself.
    // The diagonal of the similarity matrix is compared with a tolerance further down.
    EXPECT_EQ(m.GetSimilarity(1, 1, m, 1), m.Magnitude(0, 1) * m.Magnitude(0, 1));
    EXPECT_EQ(m.GetSimilarity(1, 1, m, 5), 0.0f);
    EXPECT_EQ(m.GetSimilarity(1, 3, m, 1), 2.0f);
    // The product is 1 * 2 + 1 * 0 = 2 and the lengths are sqrt(2) and 2, so the cosine is about
    // 0.7071.
    EXPECT_FLOAT_EQ(m.GetSimilarity(1, 3, m, 2), 2.0f / (std::sqrt(2.0f) * 2.0f));
}

TEST(SparseMatrixSingle, SimilarityMatrixCells) {
    const SparseMatrixSingle m = fromColumns(2, {{1, 0}, {0, 0}, {2, 0}});
    CountingHost host;
    const SparseMatrixSingle r = m.GetSimilarityMatrix(m, 2, host);
    EXPECT_EQ(r.RowCount(), 3);
    EXPECT_EQ(r.ColCount(), 3);
    EXPECT_EQ(r.Value(1, 3), 1.0f);
    EXPECT_TRUE(r.IsEmpty(1, 2));
    EXPECT_TRUE(r.IsEmpty(2, 3));
    // The diagonal is 1 for column 2 as well, although that column is empty.
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(r.Value(i, i), 1.0f);
    EXPECT_TRUE(r.IsEmpty(3, 1)); // the lower triangle waits for MakeSymmetric
    // Metric 2 yields once for each column but the last, which has no later column to compare
    // with. Metric 1 yields for the last one too, hence 3 for the product matrix below.
    EXPECT_EQ(host.yields, 2);
    SparseMatrixSingle s;
    s.SetMatrix(r);
    s.MakeSymmetric(true);
    EXPECT_EQ(s.Value(3, 1), 1.0f);

    const SparseMatrixSingle q = fromColumns(3, {{1, 2, 0}, {0, 3, 0}, {1, 1, 1}});
    CountingHost host1;
    const SparseMatrixSingle p = q.GetSimilarityMatrix(q, 1, host1);
    for (int32_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(p.Value(i, i), q.Magnitude(0, i) * q.Magnitude(0, i));
    }
    // Columns (1, 2, 0) and (0, 3, 0) give 2 * 3 = 6; columns (0, 3, 0) and (1, 1, 1) give 3 * 1 =
    // 3.
    EXPECT_EQ(p.Value(1, 2), 6.0f);
    EXPECT_EQ(p.Value(2, 3), 3.0f);
    EXPECT_TRUE(p.IsEmpty(2, 1));
    EXPECT_EQ(host1.yields, 3);

    // A metric other than 1 or 2 still sizes the result to the column count, but no cell is
    // filled.
    const SparseMatrixSingle none = q.GetSimilarityMatrix(q, 7);
    EXPECT_EQ(none.ColCount(), 3);
    EXPECT_EQ(none.RowCount(), 3);
    for (int32_t c = 1; c <= 3; ++c) EXPECT_EQ(none.Vector(c)->NZElementCount(), 0);

    SparseMatrixSingle empty;
    // The result is square in the columns, so 5 rows and no columns give 0 by 0.
    empty.Reset(5, 0);
    const SparseMatrixSingle e = empty.GetSimilarityMatrix(empty, 2);
    EXPECT_EQ(e.ColCount(), 0);
    EXPECT_EQ(e.RowCount(), 0);
}

TEST(SparseMatrixSingle, DuplicateColumnsKeepCosineOne) {
    // Columns (0.1, 0.4) have a single-precision self-cosine of 1.00000012 before it is
    // held at 1; 1 - cosine must not turn negative.
    const SparseMatrixSingle m = fromColumns(2, {{0.1f, 0.4f}, {0.1f, 0.4f}});
    // The matrix, the single pair and the vector are all checked, since each must hold the cosine
    // at 1. The comparisons are exact on purpose: EXPECT_FLOAT_EQ would let 1.00000012 pass as 1.
    const SparseMatrixSingle r = m.GetSimilarityMatrix(m, 2);
    EXPECT_EQ(r.Value(1, 2), 1.0f);
    EXPECT_EQ(m.GetSimilarity(1, 2, m, 2), 1.0f);
    EXPECT_EQ(m.GetSimilarityVector(1, m, 2).Value(2), 1.0f);
}

TEST(SparseMatrixSingle, SimilarityVector) {
    const SparseMatrixSingle m = fromColumns(3, {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}, {}, {2, 0, 0}});
    SparseVectorSingle v = m.GetSimilarityVector(1, m, 1); // always the cosine
    // Columns 1, 2 and 5 give a positive cosine, and column 1 counts itself. Column 3 is
    // orthogonal and column 4 is empty, so neither is stored.
    EXPECT_EQ(v.NZElementCount(), 3);
    EXPECT_EQ(v.Value(1), 1.0f);
    EXPECT_FLOAT_EQ(v.Value(2), 1.0f / std::sqrt(2.0f));
    EXPECT_TRUE(v.IsEmpty(3));
    EXPECT_EQ(v.Value(5), 1.0f);
    EXPECT_EQ(m.GetSimilarityVector(4, m, 2).NZElementCount(), 0); // an empty column

    // A second matrix with fewer columns: the missing ones give nothing.
    const SparseMatrixSingle narrow = fromColumns(3, {{1, 0, 0}});
    // Column 2 is (1, 1, 0) and the one column of the second matrix is (1, 0, 0), which gives 1 /
    // sqrt(2).
    v = m.GetSimilarityVector(2, narrow, 2);
    EXPECT_EQ(v.NZElementCount(), 1);
    EXPECT_FLOAT_EQ(v.Value(1), 1.0f / std::sqrt(2.0f));
}

TEST(SparseMatrixSingle, SimilarityMatrixMatchesTheLiteralLoop) {
    // The fixed seed makes a failure repeatable. Adding or removing a draw changes the matrices
    // that come after it.
    std::mt19937 rng(77031);
    struct Shape {
        int32_t rows, cols, perColumn;
    };
    // The last shapes are large enough for the parallel path.
    const Shape shapes[] = {{1, 1, 1}, {3, 2, 3}, {8, 12, 6}, {40, 30, 25}, {200, 60, 80},
                            {3000, 150, 900}, {20000, 400, 700}};
    for (const Shape &shape : shapes) {
        // Shapes under 100 columns get 20 trials. The two large ones get 2, which still reaches
        // the trial with an infinite value.
        for (int trial = 0; trial < (shape.cols < 100 ? 20 : 2); ++trial) {
            SCOPED_TRACE(std::to_string(shape.rows) + " x " + std::to_string(shape.cols) + " trial " + std::to_string(trial));
            SparseMatrixSingle m = randomMatrix(rng, shape.rows, shape.cols, shape.perColumn);
            // An infinite value can turn a cosine into NaN, and the fast path must then end with
            // the same cells as the literal loop. The value stays in m for the other comparisons
            // of this trial.
            if (trial == 1 && shape.cols > 2) m.SetValue(1, 2, std::numeric_limits<float>::infinity());
            for (int32_t metric : {1, 2}) {
                SCOPED_TRACE(metric);
                expectSameMatrix(m.GetSimilarityMatrix(m, metric), literalSimilarityMatrix(m, m, metric));
            }
            // Against another matrix, with fewer columns and other rows.
            const SparseMatrixSingle other = randomMatrix(rng, shape.rows, std::max(1, shape.cols - 3), shape.perColumn);
            expectSameMatrix(m.GetSimilarityMatrix(other, 2), literalSimilarityMatrix(m, other, 2));
            // Pairs of columns of one matrix against the dense copy of the second.
            for (int k = 0; k < 20; ++k) {
                const int32_t a = 1 + static_cast<int32_t>(rng() % static_cast<unsigned>(shape.cols));
                const int32_t b = 1 + static_cast<int32_t>(rng() % static_cast<unsigned>(shape.cols));
                // A column against itself is answered specially, with 1 for the cosine even when
                // the column is empty, so it need not equal the result against the dense copy.
                if (a == b) continue;
                const std::vector<float> d = denseColumn(m, b, m.RowCount());
                for (int32_t metric : {1, 2})
                    ASSERT_EQ(bits(m.GetSimilarity(a, b, m, metric)),
                              bits(m.Vector(a)->GetSimilarity(d, metric, m.Magnitude(0, b))));
            }
        }
    }
}

// A symmetric matrix against itself reads its row lists from its own columns: symmetric
// matrices (the cosine matrices the maps build, with negative and repeated values written
// in mirrored pairs) against the literal loop, and matrices one value short of symmetric.
TEST(SparseMatrixSingle, SymmetricSimilarityMatrixMatchesTheLiteralLoop) {
    std::mt19937 rng(6060);
    const int32_t sizes[] = {1, 2, 7, 40, 160, 450};
    for (int32_t n : sizes) {
        SCOPED_TRACE(n);
        SparseMatrixSingle s = randomMatrix(rng, n * 3, n, std::max(1, n / 3));
        // The cosine matrix has just its upper triangle and diagonal filled, so MakeSymmetric has
        // to follow before it can serve as symmetric input.
        s = s.GetSimilarityMatrix(s, 2);
        s.MakeSymmetric(true);
        if (n >= 7) { // mirrored pairs written through the list writer: zero and negative values
            SparseVectorSingle &col = *s.Vector(n);
            // With two or more elements the first one lies above the diagonal, so r is smaller
            // than n and the pair (r, n) and (n, r) are two separate cells.
            if (col.NZElementCount() > 1) {
                const int32_t r = col.ElementByListIndex(1);
                col.SetValueByListIndex(1, -0.25f);
                SparseVectorSingle &mirror = *s.Vector(r);
                // The position of row n in the list of column r depends on how many rows are
                // stored before it, so it has to be searched for.
                for (int32_t p = 1; p <= mirror.NZElementCount(); ++p)
                    if (mirror.ElementByListIndex(p) == n) mirror.SetValueByListIndex(p, -0.25f);
            }
        }
        // If the input were not symmetric, the comparisons below would no longer exercise the case
        // they are meant for, so the test stops here.
        ASSERT_TRUE(s.IsSymmetric());
        for (int32_t metric : {1, 2}) {
            SCOPED_TRACE(metric);
            expectSameMatrix(s.GetSimilarityMatrix(s, metric), literalSimilarityMatrix(s, s, metric));
        }
        // A 1 by 1 matrix has no cell off the diagonal that could break the symmetry.
        if (n < 2) continue;
        // Not symmetric any more: one value changed on one side only, or one mirror missing.
        SparseMatrixSingle skewed = s;
        // Only (1, 2) is raised by 0.5 while (2, 1) keeps its value, so both cells may be stored
        // and still differ.
        skewed.SetValue(1, 2, skewed.Value(1, 2) + 0.5f);
        EXPECT_FALSE(skewed.IsSymmetric());
        expectSameMatrix(skewed.GetSimilarityMatrix(skewed, 2), literalSimilarityMatrix(skewed, skewed, 2));
        SparseMatrixSingle oneSided = s;
        oneSided.SetValue(n, 1, 0.0f);
        // Here the cell (1, n) is stored while its mirror (n, 1) is empty, so the two columns
        // differ in their stored rows and not just in a value.
        oneSided.SetValue(1, n, 0.75f);
        oneSided.SetValue(n, 1, 0.0f);
        EXPECT_FALSE(oneSided.IsSymmetric());
        expectSameMatrix(oneSided.GetSimilarityMatrix(oneSided, 1), literalSimilarityMatrix(oneSided, oneSided, 1));
    }
    SparseMatrixSingle wide;
    wide.Reset(2, 3);
    EXPECT_FALSE(wide.IsSymmetric());
    SparseMatrixSingle tall; // a row above the column count has no mirror
    tall.Reset(3, 2);
    // The counts become 2 by 2, so the shape alone no longer rules out symmetry and the element in
    // row 3 has to be noticed.
    tall.SetRowCount(2);
    tall.SetValue(3, 1, 1.0f);
    EXPECT_FALSE(tall.IsSymmetric());
}

// The rows of the upper triangle handed on one at a time are the similarity matrix's; a
// sink that says stop ends the walk there, threaded or not, and no later row comes.
TEST(SparseMatrixSingle, SimilarityRowsStopWhenAsked) {
    std::mt19937 rng(808);
    for (int32_t cols : {12, 400}) {
        SCOPED_TRACE(cols);
        const SparseMatrixSingle m = randomMatrix(rng, 4000, cols, cols == 12 ? 5 : 900);
        for (int32_t metric : {1, 2}) {
            SCOPED_TRACE(metric);
            // The complete matrix is the reference: the rows handed to the sink must hold exactly
            // its stored cells right of the diagonal, and for metric 1 the diagonal too.
            const SparseMatrixSingle whole = m.GetSimilarityMatrix(m, metric);
            std::vector<int32_t> seen;
            CountingHost host;
            const bool completed = m.SimilarityRows(
                m, metric,
                [&](int32_t i, std::span<const std::pair<int32_t, float>> cells) {
                    seen.push_back(i);
                    // Metric 2 hands on cells right of the diagonal, so the first column must
                    // exceed i. Metric 1 may begin with the diagonal cell itself, hence i - 1.
                    int32_t previous = metric == 2 ? i : i - 1;
                    for (const auto &[j, v] : cells) {
                        EXPECT_GT(j, previous);
                        EXPECT_EQ(bits(v), bits(whole.Value(i, j))) << i << ", " << j;
                        previous = j;
                    }
                    int32_t stored = 0;
                    // Counts the stored cells of this row in the complete matrix. Together with
                    // the ascending columns and equal values, the same count shows that no cell
                    // was left out.
                    for (int32_t j = metric == 2 ? i + 1 : i; j <= cols; ++j) stored += whole.IsEmpty(i, j) ? 0 : 1;
                    EXPECT_EQ(static_cast<int32_t>(cells.size()), stored) << "row " << i;
                    // With 12 columns, rows 1 to 5 return true and row 6 returns false. The sink
                    // then must have seen 1 to 6, and the host 5 yields.
                    return i < cols / 2; // row cols / 2 is the last one
                },
                host);
            EXPECT_FALSE(completed);
            std::vector<int32_t> expected;
            for (int32_t i = 1; i <= cols / 2; ++i) expected.push_back(i);
            EXPECT_EQ(seen, expected);
            EXPECT_EQ(host.yields, cols / 2 - 1); // none after the row that stopped the walk
        }
    }
}

TEST(SparseMatrixSingle, SimilarityMatrixYieldsOnTheCallingThread) {
    std::mt19937 rng(5);
    const SparseMatrixSingle m = randomMatrix(rng, 5000, 300, 900);
    CountingHost host;
    const SparseMatrixSingle r = m.GetSimilarityMatrix(m, 2, host);
    EXPECT_EQ(r.ColCount(), 300);
    EXPECT_EQ(host.yields, 299);

    // A host whose yield fails: the failure reaches the caller after the workers stop.
    class FailingHost : public Host {
    public:
        void Yield() override {
            // The cosine of 300 columns would yield 299 times, so a failure at the tenth call
            // falls in the middle of the walk.
            if (++calls == 10) throw std::runtime_error("stop");
        }
        int calls = 0;
    } failing;
    EXPECT_THROW(m.GetSimilarityMatrix(m, 2, failing), std::runtime_error);
}

TEST(SparseMatrixSingle, MakeSymmetricMirrorsTheUpperTriangle) {
    SparseMatrixSingle m = fromColumns(3, {{1, 5, 7}, {2, 1, 9}, {0, 3, 1}});
    SparseMatrixSingle asFalse = m;
    // The upper cells replace the lower ones: (2, 1) goes from 5 to 2 and (3, 2) from 9 to 3. The
    // empty (1, 3) removes the 7 at (3, 1). The argument must make no difference, as the copy
    // called with false shows.
    m.MakeSymmetric(true);
    asFalse.MakeSymmetric(false);
    expectSameMatrix(asFalse, m);
    EXPECT_EQ(m.Value(2, 1), 2.0f);
    EXPECT_TRUE(m.IsEmpty(3, 1)); // its mirror (1, 3) is empty
    EXPECT_EQ(m.Value(3, 2), 3.0f);
    EXPECT_EQ(m.Value(1, 2), 2.0f);

    SparseMatrixSingle wide = fromColumns(2, {{1, 0}, {2, 0}, {3, 4}});
    const SparseMatrixSingle before = wide;
    // With 2 rows and 3 columns the matrix is not square, and the call must leave it untouched.
    wide.MakeSymmetric(true);
    expectSameMatrix(wide, before);
}

TEST(SparseMatrixSingle, MakeSymmetricMatchesTheLiteralLoop) {
    std::mt19937 rng(911);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        const int32_t n = 1 + static_cast<int32_t>(rng() % 40);
        SparseMatrixSingle m = randomMatrix(rng, n, n, 1 + n);
        SparseMatrixSingle expected = m;
        // A cell of 0 or below in the upper triangle empties its mirror, because SetValue stores
        // no such value. Rows above n, which randomMatrix can produce, are outside the loop and
        // must survive MakeSymmetric unchanged.
        for (int32_t i = 1; i <= n - 1; ++i)
            for (int32_t j = i + 1; j <= n; ++j) expected.SetValue(j, i, expected.Value(i, j));
        m.MakeSymmetric();
        expectSameMatrix(m, expected);
    }
}

TEST(SparseMatrixSingle, TransposeSwapsAndKeepsPositiveValues) {
    SparseMatrixSingle m = fromColumns(3, {{1, 0, 2}, {0, 0, 0}, {0, 4, 5}, {6, 0, 0}});
    m.Vector(1)->SetValueByListIndex(1, -1.0f); // dropped by the copy
    m.SetValue(7, 2, 3.0f);                     // above the row count: dropped
    m.Transpose();
    EXPECT_EQ(m.RowCount(), 4);
    EXPECT_EQ(m.ColCount(), 3);
    EXPECT_TRUE(m.IsEmpty(1, 1));
    EXPECT_EQ(m.Value(1, 3), 2.0f);
    EXPECT_EQ(m.Value(3, 2), 4.0f);
    EXPECT_EQ(m.Value(4, 1), 6.0f);
    // The declared dimension is the highest stored row of the new column. Old row 1 keeps just its
    // 6 from column 4, since the -1 is dropped, so new column 1 declares 4.
    EXPECT_EQ(m.Vector(1)->DeclaredDimension(), 4);
    EXPECT_EQ(m.Vector(2)->DeclaredDimension(), 3);
    EXPECT_EQ(m.Vector(3)->DeclaredDimension(), 3);

    // Column 2 and rows 2 and 4 are empty, so they can come back only if the counts are swapped
    // and not derived from the stored elements.
    SparseMatrixSingle twice = fromColumns(5, {{1, 0, 2, 0, 0}, {}, {0, 0, 0, 0, 3}});
    const SparseMatrixSingle start = twice;
    twice.Transpose();
    twice.Transpose();
    EXPECT_EQ(twice.RowCount(), 5);
    EXPECT_EQ(twice.ColCount(), 3);
    EXPECT_EQ(twice.GetDenseMatrix(), start.GetDenseMatrix());
}

// The last trials are large enough for the copies and the transpose to run in blocks on
// several threads.
TEST(SparseMatrixSingle, TransposeMatchesTheLiteralCopy) {
    std::mt19937 rng(4242);
    for (int trial = 0; trial < 42; ++trial) {
        SCOPED_TRACE(trial);
        const bool large = trial >= 40;
        SparseMatrixSingle m = large ? randomMatrix(rng, trial == 40 ? 600 : 30000, 30000, 40)
                                     : randomMatrix(rng, 1 + static_cast<int32_t>(rng() % 50),
                                                    1 + static_cast<int32_t>(rng() % 50), 30);
        SparseMatrixSingle t;
        t.Reset(m.ColCount(), m.RowCount());
        for (int32_t c = 1; c <= m.ColCount(); ++c)
            for (int32_t p = 1; p <= m.Vector(c)->NZElementCount(); ++p) {
                const int32_t r = m.Vector(c)->ElementByListIndex(p);
                // Rows above the row count have no column in the transpose, and SetValue drops the
                // values of 0 or below, which is the rule the transpose must follow.
                if (r <= m.RowCount()) t.SetValue(c, r, m.Vector(c)->ValueByListIndex(p));
            }
        // expectSameMatrix also compares declared dimensions, so each column built by the loop
        // declares the dimension count it has reached.
        for (int32_t c = 1; c <= t.ColCount(); ++c) t.Vector(c)->SetDimensionCount(t.Vector(c)->DimensionCount());
        if (large) { // the deep copy, against writing every positive value through SetValue
            SparseMatrixSingle literal;
            literal.Reset(m.RowCount(), m.ColCount());
            for (int32_t c = 1; c <= m.ColCount(); ++c) {
                const SparseVectorSingle &from = *m.Vector(c);
                for (int32_t p = 1; p <= from.NZElementCount(); ++p)
                    literal.SetValue(from.ElementByListIndex(p), c, from.ValueByListIndex(p));
                // The dimension comes from the source column, not from the copied elements, since
                // a dropped last element would otherwise make it smaller.
                literal.Vector(c)->SetDimensionCount(from.DimensionCount());
            }
            SparseMatrixSingle copy;
            copy.SetMatrix(m);
            expectSameMatrix(copy, literal);
        }
        m.Transpose();
        expectSameMatrix(m, t);
    }
}

// A term index's million columns are copied and transposed whole: each copied column
// is sized to its elements, with no room left over from growing.
TEST(SparseMatrixSingle, CopiesAndTheTransposeHoldNoSpareRoom) {
    std::mt19937 rng(5150);
    SparseMatrixSingle src;
    src.Reset(300, 400);
    for (int32_t c = 1; c <= 400; ++c) {
        const int32_t n = static_cast<int32_t>(rng() % 12); // many of 0, 1 or 2 elements
        for (int32_t k = 0; k < n; ++k)
            src.SetValue(1 + static_cast<int32_t>(rng() % 330), c, static_cast<float>(1 + rng() % 9));
    }
    // One way of filling a new matrix from src. Each run starts with its own empty matrix, so no
    // room from an earlier case can distort the capacity.
    struct Row {
        const char *name;
        std::function<void(SparseMatrixSingle &)> make;
    };
    const std::vector<Row> rows = {
        {"deep copy", [&](SparseMatrixSingle &m) { m.SetMatrix(src); }},
        {"block of columns", [&](SparseMatrixSingle &m) { m.SetMatrixSelective(src, 20, 380); }},
        {"square block", [&](SparseMatrixSingle &m) { m.SetMatrixSelective(src, 50, 250, true); }},
        {"transpose", [&](SparseMatrixSingle &m) {
             m.SetMatrix(src);
             m.Transpose();
         }},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SparseMatrixSingle m;
        r.make(m);
        ASSERT_GT(m.ColCount(), 0);
        int32_t stored = 0;
        for (int32_t c = 1; c <= m.ColCount(); ++c) {
            EXPECT_EQ(m.Vector(c)->Capacity(), m.Vector(c)->NZElementCount()) << "column " << c;
            stored += m.Vector(c)->NZElementCount();
        }
        // Empty columns satisfy the capacity check trivially, so some elements must have been
        // copied for the result to mean anything.
        EXPECT_GT(stored, 0);
    }
}

TEST(SparseMatrixSingle, CopiesKeepPositiveValuesAndDimensions) {
    SparseMatrixSingle src = fromColumns(4, {{1, 0, 2, 0}, {}, {0, 3, 0, 4}});
    src.Vector(3)->SetValueByListIndex(1, -3.0f);
    // A declared dimension above the row count of 4 must reach the copy as it stands.
    src.Vector(1)->SetDimensionCount(9);
    SparseMatrixSingle copy;
    copy.SetMatrix(src);
    EXPECT_EQ(copy.RowCount(), 4);
    EXPECT_EQ(copy.ColCount(), 3);
    EXPECT_TRUE(copy.IsEmpty(2, 3));
    EXPECT_EQ(copy.Value(4, 3), 4.0f);
    EXPECT_EQ(copy.Vector(1)->DeclaredDimension(), 9);
    EXPECT_EQ(copy.Vector(2)->DeclaredDimension(), 0);
    EXPECT_EQ(copy.Vector(3)->DeclaredDimension(), 4);

    // Copying a matrix into itself keeps its contents.
    SparseMatrixSingle self = fromColumns(2, {{1, 2}, {0, 3}});
    // Source and target are one object here, so clearing the target before reading the source
    // would lose the contents.
    self.SetMatrix(self);
    EXPECT_EQ(self.GetDenseMatrix(), (std::vector<std::vector<float>>{{1, -1}, {2, 3}}));
    EXPECT_EQ(self.Vector(1)->DeclaredDimension(), 2);
}

TEST(SparseMatrixSingle, BlockCopies) {
    // Columns c hold the value 10 c + r at row r.
    SparseMatrixSingle s;
    s.Reset(5, 5);
    for (int32_t c = 1; c <= 5; ++c)
        for (int32_t r = 1; r <= 5; ++r) s.SetValue(r, c, static_cast<float>(10 * c + r));
    // c1, c2 and square are the arguments, and the other numbers are the expected shape and corner
    // value. The corner shows where the block starts: 33 is row 3 of column 3, 31 is row 1 of
    // column 3.
    struct Row {
        const char *name;
        int32_t c1, c2;
        bool square;
        int32_t rows, cols;
        float first; // (1, 1) of the copy
    };
    // A c1 below 1 counts as 1, and a c2 below c1 or past the end means the last column, so 3 and
    // 2 select columns 3 to 5. The square form limits the rows to the same range, so 4 and 99 give
    // a 2 by 2 block. A c1 past the end keeps the 5 rows but no columns.
    const Row rows[] = {
        {"columns 3 to the last", 3, 2, false, 5, 3, 31},
        {"square block 3..4", 3, 4, true, 2, 2, 33},
        {"c1 below 1", -4, 2, false, 5, 2, 11},
        {"c2 past the last column", 4, 99, false, 5, 2, 41},
        {"square past the last column", 4, 99, true, 2, 2, 44},
        {"c1 past the last column", 9, 12, false, 5, 0, 0},
        {"both omitted", 0, 0, false, 5, 5, 11},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SparseMatrixSingle a;
        a.SetMatrixSelective(s, r.c1, r.c2, r.square);
        EXPECT_EQ(a.RowCount(), r.rows);
        EXPECT_EQ(a.ColCount(), r.cols);
        EXPECT_EQ(a.Value(1, 1), r.first);
        // Without columns Vector(1) is null, so the dimension is read only when a column exists.
        // Unlike SetMatrix, the block copy leaves it at 0.
        if (r.cols > 0) {
            EXPECT_EQ(a.Vector(1)->DeclaredDimension(), 0);
        }
    }
    SparseMatrixSingle block;
    block.SetMatrixSelective(s, 3, 4, true);
    EXPECT_EQ(block.GetDenseMatrix(), (std::vector<std::vector<float>>{{33, 43}, {34, 44}}));
    EXPECT_EQ(block.Vector(1)->NZElementCount(), 2); // rows outside the block are not copied
    // The block is taken from the target itself, so the source has to be read before it is
    // replaced.
    block.SetMatrixSelective(block, 2, 2);
    EXPECT_EQ(block.GetDenseMatrix(), (std::vector<std::vector<float>>{{43}, {44}}));
}

TEST(SparseMatrixSingle, TruncateLocalPerColumn) {
    SparseMatrixSingle m;
    m.Reset(4, 2);
    m.Vector(1)->SetVector(std::vector<float>{5, 2, 2, 1}, 4);
    m.Vector(2)->SetVector(std::vector<float>{1, 0, 3, 3}, 4);
    // The limit applies within each column, and values equal to the last one kept stay too: column
    // 1 keeps 5, 2 and 2, three elements for a limit of 2, and loses the 1.
    m.TruncateLocal(2);
    EXPECT_EQ(m.GetDenseMatrix(), (std::vector<std::vector<float>>{{5, -1}, {2, -1}, {-1, 3}, {-1, 3}}));
}

TEST(SparseMatrixSingle, NormaliseEveryColumn) {
    SparseMatrixSingle m = fromColumns(2, {{3, 4}, {}, {0, 2}});
    m.Normalise();
    // The column (3, 4) has length 5, so it becomes 3 / 5 and 4 / 5.
    EXPECT_FLOAT_EQ(m.Value(1, 1), 0.6f);
    EXPECT_FLOAT_EQ(m.Value(2, 1), 0.8f);
    EXPECT_EQ(m.Value(2, 3), 1.0f);
}

TEST(SparseMatrixSingle, LoadDenseMatrix) {
    SparseMatrixSingle m;
    ASSERT_TRUE(m.LoadDenseMatrix(Fixture("matrices/dense.txt")));
    EXPECT_EQ(m.RowCount(), 2);
    EXPECT_EQ(m.ColCount(), 3);
    EXPECT_EQ(m.GetDenseMatrix(), (std::vector<std::vector<float>>{{1, -1, 2}, {-1, 3, -1}}));
    // Column 1 has its last positive value in row 1, yet its dimension count is 2, so the loader
    // sets it from the rows of the file.
    for (int32_t c = 1; c <= 3; ++c) EXPECT_EQ(m.Vector(c)->DimensionCount(), 2);

    // The numbers are the first row and the first column to read, so 1, 2 skips the first column
    // and the 2 below skips the first row. Loading into a used matrix replaces its contents.
    ASSERT_TRUE(m.LoadDenseMatrix(Fixture("matrices/dense.txt"), 1, 2));
    EXPECT_EQ(m.GetDenseMatrix(), (std::vector<std::vector<float>>{{-1, 2}, {3, -1}}));
    ASSERT_TRUE(m.LoadDenseMatrix(Fixture("matrices/dense.txt"), 2));
    EXPECT_EQ(m.GetDenseMatrix(), (std::vector<std::vector<float>>{{-1, 3, -1}}));
}

TEST(SparseMatrixSingle, LoadDenseMatrixTextVariants) {
    TempFolder folder;
    struct Row {
        const char *name;
        std::string text;
        int32_t startRow;
        bool ok;
        std::vector<std::vector<float>> dense;
    };
    // A tab after the last value is optional, and text that is no number, such as x, leaves its
    // cell empty. Rows with fewer values than the first one fail the load.
    const std::vector<Row> rows = {
        {"line feeds", "1\t0\t2\t\n0\t3\t0\t\n", 1, true, {{1, -1, 2}, {-1, 3, -1}}},
        {"carriage returns", "1\t0\t2\t\r0\t3\t0\t\r", 1, true, {{1, -1, 2}, {-1, 3, -1}}},
        {"no tab at the end", "0.5\t2\r\n1e1\tx\r\n", 1, true, {{0.5f, 2}, {10, -1}}},
        {"an empty line is a row", "1\t2\t\r\n\r\n3\t4\t\r\n", 1, true, {{1, 2}, {-1, -1}, {3, 4}}},
        {"negative values are not stored", "-1\t2\t\r\n", 1, true, {{-1, 2}}},
        {"a short row", "1\t2\t3\t\r\n4\t5\r\n", 1, false, {}},
        {"fewer lines than the start row", "1\t2\t\r\n", 3, false, {}},
        {"an empty file", "", 1, false, {}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        SparseMatrixSingle m;
        // The matrix starts as 2 by 2, so a failed load has to clear it: an untouched matrix would
        // give two dense rows where none are expected.
        m.Reset(2, 2);
        EXPECT_EQ(m.LoadDenseMatrix(folder.Write("m.txt", r.text), r.startRow), r.ok);
        EXPECT_EQ(m.GetDenseMatrix(), r.dense);
        if (!r.ok) {
            EXPECT_EQ(m.ColCount(), 0);
        }
    }
    SparseMatrixSingle m;
    EXPECT_FALSE(m.LoadDenseMatrix(folder.Path("missing.txt")));
}

TEST(SparseMatrixSingle, SaveDenseMatrix) {
    SparseMatrixSingle m;
    ASSERT_TRUE(m.LoadDenseMatrix(Fixture("matrices/dense.txt")));
    TempFolder folder;
    ASSERT_TRUE(m.SaveDenseMatrix(folder.Path("plain.txt")));
    EXPECT_EQ(ReadFile(folder.Path("plain.txt")), ReadFile(Fixture("matrices/dense.txt")));
    ASSERT_TRUE(m.SaveDenseMatrix(folder.Path("dissim.txt"), true));
    EXPECT_EQ(ReadFile(folder.Path("dissim.txt")), ReadFile(Fixture("matrices/dense_dissim.txt")));

    SparseMatrixSingle fractions = fromColumns(1, {{0.25f}, {}, {1.5f}});
    ASSERT_TRUE(fractions.SaveDenseMatrix(folder.Path("f.txt")));
    // An empty cell is written as 0, a tab follows the last value too, and the line ends in a
    // carriage return and line feed.
    EXPECT_EQ(ReadFile(folder.Path("f.txt")), "0.25\t0\t1.5\t\r\n");
    EXPECT_FALSE(fractions.SaveDenseMatrix(folder.Path("no-such-folder/f.txt")));
}

TEST(SparseMatrixSingle, Matrix2ClipText) {
    SparseMatrixSingle m = fromColumns(2, {{0.123456f, 0}, {0, 2}});
    // The default has five decimals, so 0.123456 is rounded to 0.12346 and empty cells appear as
    // 0.00000. The format 0.0 below cuts this to one decimal.
    EXPECT_EQ(m.Matrix2Clip(), "0.12346\t0.00000\t\r\n0.00000\t2.00000\t\r\n");
    EXPECT_EQ(m.Matrix2Clip("0.0"), "0.1\t0.0\t\r\n0.0\t2.0\t\r\n");
    SparseMatrixSingle none;
    EXPECT_EQ(none.Matrix2Clip(), "");
}

namespace {

// Has no base class: the converter needs just these three members. Terms and documents count from
// 1, and a weight is found where both numbers agree, so weight 2 gives 3 at (1, 1) and (2, 2).
struct FakeTermIndex {
    int32_t TermCount() const { return 2; }
    int32_t DocCount() const { return 3; }
    double TermWeight(int32_t t, int32_t d, int32_t weight, bool) const { return t == d ? weight * 1.5 : 0.0; }
};

// Nodes count from 0 here, unlike the matrix. The cells j * 10 + i differ for (0, 1) and (1, 0),
// so a converter that swapped the two would be noticed.
struct FakeProximity {
    int32_t NodeCount() const { return 2; }
    float Value(int32_t j, int32_t i) const {
        if (j == i) return j == 0 ? 0.0f : -1.0f;
        return static_cast<float>(j * 10 + i);
    }
};

} // namespace

TEST(SparseMatrixSingle, ConvertersFromTheTermIndexAndTheProximityMatrix) {
    SparseMatrixSingle m;
    CountingHost host;
    // The result is false although the matrix is filled, so it must not be read as a sign of
    // failure. The 3 yields match the 3 documents, and document 3 has no term of its number, so
    // its column stays empty.
    EXPECT_FALSE(m.SetFromDenseMatrixTDM(FakeTermIndex(), 2, host));
    EXPECT_EQ(m.RowCount(), 2);
    EXPECT_EQ(m.ColCount(), 3);
    EXPECT_EQ(host.yields, 3);
    EXPECT_EQ(m.GetDenseMatrix(), (std::vector<std::vector<float>>{{3, -1, -1}, {-1, 3, -1}}));

    EXPECT_FALSE(m.SetFromDenseMatrixPM(FakeProximity()));
    // (0, 1) = 1 goes to (1, 2) and (1, 0) = 10 to (2, 1); the 0 at (0, 0) leaves its
    // cell empty and the -1 at (1, 1) is skipped.
    EXPECT_EQ(m.GetDenseMatrix(), (std::vector<std::vector<float>>{{-1, 1}, {10, -1}}));
}
