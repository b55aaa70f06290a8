/*
 * Implements the scripted loopback server. The constructor binds a listening socket on a free port
 * and starts an accepting thread. Each accepted socket gets a thread that reads the request head,
 * records it and runs the script. The destructor stops everything in a set order. Connection gives
 * the script raw sends, byte-by-byte trickles, silence and resets, each ending early once the
 * shared stop flag is set.
 */
#include "ScriptedHttpServer.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

ScriptedHttpServer::Connection::Connection(int fd, const std::atomic<bool> &stop)
    : fd(fd)
    , stop(stop)
{
}

bool ScriptedHttpServer::Connection::send(const std::string &data)
{
    size_t done = 0;
    while (done < data.size() && !stop) {
        // MSG_NOSIGNAL turns writing to a closed connection into an error return instead of
        // SIGPIPE. A stop mid-send returns false through the size check below.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return done == data.size();
}

bool ScriptedHttpServer::Connection::trickle(const std::string &data,
                                             std::chrono::milliseconds interval)
{
    for (char c : data) {
        if (!send(std::string(1, c)))
            return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

void ScriptedHttpServer::Connection::holdOpen()
{
    char buffer[4096];
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        // Polls in 50 ms steps so that a stop is seen. Readable data is drained, and a recv of 0
        // or less means the client left.
        if (poll(&p, 1, 50) > 0 && recv(fd, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

void ScriptedHttpServer::Connection::reset()
{
    // Lingering on with a zero time makes the later close send a reset instead of a normal close.
    const linger now{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
}

bool ScriptedHttpServer::Connection::stopping() const
{
    return stop;
}

ScriptedHttpServer::ScriptedHttpServer(Script script)
    : m_script(std::move(script))
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system choose a free port, which getsockname then reads back. Any failure
    // ends the test run.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        listen(m_listener, 16) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        qFatal("loopback server: %s", strerror(errno));
    m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    // Order matters. The flag comes first; shutting the listener then wakes accept, so the accept
    // thread ends and can be joined. Only then are open connections shut, waking any blocked recv,
    // and their threads joined.
    m_stopping = true;
    shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    close(m_listener);
    {
        std::lock_guard lock(m_mutex);
        for (int fd : m_open)
            shutdown(fd, SHUT_RDWR);
    }
    for (auto &t : m_connections)
        t.join();
}

std::string ScriptedHttpServer::lastRequest()
{
    std::lock_guard lock(m_mutex);
    return m_lastRequest;
}

void ScriptedHttpServer::acceptLoop()
{
    for (;;) {
        const int fd = accept(m_listener, nullptr, nullptr);
        // A connection accepted after the stop is closed unserved.
        if (fd < 0 || m_stopping) {
            if (fd >= 0)
                close(fd);
            return;
        }
        // The lock keeps m_open in step with finishing connection threads, which erase their fd
        // under the same lock.
        std::lock_guard lock(m_mutex);
        m_open.push_back(fd);
        m_connections.emplace_back([this, fd] {
            serve(fd);
            std::lock_guard lock(m_mutex);
            m_open.erase(std::find(m_open.begin(), m_open.end(), fd));
            close(fd);
        });
    }
}

void ScriptedHttpServer::serve(int fd)
{
    Connection connection(fd, m_stopping);
    char buffer[4096];
    // Reads until the blank line that ends the head; any body is not read.
    while (connection.request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        connection.request.append(buffer, size_t(n));
    }
    // The path is the text between the first two spaces. For example, "GET /model.zip HTTP/1.1"
    // gives "/model.zip".
    const size_t start = connection.request.find(' ') + 1;
    connection.path = connection.request.substr(start, connection.request.find(' ', start) - start);
    {
        std::lock_guard lock(m_mutex);
        m_lastRequest = connection.request;
    }
    m_script(connection);
}
