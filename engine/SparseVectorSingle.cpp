#include "engine/SparseVectorSingle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace quillmap {

namespace {

// Entry e of a 0-based dense array (element e at e - 1); 0 where the array has none.
inline float denseAt(std::span<const float> arr, int32_t element) {
    const size_t i = static_cast<size_t>(element) - 1;
    return element >= 1 && i < arr.size() ? arr[i] : 0.0f;
}

// The cosine step shared by the similarity members: dot / divisor at most 1 when the
// inner product is above 0, -1 when the divisor is 0 (or not a number), otherwise the
// inner product itself. A cosine of a vector with itself can round a hair above 1;
// it is held at 1 so that 1 - cosine never turns negative.
inline float cosineOf(float dot, float magnitudeA, float magnitudeB) {
    if (!(dot > 0)) return dot;
    const float divisor = magnitudeA * magnitudeB;
    if (!(divisor > 0)) return -1.0f;
    const float r = dot / divisor;
    return r > 1.0f ? 1.0f : r;
}

} // namespace

namespace {

// A block of `room` element numbers followed by `room` values.
int32_t *allocateBlock(uint32_t room) {
    return static_cast<int32_t *>(::operator new(static_cast<size_t>(room) * (sizeof(int32_t) + sizeof(float))));
}

// Element numbers are positive 32-bit integers, strictly ascending: no vector holds more.
constexpr uint32_t kMostElements = static_cast<uint32_t>(std::numeric_limits<int32_t>::max());

// A term index holds one vector per document: the storage (a block pointer or one
// element), the two counts and the two 32-bit fields, nothing more.
static_assert(sizeof(void *) != 8 || sizeof(SparseVectorSingle) == 24);

} // namespace

void SparseVectorSingle::freeBlock(int32_t *block) { ::operator delete(block); }

// Drops the elements and gives the vector a room of exactly `room` (size_ becomes 0).
void SparseVectorSingle::resetRoom(uint32_t room) {
    size_ = 0;
    if (room == capacity_) return;
    int32_t *block = room > 1 ? allocateBlock(room) : nullptr;
    releaseBlock();
    if (block) store_.block = block;
    capacity_ = room;
}

SparseVectorSingle::SparseVectorSingle(const SparseVectorSingle &other)
    : declaredDimension_(other.declaredDimension_), listCursor_(other.listCursor_) {
    assignElements(other.ElementIndices(), other.ElementValues());
}

SparseVectorSingle::SparseVectorSingle(SparseVectorSingle &&other) noexcept
    : store_(other.store_), size_(other.size_), capacity_(other.capacity_),
      declaredDimension_(other.declaredDimension_), listCursor_(other.listCursor_) {
    other.store_.block = nullptr;
    other.size_ = other.capacity_ = 0;
    other.declaredDimension_ = other.listCursor_ = 0;
}

SparseVectorSingle &SparseVectorSingle::operator=(const SparseVectorSingle &other) {
    if (this == &other) return *this;
    assignElements(other.ElementIndices(), other.ElementValues());
    declaredDimension_ = other.declaredDimension_;
    listCursor_ = other.listCursor_;
    return *this;
}

SparseVectorSingle &SparseVectorSingle::operator=(SparseVectorSingle &&other) noexcept {
    if (this == &other) return *this;
    releaseBlock();
    store_ = other.store_;
    size_ = other.size_;
    capacity_ = other.capacity_;
    declaredDimension_ = other.declaredDimension_;
    listCursor_ = other.listCursor_;
    other.store_.block = nullptr;
    other.size_ = other.capacity_ = 0;
    other.declaredDimension_ = other.listCursor_ = 0;
    return *this;
}

SparseVectorSingle::~SparseVectorSingle() { releaseBlock(); }

