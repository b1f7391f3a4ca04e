#include "engine/SparseMatrixSingle.h"

#include "engine/FileWriting.h"
#include "engine/Numbers.h"
#include "engine/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

namespace quillmap {

namespace {

// The walks over every column of a large square matrix yield this often.
constexpr int32_t kColumnsPerYield = 2048;

// The inner product as a vector's GetSimilarity forms it against the dense copy of
// another vector over rows 1..rows: the sum, in walk's list order, of
// dense(r) x walk(r), where dense(r) is 0 for a row it does not store or above rows.
// Every product is formed, so the single-precision sum is the literal one.
float mergedDot(std::span<const int32_t> walkRows, std::span<const float> walkValues,
                std::span<const int32_t> denseRows, std::span<const float> denseValues, int32_t rows) {
    float dot = 0.0f;
    size_t q = 0;
    const size_t nd = denseRows.size();
    for (size_t p = 0; p < walkRows.size(); ++p) {
        const int32_t r = walkRows[p];
        while (q < nd && denseRows[q] < r) ++q;
        const float d = (r <= rows && q < nd && denseRows[q] == r) ? denseValues[q] : 0.0f;
        dot += d * walkValues[p];
    }
    return dot;
}

// The cosine step of SparseVectorSingle::GetSimilarity with a positive vec2Magnitude.
float cosineOf(float dot, float ownMagnitude, float vec2Magnitude) {
    if (!(dot > 0)) return dot;
    const float divisor = ownMagnitude * vec2Magnitude;
    if (!(divisor > 0)) return -1.0f;
    const float r = dot / divisor;
    return r > 1.0f ? 1.0f : r;
}

// A double as a single, saturating to infinity instead of leaving the float range.
float toSingle(double v) {
    if (v > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (v < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Walks the cells of a matrix row by row with one cursor per column, so that writing
// the whole dense text costs RowCount x ColCount + stored elements.
template <class CellFn, class EndLineFn>
void forEachDenseCell(const std::vector<SparseVectorSingle> &columns, int32_t rows, CellFn cell,
                      EndLineFn endLine) {
    std::vector<int32_t> cursor(columns.size(), 1);
    for (int32_t r = 1; r <= rows; ++r) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const SparseVectorSingle &col = columns[c];
            int32_t &k = cursor[c];
            while (k <= col.NZElementCount() && col.ElementByListIndex(k) < r) ++k;
            float v = 0.0f;
            if (k <= col.NZElementCount() && col.ElementByListIndex(k) == r) v = col.ValueByListIndex(k);
            cell(v);
        }
        endLine();
    }
}

// Runs fn(k) for k = 0..n-1 on up to `threads` threads (the calling one included).
// The first failure stops the remaining work and reaches the caller.
template <class Fn> void parallelFor(size_t n, unsigned threads, Fn &&fn) {
    if (threads <= 1 || n <= 1) {
        for (size_t k = 0; k < n; ++k) fn(k);
        return;
    }
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::exception_ptr failure;
    auto run = [&] {
        try {
            for (size_t k; (k = next.fetch_add(1)) < n;) fn(k);
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!failure) failure = std::current_exception();
            next = n;
        }
    };
    {
        std::vector<std::jthread> pool;
        const size_t extra = std::min<size_t>(threads, n) - 1;
        pool.reserve(extra);
        for (size_t t = 0; t < extra; ++t) pool.emplace_back(run);
        run();
    }
    if (failure) std::rethrow_exception(failure);
}

// Splits a file's text into lines at LF, CR LF or CR; a final line break ends the last
// line without starting another.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

} // namespace

float SparseMatrixSingle::Value(int32_t row, int32_t col) const {
    return colInRange(col) ? columns_[static_cast<size_t>(col - 1)].Value(row) : 0.0f;
}

void SparseMatrixSingle::SetValue(int32_t row, int32_t col, float v) {
    if (colInRange(col)) columns_[static_cast<size_t>(col - 1)].SetValue(row, v);
}

bool SparseMatrixSingle::IsEmpty(int32_t row, int32_t col) const {
    return !colInRange(col) || columns_[static_cast<size_t>(col - 1)].IsEmpty(row);
}

float SparseMatrixSingle::Magnitude(int32_t /*row*/, int32_t col) const {
    return colInRange(col) ? columns_[static_cast<size_t>(col - 1)].Magnitude() : 0.0f;
}

SparseVectorSingle *SparseMatrixSingle::Vector(int32_t col) {
    return colInRange(col) ? &columns_[static_cast<size_t>(col - 1)] : nullptr;
}

const SparseVectorSingle *SparseMatrixSingle::Vector(int32_t col) const {
    return colInRange(col) ? &columns_[static_cast<size_t>(col - 1)] : nullptr;
}

void SparseMatrixSingle::SetVector(int32_t col, const SparseVectorSingle &v) {
    if (colInRange(col)) columns_[static_cast<size_t>(col - 1)] = v;
}

float SparseMatrixSingle::GetSimilarity(int32_t col1, int32_t col2, const SparseMatrixSingle & /*matrix2*/,
                                        int32_t metric) const {
    if (!colInRange(col1) || !colInRange(col2)) return 0.0f;
    const SparseVectorSingle &a = columns_[static_cast<size_t>(col1 - 1)];
    if (col1 == col2) {
        if (metric == 1) {
            const float m = a.Magnitude();
            return m * m;
        }
        return metric == 2 ? 1.0f : 0.0f;
    }
    const SparseVectorSingle &b = columns_[static_cast<size_t>(col2 - 1)];
    const float dot = mergedDot(a.ElementIndices(), a.ElementValues(), b.ElementIndices(), b.ElementValues(), rowCount_);
    if (metric != 2) return dot;
    const float m = b.Magnitude();
    if (!(m > 0)) return -1.0f;
    return cosineOf(dot, a.Magnitude(), m);
}

SparseVectorSingle SparseMatrixSingle::GetSimilarityVector(int32_t col, const SparseMatrixSingle &matrix2,
                                                           int32_t /*metric*/) const {
    SparseVectorSingle result;
    if (!colInRange(col)) return result;
    const SparseVectorSingle &v = columns_[static_cast<size_t>(col - 1)];
    const float m = v.Magnitude();
    if (!(m > 0)) return result; // every cosine would be -1
    // The dense copy over 1..RowCount; entries above the column's last element are 0
    // and read as 0 beyond the copy, so it ends there.
    const int32_t length = std::min(rowCount_, v.ElementIndices().empty() ? 0 : v.ElementIndices().back());
    const std::vector<float> d = length > 0 ? v.GetVectorArr(length) : std::vector<float>();
    const int32_t n = std::min(ColCount(), matrix2.ColCount());
    for (int32_t i = 1; i <= n; ++i)
        result.SetValue(i, matrix2.columns_[static_cast<size_t>(i - 1)].GetSimilarity(d, 2, m));
    return result;
}

// Fast similarity matrix, one row of its upper triangle at a time.
// Keeps: every cell bit for bit as the literal loop makes it, where cell (i, j) is
// matrix2's column j against the dense copy of this matrix's column i: the
// single-precision sum of dense(r) x value over column j's stored rows r in ascending
// order. A row that column i does not store adds a product of 0, which leaves the sum
// as it is (the sum starts at +0 and never becomes -0), so only the rows both columns
// store are visited: matrix2's row lists are built once, and for each outer column i
// its rows are walked in ascending order, each adding its products to one accumulator
// per later column j; so each accumulator receives exactly the literal products in the
// literal order. A column j holding a value that is not finite would turn such a 0
// product into NaN; those columns are summed literally instead. When matrix2 is this
// matrix and it is exactly symmetric, row r's list is column r itself, so no copy of the
// row lists is made.
// Complexity: O(nnz + sum over rows of (columns storing the row)^2 / 2) for the
// products, plus the sort of each outer column's touched columns; it never does more
// products than the literal C x nnz loop, and needs no dense copy. The row lists are
// built in parallel by blocks of rows, the outer columns run in parallel, each writing
// only its own result list, at most a few columns ahead of the one handed on; the rows
// are handed on in column order, with one yield per outer column on the calling thread.
// No sum is split, so the threads do not change any value.
// Ties: none (values, not orders). Held against the literal loop by
// SparseMatrixSingle.SimilarityMatrixMatchesTheLiteralLoop and
// SparseMatrixSingle.SimilarityRowsStopWhenAsked.
bool SparseMatrixSingle::SimilarityRows(const SparseMatrixSingle &matrix2, int32_t metric, const SimilarityRowSink &sink,
                                        Host &host) const {
    const int32_t c = ColCount();
    if (c == 0 || (metric != 1 && metric != 2)) return true;
    const bool cosine = metric == 2;
    const int32_t c2 = std::min(c, matrix2.ColCount()); // later columns of matrix2 read as empty
    // Rows above the last one that matrix2 stores add nothing: the row lists end there.
    int32_t rows = 0;
    for (int32_t j = 1; j <= c2; ++j) {
        const auto &idx = matrix2.columns_[static_cast<size_t>(j - 1)].ElementIndices();
        auto it = std::upper_bound(idx.begin(), idx.end(), rowCount_);
        if (it != idx.begin()) rows = std::max(rows, *(it - 1));
    }

    size_t work = 0;
    for (const SparseVectorSingle &col : columns_) work += col.ElementIndices().size();
    for (int32_t j = 1; j <= c2; ++j) work += matrix2.columns_[static_cast<size_t>(j - 1)].ElementIndices().size();
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    if (work < 200000 || c < 4) threads = 1;
    threads = std::min<unsigned>(threads, static_cast<unsigned>(c));

    // Magnitudes, once per column; columns of matrix2 with a value that is not finite
    // take the literal sum.
    std::vector<float> outerMagnitude(static_cast<size_t>(c) + 1, 0.0f);
    std::vector<float> innerMagnitude(static_cast<size_t>(c) + 1, 0.0f);
    std::vector<char> literal(static_cast<size_t>(c) + 1, 0);
    parallelFor(static_cast<size_t>(c), threads, [&](size_t k) {
        if (cosine) outerMagnitude[k + 1] = columns_[k].Magnitude();
        if (k >= static_cast<size_t>(c2)) return;
        const SparseVectorSingle &col = matrix2.columns_[k];
        if (cosine) innerMagnitude[k + 1] = col.Magnitude();
        const std::span<const float> values = col.ElementValues();
        literal[k + 1] = std::any_of(values.begin(), values.end(), [](float v) { return !std::isfinite(v); });
    });
    std::vector<int32_t> literalColumns;
    for (int32_t j = 1; j <= c2; ++j)
        if (literal[static_cast<size_t>(j)]) literalColumns.push_back(j);

    // Row r of matrix2 over rows 1..rows: the columns storing it in ascending order, with
    // their values, at rowCols[r] / rowVals[r], rowLength[r] long.
    std::vector<const int32_t *> rowCols(static_cast<size_t>(rows) + 1, nullptr);
    std::vector<const float *> rowVals(static_cast<size_t>(rows) + 1, nullptr);
    std::vector<size_t> rowLength(static_cast<size_t>(rows) + 1, 0);
    std::vector<int32_t> rowColStore;
    std::vector<float> rowValStore;
    if (&matrix2 == this && literalColumns.empty() && rows <= c && IsSymmetric(host)) {
        for (int32_t r = 1; r <= rows; ++r) {
            const SparseVectorSingle &col = columns_[static_cast<size_t>(r - 1)];
            rowCols[static_cast<size_t>(r)] = col.ElementIndices().data();
            rowVals[static_cast<size_t>(r)] = col.ElementValues().data();
            rowLength[static_cast<size_t>(r)] = col.ElementIndices().size();
        }
    } else {
        // Built in blocks of rows, so that every block writes only its own part of the lists.
        const size_t blocks = std::clamp<size_t>(static_cast<size_t>(rows) / 4096, 1, static_cast<size_t>(threads) * 8);
        std::vector<int32_t> blockStart(blocks + 1);
        for (size_t b = 0; b <= blocks; ++b)
            blockStart[b] = static_cast<int32_t>(1 + static_cast<int64_t>(rows) * static_cast<int64_t>(b) / static_cast<int64_t>(blocks));
        auto forEachInBlock = [&](size_t b, auto &&fn) {
            for (int32_t j = 1; j <= c2; ++j) {
                if (literal[static_cast<size_t>(j)]) continue;
                const SparseVectorSingle &col = matrix2.columns_[static_cast<size_t>(j - 1)];
                const std::span<const int32_t> rowsOf = col.ElementIndices();
                const std::span<const float> valuesOf = col.ElementValues();
                for (size_t p = col.lowerBound(blockStart[b]); p < rowsOf.size() && rowsOf[p] < blockStart[b + 1]; ++p)
                    fn(j, rowsOf[p], valuesOf[p]);
            }
        };
        std::vector<size_t> rowStart(static_cast<size_t>(rows) + 2, 0);
        parallelFor(blocks, threads, [&](size_t b) {
            forEachInBlock(b, [&](int32_t, int32_t r, float) { ++rowStart[static_cast<size_t>(r) + 1]; });
        });
        for (size_t r = 1; r < rowStart.size(); ++r) rowStart[r] += rowStart[r - 1];
        rowColStore.resize(rowStart.back());
        rowValStore.resize(rowStart.back());
        {
            std::vector<size_t> fill(rowStart.begin(), rowStart.end() - 1);
            parallelFor(blocks, threads, [&](size_t b) {
                forEachInBlock(b, [&](int32_t j, int32_t r, float v) {
                    const size_t at = fill[static_cast<size_t>(r)]++;
                    rowColStore[at] = j;
                    rowValStore[at] = v;
                });
            });
        }
        for (int32_t r = 1; r <= rows; ++r) {
            const size_t at = rowStart[static_cast<size_t>(r)];
            rowCols[static_cast<size_t>(r)] = rowColStore.data() + at;
            rowVals[static_cast<size_t>(r)] = rowValStore.data() + at;
            rowLength[static_cast<size_t>(r)] = rowStart[static_cast<size_t>(r) + 1] - at;
        }
    }

    using RowResult = std::vector<std::pair<int32_t, float>>;
    struct Scratch {
        std::vector<float> acc;
        std::vector<char> touched;
        std::vector<int32_t> list;
    };
    auto makeScratch = [c] {
        Scratch s;
        s.acc.assign(static_cast<size_t>(c) + 1, 0.0f);
        s.touched.assign(static_cast<size_t>(c) + 1, 0);
        return s;
    };

    // The cells (i, j), j >= first, of outer column i that the literal loop stores.
    auto computeOuter = [&](int32_t i, Scratch &s) {
        RowResult out;
        if (cosine && !(outerMagnitude[static_cast<size_t>(i)] > 0)) return out; // every cosine is -1
        const int32_t first = cosine ? i + 1 : i;
        const SparseVectorSingle &outer = columns_[static_cast<size_t>(i - 1)];
        const std::span<const int32_t> outerRows = outer.ElementIndices();
        const std::span<const float> outerValues = outer.ElementValues();
        // The products this column will add, at most; when they are many against the
        // later columns, every later accumulator is read back in order instead of keeping
        // a list of those touched. A column never touched keeps its +0, which gives no cell
        // either way (a sum that starts at +0 never becomes -0).
        size_t products = 0;
        for (size_t p = 0; p < outerRows.size() && outerRows[p] <= rows; ++p)
            products += rowLength[static_cast<size_t>(outerRows[p])];
        const bool readAll = products >= static_cast<size_t>(c - first + 1) / 4;
        auto touch = [&s, readAll](int32_t j) {
            if (!readAll && !s.touched[static_cast<size_t>(j)]) {
                s.touched[static_cast<size_t>(j)] = 1;
                s.list.push_back(j);
            }
        };
        for (size_t p = 0; p < outerRows.size(); ++p) {
            const int32_t r = outerRows[p];
            if (r > rows) break; // and above RowCount: not in the dense copy
            const float d = outerValues[p];
            const int32_t *begin = rowCols[static_cast<size_t>(r)];
            const int32_t *end = begin + rowLength[static_cast<size_t>(r)];
            const int32_t *q = std::lower_bound(begin, end, first);
            const float *qv = rowVals[static_cast<size_t>(r)] + (q - begin);
            if (readAll) {
                for (; q != end; ++q, ++qv) s.acc[static_cast<size_t>(*q)] += d * *qv;
            } else {
                for (; q != end; ++q, ++qv) {
                    const int32_t j = *q;
                    s.acc[static_cast<size_t>(j)] += d * *qv;
                    touch(j);
                }
            }
        }
        for (int32_t j : literalColumns) {
            if (j < first) continue;
            const SparseVectorSingle &inner = matrix2.columns_[static_cast<size_t>(j - 1)];
            s.acc[static_cast<size_t>(j)] =
                mergedDot(inner.ElementIndices(), inner.ElementValues(), outerRows, outerValues, rowCount_);
            touch(j);
        }
        auto cell = [&](int32_t j) {
            const float dot = s.acc[static_cast<size_t>(j)];
            s.acc[static_cast<size_t>(j)] = 0.0f;
            const float v = cosine ? cosineOf(dot, innerMagnitude[static_cast<size_t>(j)],
                                              outerMagnitude[static_cast<size_t>(i)])
                                   : dot;
            if (v > 0) out.emplace_back(j, v);
        };
        if (readAll) {
            for (int32_t j = first; j <= c; ++j)
                if (s.acc[static_cast<size_t>(j)] != 0.0f) cell(j);
            return out;
        }
        std::sort(s.list.begin(), s.list.end());
        for (int32_t j : s.list) {
            cell(j);
            s.touched[static_cast<size_t>(j)] = 0;
        }
        s.list.clear();
        return out;
    };

    // Rows are handed on in outer-column order, each followed by a yield (with the cosine,
    // not after the last one).
    auto handOn = [&](int32_t i, const RowResult &cells) {
        if (!sink(i, cells)) return false;
        if (!cosine || i < c) host.Yield();
        return true;
    };

    if (threads == 1) {
        Scratch s = makeScratch();
        for (int32_t i = 1; i <= c; ++i)
            if (!handOn(i, computeOuter(i, s))) return false;
        return true;
    }

    // Workers take outer columns in ascending order and run ahead of the one being handed
    // on (while the calling thread yields, say) as long as the cells waiting to be handed on
    // stay within a budget; within a few columns of it they never wait, so the column being
    // handed on is always being worked on.
    const int32_t lead = static_cast<int32_t>(threads) * 2;
    constexpr size_t kWaitingCellsBudget = size_t{1} << 22; // 32 MB of cells
    std::vector<RowResult> pending(static_cast<size_t>(c) + 1);
    std::vector<char> ready(static_cast<size_t>(c) + 1, 0);
    std::mutex mutex;
    std::condition_variable readyChanged, handedOn;
    std::exception_ptr failure;
    std::atomic<int32_t> next{1};
    int32_t current = 1; // the column being handed on; guarded by mutex
    int waiting = 0;     // workers waiting for it to move on; guarded by mutex
    size_t waitingCells = 0; // cells computed and not yet handed on; guarded by mutex
    bool stop = false;   // guarded by mutex
    bool completed = true;
    {
        std::vector<std::jthread> workers;
        workers.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                try {
                    Scratch s = makeScratch();
                    for (;;) {
                        const int32_t i = next.fetch_add(1);
                        if (i > c) break;
                        {
                            std::unique_lock<std::mutex> lock(mutex);
                            auto mayGo = [&] { return stop || i < current + lead || waitingCells <= kWaitingCellsBudget; };
                            if (!mayGo()) {
                                ++waiting;
                                handedOn.wait(lock, mayGo);
                                --waiting;
                            }
                            if (stop) break;
                        }
                        RowResult cells = computeOuter(i, s);
                        {
                            std::lock_guard<std::mutex> lock(mutex);
                            waitingCells += cells.size();
                            pending[static_cast<size_t>(i)] = std::move(cells);
                            ready[static_cast<size_t>(i)] = 1;
                        }
                        readyChanged.notify_all();
                    }
                } catch (...) {
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        if (!failure) failure = std::current_exception();
                        stop = true;
                    }
                    readyChanged.notify_all();
                    handedOn.notify_all();
                }
            });
        }
        try {
            for (int32_t i = 1; i <= c; ++i) {
                RowResult cells;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    readyChanged.wait(lock, [&] { return ready[static_cast<size_t>(i)] || failure; });
                    if (!ready[static_cast<size_t>(i)]) break;
                    cells = std::move(pending[static_cast<size_t>(i)]);
                    waitingCells -= cells.size();
                }
                const bool go = handOn(i, cells);
                bool wake = false;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    current = i + 1;
                    wake = waiting > 0;
                }
                if (wake) handedOn.notify_all();
                if (!go) {
                    completed = false;
                    break;
                }
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!failure) failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        handedOn.notify_all();
    } // workers join here
    if (failure) std::rethrow_exception(failure);
    return completed;
}

