// Resolving short links while a layout-8 corpus loads, against a scripted expansion service
// on the loopback interface: which links are asked for, how the link texts change, the "_"
// copy and its reload without the question, an unreachable service, a copy that cannot be
// written, and where the service's host is set.
#include "tests/app/MainWindowTestSupport.h"
#include "tests/engine/LoopbackHttpServer.h"

#include "engine/TermDocumentMatrix.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quillmap::testing {
namespace {

using Column = std::vector<std::string>;
using Reply = LoopbackHttpServer::Reply;

const QString kTitle = QStringLiteral("Expanding Short URLs");

// What the service knows, by request target: the seven short links of shortlinks8.txt.
const std::map<std::string, Reply> &serviceReplies() {
    static const std::map<std::string, Reply> replies = {
        {"/v2/expand?url=http%3A%2F%2Ft.co%2Fab", {200, LoopbackHttpServer::ExpansionXml("http://example.org/a-long-page")}},
        {"/v2/expand?url=http%3A%2F%2Ft.co%2Fabc", {200, LoopbackHttpServer::ExpansionXml("http://example.org/abc-page")}},
        {"/v2/expand?url=http%3A%2F%2Fa.abc.efg%2Fx", {200, LoopbackHttpServer::ExpansionXml("http://example.net/seven")}},
        {"/v2/expand?url=http%3A%2F%2Fbit.ly%2Fdead", {404, "<error/>"}},
        {"/v2/expand?url=http%3A%2F%2Fis.gd%2Fjs", {200, LoopbackHttpServer::ExpansionXml("javascript:alert(1)")}},
        {"/v2/expand?url=http%3A%2F%2Fow.ly%2Fsp", {200, LoopbackHttpServer::ExpansionXml("http://e.org/a b")}},
        {"/v2/expand?url=http%3A%2F%2Fgoo.gl%2Fsame", {200, LoopbackHttpServer::ExpansionXml("http://goo.gl/same")}},
    };
    return replies;
}

std::vector<std::string> expectedRequests() {
    std::vector<std::string> lines;
    for (const auto &[target, reply] : serviceReplies()) lines.push_back("GET " + target + " HTTP/1.1");
    return lines; // in the map's (sorted) order
}

// The link field of shortlinks8.txt in file order, before and after the resolution.
const Column kFileLinks = {"http://t.co/ab http://t.co/abc",
                           "http://t.co/ab",
                           " http://t.co/ab", // moved out of the tweet by the load
                           "http://example.com/page",
                           "http://bit.ly/dead",
                           "http://a.abc.efg/x",
                           "http://a.abcd.efg/y",
                           "http://is.gd/js",
                           "http://ow.ly/sp",
                           "http://goo.gl/same"};
const Column kResolvedLinks = {"http://example.org/a-long-page http://example.org/abc-page",
                               "http://example.org/a-long-page",
                               " http://example.org/a-long-page",
                               "http://example.com/page",
                               "http://bit.ly/dead",
                               "http://example.net/seven",
                               "http://a.abcd.efg/y",
                               "http://is.gd/js",
                               "http://ow.ly/sp",
                               "http://goo.gl/same"};

Column reversed(Column c) {
    std::reverse(c.begin(), c.end());
    return c;
}

class ShortLinksTest : public WindowSandbox {
protected:
    void SetUp() override {
        WindowSandbox::SetUp();
        LoopbackHttpServer::ClearProxySettings();
        PutSfdpOnPath();
        PutStopLists();
    }

    // A service that answers from serviceReplies(); any other request fails the test.
    static std::unique_ptr<LoopbackHttpServer> StartService() {
        return std::make_unique<LoopbackHttpServer>([](const std::string &target) {
            const auto found = serviceReplies().find(target);
            if (found != serviceReplies().end()) return found->second;
            ADD_FAILURE() << "unexpected request " << target;
            return Reply{500, ""};
        });
    }
    static std::string ClosedHost() { return "127.0.0.1:" + std::to_string(LoopbackHttpServer::ClosedPort()); }
    static void SetHostVariable(const std::string &host) { qputenv("QUILLMAP_EXPANSION_HOST", host.c_str()); }
    void SetHostFile(const QByteArray &bytes) { WriteFile(Dir("config") + QStringLiteral("/quillmap/expansion-host"), bytes); }

