#include "HttpDeadlineGet.h"

#include <httplib.h>

#include <thread>

HttpAnswer HttpDeadlineGet::get(httplib::Client &client, const std::string &path,
                                std::chrono::milliseconds limit, std::size_t maxBytes)
{
    using Clock = std::chrono::steady_clock;
    HttpAnswer answer;
    if (cancelled) {
        answer.error = "Canceled";
        return answer;
    }
    const auto deadline = Clock::now() + limit;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(limit - seconds);
    client.set_connection_timeout(seconds.count(), micros.count());

    // The library's time-outs cover one pause each; the watchdog shuts the socket at the
    // deadline, and again until the request has seen it (a stop before the request has its
    // socket is lost).
    bool done = false;
    bool stopped = false; // a body ended by closing the connection looks complete after a stop
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        while (!done) {
            if (cancelled || Clock::now() >= deadline) {
                stopped = true;
                lock.unlock();
                client.stop();
                lock.lock();
                wake.wait_for(lock, std::chrono::milliseconds(50));
            } else {
                wake.wait_until(lock, deadline);
            }
        }
    });

    bool tooLong = false;
    const auto result = client.Get(path, [&](const char *data, std::size_t length) {
        answer.body.append(data, length);
        tooLong = answer.body.size() > maxBytes;
        return !tooLong && !cancelled && Clock::now() < deadline;
    });
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    wake.notify_all();
    watchdog.join();

    if (cancelled) {
        answer.error = "Canceled";
    } else if (tooLong) {
        answer.error = "Answer longer than " + std::to_string(maxBytes) + " bytes";
    } else if (stopped || (!result && Clock::now() >= deadline)) {
        answer.error = "No complete answer within " + std::to_string(limit.count()) + " ms";
    } else if (!result) {
        answer.error = httplib::to_string(result.error());
    } else {
        answer.received = true;
        answer.status = result->status;
    }
    return answer;
}

void HttpDeadlineGet::cancel()
{
    {
        std::lock_guard lock(mutex);
        cancelled = true;
    }
    wake.notify_all();
}
