// The twelve built-in corpus layouts.
#include "engine/DocumentSet.h"

#include "engine/Numbers.h"

#include <fstream>
#include <string_view>
#include <vector>

namespace quillmap {

namespace {

using Tags = std::vector<std::pair<std::string, std::string>>;

const std::string LF = "\n";

std::string tag(const char *twoLetters) { return LF + twoLetters + " "; }

// Reads comma-separated items as the file head of layout 1 writes them: an item ends
// at a comma or a line end; a quoted item loses its quotes; blanks around an unquoted
// item are dropped.
class CsvItems {
public:
    explicit CsvItems(std::string_view text) : text_(text) {}
    bool Next(std::string &item) {
        // Skip the separator left by the previous item.
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
        if (pos_ >= text_.size()) return false;
        item.clear();
        if (text_[pos_] == '"') {
            size_t close = text_.find('"', pos_ + 1);
            if (close == std::string_view::npos) close = text_.size();
            item.assign(text_.substr(pos_ + 1, close - pos_ - 1));
            pos_ = close + 1;
            while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '\n') ++pos_;
        } else {
            size_t end = pos_;
            while (end < text_.size() && text_[end] != ',' && text_[end] != '\n') ++end;
            std::string_view raw = text_.substr(pos_, end - pos_);
            while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t')) raw.remove_suffix(1);
            item.assign(raw);
            pos_ = end;
        }
        if (pos_ < text_.size()) ++pos_; // the comma or the line end
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

} // namespace

// Both passes in one sweep each, instead of deleting columns one at a time. The first
// copies the columns it keeps forward: where the rule deletes a column, the one after it
// would move into the examined place and be passed over, so it is copied unexamined.
// The second counts the columns that join column 2 (each join removes one, so the count
// is known column by column), appends them all at once and moves the rest down once.
// The result is the rule's, column for column; the work is linear in the row's length.
// Held against the column-by-column rule on random rows in DocumentSetReadTest.
size_t RepairTweetColumns(std::vector<std::string_view> &cols, size_t fields, std::string &joined) {
    static constexpr std::string_view kBlank = " ";
    const size_t n = cols.size();
    size_t steps = 0;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i, ++steps) {
        std::string_view c = cols[i];
        const size_t lead = c.find_first_not_of(' ');
        c.remove_prefix(lead == std::string_view::npos ? c.size() : lead);
        if (c.empty()) c = kBlank;
        if (static_cast<unsigned char>(c[0]) >= 45) {
            cols[kept++] = c;
        } else if (i + 1 < n) {
            cols[kept++] = cols[++i]; // moves into the deleted column's place, not examined
            ++steps;
        }
    }
    cols.resize(kept);

