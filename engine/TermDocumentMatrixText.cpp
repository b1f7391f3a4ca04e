// The text steps of a term index: taking the texts, preprocessing, the vocabulary.
#include "engine/TermDocumentMatrix.h"

#include "engine/Porter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quillmap {

namespace {

constexpr size_t kMaxStopWords = 1000;
constexpr size_t kMaxTokenLength = 15;
constexpr int kBuckets = 27;

constexpr std::string_view kSecureScheme = "https://";

// Bucket of a term: the first byte minus 96 when that lies in 1..26 (a..z), else 0. A link
// term of a link index that keeps its "https://" takes the bucket of what follows it, the
// bucket it has without the scheme.
int bucketOf(std::string_view term, bool links = false) {
    if (links && term.starts_with(kSecureScheme)) term.remove_prefix(kSecureScheme.size());
    if (term.empty()) return 0;
    const int b = static_cast<unsigned char>(term[0]) - 96;
    return (b >= 1 && b <= 26) ? b : 0;
}

// Bytes the tokeniser keeps: A..Z, a..z, code 255 and code 0 (which it leaves alone).
// Every other byte becomes a blank.
constexpr std::array<bool, 256> makeWordBytes() {
    std::array<bool, 256> keep{};
    keep[0] = true;
    for (int c = 'A'; c <= 'Z'; ++c) keep[static_cast<size_t>(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c) keep[static_cast<size_t>(c)] = true;
    keep[255] = true;
    return keep;
}
constexpr std::array<bool, 256> kWordByte = makeWordBytes();

uint64_t mix64(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

uint64_t hashBytes(std::string_view s) {
    uint64_t h = 0x9E3779B97F4A7C15ULL ^ s.size();
    const char *p = s.data();
    size_t n = s.size();
    while (n >= 8) {
        uint64_t k;
        std::memcpy(&k, p, 8);
        h = (h ^ mix64(k)) * 0x9E3779B97F4A7C15ULL;
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        uint64_t k = 0;
        std::memcpy(&k, p, n);
        h = (h ^ mix64(k)) * 0x9E3779B97F4A7C15ULL;
    }
    return mix64(h);
}

// Numbers distinct byte strings 0, 1, 2, ... in the order they are first added; the
// strings live in one character block. Open addressing with linear probing.
class Interner {
public:
    explicit Interner(size_t expected = 1024) {
        size_t cap = 64;
        while (cap < expected * 2) cap <<= 1;
        slots_.assign(cap, Slot{});
        mask_ = cap - 1;
        starts_.push_back(0);
    }
    size_t size() const { return starts_.size() - 1; }
    std::string_view key(size_t id) const {
        return std::string_view(chars_).substr(starts_[id], starts_[id + 1] - starts_[id]);
    }
    // The number of s, added when new; second is true when it was added.
    std::pair<int32_t, bool> intern(std::string_view s) {
        const uint64_t h = hashBytes(s);
        const uint32_t tag = static_cast<uint32_t>(h >> 32);
        size_t i = static_cast<size_t>(h) & mask_;
        for (;;) {
            const Slot &slot = slots_[i];
            if (slot.id < 0) break;
            if (slot.tag == tag && key(static_cast<size_t>(slot.id)) == s) return {slot.id, false};
            i = (i + 1) & mask_;
        }
        const int32_t id = static_cast<int32_t>(size());
        chars_.append(s);
        starts_.push_back(chars_.size());
        slots_[i] = Slot{tag, id};
        if (size() * 2 > slots_.size()) grow();
        return {id, true};
    }
    // Hands the strings over (the interner is empty afterwards).
    void release(std::string &chars, std::vector<size_t> &starts) {
        chars = std::move(chars_);
        starts = std::move(starts_);
        chars_.clear();
        starts_.assign(1, 0);
        slots_.assign(slots_.size(), Slot{});
    }

private:
    struct Slot {
        uint32_t tag = 0;
        int32_t id = -1;
    };
    void grow() {
        std::vector<Slot> bigger(slots_.size() * 2);
        mask_ = bigger.size() - 1;
        for (const Slot &slot : slots_) {
            if (slot.id < 0) continue;
            size_t i = static_cast<size_t>(hashBytes(key(static_cast<size_t>(slot.id)))) & mask_;
            while (bigger[i].id >= 0) i = (i + 1) & mask_;
            bigger[i] = slot;
        }
        slots_.swap(bigger);
    }

    std::string chars_;
    std::vector<size_t> starts_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// What Preprocess does with each token; a null stop set means no stop list.
struct TokenRules {
    bool tokeniseOnly = false;
    bool wholeTokens = false; // no length maximum
    bool keepAbbrevs = false;
    uint8_t minLen = 3;
    bool porter = false;
    const std::unordered_set<std::string> *stopWords = nullptr;
};

// The term a token becomes, or false when the steps drop it: case folding, the length
// limits and the stop list (unless tokenise-only), then the two-character minimum of the
// rebuild and the stem.
bool termOf(std::string_view token, const TokenRules &rules, std::string &term) {
    term.assign(token);
    if (!rules.tokeniseOnly) {
        if (term.size() > 1 && !(rules.keepAbbrevs && static_cast<unsigned char>(term[1]) <= 96))
            for (char &c : term)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (term.size() < rules.minLen && static_cast<unsigned char>(term[0]) > 96) return false;
        if (!rules.wholeTokens && term.size() > kMaxTokenLength) return false;
        if (rules.stopWords && rules.stopWords->count(term)) return false;
    }
    if (term.size() < 2) return false;
    if (rules.porter) term = Porter::Stem(std::move(term));
    return !term.empty();
}

// Calls fn(token) for each run of word bytes (the tokeniser), or with splitAtBlanks for
// each run of bytes other than the blank.
template <class Fn> void forEachToken(std::string_view text, bool splitAtBlanks, Fn fn) {
    const size_t n = text.size();
    size_t i = 0;
    if (splitAtBlanks) {
        while (i < n) {
            while (i < n && text[i] == ' ') ++i;
            const size_t start = i;
            while (i < n && text[i] != ' ') ++i;
            if (i > start) fn(text.substr(start, i - start));
        }
    } else {
        while (i < n) {
            while (i < n && !kWordByte[static_cast<unsigned char>(text[i])]) ++i;
            const size_t start = i;
            while (i < n && kWordByte[static_cast<unsigned char>(text[i])]) ++i;
            if (i > start) fn(text.substr(start, i - start));
        }
    }
}

// Every occurrence of "https://" removed, left to right in one pass, except where it starts
// the text or follows a blank: a link there keeps its scheme.
void removeInnerSecureSchemes(std::string &text) {
    size_t pos = text.find(kSecureScheme);
    if (pos == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    while (pos != std::string::npos) {
        if (pos != 0 && text[pos - 1] != ' ') {
            out.append(text, from, pos - from);
            from = pos + kSecureScheme.size();
        }
        pos = text.find(kSecureScheme, pos + kSecureScheme.size());
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

// Every occurrence of what, left to right without overlaps, removed in one pass.
void removeAll(std::string &text, std::string_view what) {
    size_t pos = text.find(what);
    if (pos == std::string::npos) return;
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    while (pos != std::string::npos) {
        out.append(text, from, pos - from);
        from = pos + what.size();
        pos = text.find(what, from);
    }
    out.append(text, from, std::string::npos);
    text = std::move(out);
}

} // namespace

void TermDocumentMatrix::AssignText(const DocumentSet &iDocuments, int32_t numDocs, bool urlIndex) {
    if (urlIndex) urlMode_ = true;
    numDocs = std::clamp(numDocs, 0, iDocuments.DocumentCount());
    if (TextAssigned()) return;
    if (!hostSet_) host_ = &iDocuments.GetHost();

    std::vector<uint8_t> fields;
    for (int f = 0; f < iDocuments.FieldCount(); ++f)
        if (iDocuments.FieldExpressed(static_cast<uint8_t>(f))) fields.push_back(static_cast<uint8_t>(f));

    docTexts_.assign(static_cast<size_t>(numDocs), std::string());
    docCount_ = numDocs;
    host_->Yield(); // the empty texts of a million documents take a few hundredths of a second
    const size_t length = chunkLength();
    const size_t tasks = (static_cast<size_t>(numDocs) + length - 1) / length;
    const bool links = urlMode_;
    runTasks(tasks, [&](size_t task) {
        std::string joined;
        const size_t end = std::min(static_cast<size_t>(numDocs), (task + 1) * length);
        for (size_t r = task * length; r < end; ++r) {
            joined.clear();
            for (uint8_t f : fields) {
                joined += ' ';
                joined += iDocuments.Cell(static_cast<int32_t>(r), f);
            }
            const size_t first = joined.find_first_not_of(' ');
            std::string &text = docTexts_[r];
            if (first != std::string::npos) text.assign(joined, first, joined.find_last_not_of(' ') + 1 - first);
            if (links) {
                // "http://" goes everywhere (pruning puts it back); "https://" stays in front
                // of a link, so that the link keeps its own scheme.
                removeAll(text, "http://");
                removeInnerSecureSchemes(text);
            }
        }
    });

    // The base path is the corpus path without its file name's extension.
    const std::string &path = iDocuments.FilePath();
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && dot > nameStart) basePath_ = path.substr(0, dot);
    else basePath_ += "/temp";
    version_ = 0;
    clearTokenCache();
    termIndexValid_ = false;
}

void TermDocumentMatrix::readStopList(const std::string &stopFilePath, uint8_t minLen) {
    stopListRead_ = true;
    stopWords_.clear();
    stopSet_.clear();
    std::ifstream in(stopFilePath, std::ios::binary);
    if (!in) return;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return;
    size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (pos < text.size() && stopWords_.size() < kMaxStopWords) {
        const size_t end = text.find_first_of("\r\n", pos);
        const size_t lineEnd = end == std::string::npos ? text.size() : end;
        if (lineEnd - pos >= minLen) stopWords_.push_back(text.substr(pos, lineEnd - pos));
        if (end == std::string::npos) break;
        pos = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? end + 2 : end + 1;
    }
    stopSet_.insert(stopWords_.begin(), stopWords_.end());
}

// Preprocess and the token cache keep the result of the literal steps (replace each of
// the 249 codes by a blank, collapse blanks, split, fold, filter, stop-list, stem, join)
// with one pass per text over a 256-entry byte table. Each run of documents remembers
// what every distinct raw token became (so each is folded, checked and stemmed once per
// run) and numbers the resulting terms in order of first appearance within the run; the
// runs' dictionaries are then merged in document order, so the token dictionary lists
// every distinct term in order of first appearance over all documents, exactly as a
// serial scan would meet them (ties: the earlier document, then the earlier position
// in it, comes first). O(bytes + tokens) plus one hash look-up per token. Held by the
// randomized test against the literal transcription.
bool TermDocumentMatrix::Preprocess(bool tokeniseOnly, bool keepAbbrevs, uint8_t minLen,
                                    const std::string &stopFilePath, bool porter) {
    if (porter) stemmed_ = true;
    if (!tokeniseOnly && docCount_ > 0 && !stopListRead_) readStopList(stopFilePath, minLen);
    TokenRules rules;
    rules.tokeniseOnly = tokeniseOnly;
    rules.wholeTokens = wholeTokens_;
    rules.keepAbbrevs = keepAbbrevs;
    rules.minLen = minLen;
    rules.porter = porter;
    rules.stopWords = stopSet_.empty() ? nullptr : &stopSet_;

    clearTokenCache();
    termIndexValid_ = false;
    const size_t docs = std::min(static_cast<size_t>(docCount_), docTexts_.size());
    const size_t length = chunkLength();
    const size_t tasks = (docs + length - 1) / length;
    std::vector<TokenChunk> chunks(tasks);
    runTasks(tasks, [&](size_t task) {
        TokenChunk &chunk = chunks[task];
        const size_t first = task * length;
        const size_t end = std::min(docs, first + length);
        chunk.firstDoc = static_cast<int32_t>(first);
        chunk.ends.reserve(end - first);
        Interner raw(4096);
        std::vector<int32_t> rawTerm; // term number of each raw token, -1 when dropped
        Interner terms(4096);
        std::string term;
        std::string rebuilt;
        for (size_t d = first; d < end; ++d) {
            std::string &text = docTexts_[d];
            rebuilt.clear();
            forEachToken(text, tokeniseOnly || wholeTokens_, [&](std::string_view token) {
                const auto [rid, added] = raw.intern(token);
                if (added) rawTerm.push_back(termOf(token, rules, term) ? terms.intern(term).first : -1);
                const int32_t id = rawTerm[static_cast<size_t>(rid)];
                if (id < 0) return;
                if (!rebuilt.empty()) rebuilt += ' ';
                rebuilt += terms.key(static_cast<size_t>(id));
                chunk.ids.push_back(id);
            });
            text.assign(rebuilt);
            chunk.ends.push_back(static_cast<uint32_t>(chunk.ids.size()));
        }
        terms.release(chunk.localChars, chunk.localStarts);
    });
    mergeChunkDictionaries(chunks);
    return false;
}

void TermDocumentMatrix::tokeniseTexts() {
    clearTokenCache();
    const size_t docs = std::min(static_cast<size_t>(std::max(docCount_, 0)), docTexts_.size());
    const size_t length = chunkLength();
    const size_t tasks = (docs + length - 1) / length;
    std::vector<TokenChunk> chunks(tasks);
    runTasks(tasks, [&](size_t task) {
        TokenChunk &chunk = chunks[task];
        const size_t first = task * length;
        const size_t end = std::min(docs, first + length);
        chunk.firstDoc = static_cast<int32_t>(first);
        chunk.ends.reserve(end - first);
        Interner terms(4096);
        for (size_t d = first; d < end; ++d) {
            forEachToken(docTexts_[d], true,
                         [&](std::string_view token) { chunk.ids.push_back(terms.intern(token).first); });
            chunk.ends.push_back(static_cast<uint32_t>(chunk.ids.size()));
        }
        terms.release(chunk.localChars, chunk.localStarts);
    });
    mergeChunkDictionaries(chunks);
}

void TermDocumentMatrix::mergeChunkDictionaries(std::vector<TokenChunk> &chunks) {
    Interner all(1 << 16);
    std::vector<std::vector<int32_t>> renumber(chunks.size());
    for (size_t c = 0; c < chunks.size(); ++c) {
        TokenChunk &chunk = chunks[c];
        const size_t n = chunk.localStarts.empty() ? 0 : chunk.localStarts.size() - 1;
        renumber[c].resize(n);
        std::string_view chars(chunk.localChars);
        for (size_t i = 0; i < n; ++i)
            renumber[c][i] =
                all.intern(chars.substr(chunk.localStarts[i], chunk.localStarts[i + 1] - chunk.localStarts[i])).first;
        std::string().swap(chunk.localChars);
        std::vector<size_t>().swap(chunk.localStarts);
    }
    runTasks(chunks.size(), [&](size_t c) {
        for (int32_t &id : chunks[c].ids) id = renumber[c][static_cast<size_t>(id)];
    });
    all.release(dictChars_, dictStarts_);
    tokenChunks_ = std::move(chunks);
    tokensValid_ = true;
    tokenTermsValid_ = false;
}

// BuildVocab keeps the literal slot scan's result (per bucket, the first
// MaxCharSlotSz + 1 distinct terms met over the documents in order, the rest left out)
// by walking the token dictionary, which already lists the distinct terms in order of
// first appearance: O(distinct terms) after the token cache, one bucket test per term.
// Ties within a bucket go to the earlier first appearance; the cap drops the later
// comers. Held by the randomized test against the literal transcription.
void TermDocumentMatrix::BuildVocab(uint8_t gramLen, int32_t maxCharSlotSz) {
    termCount_ = 0;
    droppedTermCount_ = 0;
    termIndexValid_ = false;
    tokenTermsValid_ = false;
    const size_t slots = maxCharSlotSz < 0 ? 0 : static_cast<size_t>(maxCharSlotSz) + 1;
    std::array<std::vector<int32_t>, kBuckets> bucketTokens;
    if (gramLen == 0) {
        if (!tokensValid_) tokeniseTexts();
        const size_t n = dictSize();
        for (size_t id = 0; id < n; ++id) {
            std::vector<int32_t> &bucket = bucketTokens[static_cast<size_t>(bucketOf(dictToken(id), urlMode_))];
            if (bucket.size() < slots) bucket.push_back(static_cast<int32_t>(id));
            else ++droppedTermCount_;
            if ((id & 0xFFFF) == 0xFFFF) host_->Yield();
        }
    }

    terms_.clear();
    letterStart_.assign(kBuckets + 1, 0);
    size_t collected = 0;
    for (const auto &bucket : bucketTokens) collected += bucket.size();
    if (collected == 0) {
        terms_.push_back("foo");
        const int fooBucket = bucketOf("foo");
        for (int b = 0; b < kBuckets; ++b) letterStart_[static_cast<size_t>(b)] = b <= fooBucket ? 1 : 2;
        letterStart_[kBuckets] = 2;
        termCount_ = 1;
        return; // BuildTDM maps the tokens onto "foo" by the bucket ranges
    }
    terms_.reserve(collected);
    tokenTerms_.assign(dictSize(), 0);
    int32_t next = 1;
    for (int b = 0; b < kBuckets; ++b) {
        letterStart_[static_cast<size_t>(b)] = next;
        for (int32_t id : bucketTokens[static_cast<size_t>(b)]) {
            terms_.emplace_back(dictToken(static_cast<size_t>(id)));
            tokenTerms_[static_cast<size_t>(id)] = next++;
        }
    }
    letterStart_[kBuckets] = next;
    termCount_ = next - 1;
    tokenTermsValid_ = true;
}

void TermDocumentMatrix::mapTokensToTerms() {
    if (!tokensValid_) tokeniseTexts();
    tokenTerms_.assign(dictSize(), 0);
    if (letterStart_.size() != kBuckets + 1) {
        tokenTermsValid_ = true;
        return;
    }
    // A token is only compared with the terms of its own bucket's range; the first equal
    // term there is its term.
    std::unordered_map<std::string_view, int32_t> vocabulary;
    for (int b = 0; b < kBuckets; ++b) {
        const int32_t lo = std::max(letterStart_[static_cast<size_t>(b)], 1);
        const int32_t hi = std::min({letterStart_[static_cast<size_t>(b) + 1] - 1, termCount_,
                                     static_cast<int32_t>(terms_.size())});
        for (int32_t t = lo; t <= hi; ++t) {
            const std::string &term = terms_[static_cast<size_t>(t - 1)];
            if (bucketOf(term, urlMode_) == b) vocabulary.emplace(term, t);
        }
    }
    for (size_t id = 0; id < tokenTerms_.size(); ++id)
        if (auto it = vocabulary.find(dictToken(id)); it != vocabulary.end()) tokenTerms_[id] = it->second;
    tokenTermsValid_ = true;
}

} // namespace quillmap
