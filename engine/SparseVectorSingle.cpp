#include "engine/SparseVectorSingle.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

int32_t SparseVectorSingle::DimensionCount() const {
    if (declaredDimension_ != 0) return declaredDimension_;
    return indices_.empty() ? 0 : indices_.back();
}

size_t SparseVectorSingle::lowerBound(int32_t element) const {
    return static_cast<size_t>(std::lower_bound(indices_.begin(), indices_.end(), element) - indices_.begin());
}

void SparseVectorSingle::DeleteElement(int32_t index) {
    const size_t pos = lowerBound(index);
    if (pos == indices_.size() || indices_[pos] != index) return;
    indices_.erase(indices_.begin() + static_cast<std::ptrdiff_t>(pos));
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(pos));
}

float SparseVectorSingle::Value(int32_t element) const {
    const size_t pos = lowerBound(element);
    return pos < indices_.size() && indices_[pos] == element ? values_[pos] : 0.0f;
}

void SparseVectorSingle::SetValue(int32_t element, float v) {
    if (element < 1) return;
    if (!(v > 0)) {
        DeleteElement(element);
        return;
    }
    if (indices_.empty() || element > indices_.back()) {
        appendUnchecked(element, v);
        return;
    }
    const size_t pos = lowerBound(element);
    if (indices_[pos] == element) {
        values_[pos] = v;
        return;
    }
    indices_.insert(indices_.begin() + static_cast<std::ptrdiff_t>(pos), element);
    values_.insert(values_.begin() + static_cast<std::ptrdiff_t>(pos), v);
}

bool SparseVectorSingle::IsEmpty(int32_t index) const {
    const size_t pos = lowerBound(index);
    return pos == indices_.size() || indices_[pos] != index;
}

float SparseVectorSingle::ValueByListIndex(int32_t index) const {
    if (index < 1 || index > NZElementCount()) return 0.0f;
    return values_[static_cast<size_t>(index - 1)];
}

void SparseVectorSingle::SetValueByListIndex(int32_t index, float value) {
    if (index < 1 || index > NZElementCount()) return;
    values_[static_cast<size_t>(index - 1)] = value;
}

int32_t SparseVectorSingle::ElementByListIndex(int32_t index) const {
    if (index < 1 || index > NZElementCount()) return 0;
    return indices_[static_cast<size_t>(index - 1)];
}

float SparseVectorSingle::Magnitude() const {
    float sum = 0.0f;
    for (float v : values_) sum += v * v;
    return std::sqrt(sum);
}

float SparseVectorSingle::GetSimilarity(std::span<const float> vec2Arr, int32_t metric, float vec2Magnitude) const {
    float dot = 0.0f;
    for (size_t p = 0; p < indices_.size(); ++p) dot += denseAt(vec2Arr, indices_[p]) * values_[p];
    if (metric != 2) return dot;
    if (!(vec2Magnitude > 0)) return -1.0f;
    return cosineOf(dot, Magnitude(), vec2Magnitude);
}

