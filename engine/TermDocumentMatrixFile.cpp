// The ".tdm" index file: a header line and one line of weights per term, Tab-separated.
#include "engine/TermDocumentMatrix.h"

#include "engine/MiscFunctions.h"

#include "engine/FileWriting.h"
#include "engine/Numbers.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>

namespace quillmap {

namespace {

// Stores a term index as Tab-separated text and reads such text back. SaveTDM builds the whole
// text in memory before one write; LoadTDM reads the whole file, checks the header, parses the
// term lines into local containers and assigns the members only at the end, so a failed load
// leaves the index as it was. Both take their path from the current version and report failures
// through fileError. Term numbers are not written: a term's number is its line's position after
// the header, so line order matters.
const char kMissingVersion[] = "TDM file version does not exist (try lower number)";

std::string versionPath(const std::string &basePath, int version) {
    return basePath + "_" + std::to_string(version) + ".tdm";
}

// Lines of a text ending LF, CR LF or CR; a final line end adds no empty line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    // A CR directly followed by LF is skipped as one line end, so "a\r\nb" gives "a" and "b"; two
    // equal line ends in a row give an empty line between them, which counts as a line.
    bool next(std::string_view &line) {
        if (pos_ >= text_.size()) return false;
        const size_t end = text_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) {
            line = text_.substr(pos_);
            pos_ = text_.size();
            return true;
        }
        line = text_.substr(pos_, end - pos_);
        pos_ = (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n') ? end + 2 : end + 1;
        return true;
    }

private:
    // A view, so the text must outlive the reader and every line it hands out.
    std::string_view text_;
    size_t pos_ = 0;
};

// Splits a line at Tabs into fields, at most `wanted` of them (the last one keeps the rest).
size_t splitFields(std::string_view line, std::vector<std::string_view> &fields, size_t wanted) {
    fields.clear();
    size_t pos = 0;
    // Stops one short of the limit so that the rest of the line becomes the last field: "a\tb\tc"
    // with wanted 2 gives "a" and "b\tc". Even an empty line yields one field.
    while (fields.size() + 1 < wanted) {
        const size_t tab = line.find('\t', pos);
        if (tab == std::string_view::npos) break;
        fields.push_back(line.substr(pos, tab - pos));
        pos = tab + 1;
    }
    fields.push_back(line.substr(pos));
    return fields.size();
}

// The whole field must be consumed: "12x" stops at the x and fails, as does an empty field. The
// value may already be overwritten on failure, so callers must test the result first.
bool readWhole(std::string_view field, int32_t &value) {
    const char *end = field.data() + field.size();
    auto res = std::from_chars(field.data(), end, value);
    return res.ec == std::errc() && res.ptr == end;
}

bool readNumber(std::string_view field, double &value) {
    const char *end = field.data() + field.size();
    auto res = std::from_chars(field.data(), end, value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", hence the finite test; the float limit keeps
    // LoadTDM's narrowing cast in range.
    return res.ec == std::errc() && res.ptr == end && std::isfinite(value) &&
           std::fabs(value) <= std::numeric_limits<float>::max();
}

} // namespace

std::string TermDocumentMatrix::FilePath() const { return versionPath(basePath_, version_); }

// Always returns false, so that callers can record the failure and return in one statement.
bool TermDocumentMatrix::fileError(const std::string &message) {
    lastErrorNumber_ = kFileError;
    lastError_ = message;
    return false;
}

bool TermDocumentMatrix::SaveTDM(int32_t scheme, bool normalise, bool dense, bool newVersion) {
    if (newVersion) {
        // An int, because a uint8_t would wrap from 255 to 0 and the search could never end.
        int v = 0;
        while (v <= 255 && MiscFunctions::FileExists(versionPath(basePath_, v))) ++v;
        if (v > 255) return fileError("Every index file version from 0 to 255 exists already");
        version_ = static_cast<uint8_t>(v);
    }
    const std::string path = FilePath();
    std::string text;
    try {
        text = FormatInt(termCount_) + "\t" + FormatInt(docCount_) + "\tWeight=" + FormatInt(scheme) +
               "\tNormalise=" + (normalise ? "True" : "False") + "\r\n";
        if (!dense) {
            // Every cell of every term line, walked with one cursor per column so that the
            // stored elements are read once each.
            const int32_t docs = std::max(docCount_, 0);
            // The 1.0 default makes the division below leave values unchanged when normalise is
            // off.
            std::vector<double> normaliser(static_cast<size_t>(docs), 1.0);
            if (normalise)
                for (int32_t d = 1; d <= docs; ++d) normaliser[static_cast<size_t>(d - 1)] = columnNormaliser(d);
            std::vector<int32_t> cursor(static_cast<size_t>(docs), 1);
            for (int32_t t = 1; t <= termCount_; ++t) {
                text += Term(t);
                for (int32_t d = 1; d <= docs; ++d) {
                    double tf = 0.0;
                    if (const SparseVectorSingle *column = TDM.Vector(d)) {
                        // The cursor only moves forward, which relies on the columns listing their
                        // terms in ascending order while t rises.
                        int32_t &k = cursor[static_cast<size_t>(d - 1)];
                        while (k <= column->NZElementCount() && column->ElementByListIndex(k) < t) ++k;
                        if (k <= column->NZElementCount() && column->ElementByListIndex(k) == t)
                            tf = static_cast<double>(column->ValueByListIndex(k));
                    }
                    double weight = 0.0;
                    const double m = normaliser[static_cast<size_t>(d - 1)];
                    // With normalise and scheme 1, a count of 2 in a column whose largest is 4,
                    // for a term in 2 of 8 documents, gives 2 / 4 x ln(8 / 2), about 0.693. A zero
                    // normaliser leaves the weight 0 instead of dividing by it.
                    if (m != 0.0) weight = schemeWeight(t, tf / m, scheme);
                    text += '\t';
                    text += FormatGeneral(weight);
                }
                text += "\r\n";
            }
        }
    } catch (const std::bad_alloc &) {
        return fileError("The index is too large to be written to '" + path + "'");
    }
    if (!WriteFileAtomically(path, text)) return fileError("The index file '" + path + "' could not be written");
    return true;
}

bool TermDocumentMatrix::LoadTDM(bool dfField) {
    const std::string path = FilePath();
    if (!MiscFunctions::FileExists(path) || termCount_ != 0) return fileError(kMissingVersion);
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return fileError("The index file '" + path + "' could not be read");
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return fileError("The index file '" + path + "' could not be read");
    }
    const auto malformed = [&](const std::string &what) {
        return fileError("The index file '" + path + "' is not a valid index file: " + what);
    };