    QString PutCorpus(const QString &name = QStringLiteral("tweets.txt")) {
        const QString path = Dir("lists") + QLatin1Char('/') + name;
        WriteFile(path, ReadFile(fixture("shortlinks8.txt")));
        return path;
    }
    void Load(const QString &path) {
        Find<QCheckBox>("Radian")->setChecked(false);
        PressLoad(path);
    }
    void ExpectQuestion(const QString &path, Answer answer, std::function<void()> whileShown = {}) {
        prompter_.Expect({BoxStyle::YesNo, kTitle,
                          "Quillmap can attempt to resolve Short URLs. This may take several minutes depending on "
                          "the size of the file. \r\nThe resolved URLs will be saved to a new file named " +
                              path + "_ .\r\nUsing this file in future sessions will result in faster load times.",
                          answer, false, std::move(whileShown)});
    }
    Column Links() {
        Column cells;
        const DocumentSet &c = *window_->Session().Corpus;
        for (int32_t d = 0; d < c.DocumentCount(); ++d) cells.push_back(c.Text(d, c.URLField()));
        return cells;
    }
    // Field 12 of every line of a re-saved copy (CR LF lines, tab-separated).
    static Column SavedLinks(const QString &path) {
        Column cells;
        for (const QByteArray &line : ReadFile(path).split('\n')) {
            if (line.isEmpty()) continue;
            EXPECT_TRUE(line.endsWith('\r'));
            const QList<QByteArray> fields = line.chopped(1).split('\t');
            cells.push_back(fields.size() > 12 ? fields[12].toStdString() : "<no field 12>");
        }
        return cells;
    }
    static std::vector<std::string> Sorted(std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    QString Progress() { return Find<QLabel>("LoadProgress")->text(); }
};

// Each short link is asked for once and replaced wherever it stands as a whole link; long
// domains are never asked for; answers that fail or are no web link keep the short link. The
// copy is the corpus as the load left it before the dates were converted; loading it skips
// the question and asks the service nothing.
TEST_F(ShortLinksTest, ResolvesShortLinksAndWritesTheUnderscoreCopy) {
    auto service = StartService();
    ASSERT_TRUE(service->Listening());
    SetHostVariable(service->Host());
    MainWindow &w = StartWindow();
    const QString path = PutCorpus();
    ExpectQuestion(path, Answer::Yes);
    Load(path);
    prompter_.ExpectAllShown();

    EXPECT_EQ(Sorted(service->RequestLines()), expectedRequests());
    EXPECT_EQ(Links(), reversed(kResolvedLinks)); // the load then puts the rows in time order
    EXPECT_EQ(ReadFile(path + "_"), ReadFile(fixture("shortlinks8_resolved.txt")));
    ASSERT_TRUE(w.Session().Links);
    EXPECT_EQ(w.Session().Links->TermCount(), 0); // the resolution's link index is not kept
    EXPECT_TRUE(Progress().endsWith(QStringLiteral("All done :)")));

    Load(path + "_"); // no question
    prompter_.ExpectAllShown();
    EXPECT_EQ(service->RequestLines().size(), expectedRequests().size());
    EXPECT_EQ(Links(), reversed(kResolvedLinks));
    EXPECT_EQ(w.windowTitle(), w.baseCaption() + QStringLiteral(" [tweets.txt_, 10 tweets loaded]"));
}

// No service behind the host: every short link is attempted, none resolved, the texts stay
// and the copy is still written.
TEST_F(ShortLinksTest, UnreachableServiceKeepsTheLinksAndStillWritesTheCopy) {
    SetHostVariable(ClosedHost());
    StartWindow();
    const QString path = PutCorpus();
    ExpectQuestion(path, Answer::Yes);
    Load(path);
    prompter_.ExpectAllShown();
    EXPECT_EQ(Links(), reversed(kFileLinks));
    EXPECT_EQ(SavedLinks(path + "_"), kFileLinks);
}

// The progress text after the last link, and a copy that cannot be written (a folder stands
// where it goes): the user is told, and the load goes on with the links it has.
TEST_F(ShortLinksTest, ProgressTextAndACopyThatCannotBeWritten) {
    auto service = StartService();
    SetHostVariable(service->Host());
    StartWindow();
    const QString path = PutCorpus();
    ASSERT_TRUE(QDir().mkpath(path + "_"));
    ExpectQuestion(path, Answer::Yes);
    QString progressWhenTold;
    prompter_.Expect({BoxStyle::OkCritical, kTitle,
                      "The corpus with its resolved links could not be saved to " + path +
                          "_. The load goes on with the resolved links.",
                      Answer::Ok, false, [&] { progressWhenTold = Progress(); }});
    Load(path);
    prompter_.ExpectAllShown();
    EXPECT_EQ(progressWhenTold.toStdString(),
              ("Attempting to resolve Short URLs:\r\nProcessed 9 out of 9 URLs\r\nAttempted resolutions: 7\r\n"
               "Successful resolutions: 3\r\nSaving updated corpus to " +
               path + "_\r\n")
                  .toStdString());
    EXPECT_EQ(Links(), reversed(kResolvedLinks));
    EXPECT_TRUE(Progress().endsWith(QStringLiteral("All done :)")));
}

// A corpus without links asks nothing and still writes its copy; the label shows only the
// saving line.
TEST_F(ShortLinksTest, CorpusWithoutLinks) {
    auto service = StartService();
    SetHostVariable(service->Host());
    StartWindow();
    const QString path = Dir("lists") + QStringLiteral("/nolinks.txt");
    QByteArray text;
    for (const QByteArray &line : ReadFile(fixture("shortlinks8.txt")).split('\n')) {
        if (line.isEmpty()) continue;
        QList<QByteArray> fields = line.split('\t');
        fields[2] = "a tweet without any link at all";
        fields[12] = "";
        text += fields.join('\t') + '\n';
    }
    WriteFile(path, text);
    ASSERT_TRUE(QDir().mkpath(path + "_")); // to see the label while the failure is told
    ExpectQuestion(path, Answer::Yes);
    QString progressWhenTold;
    prompter_.Expect({BoxStyle::OkCritical, kTitle, QStringLiteral("The corpus with its resolved links"), Answer::Ok,
                      true, [&] { progressWhenTold = Progress(); }});
    Load(path);
    prompter_.ExpectAllShown();
    EXPECT_EQ(progressWhenTold, "Saving updated corpus to " + path + "_\r\n");
    EXPECT_TRUE(service->RequestLines().empty());

    ASSERT_TRUE(QDir(path + "_").removeRecursively());
    ExpectQuestion(path, Answer::Yes);
    Load(path);
    prompter_.ExpectAllShown();
    EXPECT_EQ(SavedLinks(path + "_"), Column(10, ""));
}

// Secure links: each is asked for with its own scheme and replaced by its answer; the "_"
// copy keeps every link of each tweet (a tweet with two https links keeps both, each
// resolved one long), and loading the copy gives the corpus the first load gave.
TEST_F(ShortLinksTest, SecureLinksAreResolvedAndTheCopyKeepsEveryLink) {
    const std::map<std::string, Reply> replies = {
        {"/v2/expand?url=https%3A%2F%2Ft.co%2Fone", {200, LoopbackHttpServer::ExpansionXml("https://example.org/one")}},
        {"/v2/expand?url=https%3A%2F%2Ft.co%2Ftwo", {200, LoopbackHttpServer::ExpansionXml("https://example.org/two")}},
    };
    LoopbackHttpServer service([&](const std::string &target) {
        const auto found = replies.find(target);
        if (found != replies.end()) return found->second;
        ADD_FAILURE() << "unexpected request " << target;
        return Reply{500, ""};
    });
    ASSERT_TRUE(service.Listening());
    SetHostVariable(service.Host());
    MainWindow &w = StartWindow();

    // Newest first; the link column of the file is empty, the links are in the texts.
    const std::vector<std::pair<std::string, std::string>> tweets = {
        {"Tue May 03 10:00:00 +0000 2011\tann", "two links https://t.co/one and https://t.co/two here"},
        {"Mon May 02 10:00:00 +0000 2011\tbob", "https://t.co/two first"},
        {"Sun May 01 10:00:00 +0000 2011\tcat", "a long one https://www.example.com/page and https://t.co/one"},
    };
    auto line = [](const std::string &head, const std::string &text, const std::string &link, const char *end) {
        return head + "\t" + text + "\t1001\tReal\t1\t2\t0\t\t\t5\t0\t" + link + "\t2\t-1\t1" + end;
    };
    QByteArray file;
    for (const auto &[head, text] : tweets) file += QByteArray::fromStdString(line(head, text, "", "\n"));
    const QString path = Dir("lists") + QStringLiteral("/secure.txt");
    WriteFile(path, file);
    ExpectQuestion(path, Answer::Yes);
    Load(path);
    prompter_.ExpectAllShown();

    EXPECT_EQ(Sorted(service.RequestLines()),
              (std::vector<std::string>{"GET /v2/expand?url=https%3A%2F%2Ft.co%2Fone HTTP/1.1",
                                        "GET /v2/expand?url=https%3A%2F%2Ft.co%2Ftwo HTTP/1.1"}));
    const Column links = {" https://www.example.com/page", " https://example.org/two", " https://example.org/one"};
    EXPECT_EQ(Links(), links); // in time order
    Column texts;
    for (int32_t d = 0; d < w.Session().Corpus->DocumentCount(); ++d) texts.push_back(w.Session().Corpus->Text(d, w.Session().Corpus->ContentField()));
    EXPECT_EQ(texts, (Column{"a long one  and ", " first", "two links  and  here"}));

    const std::string copy =
        line("Tue May 03 10:00:00 +0000 2011\tann", "two links https://example.org/one and https://example.org/two here",
             " https://example.org/one", "\r\n") +
        line("Mon May 02 10:00:00 +0000 2011\tbob", "https://example.org/two first", " https://example.org/two", "\r\n") +
        line("Sun May 01 10:00:00 +0000 2011\tcat", "a long one https://www.example.com/page and https://example.org/one",
             " https://www.example.com/page", "\r\n");
    EXPECT_EQ(ReadFile(path + "_").toStdString(), copy);

    Load(path + "_"); // no question, no request
    prompter_.ExpectAllShown();
    EXPECT_EQ(service.RequestLines().size(), 2u);
    EXPECT_EQ(Links(), links);
    Column reloaded;
    for (int32_t d = 0; d < w.Session().Corpus->DocumentCount(); ++d)
        reloaded.push_back(w.Session().Corpus->Text(d, w.Session().Corpus->ContentField()));
    EXPECT_EQ(reloaded, texts);
}

// A file changed on disk while its links are resolved no longer gives the tweet texts of the
// corpus: no copy is written, the user is told why, and the load goes on.
TEST_F(ShortLinksTest, AFileChangedDuringTheResolutionGetsNoCopy) {
    const QString path = Dir("lists") + QStringLiteral("/changing.txt");
    LoopbackHttpServer service([&](const std::string &) {
        QByteArray changed = ReadFile(fixture("shortlinks8.txt"));
        changed.replace("\tann\t", "\tanne\t");
        WriteFile(path, changed);
        return Reply{200, LoopbackHttpServer::ExpansionXml("http://example.org/page")};
    });
    ASSERT_TRUE(service.Listening());
    SetHostVariable(service.Host());
    StartWindow();
    WriteFile(path, ReadFile(fixture("shortlinks8.txt")));
    ExpectQuestion(path, Answer::Yes);
    prompter_.Expect({BoxStyle::OkCritical, kTitle,
                      "The corpus with its resolved links could not be saved to " + path +
                          "_: the file no longer reads as it was loaded. The load goes on with the resolved links."});
    Load(path);
    prompter_.ExpectAllShown();
    EXPECT_FALSE(QFileInfo::exists(path + "_"));
    EXPECT_EQ(Links().size(), 10u);
    EXPECT_TRUE(Progress().endsWith(QStringLiteral("All done :)")));
}

// The host comes from QUILLMAP_EXPANSION_HOST, else from the first line of
// <configuration folder>/quillmap/expansion-host; a host that is not one is refused with a
// message naming where it was set, and the links stay as they are without a copy.
TEST_F(ShortLinksTest, WhereTheServiceHostIsSet) {
    auto service = StartService();
    const std::string hostFile = "<host file>";
    const struct {
        const char *name;
        const char *variable; // nullptr: not set; "@" stands for the service's host
        const char *file;     // nullptr: no file
        bool resolved;
        std::string refusal; // the message's text when the host is refused
    } cases[] = {
        {"the file's first line, trimmed", nullptr, "  @ \r\nsecond line\r\n", true, ""},
        {"a blank variable leaves the file", "  ", "@\n", true, ""},
        {"the variable wins over the file", "closed", "@", false, ""},
        {"a variable that is no host", "example.org/v2", "@", false,
         "The URL-expansion service host \"example.org/v2\" set in the environment variable QUILLMAP_EXPANSION_HOST "
         "is not a host name or address (optionally followed by \":\" and a port), so the links are loaded as they "
         "are."},
        {"a file line that is no host", nullptr, "http://expand.example.org\n", false,
         "The URL-expansion service host \"http://expand.example.org\" set in " + hostFile +
             " is not a host name or address (optionally followed by \":\" and a port), so the links are loaded as "
             "they are."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Renew();
        auto expand = [&](std::string s) {
            if (s == "closed") return ClosedHost();
            const size_t at = s.find('@');
            if (at != std::string::npos) s.replace(at, 1, service->Host());
            return s;
        };
        if (c.variable) SetHostVariable(expand(c.variable));
        if (c.file) SetHostFile(QByteArray::fromStdString(expand(c.file)));
        const size_t requestsBefore = service->RequestLines().size();
        StartWindow();
        const QString path = PutCorpus();
        ExpectQuestion(path, Answer::Yes);
        if (!c.refusal.empty()) {
            QString refusal = QString::fromStdString(c.refusal);
            refusal.replace(QStringLiteral("<host file>"), Dir("config") + QStringLiteral("/quillmap/expansion-host"));
            prompter_.Expect({BoxStyle::Ok, kTitle, refusal});
        }
        Load(path);
        prompter_.ExpectAllShown();
        EXPECT_EQ(Links(), reversed(c.resolved ? kResolvedLinks : kFileLinks));
        EXPECT_EQ(service->RequestLines().size() - requestsBefore, c.resolved ? expectedRequests().size() : 0u);
        EXPECT_EQ(QFileInfo::exists(path + "_"), c.refusal.empty());
    }
}

} // namespace
} // namespace quillmap::testing