namespace {

// The inner product in groups of four positions (each group one 4-component dot
// product summed left to right), then the last n mod 4 positions one at a time.
float dotFourAtATime(const std::vector<int32_t> &indices, const std::vector<float> &values,
                     std::span<const float> arr) {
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
    const float dot = dotFourAtATime(indices_, values_, vec2Arr);
    if (metric != 2) return dot;
    return cosineOf(dot, Magnitude(), vec2Magnitude);
}

float SparseVectorSingle::GetSimilarityDX8_old(const SparseVectorSingle &vec, std::span<const float> vectorArr,
                                               int32_t metric) const {
    const float dot = dotFourAtATime(indices_, values_, vectorArr);
    if (metric != 2) return dot;
    return cosineOf(dot, vec.Magnitude(), Magnitude());
}

float SparseVectorSingle::GetSimilarity_old(const SparseVectorSingle &vec, std::span<const float> vectorArr,
                                            int32_t metric) const {
    float dot = 0.0f;
    for (size_t p = 0; p < indices_.size(); ++p) dot += denseAt(vectorArr, indices_[p]) * values_[p];
    if (metric != 2) return dot;
    return cosineOf(dot, vec.Magnitude(), Magnitude());
}

std::vector<float> SparseVectorSingle::GetVectorArr(int32_t numElements) const {
    if (numElements == 0) numElements = declaredDimension_;
    if (numElements <= 0) return {};
    std::vector<float> out(static_cast<size_t>(numElements), 0.0f);
    for (size_t p = 0; p < indices_.size(); ++p) {
        if (indices_[p] > numElements) break;
        out[static_cast<size_t>(indices_[p] - 1)] = values_[p];
    }
    return out;
}

void SparseVectorSingle::SetVector(std::span<const float> denseVector, int32_t dimensions) {
    if (dimensions < 0) dimensions = 0;
    declaredDimension_ = dimensions;
    clearElements();
    const size_t room = std::min<size_t>(static_cast<size_t>(dimensions), 1000);
    indices_.reserve(room);
    values_.reserve(room);
    const size_t available = std::min(denseVector.size(), static_cast<size_t>(dimensions));
    for (size_t i = 0; i < available; ++i)
        if (denseVector[i] != 0.0f) appendUnchecked(static_cast<int32_t>(i + 1), denseVector[i]);
    indices_.shrink_to_fit();
    values_.shrink_to_fit();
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
    const int64_t d = declaredDimension_ != 0 ? declaredDimension_ : (indices_.empty() ? 0 : indices_.back());
    const int64_t keep = std::min<int64_t>(k, d);
    // d fits in 32 bits: it is a declared dimension or a stored element number.
    const size_t inRange = static_cast<size_t>(
        std::upper_bound(indices_.begin(), indices_.end(), static_cast<int32_t>(d)) - indices_.begin());
    std::vector<size_t> positives, negatives;
    int64_t zeros = d - static_cast<int64_t>(inRange);
    for (size_t p = 0; p < inRange; ++p) {
        const float v = values_[p];
        if (v > 0) positives.push_back(p);
        else if (v == 0) ++zeros;
        else if (v < 0 && v != -std::numeric_limits<float>::infinity()) negatives.push_back(p);
    }
    // Better first: larger value, then the lower position (= lower element number).
    auto better = [this](size_t a, size_t b) { return values_[a] > values_[b] || (values_[a] == values_[b] && a < b); };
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

    std::vector<char> kept(indices_.size(), 0);
    for (size_t p : positives) kept[p] = 1;
    for (size_t p : negatives) kept[p] = 1;
    size_t out = 0;
    for (size_t p = 0; p < indices_.size(); ++p) {
        if (!kept[p]) continue;
        indices_[out] = indices_[p];
        values_[out] = values_[p];
        ++out;
    }
    indices_.resize(out);
    values_.resize(out);
    indices_.shrink_to_fit();
    values_.shrink_to_fit();
}

void SparseVectorSingle::TruncateGlobal(float /*thresh*/) {}

int32_t SparseVectorSingle::FirstElementIndex() {
    listCursor_ = 1;
    return indices_.empty() ? -1 : indices_.front();
}

int32_t SparseVectorSingle::LastElementIndex() {
    listCursor_ = NZElementCount();
    return indices_.empty() ? 0 : indices_.back();
}

int32_t SparseVectorSingle::NextElementIndex() {
    if (listCursor_ < std::numeric_limits<int32_t>::max()) ++listCursor_;
    if (listCursor_ < 1 || listCursor_ > NZElementCount()) return -1;
    return indices_[static_cast<size_t>(listCursor_ - 1)];
}

void SparseVectorSingle::Normalise() {
    const float m = Magnitude();
    if (!(m > 0)) return;
    for (float &v : values_) v /= m;
}

} // namespace quillmap
