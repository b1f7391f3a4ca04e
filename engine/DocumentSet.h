// The corpus: a table of byte strings by document and field, with field names, include
// flags, the nine role-field numbers and the loader of the built-in layouts.
#pragma once

#include "engine/CellColumn.h"
#include "engine/Host.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmap {

// Built-in corpus layout codes (the DType argument of the loader).
enum CorpusLayout : int32_t {
    LayoutPlain = 0,
    LayoutFromFileHeader = 1,
    LayoutSgmlArticles = 2,
    LayoutWebOfScience4 = 3,
    LayoutWebOfScience5 = 4,
    LayoutWebOfScience9 = 5,
    LayoutRis = 6,
    LayoutTweets6 = 7,
    LayoutTweets16 = 8,
    LayoutRadian6Articles = 9,
    LayoutResearchOutputs = 10,
    LayoutLinks = 11,
};

// The column repair of a tweet row (layout 7) that has more columns than `fields`.
// First, column by column: leading blanks are removed, an empty column becomes one
// blank, and a column whose first byte is below 45 (controls, the blank, "!" to ",") is
// deleted, the column after it taking its place without being examined. Then, while
// there are more than `fields` columns (and more than three) and column 3 does not start
// with a number other than 0, column 3 is appended to column 2. cols holds the row's
// columns and receives the repaired ones: views into the row, into `joined` (column 2
// after a join) or onto a constant blank. Returns the steps taken (columns visited and
// moved, bytes joined): a small multiple of the row's length, whatever its shape.
size_t RepairTweetColumns(std::vector<std::string_view> &cols, size_t fields, std::string &joined);

class DocumentSet {
public:
    // A store holds at most this many fields (field numbers are 8-bit).
    static constexpr int kMaxFields = 255;

    // Role-field numbers: plain settings, unchecked; 0 is both "unset" and column 0.
    uint8_t CitedField() const { return citedField_; }
    void CitedField(uint8_t index) { citedField_ = index; }
    uint8_t TitleField() const { return titleField_; }
    void TitleField(uint8_t index) { titleField_ = index; }
    uint8_t RefListField() const { return refListField_; }
    void RefListField(uint8_t index) { refListField_ = index; }
    uint8_t KeyWordField() const { return keyWordField_; }
    void KeyWordField(uint8_t index) { keyWordField_ = index; }
    uint8_t ContentField() const { return contentField_; }
    void ContentField(uint8_t index) { contentField_ = index; }
    uint8_t DateTimeField() const { return dateTimeField_; }
    void DateTimeField(uint8_t index) { dateTimeField_ = index; }
    uint8_t ElapsedTimeField() const { return elapsedTimeField_; }
    void ElapsedTimeField(uint8_t index) { elapsedTimeField_ = index; }
    uint8_t AuthorField() const { return authorField_; }
    void AuthorField(uint8_t index) { authorField_ = index; }
    uint8_t URLField() const { return urlField_; }
    void URLField(uint8_t index) { urlField_ = index; }

    const std::string &FilePath() const { return filePath_; }
    int32_t DocumentCount() const { return documentCount_; }
    int32_t WordCount() const { return wordCount_; }
    uint8_t FieldCount() const { return static_cast<uint8_t>(fieldNames_.size()); }

    // "" past the last field.
    std::string FieldName(uint8_t index) const;
    // Ignored past the last field.
    void FieldName(uint8_t index, std::string newName);

