// A sparse single-precision matrix kept as a list of SparseVectorSingle columns.
#pragma once

#include "engine/Host.h"
#include "engine/SparseVectorSingle.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmap {

// Element (r, c) is element r of column c; rows and columns count from 1. RowCount is
// the column length that dense copies and similarities use; a column may still hold
// rows above it (dense copies and similarities ignore those).
//
// Writes through SetValue keep only values above 0, and every copy the class makes
// (SetMatrix, Transpose, SetMatrixSelective) writes through it, so copies keep only
// positive values.
//
// Similarity metric codes: 1 inner product, 2 cosine.
//
// Column numbers outside 1..ColCount and row numbers below 1 are checked everywhere:
// reads give 0, empty or nothing, writes do nothing.
class SparseMatrixSingle {
public:
    SparseMatrixSingle() = default;

    int32_t RowCount() const { return rowCount_; }
    // Sets the row count only; stored elements stay.
    void SetRowCount(int32_t rc) { rowCount_ = rc < 0 ? 0 : rc; }
    int32_t ColCount() const { return static_cast<int32_t>(columns_.size()); }

    float Value(int32_t row, int32_t col) const;
    // Sets (row, col) by the vector's rules: a value of 0 or less removes it.
    void SetValue(int32_t row, int32_t col, float v);
    bool IsEmpty(int32_t row, int32_t col) const;
    // Euclidean length of column col; row is not used.
    float Magnitude(int32_t row = 0, int32_t col = 0) const;

    // The live column: writes through it change the matrix. Null outside 1..ColCount.
    // The pointer stays valid until the next Reset or copy into this matrix.
    SparseVectorSingle *Vector(int32_t col);
    const SparseVectorSingle *Vector(int32_t col) const;
    // Replaces column col by a copy of v.
    void SetVector(int32_t col, const SparseVectorSingle &v);

    // Similarity of columns col1 and col2 of this matrix (matrix2 is not consulted).
    // Equal columns: metric 1 the squared magnitude, metric 2 gives 1, others 0.
    // Otherwise column col1 against the dense copy of column col2: with metric 2, -1
    // when column col2 is empty. 0 when a column lies outside 1..ColCount.
    float GetSimilarity(int32_t col1, int32_t col2, const SparseMatrixSingle &matrix2, int32_t metric) const;
    // The cosine of column col against every column i = 1..ColCount of matrix2, stored
    // as element i only when above 0. The metric argument is not consulted.
    SparseVectorSingle GetSimilarityVector(int32_t col, const SparseMatrixSingle &matrix2, int32_t metric) const;
    // The ColCount x ColCount similarity matrix of this matrix's columns against
    // matrix2's columns, upper triangle and diagonal only (follow it with
    // MakeSymmetric). Metric 2: cells above 0 are stored, every diagonal cell is 1.
    // Metric 1: inner products, diagonal included. Other metrics: an empty matrix.
    // Yields to the host once per outer column, on the calling thread; worker threads
    // read both matrices meanwhile, so nothing may change them until it returns.
    SparseMatrixSingle GetSimilarityMatrix(const SparseMatrixSingle &matrix2, int32_t metric,
                                           Host &host = Host::None()) const;
    // The rows of that upper triangle one at a time, without keeping them: sink(i, cells)
    // receives for i = 1..ColCount in ascending order the stored cells (i, j) as (j, value)
    // in ascending j: with metric 2 those with j > i (the diagonal, always 1, is not
    // passed), with metric 1 those with j >= i. A sink that returns false stops the walk,
    // and the result is then false. Yields to the host after each row (with metric 2 not
    // after the last), on the calling thread; worker threads read both matrices meanwhile.
    using SimilarityRowSink = std::function<bool(int32_t i, std::span<const std::pair<int32_t, float>> cells)>;
    bool SimilarityRows(const SparseMatrixSingle &matrix2, int32_t metric, const SimilarityRowSink &sink,
                        Host &host = Host::None()) const;
    // True when the matrix is square (RowCount = ColCount), stores nothing above its row
    // count and every stored (r, c) has its mirror (c, r) stored with the same value.
    bool IsSymmetric(Host &host = Host::None()) const;

