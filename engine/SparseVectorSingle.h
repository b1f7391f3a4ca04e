// A sparse vector of single-precision values over element numbers counted from 1.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quillmap {

class SparseMatrixSingle;

// Only the non-zero elements are kept, as two contiguous parallel arrays sorted by
// element number. Look-ups are binary searches; writing elements in ascending order
// appends in amortised O(1); an insert in the middle shifts the later elements.
//
// A matrix of a million documents holds a million of these, most with a handful of
// elements, so the object is kept small (24 bytes): one heap block holds the element
// numbers followed by the values (capacity of each), with 32-bit size and capacity
// beside the pointer. A room of one element sits in the pointer's place, so an empty
// vector or one of a single element (a tweet's one author, its one link) owns no block.
// Growth doubles the room; copies get exactly the room they need; deleting keeps the
// room (ShrinkToFit gives it back).
//
// List positions (ValueByListIndex, ElementByListIndex) count from 1 in ascending
// element order. Dense arrays are 0-based: entry k - 1 holds element k.
//
// Every index is checked: a read out of range gives 0 (or -1 / 0 where the iteration
// members say so), a write out of range does nothing. Element numbers below 1 are
// never stored.
class SparseVectorSingle {
public:
    SparseVectorSingle() noexcept = default;
    SparseVectorSingle(const SparseVectorSingle &other);
    // A moved-from vector is left as a new one: empty, no declared dimension, cursor 0.
    SparseVectorSingle(SparseVectorSingle &&other) noexcept;
    SparseVectorSingle &operator=(const SparseVectorSingle &other);
    SparseVectorSingle &operator=(SparseVectorSingle &&other) noexcept;
    ~SparseVectorSingle();

    int32_t NZElementCount() const { return static_cast<int32_t>(size_); }
    // The declared dimension when one is set, otherwise the highest stored element
    // number, 0 for an empty vector.
    int32_t DimensionCount() const;

    void DeleteElement(int32_t index);
    // The stored value of the element, 0 when it is not stored.
    float Value(int32_t element) const;
    // Stores v when v > 0 (insert or overwrite); deletes the element when v is 0,
    // negative or not a number.
    void SetValue(int32_t element, float v);
    // True when the element is not stored.
    bool IsEmpty(int32_t index) const;

    // The value at list position index (1..NZElementCount), 0 outside.
    float ValueByListIndex(int32_t index) const;
    // Overwrites the value at a list position with any value, 0 and negative included;
    // never deletes. Outside 1..NZElementCount nothing happens.
    void SetValueByListIndex(int32_t index, float value);
    // The element number at a list position, 0 outside 1..NZElementCount.
    int32_t ElementByListIndex(int32_t index) const;

    // Euclidean length: square root of the single-precision sum of squares in list order.
    float Magnitude() const;

    // Inner product (metric 1) or cosine (metric 2) against a dense array; entries the
    // array does not have read as 0. Cosine: -1 when vec2Magnitude is 0, negative or
    // not a number (so an omitted magnitude always gives -1) or when the product of the
    // magnitudes is 0; dot / (own magnitude x vec2Magnitude), at most 1, when the inner
    // product is above 0; otherwise the inner product itself. Other metrics: the inner
    // product.
    float GetSimilarity(std::span<const float> vec2Arr, int32_t metric, float vec2Magnitude = 0) const;
    // As GetSimilarity, with the inner product formed from groups of four positions,
    // each group a 4-component single-precision dot product, the last n mod 4 products
    // one at a time. The cosine has no -1 case of its own: it divides whenever the inner
    // product is above 0, and gives -1 only when the divisor is 0.
    float GetSimilarityDX8(std::span<const float> vec2Arr, int32_t metric, float vec2Magnitude = 0) const;
    // Older variants: the cosine divides by vec's magnitude x own magnitude (when the
    // inner product is above 0; -1 when that divisor is 0).
    float GetSimilarityDX8_old(const SparseVectorSingle &vec, std::span<const float> vectorArr,
                               int32_t metric) const;
    float GetSimilarity_old(const SparseVectorSingle &vec, std::span<const float> vectorArr,
                            int32_t metric) const;

