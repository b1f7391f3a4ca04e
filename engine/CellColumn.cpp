/*
 * Packs cells of 8 bytes or more into chunks that are filled from the front, and finds them again
 * by chunk number and offset, so a chunk's block may move without an entry changing. Changes to a
 * column go through Set, which gets room from reserveTail, writes the bytes and books the replaced
 * ones as garbage until compact copies the live cells over. ColumnBuilder fills separate chunks
 * per writer and Finish joins them into one column under the numbers the entries already hold.
 * Chunks have no destructor of their own, so each path that drops one has to call release.
 */
#include "engine/CellColumn.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace quillmap {

namespace {

// Garbage below this is never worth a compaction.
constexpr size_t kMinGarbage = size_t{64} << 10;
// The first block of a column's appends, and of a builder's writer.
constexpr size_t kFirstTailBytes = size_t{4} << 10;
constexpr size_t kFirstWriterBytes = size_t{64} << 10;

// Chunks from this size on get pages of their own.
constexpr size_t kMappedBytes = size_t{256} << 10;

size_t pageBytes() {
    static const size_t page = [] {
        const long p = ::sysconf(_SC_PAGESIZE);
        return p > 0 ? static_cast<size_t>(p) : size_t{4096};
    }();
    return page;
}

size_t roundToPages(size_t bytes) {
    const size_t page = pageBytes();
    // Rounds up to whole pages: with 4,096-byte pages, 262,145 bytes become 65 pages, or 266,240
    // bytes.
    return (bytes + page - 1) / page * page;
}

// Large blocks ask for huge pages where the system offers them on request: filling a fresh
// block then costs one fault per 2 MiB instead of one per page.
void adviseHugePages(void *p, size_t bytes) {
    // The result is ignored because this is advice: if the system refuses, the block works the
    // same on ordinary pages.
    if (bytes >= (size_t{2} << 20)) ::madvise(p, bytes, MADV_HUGEPAGE);
}

char *mapPages(size_t bytes) {
    void *p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    adviseHugePages(p, bytes);
    return static_cast<char *>(p);
}

// The upper bound keeps offsets within 32 bits: a stored cell takes at least 8 bytes, so in a
// chunk of 4 GiB the last one still starts below 2^32.
size_t clampChunkBytes(size_t bytes) { return std::clamp<size_t>(bytes, 64, CellColumn::kDefaultChunkBytes); }

} // namespace

CellStorage &CellStorage::operator+=(const CellStorage &o) {
    entryBytes += o.entryBytes;
    chunkCapacity += o.chunkCapacity;
    chunkUsed += o.chunkUsed;
    garbage += o.garbage;
    chunks += o.chunks;
    inlineCells += o.inlineCells;
    cells += o.cells;
    return *this;
}

CellColumn::CellColumn(size_t rows, size_t chunkBytes) : entries_(rows), chunkBytes_(clampChunkBytes(chunkBytes)) {}

CellColumn::~CellColumn() { freeChunks(); }