    LineReader lines(text);
    std::string_view line;
    std::vector<std::string_view> fields;
    if (!lines.next(line)) return malformed("it is empty");
    int32_t terms = 0;
    int32_t fileDocs = 0;
    // Five fields are asked for so that a surplus one shows up as a fifth instead of hiding in the
    // fourth. The weight and normalisation settings are checked by prefix only; their values are
    // not used.
    if (splitFields(line, fields, 5) != 4 || !readWhole(fields[0], terms) || terms < 0 ||
        !readWhole(fields[1], fileDocs) || fileDocs < 0 || fields[2].substr(0, 7) != "Weight=" ||
        fields[3].substr(0, 10) != "Normalise=")
        return malformed("the header line is not term count, document count, weight and normalisation");

    // The header must not announce more term lines than the file holds.
    size_t lineCount = 0;
    {
        LineReader counter(text);
        std::string_view ignored;
        while (counter.next(ignored)) ++lineCount;
    }
    // The header was read, so lineCount is at least 1 and the subtraction cannot wrap. The test
    // comes before the allocations sized by terms.
    if (static_cast<size_t>(terms) > lineCount - 1) return malformed("it holds fewer term lines than announced");

    // Columns beyond the documents already assigned are ignored: 3 assigned and 5 in the file
    // loads the first 3.
    const int32_t docs = std::min(docCount_, fileDocs);
    // SaveTDM writes no document frequency column, so its files need dfField false; the loaded
    // frequencies are then all 0.
    const size_t valueStart = dfField ? 2 : 1;
    const size_t wanted = valueStart + static_cast<size_t>(docs);
    std::vector<std::string> newTerms;
    std::vector<int32_t> newDocFreqs(static_cast<size_t>(terms), 0);
    SparseMatrixSingle matrix;
    try {
        newTerms.reserve(static_cast<size_t>(terms));
        matrix.Reset(terms, docs);
        for (int32_t t = 1; t <= terms; ++t) {
            if (!lines.next(line)) return malformed("it holds fewer term lines than announced");
            // The extra field collects any surplus columns, which would otherwise stick to the
            // last needed value and make it unreadable as a number.
            if (splitFields(line, fields, wanted + 1) < wanted)
                return malformed("term line " + std::to_string(t) + " holds too few values");
            newTerms.emplace_back(fields[0]);
            if (dfField && !readWhole(fields[1], newDocFreqs[static_cast<size_t>(t - 1)]))
                return malformed("term line " + std::to_string(t) + " has no document frequency");
            for (int32_t d = 1; d <= docs; ++d) {
                double v = 0.0;
                if (!readNumber(fields[valueStart + static_cast<size_t>(d - 1)], v))
                    return malformed("term line " + std::to_string(t) + " holds a value that is not a number");
                matrix.SetValue(t, d, static_cast<float>(v));
            }
        }
    } catch (const std::bad_alloc &) {
        return malformed("it is too large");
    }
    // The columns grew row by row; the room they no longer need goes back.
    for (int32_t d = 1; d <= docs; ++d) {
        SparseVectorSingle *column = matrix.Vector(d);
        column->SetDimensionCount(terms);
        column->ShrinkToFit();
    }

    // Nothing below can report a malformed file; every check has to stay above this point.
    termCount_ = terms;
    docCount_ = docs;
    terms_ = std::move(newTerms);
    docFreqs_ = std::move(newDocFreqs);
    TDM = std::move(matrix);
    // Cached tokens and the term lookup refer to the former vocabulary, so both are dropped with
    // it.
    clearTokenCache();
    termIndexValid_ = false;
    return true;
}

} // namespace quillmap
