// The short-link routines: the domain of a link, and the expansion request over libcurl with
// its reply read by pugixml.
#include "engine/expand/MiscFunctionsURL.h"

#include <curl/curl.h>
#include <pugixml.hpp>

#include <memory>
#include <mutex>

namespace quillmap::MiscFunctions {

namespace {

// A reply larger than this is no expansion reply; the request is aborted.
constexpr size_t kMaxReplyBytes = size_t{1} << 20;

// Every occurrence of `what` removed, scanning left to right once (what the removal leaves
// behind is not scanned again).
std::string removeAll(const std::string &text, std::string_view what) {
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at; (at = text.find(what, from)) != std::string::npos; from = at + what.size())
        out.append(text, from, at - from);
    out.append(text, from, std::string::npos);
    return out;
}

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A link as one query value: every byte but the unreserved ones (letters, digits, "-", ".",
// "_", "~") as "%" and two upper-case hex digits, so "&", "?", "=", "#", "+" and blanks stay
// inside the value.
std::string percentEncode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        if (isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return out;
}

bool isPort(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return false;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};

size_t collectReply(char *data, size_t size, size_t count, void *user) {
    auto *reply = static_cast<std::string *>(user);
    const size_t bytes = size * count;
    if (reply->size() + bytes > kMaxReplyBytes) return 0; // aborts the transfer
    reply->append(data, bytes);
    return bytes;
}

// GETs address within `timeout` (connecting included). True, with the status and the reply
// text, when a complete reply arrived in time.
bool fetch(const std::string &address, std::chrono::milliseconds timeout, long &status, std::string &reply) {
    initialiseCurl();
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) return false;
    CURL *h = handle.get();
    const long ms = static_cast<long>(timeout.count());
    bool ok = curl_easy_setopt(h, CURLOPT_URL, address.c_str()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, ms) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, ms) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes)) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_USERAGENT, "Quillmap") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collectReply) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply) == CURLE_OK;
    if (!ok || curl_easy_perform(h) != CURLE_OK) return false;
    return curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK;
}

// The text of the first element named `name`, in document order: its character data and
// CDATA sections joined; "" when there is no such element.
std::string elementText(const pugi::xml_document &doc, const char *name) {
    const pugi::xml_node element =
        doc.find_node([name](const pugi::xml_node &node) { return node.type() == pugi::node_element &&
                                                                  std::string_view(node.name()) == name; });
    std::string text;
    for (const pugi::xml_node &child : element.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return text;
}

} // namespace

std::string DomainFromURL(const std::string &URL, bool StripFirstLabel) {
    // Both schemes go, so a secure link is judged by its host like any other.
    std::string text = removeAll(removeAll(removeAll(URL, "http://"), "https://"), "www.");
    const size_t slash = text.find('/');
    if (slash != std::string::npos) text.resize(slash);
    if (StripFirstLabel) {
        const size_t first = text.find('.');
        if (first != std::string::npos && first != text.rfind('.')) text.erase(0, first + 1);
    }
    return text;
}

bool IsServiceHost(std::string_view Host) {
    std::string_view name = Host, port;
    if (!Host.empty() && Host.front() == '[') {
        const size_t close = Host.find(']');
        if (close == std::string_view::npos || close == 1) return false;
        for (const char c : Host.substr(1, close - 1))
            if (!isHexDigit(c) && c != ':' && c != '.') return false;
        const std::string_view rest = Host.substr(close + 1);
        if (rest.empty()) return true;
        return rest.front() == ':' && isPort(rest.substr(1));
    }
    if (const size_t colon = Host.find(':'); colon != std::string_view::npos) {
        name = Host.substr(0, colon);
        port = Host.substr(colon + 1);
        if (!isPort(port)) return false;
    }
    if (name.empty() || name.front() == '.' || name.front() == '-') return false;
    for (const char c : name)
        if (!isAsciiAlnum(c) && c != '-' && c != '.') return false;
    return true;
}

std::array<std::string, 3> ExpandShortURL(const std::string &ShortURL, bool GetTitle, bool GetKeywords,
                                          const ExpansionService &Service) {
    const std::array<std::string, 3> failed{ShortURL, "<no title>", "<no keys>"};
    if (!IsServiceHost(Service.Host) || Service.Timeout.count() <= 0) return failed;

    std::string address = "http://" + Service.Host + "/v2/expand?url=" + percentEncode(ShortURL);
    if (GetTitle) address += "&title=1";
    if (GetKeywords) address += "&meta-keywords=1";

    long status = 0;
    std::string reply;
    if (!fetch(address, Service.Timeout, status, reply) || status != 200) return failed;

    return ReadExpansionReply(reply, ShortURL);
}

// The reply is data: only the text of the three elements is taken from it.
std::array<std::string, 3> ReadExpansionReply(std::string_view Reply, const std::string &ShortURL) {
    std::array<std::string, 3> result;
    pugi::xml_document doc;
    if (doc.load_buffer(Reply.data(), Reply.size(), pugi::parse_default, pugi::encoding_auto)) {
        result[0] = elementText(doc, "long-url");
        result[1] = elementText(doc, "title");
        result[2] = elementText(doc, "meta-keywords");
    }
    if (result[0].empty()) result[0] = ShortURL;
    return result;
}

} // namespace quillmap::MiscFunctions