    // Dense copy of elements 1..numElements (0 means the declared dimension); elements
    // beyond are left out.
    std::vector<float> GetVectorArr(int32_t numElements = 0) const;
    // Rebuilds the vector from entries 1..dimensions of a dense array, keeping every
    // entry that is not exactly 0 (negative ones included) and declaring the dimension.
    // Entries the array does not have read as 0. The cursor is kept.
    void SetVector(std::span<const float> denseVector, int32_t dimensions);

    // Keeps the k largest entries of the dense copy over the declared dimension (the
    // highest element number when none is declared); among equal values the lower
    // element number wins. Picked zeros and every other element are dropped; the
    // declared dimension is kept.
    void TruncateLocal(int32_t k);
    // Does nothing.
    void TruncateGlobal(float thresh);

    // Iteration in element order: FirstElementIndex, then NextElementIndex until -1.
    // First: cursor to position 1, the first element number, -1 when empty.
    int32_t FirstElementIndex();
    // Last: cursor to position n, the last element number, 0 when empty.
    int32_t LastElementIndex();
    // Next: cursor forward by one, the element number there, -1 once past the end.
    int32_t NextElementIndex();

    // Scales the vector to length 1; a vector of length 0 is left as it is.
    void Normalise();

    // For the engine's own classes, which copy and load vectors.
    void SetDimensionCount(int32_t dimensions) { declaredDimension_ = dimensions < 0 ? 0 : dimensions; }
    int32_t DeclaredDimension() const { return declaredDimension_; }

    // The stored element numbers (strictly ascending) and their values, parallel, list
    // position p at index p - 1. Valid until the vector next changes its elements or is
    // moved (a single element is kept inside the object).
    std::span<const int32_t> ElementIndices() const { return {elements(), size_}; }
    std::span<const float> ElementValues() const { return {values(), size_}; }
    // Room for this many elements before the vector has to grow.
    int32_t Capacity() const { return static_cast<int32_t>(capacity_); }
    // Gives back the room beyond the stored elements (a vector of one element or none
    // frees its block).
    void ShrinkToFit() { reallocate(size_); }

private:
    friend class SparseMatrixSingle;

    bool inBlock() const { return capacity_ > 1; }
    int32_t *elements() { return inBlock() ? store_.block : &store_.one.element; }
    const int32_t *elements() const { return inBlock() ? store_.block : &store_.one.element; }
    float *values() { return inBlock() ? reinterpret_cast<float *>(store_.block + capacity_) : &store_.one.value; }
    const float *values() const {
        return inBlock() ? reinterpret_cast<const float *>(store_.block + capacity_) : &store_.one.value;
    }
    // Position (0-based) of the first stored element >= element.
    size_t lowerBound(int32_t element) const;
    // Appends an element known to lie above every stored one.
    void appendUnchecked(int32_t element, float v) {
        if (size_ == capacity_) grow();
        elements()[size_] = element;
        values()[size_] = v;
        ++size_;
    }
    void clearElements() { size_ = 0; }
    // Room for at least n elements (no shrinking).
    void reserve(uint32_t n) {
        if (n > capacity_) reallocate(n);
    }
    // Exactly n elements whose numbers and values the caller then writes in place, in a
    // room of exactly n.
    void resizeForOverwrite(uint32_t n);
    // Replaces the elements by the given ones (ascending, parallel, as many of each, not
    // this vector's own), in a room of exactly their number.
    void assignElements(std::span<const int32_t> indices, std::span<const float> values);
    void grow();
    void resetRoom(uint32_t room);
    // Moves the elements into a room of exactly `room` (at least size_) elements.
    void reallocate(uint32_t room);
    void EmptyProc() {}

    // With a room of two or more: one block of capacity_ element numbers (ElementIndices,
    // strictly ascending), then capacity_ values (ElementValues), the first size_ of each
    // in use. With a room of 0 or 1: no block; the one element, if any, is `one`.
    union Store {
        int32_t *block;
        struct {
            int32_t element;
            float value;
        } one;
    };
    void releaseBlock() {
        if (inBlock()) freeBlock(store_.block);
        store_.block = nullptr;
    }
    static void freeBlock(int32_t *block);

    Store store_{nullptr};
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
    int32_t declaredDimension_ = 0;
    int32_t listCursor_ = 0;
};

} // namespace quillmap
