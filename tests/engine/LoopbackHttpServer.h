// A small HTTP server on 127.0.0.1 for the tests of the expansion client: a thread of its own
// answers each request with the reply a handler gives for its target, one connection at a
// time, for a bounded number of requests and a bounded time.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillmap::testing {

class LoopbackHttpServer {
public:
    struct Reply {
        Reply(int status_ = 200, std::string body_ = {}, std::chrono::milliseconds delay_ = {})
            : status(status_), body(std::move(body_)), delay(delay_) {}
        int status;  // 0: the connection is closed without an answer
        std::string body;
        std::chrono::milliseconds delay; // before answering; cut short when the client leaves
    };
    using Handler = std::function<Reply(const std::string &target)>;

    explicit LoopbackHttpServer(Handler handler, int maxRequests = 64,
                                std::chrono::milliseconds lifetime = std::chrono::seconds(20))
        : handler_(std::move(handler)), maxRequests_(maxRequests),
          deadline_(std::chrono::steady_clock::now() + lifetime) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
            if (listener_ >= 0) ::close(listener_);
            listener_ = -1;
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~LoopbackHttpServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    bool Listening() const { return listener_ >= 0; }
    uint16_t Port() const { return port_; }
    // "127.0.0.1:" and the port.
    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    // The request lines received so far ("GET /v2/expand?url=... HTTP/1.1"), in arrival order.
    std::vector<std::string> RequestLines() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return requestLines_;
    }

    // A loopback port that nothing listens on (bound, then let go).
    static uint16_t ClosedPort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        uint16_t port = 9;
        if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
            ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (s >= 0) ::close(s);
        return port;
    }

    // The client must reach 127.0.0.1 directly, never through a proxy of the environment.
    static void ClearProxySettings() {
        for (const char *name : {"http_proxy", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    }

    // The XML reply of the service: each element present holds its value in a CDATA section.
    static std::string ExpansionXml(const char *longUrl, const char *title = nullptr,
                                    const char *keywords = nullptr) {
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response>\n";
        auto element = [&xml](const char *name, const char *value) {
            if (value) xml += std::string("  <") + name + "><![CDATA[" + value + "]]></" + name + ">\n";
        };
        element("long-url", longUrl);
        element("title", title);
        element("meta-keywords", keywords);
        return xml + "</response>\n";
    }

private:
    bool expired() const { return stop_ || std::chrono::steady_clock::now() >= deadline_; }

    void run() {
        int served = 0;
        while (served < maxRequests_ && !expired()) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) continue;
            serve(connection);
            ::close(connection);
            ++served;
        }
    }

    // Reads the request head (at most 64 KiB, for at most two seconds) and answers it.
    void serve(int connection) {
        std::string head;
        const auto readUntil = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && !expired() &&
               std::chrono::steady_clock::now() < readUntil) {
            pollfd p{connection, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            head.append(buffer, static_cast<size_t>(got));
        }
        const std::string line = head.substr(0, head.find("\r\n"));
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            requestLines_.push_back(line);
        }
        const size_t firstBlank = line.find(' ');
        const size_t secondBlank = line.find(' ', firstBlank + 1);
        const std::string target = firstBlank == std::string::npos
                                       ? std::string()
                                       : line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
        const Reply reply = handler_(target);

        // Waits out the delay unless the client gives up first (its end of the connection closes).
        const auto answerAt = std::chrono::steady_clock::now() + reply.delay;
        while (std::chrono::steady_clock::now() < answerAt && !expired()) {
            pollfd p{connection, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                char probe;
                if (::recv(connection, &probe, 1, MSG_PEEK) <= 0) return;
            }
        }
        if (reply.status == 0) return;
        const std::string text = "HTTP/1.1 " + std::to_string(reply.status) + " Scripted\r\n" +
                                 "Content-Type: text/xml\r\nContent-Length: " + std::to_string(reply.body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + reply.body;
        size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = ::send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<size_t>(n);
        }
    }

    Handler handler_;
    const int maxRequests_;
    const std::chrono::steady_clock::time_point deadline_;
    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requestLines_;
    std::thread thread_;
};

} // namespace quillmap::testing