SparseMatrixSingle SparseMatrixSingle::GetSimilarityMatrix(const SparseMatrixSingle &matrix2, int32_t metric,
                                                           Host &host) const {
    const int32_t c = ColCount();
    SparseMatrixSingle result;
    result.Reset(c, c);
    const bool cosine = metric == 2;
    // Each row goes into the result's columns in outer-column order, so every column is
    // appended to; with the cosine the diagonal follows the row.
    SimilarityRows(
        matrix2, metric,
        [&](int32_t i, std::span<const std::pair<int32_t, float>> cells) {
            for (const auto &[j, v] : cells) result.columns_[static_cast<size_t>(j - 1)].appendUnchecked(i, v);
            if (cosine) result.columns_[static_cast<size_t>(i - 1)].appendUnchecked(i, 1.0f);
            return true;
        },
        host);
    return result;
}

// Every stored element (r, c) has its mirror (c, r) stored with the same bits: one walk
// of the columns in ascending order, with a cursor per column that each mirror advances.
bool SparseMatrixSingle::IsSymmetric(Host &host) const {
    const int32_t c = ColCount();
    if (rowCount_ != c) return false;
    std::vector<size_t> cursor(static_cast<size_t>(c), 0);
    for (int32_t col = 1; col <= c; ++col) {
        if (col % kColumnsPerYield == 0) host.Yield();
        const SparseVectorSingle &v = columns_[static_cast<size_t>(col - 1)];
        const std::span<const int32_t> rowsOf = v.ElementIndices();
        for (size_t p = 0; p < rowsOf.size(); ++p) {
            const int32_t r = rowsOf[p];
            if (r > c) return false;
            const SparseVectorSingle &mirror = columns_[static_cast<size_t>(r - 1)];
            size_t &k = cursor[static_cast<size_t>(r - 1)];
            if (k >= mirror.ElementIndices().size() || mirror.ElementIndices()[k] != col) return false;
            float a = v.ElementValues()[p], b = mirror.ElementValues()[k];
            if (std::memcmp(&a, &b, sizeof a) != 0) return false;
            ++k;
        }
    }
    for (int32_t col = 1; col <= c; ++col)
        if (cursor[static_cast<size_t>(col - 1)] != columns_[static_cast<size_t>(col - 1)].ElementIndices().size()) return false;
    return true;
}