    // A cell; "Error (Index exceeds upperbound)" for a row outside the table; the row's
    // cells joined with nothing between them for a field past the last one.
    std::string Text(int32_t docIndex, uint8_t fieldIndex) const;
    // Stores a cell; ignored for a row or field outside the table.
    void Text(int32_t docIndex, uint8_t fieldIndex, std::string str);
    // The cell itself, without a copy: the caller guarantees both numbers are in range.
    // The view stays valid until that field's column is next changed (a Text set of any of
    // its cells, a derivation that rewrites it, SwapCells, SortByInt, RemoveDocument) or the
    // store is cleared, loaded or destroyed; appending fields leaves it valid.
    std::string_view Cell(int32_t docIndex, uint8_t fieldIndex) const {
        return columns_[fieldIndex].Get(static_cast<size_t>(docIndex));
    }
    // Exchanges the cells of field fieldIndex with those of the same field of other; nothing
    // happens unless both stores have that field and the same number of rows.
    void SwapCells(uint8_t fieldIndex, DocumentSet &other);
    // What the cells take in memory, summed over the columns (for measurements).
    CellStorage Storage() const;

    // Include flags; ignored (set) or False (get) for a field without a flag.
    void FieldExpressed(uint8_t index, bool include);
    bool FieldExpressed(uint8_t index) const;
    // Sets every flag from a text of digits ("1" includes); a missing digit excludes.
    void FieldExpressionPattern(const std::string &pattern);
    std::string FieldExpressionPattern() const;

    // Installs a ready table of rows by fields under layout dType's field definitions.
    bool SetDocuments(const std::vector<std::vector<std::string>> &dt, int32_t dType, int32_t rows);

    // Reads a corpus file in layout dType. minDocLen and the parsing threshold count
    // two bytes per byte of the file. False (and an empty store) when the store already
    // holds documents, the file cannot be read, or fewer than two records pass. Splits
    // on worker threads and never yields, so it may run off the windows' thread; the
    // host's Status is called from the calling thread only.
    bool LoadDocuments(std::string &filePath, int32_t dType, const std::string &delimiter,
                       int32_t minDocLen = 64, int32_t maxCount = 0, bool saveValidDocs = false);

    // Deletes row index; ignored outside the table.
    void RemoveDocument(int32_t index);

    // Applies a built-in layout's field names, tags, delimiter, mode, header flag and roles.
    void InitFieldDefs(int32_t dType, const std::string &delimiter, const std::string &filePath = "");

    // Derived tweet fields and the time-order sort. Each appending member adds one field
    // at the end (empty tags, include flag False) and does nothing when the store already
    // holds the largest number of fields. A source field that does not exist gets its new
    // field appended, with empty cells.

    // Rewrites field fldNum of every row into "DD/MM/YY hh:mm:ss" from the "Twitter"
    // (YYYYMMDDThh:mm:ssZ or YYYYMMDDThhmmssZ) or "Twitter1.1" (Www Mmm DD hh:mm:ss
    // +zzzz YYYY) form; any other form, or a field that does not exist, changes nothing.
    void ConvertTwitterDateTimeField(const std::string &fromType, uint8_t fldNum);
    // Appends the elapsed-time field in unit interval ("s", "n", "h", "d", "ww"): per row
    // the unit boundaries from the earliest row's date, whether or not dates lie before
    // fromDate. False (DateTimeField unchanged) when a date or fromDate cannot be read
    // (the cells then hold the counts from fromDate; an unread date's cell stays empty)
    // or the unit is unknown. zeroStart has no effect.
    bool DeriveElapsedTimeField(int16_t dateField, const std::string &interval,
                                const std::string &fromDate = "01 Jan 2011 00:00:01", bool zeroStart = true);
    // Removes every link (from "http://" or "https://" to the next blank) from the source
    // text and stores the first one of more than 9 characters, after a blank, in field
    // existingURLField (where its cell is empty) or, when that is 0 or names no field, in
    // a new field.
    void DeriveLinksField(int16_t sourceField, const std::string &fieldName = "Extracted Links",
                          uint8_t existingURLField = 0);
    // Lists the hashtags of the source text in a new field and leaves "[#]" where they
    // stood; "#039" becomes "'" first. A tag is "#" and the letters, combining marks,
    // decimal digits (any script) and "_" after it; each is listed once, left to right; a
    // "#" without such a character after it stays.
    void DeriveTwitterHashField(int16_t sourceField, const std::string &fieldName = "HashTags");
    // The same for mentions ("@"), leaving "[@]" where they stood.
    void DeriveTwitterMentionField(int16_t sourceField, const std::string &fieldName = "Mentions");
    // Orders the rows by the whole number at the start of field sortKey, a 64-bit key (a
    // set in the opposite order is reversed; otherwise the host is notified and the rows
    // are placed batch by batch, keeping the order of equal keys within each batch).
    void SortByInt(uint8_t sortKey, bool descending = false);

