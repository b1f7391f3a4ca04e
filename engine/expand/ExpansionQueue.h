// Expands a list of short links on a few worker threads ahead of a caller that takes the
// answers one by one, in list order.
#pragma once

#include "engine/Host.h"
#include "engine/expand/MiscFunctionsURL.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillmap {

// Every link is sent to the service once, by whichever worker is free, in list order; the
// answer of link k is element 0 of MiscFunctions::ExpandShortURL(link, False, False), the same
// whatever the number of workers. With no worker thread to be had the caller's thread sends
// each request itself when it takes the answer.
class ExpansionQueue {
public:
    ExpansionQueue(std::vector<std::string> links, ExpansionService service, unsigned workers = 4);
    // Hands out no further link and waits for the requests in flight (each ends within the
    // service's time-out).
    ~ExpansionQueue();
    ExpansionQueue(const ExpansionQueue &) = delete;
    ExpansionQueue &operator=(const ExpansionQueue &) = delete;

    size_t Size() const { return links_.size(); }
    // The long link of link k (k < Size()), waiting for it in short slices with the host's
    // yield between them.
    std::string Take(size_t k, Host &host);

private:
    void work();

    const std::vector<std::string> links_;
    const ExpansionService service_;
    std::mutex mutex_;
    std::condition_variable answered_;
    std::vector<std::optional<std::string>> answers_;
    size_t next_ = 0; // the next link no worker has taken yet
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

} // namespace quillmap
