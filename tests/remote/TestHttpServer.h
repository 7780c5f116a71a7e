// A small HTTP server on 127.0.0.1 for the channel tests: a thread that serves one connection at a
// time, records each request and answers with the bytes the test gave it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <strings.h>
#include <thread>
#include <vector>

namespace tradeshell::remote::test {

struct THttpRequest {
    std::string Method;
    std::string Target; // the path, or the whole URL when the request came through as a proxy request
    std::string ContentType;
    std::string Body;
};

// A socket on 127.0.0.1 that is bound but does not listen: connecting to its port is refused.
class TRefusingPort {
public:
    TRefusingPort()
    {
        m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // sin_port is still 0, so the system picks a free port and getsockname reads back which
        // one. The order matters, as the port is known only after bind.
        if (m_socket < 0 || bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot bind a test socket");
        m_port = ntohs(address.sin_port);
    }
    ~TRefusingPort() { close(m_socket); }
    TRefusingPort(const TRefusingPort&) = delete;
    TRefusingPort& operator=(const TRefusingPort&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/bin"; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

class TTestHttpServer {
public:
    enum class EMode {
        Answer,             // reads the request and sends the configured answer
        CloseWithoutAnswer, // reads the request and closes the connection
        PlainHttpOnly,      // a plain HTTP server that a TLS client reaches by mistake
    };

    // The thread starts last, when the socket listens and all members exist, because Run uses them
    // at once. Clients may connect as soon as the constructor returns; the system queues them
    // until accept4 takes them.
    explicit TTestHttpServer(EMode mode = EMode::Answer) : m_mode(mode)
    {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listen, 8) != 0 || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot open the test server's socket");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }

    ~TTestHttpServer()
    {
        shutdown(m_listen, SHUT_RDWR); // wakes the blocked accept
        // The socket is closed only after the thread has ended, otherwise Run could call accept4
        // on a descriptor number already given to something else. join also waits for a connection
        // still being served.
        m_thread.join();
        close(m_listen);
    }

    TTestHttpServer(const TTestHttpServer&) = delete;
    TTestHttpServer& operator=(const TTestHttpServer&) = delete;

    // The scheme changes only the text of the URL; the server itself speaks plain HTTP whichever
    // is given.
    std::string Url(std::string_view scheme = "http", std::string_view path = "/bin") const
    {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port) + std::string(path);
    }

    // The answer to every following request.
    void SetAnswer(int status, std::string body)
    {
        std::lock_guard guard(m_lock);
        m_status = status;
        m_body = std::move(body);
    }

    std::vector<THttpRequest> Requests() const
    {
        std::lock_guard guard(m_lock);
        // A copy, so the caller can read it while the thread records more. Serve records before it
        // answers, hence a client that has its answer finds its request here.
        return m_requests;
    }

    // Counts connections as they are accepted, including those that end before a whole request has
    // arrived and so do not show up in Requests.
    int Connections() const { return m_connections.load(); }

private:
    void Run()
    {
        for (;;) {
            int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                if (errno == EINTR) continue;
                return;
            }
            ++m_connections;
            Serve(client);
            close(client);
        }
    }

    static bool SendAll(int socket, std::string_view data)
    {
        while (!data.empty()) {
            // send may take only part of the data, so the rest goes out in further rounds.
            // MSG_NOSIGNAL turns a closed connection into an error result instead of a SIGPIPE
            // that would end the test process.
            ssize_t sent = send(socket, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data.remove_prefix(size_t(sent));
        }
        return true;
    }

    static std::string HeaderValue(std::string_view head, std::string_view name)
    {
        size_t at = 0;
        while ((at = head.find("\r\n", at)) != std::string_view::npos) {
            at += 2;
            // The size check leaves room for the colon too, so head[at + name.size()] stays in
            // range. HTTP header names are case-insensitive, hence strncasecmp.
            if (head.size() - at > name.size() && strncasecmp(head.data() + at, name.data(), name.size()) == 0 &&
                head[at + name.size()] == ':') {
                size_t begin = head.find_first_not_of(' ', at + name.size() + 1);
                size_t end = head.find("\r\n", begin);
                return std::string(head.substr(begin, end - begin));
            }
        }
        return {};
    }

    void Serve(int client)
    {
        char buffer[65536];
        if (m_mode == EMode::PlainHttpOnly) {
            if (recv(client, buffer, sizeof buffer, 0) > 0)
                SendAll(client, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        std::string data;
        size_t headEnd;
        // The blank line may be split between two reads, so all the data so far is searched again
        // each time.
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            data.append(buffer, size_t(got));
        }
        // Keeps the line break of the last header, which HeaderValue needs to find the end of its
        // value.
        std::string_view head(data.data(), headEnd + 2);
        THttpRequest request;
        size_t space1 = head.find(' ');
        size_t space2 = head.find(' ', space1 + 1);
        request.Method = std::string(head.substr(0, space1));
        // For "POST /bin HTTP/1.1" the spaces are at 4 and 9, so 4 characters from position 5 on
        // give "/bin".
        request.Target = std::string(head.substr(space1 + 1, space2 - space1 - 1));
        request.ContentType = HeaderValue(head, "Content-Type");
        size_t length = std::strtoul(HeaderValue(head, "Content-Length").c_str(), nullptr, 10);
        // The reads above may already have taken in some or all of the body; the loop fetches only
        // what Content-Length says is left. Without that header the length is 0 and no more is
        // read.
        request.Body = data.substr(headEnd + 4);
        while (request.Body.size() < length) {
            ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) return;
            request.Body.append(buffer, size_t(got));
        }
        int status;
        std::string body;
        {
            // Released before the answer is sent, so a slow client cannot hold up SetAnswer or
            // Requests.
            std::lock_guard guard(m_lock);
            m_requests.push_back(std::move(request));
            status = m_status;
            body = m_body;
        }
        if (m_mode == EMode::CloseWithoutAnswer) return;
        SendAll(client, "HTTP/1.1 " + std::to_string(status) +
                            " Status\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }

    EMode m_mode;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_connections{0};
    mutable std::mutex m_lock;
    int m_status = 200;
    std::string m_body;
    std::vector<THttpRequest> m_requests;
};

} // namespace tradeshell::remote::test