void SparseVectorSingle::reallocate(uint32_t room) {
    if (room < size_) room = size_;
    if (room == capacity_) return;
    if (room <= 1 && capacity_ <= 1) { // from one element's room to another's
        capacity_ = room;
        return;
    }
    Store next{nullptr};
    if (room > 1) {
        next.block = allocateBlock(room);
        std::memcpy(next.block, elements(), size_ * sizeof(int32_t));
        std::memcpy(next.block + room, values(), size_ * sizeof(float));
    } else if (size_ == 1) {
        next.one.element = elements()[0];
        next.one.value = values()[0];
    }
    releaseBlock();
    store_ = next;
    capacity_ = room;
}

void SparseVectorSingle::grow() {
    if (capacity_ >= kMostElements) throw std::length_error("SparseVectorSingle: too many elements");
    // One element sits in the object; past it, the smallest block the allocator hands
    // out holds three anyway.
    const uint64_t next = capacity_ == 0 ? 1 : std::max<uint64_t>(uint64_t{capacity_} * 2, 3);
    reallocate(static_cast<uint32_t>(std::min<uint64_t>(next, kMostElements)));
}

void SparseVectorSingle::resizeForOverwrite(uint32_t n) {
    resetRoom(n);
    size_ = n;
}

void SparseVectorSingle::assignElements(std::span<const int32_t> indices, std::span<const float> values) {
    const uint32_t n = static_cast<uint32_t>(std::min(indices.size(), values.size()));
    resetRoom(n);
    if (n > 0) {
        std::memcpy(elements(), indices.data(), n * sizeof(int32_t));
        std::memcpy(this->values(), values.data(), n * sizeof(float));
    }
    size_ = n;
}

int32_t SparseVectorSingle::DimensionCount() const {
    if (declaredDimension_ != 0) return declaredDimension_;
    return size_ == 0 ? 0 : elements()[size_ - 1];
}

size_t SparseVectorSingle::lowerBound(int32_t element) const {
    const int32_t *begin = elements();
    return static_cast<size_t>(std::lower_bound(begin, begin + size_, element) - begin);
}

void SparseVectorSingle::DeleteElement(int32_t index) {
    const size_t pos = lowerBound(index);
    if (pos == size_ || elements()[pos] != index) return;
    --size_;
    const size_t later = size_ - pos;
    if (later == 0) return; // the last element: nothing to shift
    std::memmove(elements() + pos, elements() + pos + 1, later * sizeof(int32_t));
    std::memmove(values() + pos, values() + pos + 1, later * sizeof(float));
}

float SparseVectorSingle::Value(int32_t element) const {
    const size_t pos = lowerBound(element);
    return pos < size_ && elements()[pos] == element ? values()[pos] : 0.0f;
}

void SparseVectorSingle::SetValue(int32_t element, float v) {
    if (element < 1) return;
    if (!(v > 0)) {
        DeleteElement(element);
        return;
    }
    if (size_ == 0 || element > elements()[size_ - 1]) {
        appendUnchecked(element, v);
        return;
    }
    const size_t pos = lowerBound(element);
    if (elements()[pos] == element) {
        values()[pos] = v;
        return;
    }
    if (size_ == capacity_) grow();
    const size_t later = size_ - pos;
    std::memmove(elements() + pos + 1, elements() + pos, later * sizeof(int32_t));
    std::memmove(values() + pos + 1, values() + pos, later * sizeof(float));
    elements()[pos] = element;
    values()[pos] = v;
    ++size_;
}

bool SparseVectorSingle::IsEmpty(int32_t index) const {
    const size_t pos = lowerBound(index);
    return pos == size_ || elements()[pos] != index;
}

float SparseVectorSingle::ValueByListIndex(int32_t index) const {
    if (index < 1 || index > NZElementCount()) return 0.0f;
    return values()[static_cast<size_t>(index - 1)];
}

void SparseVectorSingle::SetValueByListIndex(int32_t index, float value) {
    if (index < 1 || index > NZElementCount()) return;
    values()[static_cast<size_t>(index - 1)] = value;
}