bool SparseMatrixSingle::LoadDenseMatrix(const std::string &file, int32_t startRow, int32_t startCol) {
    Reset(0, 0);
    if (startRow < 1) startRow = 1;
    if (startCol < 1) startCol = 1;
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return false;
    const std::vector<std::string_view> lines = splitLines(text);
    if (lines.size() < static_cast<size_t>(startRow)) return false;

    const size_t skip = static_cast<size_t>(startCol - 1);
    size_t colCount = 0;
    {
        const std::vector<std::string_view> fields = splitTabs(lines[static_cast<size_t>(startRow - 1)]);
        size_t n = fields.size();
        if (fields.back().empty()) --n;
        colCount = n > skip ? n - skip : 0;
    }
    if (colCount > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    Reset(0, static_cast<int32_t>(colCount));

    int32_t row = 0;
    for (size_t l = static_cast<size_t>(startRow - 1); l < lines.size(); ++l) {
        if (row == std::numeric_limits<int32_t>::max()) {
            Reset(0, 0);
            return false;
        }
        ++row;
        if (lines[l].empty()) continue; // a row without values
        const std::vector<std::string_view> fields = splitTabs(lines[l]);
        if (fields.size() < skip + colCount) {
            Reset(0, 0);
            return false;
        }
        for (size_t cc = 0; cc < colCount; ++cc)
            columns_[cc].SetValue(row, toSingle(Val(fields[skip + cc])));
    }
    rowCount_ = row;
    for (SparseVectorSingle &col : columns_) col.SetDimensionCount(row);
    return true;
}

std::string SparseMatrixSingle::Matrix2Clip(std::string_view formatString) const {
    std::string text;
    forEachDenseCell(
        columns_, rowCount_,
        [&](float v) {
            text += FormatPattern(v, formatString);
            text += '\t';
        },
        [&] { text += "\r\n"; });
    return text;
}

bool SparseMatrixSingle::SaveDenseMatrix(const std::string &filePath, bool dissim) const {
    std::string text;
    forEachDenseCell(
        columns_, rowCount_,
        [&](float v) {
            text += FormatGeneral(dissim ? 1.0f - v : v);
            text += '\t';
        },
        [&] { text += "\r\n"; });
    return WriteFileAtomically(filePath, text);
}

std::vector<std::vector<float>> SparseMatrixSingle::GetDenseMatrix() const {
    std::vector<std::vector<float>> dense(static_cast<size_t>(rowCount_),
                                          std::vector<float>(columns_.size(), -1.0f));
    for (size_t c = 0; c < columns_.size(); ++c) {
        const SparseVectorSingle &col = columns_[c];
        const std::span<const int32_t> rowsOf = col.ElementIndices();
        const std::span<const float> valuesOf = col.ElementValues();
        for (size_t p = 0; p < rowsOf.size(); ++p) {
            const int32_t r = rowsOf[p];
            if (r > rowCount_) break;
            dense[static_cast<size_t>(r - 1)][c] = valuesOf[p];
        }
    }
    return dense;
}

// Mirror in O(stored elements).
// Keeps: the literal result of writing every (i, j) above the diagonal to (j, i)
// through SetValue: below the diagonal, column i holds exactly the rows j > i whose
// mirror (i, j) is above 0, with that value; the diagonal, the upper triangle and rows
// above ColCount stay. The upper triangle is gathered first (columns in ascending
// order, so each gathered list is in row order), then every column is rebuilt as its
// rows up to the diagonal, the gathered rows, and its rows above ColCount.
// Ties: none. Held against the literal loop by SparseMatrixSingle.MakeSymmetricMatchesTheLiteralLoop.
void SparseMatrixSingle::MakeSymmetric(bool /*top2Bottom*/, Host &host) {
    const int32_t c = ColCount();
    if (rowCount_ != c) return;
    std::vector<size_t> start(static_cast<size_t>(c) + 2, 0);
    for (int32_t j = 1; j <= c; ++j) {
        if (j % kColumnsPerYield == 0) host.Yield();
        const std::span<const int32_t> rowsOf = columns_[static_cast<size_t>(j - 1)].ElementIndices();
        const std::span<const float> valuesOf = columns_[static_cast<size_t>(j - 1)].ElementValues();
        for (size_t p = 0; p < rowsOf.size() && rowsOf[p] < j; ++p)
            if (valuesOf[p] > 0) ++start[static_cast<size_t>(rowsOf[p]) + 1];
    }
    for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    std::vector<int32_t> mirrorRows(start.back());
    std::vector<float> mirrorVals(start.back());
    {
        std::vector<size_t> fill(start.begin(), start.end() - 1);
        for (int32_t j = 1; j <= c; ++j) {
            if (j % kColumnsPerYield == 0) host.Yield();
            const std::span<const int32_t> rowsOf = columns_[static_cast<size_t>(j - 1)].ElementIndices();
            const std::span<const float> valuesOf = columns_[static_cast<size_t>(j - 1)].ElementValues();
            for (size_t p = 0; p < rowsOf.size() && rowsOf[p] < j; ++p) {
                if (!(valuesOf[p] > 0)) continue;
                const size_t at = fill[static_cast<size_t>(rowsOf[p])]++;
                mirrorRows[at] = j;
                mirrorVals[at] = valuesOf[p];
            }
        }
    }
    std::vector<int32_t> rowsOut;
    std::vector<float> valsOut;
    for (int32_t i = 1; i <= c; ++i) {
        if (i % kColumnsPerYield == 0) host.Yield();
        SparseVectorSingle &col = columns_[static_cast<size_t>(i - 1)];
        const size_t upTo = col.lowerBound(i + 1);   // rows 1..i
        const size_t above = col.lowerBound(c + 1);  // rows above c
        const size_t m0 = start[static_cast<size_t>(i)], m1 = start[static_cast<size_t>(i) + 1];
        if (upTo == above && m0 == m1) continue; // nothing below the diagonal before or after
        const std::span<const int32_t> rowsOf = col.ElementIndices();
        const std::span<const float> valuesOf = col.ElementValues();
        rowsOut.assign(rowsOf.begin(), rowsOf.begin() + static_cast<std::ptrdiff_t>(upTo));
        valsOut.assign(valuesOf.begin(), valuesOf.begin() + static_cast<std::ptrdiff_t>(upTo));
        rowsOut.insert(rowsOut.end(), mirrorRows.begin() + static_cast<std::ptrdiff_t>(m0),
                       mirrorRows.begin() + static_cast<std::ptrdiff_t>(m1));
        valsOut.insert(valsOut.end(), mirrorVals.begin() + static_cast<std::ptrdiff_t>(m0),
                       mirrorVals.begin() + static_cast<std::ptrdiff_t>(m1));
        rowsOut.insert(rowsOut.end(), rowsOf.begin() + static_cast<std::ptrdiff_t>(above), rowsOf.end());
        valsOut.insert(valsOut.end(), valuesOf.begin() + static_cast<std::ptrdiff_t>(above), valuesOf.end());
        col.assignElements(rowsOut, valsOut);
    }
}

void SparseMatrixSingle::Reset(int32_t rc, int32_t cc) {
    rowCount_ = rc < 0 ? 0 : rc;
    // The old columns go before the new list is made, so that resetting a large matrix
    // never holds both; the list is sized exactly.
    std::vector<SparseVectorSingle>().swap(columns_);
    columns_.resize(static_cast<size_t>(cc < 0 ? 0 : cc));
}

void SparseMatrixSingle::TruncateLocal(int32_t k) {
    for (SparseVectorSingle &col : columns_) col.TruncateLocal(k);
}

// Transpose in O(stored elements): T's column r holds (c, value) for every column c storing
// row r, in ascending c. A large matrix is cut into blocks of its columns, one thread each:
// every block counts its elements per row, the counts give each block its place in every
// column of T (the blocks in column order), and every block then writes its elements there
// in ascending c; so each of T's columns comes out exactly as the one-thread walk writes it.
void SparseMatrixSingle::Transpose() {
    const size_t rows = static_cast<size_t>(rowCount_);
    std::vector<SparseVectorSingle> t(rows);
    size_t stored = 0;
    for (const SparseVectorSingle &col : columns_) stored += col.ElementIndices().size();
    unsigned threads = WorkerCount();
    if (stored < 200000 || columns_.size() < 1024 || rows * threads > (size_t{1} << 24)) threads = 1;
    std::vector<size_t> colStart(threads + 1);
    for (unsigned b = 0; b <= threads; ++b) colStart[b] = columns_.size() * b / threads;
    auto forEachIn = [&](size_t b, auto &&fn) {
        for (size_t c = colStart[b]; c < colStart[b + 1]; ++c) {
            const std::span<const int32_t> rowsOf = columns_[c].ElementIndices();
            const std::span<const float> valuesOf = columns_[c].ElementValues();
            for (size_t p = 0; p < rowsOf.size() && rowsOf[p] <= rowCount_; ++p)
                if (valuesOf[p] > 0) fn(c, static_cast<size_t>(rowsOf[p] - 1), valuesOf[p]);
        }
    };
    // place[b][r]: first the count of block b in row r, then where block b writes in T's column r.
    std::vector<std::vector<uint32_t>> place(threads, std::vector<uint32_t>(rows, 0));
    parallelFor(threads, threads, [&](size_t b) { forEachIn(b, [&](size_t, size_t r, float) { ++place[b][r]; }); });
    parallelFor(threads, threads, [&](size_t part) {
        for (size_t r = rows * part / threads; r < rows * (part + 1) / threads; ++r) {
            uint32_t total = 0;
            for (unsigned b = 0; b < threads; ++b) {
                const uint32_t count = place[b][r];
                place[b][r] = total;
                total += count;
            }
            t[r].resizeForOverwrite(total);
        }
    });
    parallelFor(threads, threads, [&](size_t b) {
        forEachIn(b, [&](size_t c, size_t r, float v) {
            const uint32_t at = place[b][r]++;
            t[r].elements()[at] = static_cast<int32_t>(c + 1);
            t[r].values()[at] = v;
        });
    });
    for (SparseVectorSingle &col : t) col.SetDimensionCount(col.DimensionCount());
    rowCount_ = ColCount();
    columns_ = std::move(t);
}

void SparseMatrixSingle::SetMatrixSelective(const SparseMatrixSingle &src, int32_t c1, int32_t c2, bool square) {
    if (c1 < 1) c1 = 1;
    if (c2 < c1) c2 = src.ColCount();
    if (c2 > src.ColCount()) c2 = src.ColCount();
    int64_t first = 1, last = src.RowCount();
    if (square) {
        first = c1;
        last = c2;
    }
    const int64_t cols = c2 >= c1 ? int64_t{c2} - c1 + 1 : 0;
    const int64_t rows = std::max<int64_t>(last - first + 1, 0);
    std::vector<SparseVectorSingle> out(static_cast<size_t>(cols));
    for (int64_t c = 0; c < cols; ++c) {
        const SparseVectorSingle &from = src.columns_[static_cast<size_t>(c1 - 1 + c)];
        const std::span<const int32_t> rowsOf = from.ElementIndices();
        const std::span<const float> valuesOf = from.ElementValues();
        const size_t begin = from.lowerBound(static_cast<int32_t>(first));
        const size_t end = last >= std::numeric_limits<int32_t>::max() ? rowsOf.size()
                                                                        : from.lowerBound(static_cast<int32_t>(last + 1));
        if (end > begin) out[static_cast<size_t>(c)].reserve(static_cast<uint32_t>(end - begin));
        for (size_t p = begin; p < rowsOf.size(); ++p) {
            const int32_t r = rowsOf[p];
            if (r > last) break;
            if (valuesOf[p] > 0)
                out[static_cast<size_t>(c)].appendUnchecked(static_cast<int32_t>(r - first + 1), valuesOf[p]);
        }
    }
    rowCount_ = static_cast<int32_t>(rows);
    columns_ = std::move(out);
}

// Column by column; a large matrix in blocks of columns, one thread each (each column is
// copied by one thread, so the copy is the same).
void SparseMatrixSingle::SetMatrix(const SparseMatrixSingle &src) {
    std::vector<SparseVectorSingle> out(src.columns_.size());
    size_t stored = 0;
    for (const SparseVectorSingle &col : src.columns_) stored += col.ElementIndices().size();
    const unsigned threads = stored + out.size() < 200000 ? 1u : WorkerCount();
    parallelFor(threads, threads, [&](size_t b) {
        const size_t c0 = out.size() * b / threads, c1 = out.size() * (b + 1) / threads;
        for (size_t c = c0; c < c1; ++c) {
            const SparseVectorSingle &from = src.columns_[c];
            SparseVectorSingle &to = out[c];
            to.reserve(from.size_);
            const std::span<const int32_t> rowsOf = from.ElementIndices();
            const std::span<const float> valuesOf = from.ElementValues();
            for (size_t p = 0; p < rowsOf.size(); ++p)
                if (valuesOf[p] > 0) to.appendUnchecked(rowsOf[p], valuesOf[p]);
            to.SetDimensionCount(from.DimensionCount());
        }
    });
    rowCount_ = src.rowCount_;
    columns_ = std::move(out);
}

void SparseMatrixSingle::Normalise() {
    for (SparseVectorSingle &col : columns_) col.Normalise();
}

} // namespace quillmap