    size_t next = 3; // the column that comes into place 3 after the joins so far
    while (kept - (next - 3) > fields && kept - (next - 3) > 3 && Val(cols[next]) == 0) {
        ++next;
        ++steps;
    }
    if (next > 3) {
        size_t length = 0;
        for (size_t k = 2; k < next; ++k) length += cols[k].size();
        joined.clear();
        joined.reserve(length);
        for (size_t k = 2; k < next; ++k) joined.append(cols[k]);
        steps += length;
        cols[2] = joined;
        const auto rest = std::move(cols.begin() + static_cast<std::ptrdiff_t>(next), cols.end(), cols.begin() + 3);
        cols.erase(rest, cols.end());
        steps += kept - next;
    }
    return steps;
}

void DocumentSet::setLayout(std::vector<std::string> names, std::vector<std::pair<std::string, std::string>> tags) {
    if (tags.size() < names.size()) tags.resize(names.size());
    fieldNames_ = std::move(names);
    fieldTags_ = std::move(tags);
    fieldExpressedFlags_.assign(fieldNames_.size(), true);
}

bool DocumentSet::readFileHeaderLayout(const std::string &filePath) {
    std::ifstream in(filePath, std::ios::binary);
    if (!in) return false;
    // The head is small: the count line and three items per field.
    std::string head(64 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    std::string text;
    text.reserve(head.size());
    for (char c : head)
        if (c != '\r') text += c;
    size_t eol = text.find('\n');
    std::string_view first = std::string_view(text).substr(0, eol);
    auto n = ToInt32(Val(first));
    if (!n || *n < 1 || *n > kMaxFields || eol == std::string::npos) return false;
    CsvItems items(std::string_view(text).substr(eol + 1));
    std::vector<std::string> names;
    Tags tags;
    for (int32_t f = 0; f < *n; ++f) {
        std::string start, end, name;
        if (!items.Next(start) || !items.Next(end) || !items.Next(name)) return false;
        tags.emplace_back(std::move(start), std::move(end));
        names.push_back(std::move(name));
    }
    setLayout(std::move(names), std::move(tags));
    return true;
}

void DocumentSet::InitFieldDefs(int32_t dType, const std::string &delimiter, const std::string &filePath) {
    layoutMode_ = 0;
    switch (dType) {
    case LayoutPlain:
        setLayout({"All Text"}, {{"", delimiter}});
        recordDelimiter_ = delimiter;
        break;
    case LayoutFromFileHeader:
        // The file head names the fields; the records are cut at the caller's delimiter.
        if (!readFileHeaderLayout(filePath)) setLayout({}, {});
        recordDelimiter_ = delimiter;
        break;
    case LayoutSgmlArticles:
        setLayout({"Document ID", "Profile", "Publication Date", "Headline", "Author", "Article Text", "Publisher",
                   "Page Number"},
                  {{"<DOCNO>", "</DOCNO>"},
                   {"<PROFILE>", "</PROFILE>"},
                   {"<DATE>", "</DATE>"},
                   {"<HEADLINE>", "</HEADLINE>"},
                   {"<BYLINE>", "</BYLINE>"},
                   {"<TEXT>", "</TEXT>"},
                   {"<PUB>", "</PUB>"},
                   {"<PAGE>", "</PAGE>"}});
        recordDelimiter_ = "</DOC>";
        break;
    case LayoutWebOfScience4:
        setLayout({"Article title", "Author(s)", "Publication Year", "Abstract"},
                  {{tag("TI"), tag("AU")}, {tag("AU"), tag("SO")}, {tag("PY"), tag("TC")}, {tag("AB"), tag("UT")}});
        recordDelimiter_ = "\nER\n";
        break;
    case LayoutWebOfScience5:
        setLayout({"Article title", "Author(s)", "Publication Year", "Abstract", "Times Cited"},
                  {{tag("TI"), tag("SO")},
                   {tag("AU"), tag("TI")},
                   {tag("PY"), LF},
                   {tag("AB"), tag("C1")},
                   {tag("TC"), LF}});
        recordDelimiter_ = "\nER\n";
        break;
    case LayoutWebOfScience9:
        setLayout({"Author(s)", "Publication Year", "Article title", "Source", "Keywords", "Abstract", "Times Cited",
                   "References", "Pearl Relations"},
                  {{tag("AU"), tag("TI")},
                   {tag("PY"), LF},
                   {tag("TI"), tag("SO")},
                   {tag("SO"), tag("LA")},
                   {tag("DE"), tag("AB")},
                   {tag("AB"), tag("C1")},
                   {tag("TC"), LF},
                   {tag("CR"), tag("NR")},
                   {tag("PR"), tag("PY")}});
        recordDelimiter_ = "\nER\n";
        authorField_ = 0;
        dateTimeField_ = 1;
        titleField_ = 2;
        keyWordField_ = 4;
        contentField_ = 5;
        citedField_ = 6;
        refListField_ = 7;
        break;
    case LayoutRis:
        setLayout({"Publication Type", "Author(s)", "Publication Year", "Title", "Abstract", "Notes"},
                  {{tag("TY"), LF}, {tag("AU"), LF}, {tag("PY"), LF}, {tag("TI"), LF}, {tag("N2"), LF}, {tag("N1"), LF}});
        recordDelimiter_ = "ER - ";
        authorField_ = 1;
        dateTimeField_ = 2;
        titleField_ = 3;
        contentField_ = 4;
        break;
    case LayoutTweets6:
        setLayout({"DateTime", "User", "Tweet", "Sent+", "Sent-", "SentSum"}, {});
        recordDelimiter_ = LF;
        layoutMode_ = 1;
        hasHeaderRow_ = false;
        break;
    case LayoutTweets16:
        setLayout({"DateTime", "UserName", "Tweet", "Tweet ID", "Real Name", "Followers", "Following", "Public Lists",
                   "Time Zone", "Geo coordinates", "User Tweets", "Retweeted", "Link URL", "Sent+", "Sent-", "NetSent"},
                  {});
        recordDelimiter_ = LF;
        layoutMode_ = 1;
        hasHeaderRow_ = false;
        break;
    case LayoutRadian6Articles:
        setLayout({"ARTICLE_ID", "HEADLINE", "AUTHOR", "CONTENT", "ARTICLE_URL", "MEDIA_PROVIDER", "PUBLISH_DATE"}, {});
        recordDelimiter_ = LF;
        layoutMode_ = 1;
        hasHeaderRow_ = true;
        break;
    case LayoutResearchOutputs:
        setLayout({"KOLM ID", "Name", "Publicationtype", "Abstract", "Authors", "DOI", "JournalORPublishedproceedings",
                   "Keywords", "Nameofconference", "BooktitleORReporttitle", "Publicationdate", "Title",
                   "CitationcountWebofScience", "CitationcountScopus", "JCRjournalname", "JCRimpactfactor",
                   "ARCjournalname", "ARCRank"},
                  {});
        recordDelimiter_ = LF;
        layoutMode_ = 1;
        hasHeaderRow_ = true;
        authorField_ = 1;
        contentField_ = 3;
        keyWordField_ = 7;
        dateTimeField_ = 10;
        titleField_ = 11;
        citedField_ = 12;
        break;
    case LayoutLinks:
        setLayout({"Link", "Discovered", "Content"}, {});
        recordDelimiter_ = LF;
        layoutMode_ = 1;
        hasHeaderRow_ = true;
        urlField_ = 0;
        dateTimeField_ = 1;
        contentField_ = 2;
        break;
    default:
        // An unknown layout defines no fields; the loader then refuses the file.
        setLayout({}, {});
        break;
    }
    fieldExpressedFlags_.assign(fieldNames_.size(), true);
}

void DocumentSet::initCitationExportFields(int32_t mode) {
    if (mode != 0) return;
    // Column keys of a citation export and the field names they map to; no loader reads them.
    static const std::pair<const char *, const char *> keys[] = {
        {"clusterid", "ID"},   {"title", "Title"},            {"abstract", "Abstract"}, {"year", "Publication Year"},
        {"venue", "Source"},   {"venType", "Reference Type"}, {"authors", "Authors"},   {"raw", "Citation"}};
    std::vector<std::string> names;
    Tags tags;
    for (const auto &k : keys) {
        names.emplace_back(k.second);
        tags.emplace_back(k.first, "");
    }
    setLayout(std::move(names), std::move(tags));
}

} // namespace quillmap
