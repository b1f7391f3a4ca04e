// The short-link routines: the domain of a link, the service host test, and the expansion
// client against a scripted service on the loopback interface (replies, statuses, a reply
// slower than the time-out, a closed port), and the queue that expands links on workers.
#include "engine/expand/ExpansionQueue.h"
#include "engine/expand/MiscFunctionsURL.h"
#include "tests/engine/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace quillmap {
namespace {

using testing::LoopbackHttpServer;
using Triple = std::array<std::string, 3>;

TEST(DomainFromURLTest, Table) {
    const struct {
        const char *name;
        const char *url;
        bool strip;
        const char *expected;
    } cases[] = {
        {"three labels and a path, stripped", "http://a.b.c/path/x", true, "b.c"},
        {"three labels and a path, kept", "http://a.b.c/path/x", false, "a.b.c"},
        {"www. goes before the labels are counted", "http://www.a.b.c/p", true, "b.c"},
        {"two labels are never shortened", "http://bit.ly/abc", true, "bit.ly"},
        {"one label", "http://localhost/x", true, "localhost"},
        {"no slash after the scheme: the whole rest", "http://t.co", true, "t.co"},
        {"no slash, three labels", "http://x.y.z", true, "y.z"},
        {"secure scheme, stripped", "https://a.b.c/p", true, "b.c"},
        {"secure short link", "https://t.co/AbC", true, "t.co"},
        {"secure scheme and www.", "https://www.example.com/x", true, "example.com"},
        {"scheme only removed in lower case", "HTTP://a.b.c/p", false, "HTTP:"},
        {"every occurrence of the scheme goes", "http://http://a.b/c", false, "a.b"},
        {"www. inside the host goes too", "http://awww.b.c/", true, "ab.c"},
        {"empty", "", true, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MiscFunctions::DomainFromURL(c.url, c.strip), c.expected);
    }
}

// Accepted are a name, an IPv4 address or a bracketed IPv6 address, with or without a port from 1
// to 65535. A colon with no port after it fails, as does anything that belongs to another part of
// a URL: scheme, user, path, query or blank.
TEST(IsServiceHostTest, Table) {
    const struct {
        const char *host;
        bool expected;
    } cases[] = {
        {"expand.example.org", true}, {"127.0.0.1:8080", true}, {"[::1]:9000", true},     {"[::1]", true},
        {"localhost", true},          {"", false},              {"example.org/v2", false}, {"user@host", false},
        {"host:0", false},            {"host:65536", false},    {"host:", false},          {"http://host", false},
        {"host name", false},         {"[zz]", false},          {"-host", false},          {"host?x=1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(MiscFunctions::IsServiceHost(c.host), c.expected);
    }
}

class ExpandShortURLTest : public ::testing::Test {
protected:
    void SetUp() override { LoopbackHttpServer::ClearProxySettings(); }
    // Two seconds is ample for a loopback reply, so a failure triple in these tests comes from the
    // reply or the host and not from the clock. The time-out tests build their own service value.
    static ExpansionService Service(const std::string &host) {
        return ExpansionService{host, std::chrono::milliseconds(2000)};
    }
};

// The order is link, title, keywords. A failure keeps the short link usable and marks the other
// two, which sets it apart from a good reply without those elements, where they are empty.
Triple failed(const std::string &shortUrl) { return {shortUrl, "<no title>", "<no keys>"}; }

TEST_F(ExpandShortURLTest, RepliesAndStatuses) {
    const std::string shortUrl = "http://bit.ly/ab";
    // The short link with each colon and slash escaped as %3A and %2F; the optional keys are
    // appended to it, title before meta-keywords.
    const std::string query = "/v2/expand?url=http%3A%2F%2Fbit.ly%2Fab";
    const std::string full = LoopbackHttpServer::ExpansionXml("http://example.org/page", "A page", "one, two");
    struct Case {
        const char *name;
        LoopbackHttpServer::Reply reply;
        bool title, keywords;
        std::string target;
        Triple expected;
    };
    // The two flags shape the request only: a title or keywords present in the reply are returned
    // even when not asked for. A 200 reply that is not XML still counts as answered and yields
    // empty strings, while other statuses give the failure marks. The oversized body is 2^21
    // bytes, twice the limit in its name.
    const std::vector<Case> cases = {
        {"all three asked for", {200, full}, true, true, query + "&title=1&meta-keywords=1",
         {"http://example.org/page", "A page", "one, two"}},
        {"the link alone", {200, full}, false, false, query, {"http://example.org/page", "A page", "one, two"}},
        {"title key only", {200, full}, true, false, query + "&title=1", {"http://example.org/page", "A page", "one, two"}},
        {"keywords key only", {200, full}, false, true, query + "&meta-keywords=1",
         {"http://example.org/page", "A page", "one, two"}},
        {"no title or keyword elements: empty, not the failure marks",
         {200, LoopbackHttpServer::ExpansionXml("http://example.org/page")}, true, true,
         query + "&title=1&meta-keywords=1", {"http://example.org/page", "", ""}},
        {"no long-url element: the short link", {200, LoopbackHttpServer::ExpansionXml(nullptr, "T", "K")}, true, true,
         query + "&title=1&meta-keywords=1", {shortUrl, "T", "K"}},
        {"an empty long-url: the short link", {200, LoopbackHttpServer::ExpansionXml("")}, false, false, query,
         {shortUrl, "", ""}},
        {"a value holding ] is read whole", {200, LoopbackHttpServer::ExpansionXml("http://example.org/a]b", "x]y")},
         true, false, query + "&title=1", {"http://example.org/a]b", "x]y", ""}},
        {"tags inside a value are data", {200, LoopbackHttpServer::ExpansionXml("http://e.org/p", "<title>no</title>")},
         true, false, query + "&title=1", {"http://e.org/p", "<title>no</title>", ""}},
        {"plain text without a CDATA section",
         {200, "<r><long-url>http://e.org/q</long-url><title>Plain &amp; simple</title></r>"}, true, false,
         query + "&title=1", {"http://e.org/q", "Plain & simple", ""}},
        {"a reply that is not XML", {200, "long-url: http://e.org/p"}, false, false, query, {shortUrl, "", ""}},
        {"status 404", {404, full}, false, false, query, failed(shortUrl)},
        {"status 500", {500, full}, false, false, query, failed(shortUrl)},
        {"a redirect is not followed", {301, full}, false, false, query, failed(shortUrl)},
        {"connection closed without an answer", {0, ""}, false, false, query, failed(shortUrl)},
        {"a reply over 1 MiB", {200, std::string(size_t{1} << 21, 'x')}, false, false, query, failed(shortUrl)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // One request is all this server takes, so a followed redirect or a second try would get
        // no answer. The handler refers to c, which outlives the server of its round.
        LoopbackHttpServer server([&](const std::string &) { return c.reply; }, 1);
        // Without a listener the port would be 0 and the checks below would say nothing about the
        // client.
        ASSERT_TRUE(server.Listening());
        EXPECT_EQ(MiscFunctions::ExpandShortURL(shortUrl, c.title, c.keywords, Service(server.Host())), c.expected);
        // The server records the line before it replies or hangs up, so it is already there when
        // the call returns, in the failure cases too.
        EXPECT_EQ(server.RequestLines(), (std::vector<std::string>{"GET " + c.target + " HTTP/1.1"}));
    }
}

// The link reaches the service as one query value, whatever it holds.
TEST_F(ExpandShortURLTest, LinkIsOneQueryValue) {
    // Letters, digits and - _ . ~ stay as they are; other bytes become % and two upper-case hex
    // digits. A blank turns into %20 and a plus into %2B, so the two cannot be confused, and the
    // two bytes C3 A9 are escaped one by one.
    const struct {
        const char *name;
        std::string link;
        std::string encoded;
    } cases[] = {
        {"query, fragment and blank", "http://x.y/a?b=1&c=2#f g", "http%3A%2F%2Fx.y%2Fa%3Fb%3D1%26c%3D2%23f%20g"},
        {"plus, percent and unreserved marks", "a+b%c-d_e.f~g", "a%2Bb%25c-d_e.f~g"},
        {"bytes beyond ASCII", "http://t.co/\xC3\xA9", "http%3A%2F%2Ft.co%2F%C3%A9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer server(
            [](const std::string &) { return LoopbackHttpServer::Reply{200, LoopbackHttpServer::ExpansionXml("L")}; },
            1);
        // The reply is "L" for any link, so this only shows that the exchange worked; the encoding
        // is proved by the request line.
        EXPECT_EQ(MiscFunctions::ExpandShortURL(c.link, false, false, Service(server.Host()))[0], "L");
        EXPECT_EQ(server.RequestLines(),
                  (std::vector<std::string>{"GET /v2/expand?url=" + c.encoded + " HTTP/1.1"}));
    }
}

// A reply slower than the time-out is given up: the failure triple, although the service
// would have answered with an expansion.
TEST_F(ExpandShortURLTest, ReplySlowerThanTheTimeOut) {
    // The five seconds are not waited out: the server peeks at the connection every 10 ms and
    // stops when the client closes it, so its destructor can join the thread soon after.
    LoopbackHttpServer server(
        [](const std::string &) {
            return LoopbackHttpServer::Reply{200, LoopbackHttpServer::ExpansionXml("http://late.org/"),
                                             std::chrono::seconds(5)};
        },
        1);
    const ExpansionService service{server.Host(), std::chrono::milliseconds(150)};
    EXPECT_EQ(MiscFunctions::ExpandShortURL("http://t.co/x", true, true, service), failed("http://t.co/x"));
    // The line is noted before the delay starts, so its presence shows that the time-out struck
    // while waiting for the reply and not while connecting.
    EXPECT_EQ(server.RequestLines().size(), 1u);
}

TEST_F(ExpandShortURLTest, NoServiceOrNoUsableHost) {
    const std::string link = "http://t.co/x";
    EXPECT_EQ(MiscFunctions::ExpandShortURL(
                  link, true, true, Service("127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()))),
              failed(link));

    // A host that is not one is never asked: nothing reaches the server behind it.
    LoopbackHttpServer server(
        [](const std::string &) { return LoopbackHttpServer::Reply{200, LoopbackHttpServer::ExpansionXml("L")}; }, 1,
        std::chrono::milliseconds(500));
    // Pasted into a URL, the first would still reach this server with the rest cut off as a
    // fragment, and the second would turn the real host into user information for another one.
    // Both must be refused before connecting, like the empty host.
    for (const std::string &host : {server.Host() + "/v2/expand?url=x#", server.Host() + "@evil", std::string()}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(MiscFunctions::ExpandShortURL(link, false, false, Service(host)), failed(link));
    }
    // The host is good here, so the zero time-out alone must cause the failure.
    EXPECT_EQ(MiscFunctions::ExpandShortURL(link, false, false, {server.Host(), std::chrono::milliseconds(0)}),
              failed(link));
    // Covers all four calls made since the server started.
    EXPECT_TRUE(server.RequestLines().empty());
}

// Counts the yields of a wait.
struct CountingHost : Host {
    int yields = 0;
    void Yield() override { ++yields; }
};

// The answers come in list order and are the same with one worker and with several; every
// link is sent once.
TEST_F(ExpandShortURLTest, QueueAnswersInListOrder) {
    std::vector<std::string> links;
    // Filled before a server starts and only read afterwards, so the server thread needs no lock.
    // A target missing from it would make at() throw on that thread and end the program.
    std::map<std::string, LoopbackHttpServer::Reply> replies;
    std::vector<std::string> expected, expectedTargets;
    for (int k = 0; k < 12; ++k) {
        const std::string link = "http://t.co/" + std::to_string(k);
        links.push_back(link);
        const std::string target = "/v2/expand?url=http%3A%2F%2Ft.co%2F" + std::to_string(k);
        expectedTargets.push_back("GET " + target + " HTTP/1.1");
        // Links 2, 5, 8 and 11 fail, and the queue then answers with the short link itself.
        if (k % 3 == 2) {
            replies[target] = {404, ""};
            expected.push_back(link);
        } else {
            // Early links answer slowest, so the workers finish out of order.
            const std::string long_ = "http://example.org/" + std::to_string(k);
            // Of the first four links 0, 1 and 3 are delayed; 2 is a 404 sent at once.
            replies[target] = {200, LoopbackHttpServer::ExpansionXml(long_.c_str()),
                               std::chrono::milliseconds(k < 4 ? 40 : 0)};
            expected.push_back(long_);
        }
    }
    // Several workers may send in any order, so both lists are sorted as text before they are
    // compared; "10" landing ahead of "2" does no harm.
    std::sort(expectedTargets.begin(), expectedTargets.end());
    for (const unsigned workers : {1u, 4u, 0u}) {
        SCOPED_TRACE(workers);
        // The limit equals the number of links: a link sent twice would use up the turn of
        // another.
        LoopbackHttpServer server([&](const std::string &target) { return replies.at(target); }, 12);
        CountingHost host;
        std::vector<std::string> answers;
        {
            // The inner block ends the queue while the server is still alive and before its
            // request lines are read.
            ExpansionQueue queue(links, {server.Host(), std::chrono::milliseconds(2000)}, workers);
            ASSERT_EQ(queue.Size(), links.size());
            for (size_t k = 0; k < queue.Size(); ++k) answers.push_back(queue.Take(k, host));
        }
        EXPECT_EQ(answers, expected);
        std::vector<std::string> targets = server.RequestLines();
        std::sort(targets.begin(), targets.end());
        EXPECT_EQ(targets, expectedTargets);
        // The answer to link 0 is held back 40 ms, so taking it has to wait and yield. How often
        // depends on timing, hence no exact count.
        EXPECT_GT(host.yields, 0);
    }
}

} // namespace
} // namespace quillmap