int32_t SparseVectorSingle::ElementByListIndex(int32_t index) const {
    if (index < 1 || index > NZElementCount()) return 0;
    return elements()[static_cast<size_t>(index - 1)];
}

float SparseVectorSingle::Magnitude() const {
    float sum = 0.0f;
    for (float v : ElementValues()) sum += v * v;
    return std::sqrt(sum);
}

float SparseVectorSingle::GetSimilarity(std::span<const float> vec2Arr, int32_t metric, float vec2Magnitude) const {
    const int32_t *indices = elements();
    const float *vals = values();
    float dot = 0.0f;
    for (size_t p = 0; p < size_; ++p) dot += denseAt(vec2Arr, indices[p]) * vals[p];
    if (metric != 2) return dot;
    if (!(vec2Magnitude > 0)) return -1.0f;
    return cosineOf(dot, Magnitude(), vec2Magnitude);
}

namespace {

// The inner product in groups of four positions (each group one 4-component dot
// product summed left to right), then the last n mod 4 positions one at a time.
float dotFourAtATime(std::span<const int32_t> indices, std::span<const float> values, std::span<const float> arr) {
    const size_t n = indices.size();
    const size_t groups = n / 4;
    float dot = 0.0f;
    for (size_t g = 0; g < groups; ++g) {
        const size_t p = g * 4;
        const float four = denseAt(arr, indices[p]) * values[p] + denseAt(arr, indices[p + 1]) * values[p + 1] +
                           denseAt(arr, indices[p + 2]) * values[p + 2] +
                           denseAt(arr, indices[p + 3]) * values[p + 3];
        dot += four;
    }
    for (size_t p = groups * 4; p < n; ++p) dot += denseAt(arr, indices[p]) * values[p];
    return dot;
}

} // namespace

float SparseVectorSingle::GetSimilarityDX8(std::span<const float> vec2Arr, int32_t metric,
                                           float vec2Magnitude) const {
    const float dot = dotFourAtATime(ElementIndices(), ElementValues(), vec2Arr);
    if (metric != 2) return dot;
    return cosineOf(dot, Magnitude(), vec2Magnitude);
}

float SparseVectorSingle::GetSimilarityDX8_old(const SparseVectorSingle &vec, std::span<const float> vectorArr,
                                               int32_t metric) const {
    const float dot = dotFourAtATime(ElementIndices(), ElementValues(), vectorArr);
    if (metric != 2) return dot;
    return cosineOf(dot, vec.Magnitude(), Magnitude());
}

float SparseVectorSingle::GetSimilarity_old(const SparseVectorSingle &vec, std::span<const float> vectorArr,
                                            int32_t metric) const {
    const int32_t *indices = elements();
    const float *vals = values();
    float dot = 0.0f;
    for (size_t p = 0; p < size_; ++p) dot += denseAt(vectorArr, indices[p]) * vals[p];
    if (metric != 2) return dot;
    return cosineOf(dot, vec.Magnitude(), Magnitude());
}

std::vector<float> SparseVectorSingle::GetVectorArr(int32_t numElements) const {
    if (numElements == 0) numElements = declaredDimension_;
    if (numElements <= 0) return {};
    std::vector<float> out(static_cast<size_t>(numElements), 0.0f);
    const int32_t *indices = elements();
    const float *vals = values();
    for (size_t p = 0; p < size_; ++p) {
        if (indices[p] > numElements) break;
        out[static_cast<size_t>(indices[p] - 1)] = vals[p];
    }
    return out;
}

void SparseVectorSingle::SetVector(std::span<const float> denseVector, int32_t dimensions) {
    if (dimensions < 0) dimensions = 0;
    declaredDimension_ = dimensions;
    clearElements();
    const size_t available = std::min(denseVector.size(), static_cast<size_t>(dimensions));
    reserve(static_cast<uint32_t>(std::min<size_t>(available, 1000)));
    for (size_t i = 0; i < available; ++i)
        if (denseVector[i] != 0.0f) appendUnchecked(static_cast<int32_t>(i + 1), denseVector[i]);
    ShrinkToFit();
}

