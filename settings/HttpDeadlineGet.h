#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

namespace httplib {
class Client;
}

// The outcome of one GET: a status and body, or the reason none came.
struct HttpAnswer
{
    bool received = false;
    int status = 0;
    std::string body;
    std::string error;
};

// One GET whose whole exchange, from connect to the last byte, has one deadline: a site that
// sends its answer a byte at a time is cut off like a silent one. cancel() ends it from any
// thread.
class HttpDeadlineGet
{
public:
    HttpAnswer get(httplib::Client &client, const std::string &path,
                   std::chrono::milliseconds limit, std::size_t maxBytes);
    // Ends the running get at once, and every later one before it starts.
    void cancel();
    bool isCancelled() const { return cancelled; }

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::atomic<bool> cancelled{false};
};