    // Exports (neither changes the store). False when the file cannot be written; the
    // target is then left as it was.
    // The tab-separated copy, optionally after a header line of the field names each
    // followed by a tab. A tab, CR or LF inside a cell or name is written as a blank.
    bool ExportTSV(const std::string &filePath, bool colHeaders = true) const;
    // Eleven RIS-style lines per row from the author, date, title and content roles.
    bool ExportRIS(const std::string &fileName) const;

    // Empties the store; the file path, include flags, layout mode, header flag and role
    // numbers survive.
    void Clear();

    // Returns a new, empty store.
    DocumentSet SelectSubSetByString(uint8_t field, const std::string &matchStr) const;

    // The host that long members yield to and notify through (not owned; never null).
    void SetHost(Host *host) { host_ = host ? host : &Host::None(); }
    Host &GetHost() const { return *host_; }

    // Field start and end tags of the tagged layouts (empty in the tab-separated ones).
    const std::string &FieldTag(uint8_t field, int which) const;
    const std::string &RecordDelimiter() const { return recordDelimiter_; }
    int32_t LayoutMode() const { return layoutMode_; }
    bool HasHeaderRow() const { return hasHeaderRow_; }

private:
    // "01".."12" for "Jan".."Dec" (case-sensitive), "" for anything else.
    static std::string_view MonthNumber(std::string_view month);
    // Appends an empty field; false (nothing changed) when the store is full.
    bool appendField(std::string name);
    // Row j becomes the row that was at perm[j], in every field.
    void permuteRows(const std::vector<uint32_t> &perm);
    void extractMarked(int16_t sourceField, const std::string &fieldName, char mark, bool hashtags);

    void initCitationExportFields(int32_t mode);
    bool readFileHeaderLayout(const std::string &filePath);
    void setLayout(std::vector<std::string> names, std::vector<std::pair<std::string, std::string>> tags);
    // Fill row `row` of the columns being built from one record, through writer number
    // `writer` of each; they write that row's cells only, so records go to their rows on
    // several threads at once. parseTagged answers its word count.
    int64_t parseTagged(std::string_view record, size_t row, std::vector<ColumnBuilder> &out, size_t writer) const;
    void parseTabbed(std::string_view record, size_t row, std::vector<ColumnBuilder> &out, size_t writer,
                     std::vector<std::string_view> &cols, std::string &joined) const;

    int32_t documentCount_ = 0;
    int32_t wordCount_ = 0;
    int64_t characterCount_ = 0;
    std::string filePath_;
    // Cells by field, then by row: appending a derived field is one new column and a
    // row permutation moves one entry per field.
    std::vector<CellColumn> columns_;
    std::vector<std::pair<std::string, std::string>> fieldTags_;
    std::vector<std::string> fieldNames_;
    std::vector<bool> fieldExpressedFlags_;
    std::string recordDelimiter_;
    int32_t layoutMode_ = 0;
    bool hasHeaderRow_ = false;

    uint8_t authorField_ = 0;
    uint8_t contentField_ = 0;
    uint8_t elapsedTimeField_ = 0;
    uint8_t dateTimeField_ = 0;
    uint8_t urlField_ = 0;
    uint8_t refListField_ = 0;
    uint8_t keyWordField_ = 0;
    uint8_t titleField_ = 0;
    uint8_t citedField_ = 0;

    int32_t currentLayout_ = -1;
    Host *host_ = &Host::None();
};

} // namespace quillmap
