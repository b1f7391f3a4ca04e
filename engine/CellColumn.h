// One column of the corpus store: the cells of every row as bytes in a few large buffers,
// with one 64-bit entry per row.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmap {

// Memory from calloc, whose fresh pages come from the system already zeroed, with elements
// made without a write of their own: a new table of zeros costs no pass over it, and its
// pages are first touched by whoever fills them. A vector that grows within its capacity
// must therefore be given the value of its new elements (resize(n, 0)).
template <class T> struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U> ZeroedAllocator(const ZeroedAllocator<U> &) noexcept {}
    T *allocate(size_t n) {
        void *p = std::calloc(n, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t) noexcept { std::free(p); }
    template <class U> void construct(U *) noexcept {} // calloc's zero bytes are the value
    template <class U, class... Args> void construct(U *p, Args &&...args) {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
    friend bool operator==(ZeroedAllocator, ZeroedAllocator) noexcept { return true; }
};

// How a column's cells are held, in bytes: the per-row entries, the chunks' capacity, the
// part of it that holds cells (live or dead), the dead part, the number of chunks, and the
// cells kept in their entry.
struct CellStorage {
    size_t entryBytes = 0;
    size_t chunkCapacity = 0;
    size_t chunkUsed = 0;
    size_t garbage = 0;
    size_t chunks = 0;
    size_t inlineCells = 0;
    size_t cells = 0;

    CellStorage &operator+=(const CellStorage &o);
};

// The storage. A row's entry is one 64-bit word:
// - a cell of 1 to 7 bytes lies in the entry itself: its bytes in the entry's first bytes
//   (little-endian, low bits), its length in bits 56..58 and bit 63 set;
// - an empty cell is the entry 0;
// - any longer cell lies in a chunk: bits 48..62 hold its length (15 bits), bits 32..47 the
//   chunk number (16 bits) and bits 0..31 the offset in the chunk. A cell of kLongLength
//   bytes or more has kLongLength there and its true length in the 8 bytes in front of it.
// A chunk holds up to chunkBytes (at most 4 GiB, the reach of a 32-bit offset); a cell that
// needs more than that has a chunk of its own, at offset 0. A column has up to 65,536
// chunks, so it may hold far more than 4 GiB.
//
// Rewriting a cell (Set) appends its bytes to the column's last chunk and leaves the old
// bytes as garbage; when the garbage passes half of the chunks' used bytes (and 64 KiB),
// the live cells are copied, in row order, into fresh chunks and the old ones freed. A row
// permutation moves the entries only. Whole columns are built by ColumnBuilder.
//
// A view from Get stays valid until the column is next changed (Set, Resize, Erase,
// Permute, Reverse, assignment) or destroyed; moving the column object keeps it valid.
// Concurrent Gets are safe; nothing else is.
class CellColumn {
public:
    static constexpr size_t kDefaultChunkBytes = size_t{1} << 32;
    static constexpr size_t kMaxChunks = size_t{1} << 16;
    static constexpr size_t kLongLength = 0x7FFF;

    explicit CellColumn(size_t rows = 0, size_t chunkBytes = kDefaultChunkBytes);
    ~CellColumn();
    CellColumn(const CellColumn &other);
    CellColumn &operator=(const CellColumn &other);
    CellColumn(CellColumn &&other) noexcept;
    CellColumn &operator=(CellColumn &&other) noexcept;

    size_t Rows() const { return entries_.size(); }

    // The cell of row `row` (< Rows()).
    std::string_view Get(size_t row) const { return cellOf(entries_[row]); }

    // Stores the cell of row `row` (< Rows()); `cell` may be a view into this column.
    void Set(size_t row, std::string_view cell);
    // New rows are empty; rows past `rows` are dropped.
    void Resize(size_t rows);
    // Deletes row `row` (< Rows()); the later rows move up by one.
    void Erase(size_t row);
    // Row j becomes the row that was at perm[j]; perm holds every row number once.
    void Permute(const std::vector<uint32_t> &perm);
    // Reverses the order of the first `rows` rows.
    void Reverse(size_t rows);

    CellStorage Storage() const;

private:
    friend class ColumnBuilder;

    using Entries = std::vector<uint64_t, ZeroedAllocator<uint64_t>>;

    // A block of bytes: from malloc when small, else pages mapped for it alone, which grow
    // without a copy and go back to the system when freed.
    struct Chunk {
        char *data = nullptr;
        size_t size = 0;
        size_t capacity = 0;
        bool mapped = false;
    };

    static constexpr uint64_t kInlineBit = uint64_t{1} << 63;
    static_assert(std::endian::native == std::endian::little, "inline cells sit in the entry's low bytes");

    static uint64_t inlineEntry(std::string_view cell) {
        uint64_t e = 0;
        std::memcpy(&e, cell.data(), cell.size());
        return e | kInlineBit | (static_cast<uint64_t>(cell.size()) << 56);
    }
    static uint64_t chunkEntry(size_t chunk, size_t offset, size_t length) {
        return (static_cast<uint64_t>(length < kLongLength ? length : kLongLength) << 48) |
               (static_cast<uint64_t>(chunk) << 32) | static_cast<uint64_t>(offset);
    }
    // Bytes a cell of `length` takes in a chunk (0 when it is kept in its entry).
    static size_t storedBytes(size_t length) {
        if (length < 8) return 0;
        return length < kLongLength ? length : length + sizeof(uint64_t);
    }
    // The cell an entry of this column stands for; `e` must be referenced where it lies in
    // entries_, since an inline cell's bytes are the entry's own.
    std::string_view cellOf(const uint64_t &e) const {
        if (e >> 63) return {reinterpret_cast<const char *>(&e), static_cast<size_t>((e >> 56) & 7)};
        const size_t length = static_cast<size_t>((e >> 48) & kLongLength);
        if (length == 0) return {};
        const char *at = chunks_[(e >> 32) & 0xFFFF].data + (e & 0xFFFFFFFFu);
        if (length < kLongLength) return {at, length};
        uint64_t longLength;
        std::memcpy(&longLength, at, sizeof longLength);
        return {at + sizeof longLength, static_cast<size_t>(longLength)};
    }
    // Writes a cell of at least 8 bytes at `at` (which has storedBytes(cell.size()) bytes).
    static void writeStored(char *at, std::string_view cell);
    // Bytes the cell of entry `e` takes in the chunks.
    size_t entryStoredBytes(const uint64_t &e) const { return e >> 63 ? 0 : storedBytes(cellOf(e).size()); }

    // A chunk of at least `capacity` bytes.
    static Chunk makeChunk(size_t capacity);
    // Grows a chunk's block to at least `capacity` bytes, keeping its bytes.
    static void grow(Chunk &chunk, size_t capacity);
    static void release(Chunk &chunk);
    // Shrinks a chunk's block to its size.
    static void trim(Chunk &chunk);
    // Makes room for `need` bytes at the end of the last chunk, which may move it or start
    // another one; returns its number.
    size_t reserveTail(size_t need);
    // Copies the live cells in row order into fresh chunks and frees the old ones.
    void compact();
    // Compacts once the dead bytes pass half of the used ones (and are worth the copy).
    void compactIfWasteful();
    void freeChunks();

    Entries entries_;
    std::vector<Chunk> chunks_;
    size_t chunkBytes_;
    size_t used_ = 0;    // bytes of the chunks that hold cells, live or not
    size_t garbage_ = 0; // bytes of the chunks that no entry refers to
    bool tailOpen_ = false; // the last chunk takes Set's appends
};

// Builds a whole column on several threads at once. Each thread puts cells through its own
// writer number (0..writers-1), which appends to chunks of its own; every row is put at
// most once, and a row never put is empty. The writers share nothing mutable, so Put may
// run on all of them at the same time; Finish runs after they have all stopped.
class ColumnBuilder {
public:
    ColumnBuilder(size_t rows, size_t writers, size_t chunkBytes = CellColumn::kDefaultChunkBytes);
    ~ColumnBuilder();
    ColumnBuilder(const ColumnBuilder &) = delete;
    ColumnBuilder &operator=(const ColumnBuilder &) = delete;
    ColumnBuilder(ColumnBuilder &&other) noexcept;
    ColumnBuilder &operator=(ColumnBuilder &&) = delete;

    void Put(size_t writer, size_t row, std::string_view cell) {
        if (cell.size() < 8) {
            column_.entries_[row] = cell.empty() ? 0 : CellColumn::inlineEntry(cell);
            return;
        }
        putStored(writer, row, cell);
    }
    // The built column; the builder is left empty.
    CellColumn Finish();

private:
    // One writer's state, on its own cache line so that writers on other threads do not
    // share it.
    struct alignas(64) Writer {
        CellColumn::Chunk current;
        size_t number = 0;  // the chunk number of current
        size_t ordinal = 0; // chunks this writer has started
        bool started = false;
        std::vector<CellColumn::Chunk> finished; // with their chunk numbers in order
        std::vector<size_t> numbers;
    };
    void putStored(size_t writer, size_t row, std::string_view cell);

    CellColumn column_;
    std::vector<Writer> writers_;
};

} // namespace quillmap
