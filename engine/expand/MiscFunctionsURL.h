// The short-link routines of the shared utilities: a link's telling part of its host name, and the
// client of the URL-expansion web service.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>

namespace quillmap {

// Where the URL-expansion service answers and how long one request may wait for its reply.
struct ExpansionService {
    // A host name, an IPv4 address or a bracketed IPv6 address, optionally ":" and a port;
    // no scheme, no path.
    std::string Host;
    std::chrono::milliseconds Timeout{5000};
};

namespace MiscFunctions {

// Every "http://", then every "https://", then every "www." removed (exact, one pass each),
// the part before the first "/", and with StripFirstLabel everything up to and including the
// first "." when the text holds a second ".". "https://a.b/c" gives "a.b", as "http://a.b/c" does.
std::string DomainFromURL(const std::string &URL, bool StripFirstLabel);

// True when Host is a host name (letters, digits, "-" and "."), an IPv4 address or a
// bracketed IPv6 address, optionally followed by ":" and a port of 1 to 65535.
bool IsServiceHost(std::string_view Host);

// Asks the service for the long link behind ShortURL: a GET of
// "http://" Host "/v2/expand?url=" and the percent-encoded link, with "&title=1" and
// "&meta-keywords=1" when wanted. Returns the long link, the page title and the meta
// keywords, read as the text of the first "long-url", "title" and "meta-keywords" elements
// of the XML reply, in full (a missing element, or a reply of status 200 that is not XML, gives
// ""; a missing or empty long link gives ShortURL). Any failure of the request (a host that
// IsServiceHost refuses, no connection, no complete reply within the time-out, a status other
// than 200, a reply over 1 MiB) gives ShortURL, "<no title>" and "<no keys>". Blocks the calling thread; safe to call from
// several threads at once. Redirects are not followed; only plain HTTP is spoken.
std::array<std::string, 3> ExpandShortURL(const std::string &ShortURL, bool GetTitle, bool GetKeywords,
                                          const ExpansionService &Service);

// The long link, title and meta keywords of a status-200 reply's body, as ExpandShortURL
// reads them.
std::array<std::string, 3> ReadExpansionReply(std::string_view Reply, const std::string &ShortURL);

} // namespace MiscFunctions
} // namespace quillmap