CellColumn::CellColumn(const CellColumn &other)
    : entries_(other.entries_), chunks_(other.chunks_.size()), chunkBytes_(other.chunkBytes_), used_(other.used_),
      garbage_(other.garbage_) {
    // Chunk by chunk, at their sizes, so that every entry keeps its place.
    try {
        // The copy's tail stays closed (tailOpen_ is false), since its blocks are made at the size
        // in use; the first long cell set in it starts another chunk. A source chunk without bytes
        // keeps its empty slot, so the numbers after it still match.
        for (size_t c = 0; c < chunks_.size(); ++c) {
            const Chunk &from = other.chunks_[c];
            if (!from.data || from.size == 0) continue;
            chunks_[c] = makeChunk(from.size);
            std::memcpy(chunks_[c].data, from.data, from.size);
            chunks_[c].size = from.size;
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the chunks made
        // so far are freed here.
        freeChunks();
        throw;
    }
}

CellColumn &CellColumn::operator=(const CellColumn &other) {
    if (this != &other) {
        // The copy is complete before anything of this column is given up, so a failed allocation
        // leaves the old contents in place.
        CellColumn copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Both vectors hand over their buffers, so chunk bytes and inline cells stay at their addresses
// and views from Get survive the move. The source is left as a column of zero rows with its
// counters at 0.
CellColumn::CellColumn(CellColumn &&other) noexcept
    : entries_(std::move(other.entries_)), chunks_(std::move(other.chunks_)), chunkBytes_(other.chunkBytes_),
      used_(std::exchange(other.used_, 0)), garbage_(std::exchange(other.garbage_, 0)),
      tailOpen_(std::exchange(other.tailOpen_, false)) {
    other.entries_.clear();
    other.chunks_.clear();
}

CellColumn &CellColumn::operator=(CellColumn &&other) noexcept {
    if (this != &other) {
        // Has to come before the vector is overwritten: assigning chunks_ would drop the block
        // pointers without freeing them.
        freeChunks();
        entries_ = std::move(other.entries_);
        chunks_ = std::move(other.chunks_);
        chunkBytes_ = other.chunkBytes_;
        used_ = std::exchange(other.used_, 0);
        garbage_ = std::exchange(other.garbage_, 0);
        tailOpen_ = std::exchange(other.tailOpen_, false);
        other.entries_.clear();
        other.chunks_.clear();
    }
    return *this;
}

CellColumn::Chunk CellColumn::makeChunk(size_t capacity) {
    Chunk c;
    if (capacity >= kMappedBytes) {
        // The rounded size is what gets recorded, because munmap and mremap later need the length
        // of the whole mapping.
        c.capacity = roundToPages(capacity);
        c.data = mapPages(c.capacity);
        c.mapped = true;
    } else {
        c.capacity = capacity;
        c.data = static_cast<char *>(std::malloc(capacity));
        if (!c.data) throw std::bad_alloc();
    }
    return c;
}

// Takes one of three ways: a mapped block is remapped, a small one that stays under kMappedBytes
// is reallocated, and a small one that crosses that size is copied into pages of its own. Any of
// them may change chunk.data, so pointers into the chunk must be taken again afterwards. On
// failure the old block and its fields are untouched.
void CellColumn::grow(Chunk &chunk, size_t capacity) {
    if (capacity <= chunk.capacity) return;
    if (chunk.mapped) {
        // The pages are moved, not copied.
        const size_t bytes = roundToPages(capacity);
        void *p = ::mremap(chunk.data, chunk.capacity, bytes, MREMAP_MAYMOVE);
        if (p == MAP_FAILED) throw std::bad_alloc();
        adviseHugePages(p, bytes);
        chunk.data = static_cast<char *>(p);
        chunk.capacity = bytes;
        return;
    }
    if (capacity < kMappedBytes) {
        char *p = static_cast<char *>(std::realloc(chunk.data, capacity));
        if (!p) throw std::bad_alloc();
        chunk.data = p;
        chunk.capacity = capacity;
        return;
    }
    // The larger block is made first, so that the old one is still there if this throws.
    Chunk bigger = makeChunk(capacity);
    std::memcpy(bigger.data, chunk.data, chunk.size);
    bigger.size = chunk.size;
    release(chunk);
    chunk = bigger;
}

void CellColumn::release(Chunk &chunk) {
    if (chunk.mapped) ::munmap(chunk.data, chunk.capacity);
    else std::free(chunk.data);
    // Resetting the fields makes a second release harmless, as free accepts a null pointer.
    chunk = Chunk{};
}

void CellColumn::trim(Chunk &chunk) {
    if (!chunk.data || chunk.capacity == chunk.size) return;
    if (chunk.size == 0) {
        release(chunk);
        return;
    }
    // Shrinking in place; if the system or the allocator refuses, the block stays as it is.
    if (chunk.mapped) {
        const size_t bytes = roundToPages(chunk.size);
        // Gives back the whole pages behind the last used one. With 4,096-byte pages, a chunk of
        // 300,000 used bytes keeps 74 pages, or 303,104 bytes.
        if (bytes < chunk.capacity && ::munmap(chunk.data + bytes, chunk.capacity - bytes) == 0) chunk.capacity = bytes;
        return;
    }
    if (char *p = static_cast<char *>(std::realloc(chunk.data, chunk.size))) {
        chunk.data = p;
        chunk.capacity = chunk.size;
    }
}

// Leaves entries_ alone, so a caller must replace the entries or be about to destroy the column;
// until then they refer to chunks that are gone.
void CellColumn::freeChunks() {
    for (Chunk &c : chunks_) release(c);
    chunks_.clear();
    used_ = garbage_ = 0;
    tailOpen_ = false;
}

void CellColumn::writeStored(char *at, std::string_view cell) {
    if (cell.size() >= kLongLength) {
        const uint64_t length = cell.size();
        // Copied bytewise because cells are packed without padding, so the length may land on an
        // unaligned address.
        std::memcpy(at, &length, sizeof length);
        at += sizeof length;
    }
    std::memcpy(at, cell.data(), cell.size());
}

// Only makes the room: the caller writes at the chunk's size and then advances both that size and
// used_.
size_t CellColumn::reserveTail(size_t need) {
    if (tailOpen_ && !chunks_.empty()) {
        Chunk &tail = chunks_.back();
        // Never past chunkBytes_, so that every offset fits in 32 bits (a cell longer than
        // that has a chunk of its own).
        if (tail.size + need <= std::min(tail.capacity, chunkBytes_)) return chunks_.size() - 1;
        if (tail.size + need <= chunkBytes_) {
            // Doubling keeps the number of moves small over many appends: a 4 KiB tail grows to 8
            // KiB, then 16 KiB, until chunkBytes_ caps it.
            grow(tail, std::min(chunkBytes_, std::max(2 * tail.capacity, tail.size + need)));
            return chunks_.size() - 1;
        }
        // The tail is full for this cell and takes no more appends, so its unused capacity is
        // given back before another chunk follows it.
        trim(tail);
    }
    if (chunks_.size() >= kMaxChunks) {
        // Chunk numbers have 16 bits, so 65,536 chunks is the end. Compaction may merge the live
        // cells into fewer chunks; if it does not, the column cannot take the cell.
        compact();
        if (chunks_.size() >= kMaxChunks) throw std::length_error("a corpus column has too many chunks");
    }
    chunks_.push_back(makeChunk(need > chunkBytes_ ? need : std::min(chunkBytes_, std::max(kFirstTailBytes, need))));
    tailOpen_ = true;
    return chunks_.size() - 1;
}

void CellColumn::Set(size_t row, std::string_view cell) {
    // Read before the entry is overwritten, since afterwards nothing tells how long the old cell
    // was.
    const size_t oldStored = entryStoredBytes(entries_[row]);
    if (cell.size() < 8) {
        entries_[row] = cell.empty() ? 0 : inlineEntry(cell);
    } else {
        const size_t need = storedBytes(cell.size());
        // Making room may move the last chunk or compact the column: a cell taken from the
        // column itself is copied out first.
        std::string copy;
        // Mirrors the conditions under which reserveTail calls compact, and has to change along
        // with them: compact frees every old chunk, including one that cell may point into.
        const bool compacting = !(tailOpen_ && !chunks_.empty() && chunks_.back().size + need <= chunkBytes_) &&
                                chunks_.size() >= kMaxChunks;
        // Compared as integers because the cell may belong to an unrelated block, where ordering
        // pointers has no defined meaning. Without a compaction only the tail can move, so a view
        // into an earlier chunk needs no copy.
        const auto at = reinterpret_cast<uintptr_t>(cell.data());
        const bool inTail = tailOpen_ && !chunks_.empty() && at >= reinterpret_cast<uintptr_t>(chunks_.back().data) &&
                            at < reinterpret_cast<uintptr_t>(chunks_.back().data) + chunks_.back().size;
        if (compacting || inTail) {
            copy.assign(cell);
            cell = copy;
        }
        const size_t chunk = reserveTail(need);
        Chunk &c = chunks_[chunk];
        const size_t offset = c.size;
        writeStored(c.data + offset, cell);
        c.size += need;
        used_ += need;
        entries_[row] = chunkEntry(chunk, offset, cell.size());
    }
    // Added after the new entry is in place, so a compaction that follows drops the old bytes. If
    // reserveTail compacted on the way, the old cell was still live and was copied along, so its
    // bytes count as garbage in the new chunks just the same.
    garbage_ += oldStored;
    compactIfWasteful();
}

void CellColumn::Resize(size_t rows) {
    // Dropped cells must be counted while their entries still exist; when the column grows the
    // loop does nothing.
    for (size_t r = rows; r < entries_.size(); ++r) garbage_ += entryStoredBytes(entries_[r]);
    entries_.resize(rows, 0);
    compactIfWasteful();
}

void CellColumn::Erase(size_t row) {
    garbage_ += entryStoredBytes(entries_[row]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(row));
    compactIfWasteful();
}

void CellColumn::Permute(const std::vector<uint32_t> &perm) {
    // A permutation of the wrong length is ignored and leaves the column unchanged. With perm {2,
    // 0, 1}, rows a, b, c become c, a, b; the chunks are untouched, so used_ and garbage_ still
    // hold.
    if (perm.size() != entries_.size()) return;
    Entries next(perm.size());
    for (size_t j = 0; j < perm.size(); ++j) next[j] = entries_[perm[j]];
    entries_.swap(next);
}

void CellColumn::Reverse(size_t rows) {
    std::reverse(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(std::min(rows, entries_.size())));
}

void CellColumn::compactIfWasteful() {
    // With 200 KiB used, 101 KiB of garbage starts a compaction; with 100 KiB used, 60 KiB does
    // not, though it is more than half.
    if (garbage_ >= kMinGarbage && garbage_ > used_ / 2) compact();
}

void CellColumn::compact() {
    // The new entries are made beside the old ones, so that a failed allocation leaves the
    // column as it was.
    const size_t live = used_ - garbage_;
    Entries entries(entries_);
    std::vector<Chunk> fresh;
    Chunk current;
    size_t remaining = live;
    try {
        for (size_t r = 0; r < entries.size(); ++r) {
            const uint64_t e = entries[r];
            // Inline and empty cells have no bytes in a chunk, so their copied entries are already
            // right.
            if (e >> 63 || ((e >> 48) & kLongLength) == 0) continue;
            // Get still reads the old entries_ and chunks_, which stay whole until the swap below.
            const std::string_view cell = Get(r);
            const size_t need = storedBytes(cell.size());
            // An empty current has capacity 0, so the first stored cell starts a chunk here as
            // well.
            if (current.size + need > std::min(current.capacity, chunkBytes_)) {
                if (current.data) {
                    trim(current);
                    fresh.push_back(current);
                }
                // current was just handed to fresh; clearing it first keeps the handler below from
                // freeing that block twice if makeChunk throws.
                current = Chunk{};
                current = makeChunk(std::max(need, std::min(remaining, chunkBytes_)));
            }
            const size_t offset = current.size;
            writeStored(current.data + offset, cell);
            current.size += need;
            remaining -= need;
            // fresh.size() is the number current will have once it is pushed.
            entries[r] = chunkEntry(fresh.size(), offset, cell.size());
        }
    } catch (...) {
        release(current);
        for (Chunk &c : fresh) release(c);
        throw;
    }
    if (current.data) fresh.push_back(current);
    for (Chunk &c : chunks_) release(c);
    chunks_ = std::move(fresh);
    entries_.swap(entries);
    used_ = live;
    garbage_ = 0;
    // The new chunks were sized for the live cells, so the next append starts another chunk.
    tailOpen_ = false;
}

CellStorage CellColumn::Storage() const {
    CellStorage s;
    s.entryBytes = entries_.capacity() * sizeof(uint64_t);
    for (const Chunk &c : chunks_) {
        // A released chunk keeps its slot with capacity 0 and no data, so it adds nothing here and
        // is not counted.
        s.chunkCapacity += c.capacity;
        if (c.data) ++s.chunks;
    }
    s.chunkUsed = used_;
    s.garbage = garbage_;
    // The shift gives 1 for an inline cell and 0 for the others, empty cells included.
    for (uint64_t e : entries_) s.inlineCells += e >> 63;
    s.cells = entries_.size();
    return s;
}

// ---- ColumnBuilder

ColumnBuilder::ColumnBuilder(size_t rows, size_t writers, size_t chunkBytes)
    : column_(rows, chunkBytes), writers_(std::max<size_t>(writers, 1)) {}

// Frees the chunks of a build that was given up. After Finish the writers hold none, so the
// finished column's blocks are not freed here.
ColumnBuilder::~ColumnBuilder() {
    for (Writer &w : writers_) {
        CellColumn::release(w.current);
        for (CellColumn::Chunk &c : w.finished) CellColumn::release(c);
    }
}

ColumnBuilder::ColumnBuilder(ColumnBuilder &&other) noexcept
    : column_(std::move(other.column_)), writers_(std::move(other.writers_)) {
    other.writers_.clear();
}

void ColumnBuilder::putStored(size_t writer, size_t row, std::string_view cell) {
    Writer &w = writers_[writer];
    const size_t need = CellColumn::storedBytes(cell.size());
    const size_t limit = column_.chunkBytes_;
    CellColumn::Chunk &c = w.current;
    if (!w.started || c.size + need > std::min(c.capacity, limit)) {
        if (w.started && c.size + need <= limit) {
            // Growing may move the block, but entries put earlier hold a chunk number and an
            // offset, so they stay right.
            CellColumn::grow(c, std::min(limit, std::max(2 * c.capacity, c.size + need)));
        } else {
            // Chunk numbers are dealt out in turn, writer after writer, so no two writers
            // ever take the same one.
            const size_t number = w.ordinal * writers_.size() + writer;
            if (number >= CellColumn::kMaxChunks) throw std::length_error("a corpus column has too many chunks");
            // Made before the current chunk is retired, so that a failed allocation leaves the
            // writer as it was.
            CellColumn::Chunk fresh =
                CellColumn::makeChunk(need > limit ? need : std::min(limit, std::max(kFirstWriterBytes, need)));
            if (w.started) {
                CellColumn::trim(c);
                w.finished.push_back(c);
                w.numbers.push_back(w.number);
            }
            c = fresh;
            w.number = number;
            ++w.ordinal;
            w.started = true;
        }
    }
    const size_t offset = c.size;
    CellColumn::writeStored(c.data + offset, cell);
    c.size += need;
    // Writers store into the same entries without a lock; this holds up because no two of them put
    // the same row.
    column_.entries_[row] = CellColumn::chunkEntry(w.number, offset, cell.size());
}

CellColumn ColumnBuilder::Finish() {
    size_t chunks = 0;
    for (Writer &w : writers_) {
        if (!w.started) continue;
        CellColumn::trim(w.current);
        w.finished.push_back(w.current);
        w.numbers.push_back(w.number);
        w.current = CellColumn::Chunk{};
        w.started = false;
        // A writer's numbers ascend, so its last one is its highest.
        chunks = std::max(chunks, w.numbers.back() + 1);
    }
    // Numbers that were not dealt out stay as empty slots that no entry refers to. If writer 1 of
    // 4 alone filled chunks 1 and 5, the table has 6 slots and 0, 2, 3 and 4 are empty.
    column_.chunks_.assign(chunks, CellColumn::Chunk{});
    size_t used = 0;
    for (Writer &w : writers_) {
        for (size_t k = 0; k < w.finished.size(); ++k) {
            column_.chunks_[w.numbers[k]] = w.finished[k];
            used += w.finished[k].size;
        }
        w.finished.clear();
        w.numbers.clear();
    }
    column_.used_ = used;
    // No row is put twice, so every byte written is live.
    column_.garbage_ = 0;
    column_.tailOpen_ = false;
    const size_t chunkBytes = column_.chunkBytes_;
    CellColumn built = std::move(column_);
    column_ = CellColumn(0, chunkBytes);
    return built;
}

} // namespace quillmap