// Top-K truncation without the dense copy.
// Keeps: exactly the elements that the selection over the dense copy of 1..D would
// keep (D the declared dimension): the K best entries by value, largest first, the
// lower element number first among equal values, then rebuilt without the zeros
// (stored or not) that were picked. An entry that is not a number or minus infinity
// is never picked. Since every zero ranks above every negative value, negative
// entries are kept only when K exceeds the positive entries plus all zeros of 1..D.
// Complexity: O(n) selection (nth_element) plus O(n) rebuild, n stored elements.
// Held against the literal selection by SparseVectorSingle.TruncateLocalMatchesTheDenseSelection.
void SparseVectorSingle::TruncateLocal(int32_t k) {
    int32_t *indices = elements();
    float *vals = values();
    const int64_t d = declaredDimension_ != 0 ? declaredDimension_ : (size_ == 0 ? 0 : indices[size_ - 1]);
    const int64_t keep = std::min<int64_t>(k, d);
    // d fits in 32 bits: it is a declared dimension or a stored element number.
    const size_t inRange =
        static_cast<size_t>(std::upper_bound(indices, indices + size_, static_cast<int32_t>(d)) - indices);
    std::vector<size_t> positives, negatives;
    int64_t zeros = d - static_cast<int64_t>(inRange);
    for (size_t p = 0; p < inRange; ++p) {
        const float v = vals[p];
        if (v > 0) positives.push_back(p);
        else if (v == 0) ++zeros;
        else if (v < 0 && v != -std::numeric_limits<float>::infinity()) negatives.push_back(p);
    }
    // Better first: larger value, then the lower position (= lower element number).
    auto better = [vals](size_t a, size_t b) { return vals[a] > vals[b] || (vals[a] == vals[b] && a < b); };
    auto selectBest = [&](std::vector<size_t> &list, int64_t count) {
        if (count <= 0) {
            list.clear();
        } else if (static_cast<size_t>(count) < list.size()) {
            std::nth_element(list.begin(), list.begin() + count, list.end(), better);
            list.resize(static_cast<size_t>(count));
        }
    };
    const int64_t fromPositives = std::max<int64_t>(keep, 0);
    selectBest(positives, fromPositives);
    const int64_t rest = keep - static_cast<int64_t>(positives.size()) - zeros;
    selectBest(negatives, rest);

    std::vector<char> kept(size_, 0);
    for (size_t p : positives) kept[p] = 1;
    for (size_t p : negatives) kept[p] = 1;
    uint32_t out = 0;
    for (size_t p = 0; p < size_; ++p) {
        if (!kept[p]) continue;
        indices[out] = indices[p];
        vals[out] = vals[p];
        ++out;
    }
    size_ = out;
    ShrinkToFit();
}

void SparseVectorSingle::TruncateGlobal(float /*thresh*/) {}

int32_t SparseVectorSingle::FirstElementIndex() {
    listCursor_ = 1;
    return size_ == 0 ? -1 : elements()[0];
}

int32_t SparseVectorSingle::LastElementIndex() {
    listCursor_ = NZElementCount();
    return size_ == 0 ? 0 : elements()[size_ - 1];
}

int32_t SparseVectorSingle::NextElementIndex() {
    if (listCursor_ < std::numeric_limits<int32_t>::max()) ++listCursor_;
    if (listCursor_ < 1 || listCursor_ > NZElementCount()) return -1;
    return elements()[static_cast<size_t>(listCursor_ - 1)];
}

void SparseVectorSingle::Normalise() {
    const float m = Magnitude();
    if (!(m > 0)) return;
    float *vals = values();
    for (uint32_t p = 0; p < size_; ++p) vals[p] /= m;
}

} // namespace quillmap
