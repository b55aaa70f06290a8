#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An HTTP server on 127.0.0.1 that writes its answers byte for byte on plain sockets, so a test
// can misbehave in ways a real server library will not: silence, trickles, cut bodies, resets.
// Each connection runs the script on a thread of its own.
class ScriptedHttpServer
{
public:
    class Connection
    {
    public:
        // False once the client has gone or the server stops.
        bool send(const std::string &data);
        // Sends data a byte every interval.
        bool trickle(const std::string &data, std::chrono::milliseconds interval);
        // Stays silent until the client goes or the server stops.
        void holdOpen();
        // Ends the connection with a reset instead of a clean close.
        void reset();
        bool stopping() const;

        std::string request; // request line and headers
        std::string path;    // the request's path

    private:
        friend class ScriptedHttpServer;
        Connection(int fd, const std::atomic<bool> &stop);
        int fd;
        const std::atomic<bool> &stop;
    };
    using Script = std::function<void(Connection &)>;

    explicit ScriptedHttpServer(Script script);
    ~ScriptedHttpServer();

    int port() const { return m_port; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    std::string lastRequest();

private:
    void acceptLoop();
    void serve(int fd);

    Script m_script;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<int> m_open;
    std::vector<std::thread> m_connections;
    std::string m_lastRequest;
};