    // Fills the matrix with a term index's weights: (t, d) = TermWeight(t, d, iWeight,
    // false) for every term t and document d. Yields after each document. Returns false.
    template <class TermIndex>
    bool SetFromDenseMatrixTDM(const TermIndex &iTDM, int32_t iWeight = 1, Host &host = Host::None());
    // Fills the matrix from a proximity matrix: entry (j, i), 0-based, goes to cell
    // (j + 1, i + 1) when it is 0 or more. A failure stops the copy. Returns false.
    template <class Proximity> bool SetFromDenseMatrixPM(const Proximity &ipm);

    // Reads the dense matrix text (one line per row, a Tab after every field). Lines
    // before startRow are skipped, fields before startCol too; values above 0 are
    // stored. False, with an empty matrix, when the file cannot be read, has fewer
    // than startRow lines, or a later non-empty line is shorter than the first data
    // line. An empty line is a row without values.
    bool LoadDenseMatrix(const std::string &file, int32_t startRow = 1, int32_t startCol = 1);
    // The matrix as text: RowCount lines, each cell formatted with the number pattern
    // and followed by a Tab, each line followed by CR LF. The caller puts it on the
    // clipboard.
    std::string Matrix2Clip(std::string_view formatString = "0.00000") const;
    // Writes the dense matrix text, each value v (0 when absent) as v, or as 1 - v with
    // dissim. Written beside the target and renamed into place; false when that fails.
    bool SaveDenseMatrix(const std::string &filePath, bool dissim = false) const;
    // Dense copy D[r - 1][c - 1] over RowCount x ColCount, -1 where a cell holds no
    // value (a stored zero comes out as 0).
    std::vector<std::vector<float>> GetDenseMatrix() const;

    // Square matrices only: every cell below the diagonal takes the value of its mirror
    // above it (removed when that is empty). top2Bottom is not consulted. Yields to the
    // host every few thousand columns.
    void MakeSymmetric(bool top2Bottom = true, Host &host = Host::None());
    // Drops every column and sets the size: rc rows, cc empty columns.
    void Reset(int32_t rc = 0, int32_t cc = 0);
    // Every column keeps its k largest values (SparseVectorSingle::TruncateLocal).
    void TruncateLocal(int32_t k);
    // Transposes in place; rows above RowCount and non-positive values are dropped.
    // Each new column's declared dimension is its highest stored row number.
    void Transpose();
    // Copies columns c1..c2 of src (c1 below 1 counts as 1; c2 below c1 as src's last
    // column; c2 beyond src's last column is cut there) with all of src's rows, or with
    // square the rows c1..c2 only, into columns (and rows) counted from 1.
    void SetMatrixSelective(const SparseMatrixSingle &src, int32_t c1 = 0, int32_t c2 = 0, bool square = false);
    // Deep copy through SetValue; each column's declared dimension becomes the source
    // column's DimensionCount. Copying a matrix into itself is allowed.
    void SetMatrix(const SparseMatrixSingle &src);
    // Normalises every column to length 1.
    void Normalise();

private:
    std::vector<SparseVectorSingle> columns_;
    int32_t rowCount_ = 0;

    bool colInRange(int32_t col) const { return col >= 1 && col <= ColCount(); }
};

template <class TermIndex>
bool SparseMatrixSingle::SetFromDenseMatrixTDM(const TermIndex &iTDM, int32_t iWeight, Host &host) {
    const int32_t terms = iTDM.TermCount();
    const int32_t docs = iTDM.DocCount();
    Reset(terms, docs);
    for (int32_t d = 1; d <= docs; ++d) {
        SparseVectorSingle &column = columns_[static_cast<size_t>(d - 1)];
        for (int32_t t = 1; t <= terms; ++t) column.SetValue(t, static_cast<float>(iTDM.TermWeight(t, d, iWeight, false)));
        host.Yield();
    }
    return false;
}

template <class Proximity> bool SparseMatrixSingle::SetFromDenseMatrixPM(const Proximity &ipm) {
    try {
        const int32_t n = ipm.NodeCount();
        Reset(n, n);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) {
                const float v = static_cast<float>(ipm.Value(j, i));
                if (v >= 0) SetValue(j + 1, i + 1, v);
            }
    } catch (...) {
        // The matrix keeps whatever was copied so far.
    }
    return false;
}

} // namespace quillmap
