// https:// against a TLS server in the test with a self-signed certificate made for 127.0.0.1:
// the channel trusts it only when it is given as CaFile, and only for the name it was made for.
#include "WireBytes.h"

#include "tradeshell/remote/BinaryMessage.h"
#include "tradeshell/remote/HttpChannel.h"
#include "tradeshell/remote/RemoteErrors.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tradeshell::remote {
namespace {

using namespace test;

namespace fs = std::filesystem;

// Creates a key and a self-signed certificate in memory, serves them from a TLS server thread on
// the loopback address, and lets the HTTP channel connect with different CA files. The certificate
// is also written to a temporary folder, because the channel takes it as a file. The server counts
// connections when it accepts them but stores requests only after a handshake, which lets the
// tests show that a refused certificate stopped the request itself. The test thread reads that
// state while the server thread may be writing it, so it is atomic or locked. OpenSSL objects are
// held in smart pointers that free them through these overloads.
struct TOpenSslFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
// The pointer type selects the matching overload above, so a further OpenSSL type needs only its
// own free function there. unique_ptr does not call the deleter for null.
template <class T>
using TOpenSslPtr = std::unique_ptr<T, TOpenSslFree>;

// Throws because it also serves constructors, where the ASSERT macros cannot be used. Callers make
// the OpenSSL and socket calls inside the argument, so removing a Require would remove the step as
// well as its check.
void Require(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

// A P-256 key and a self-signed certificate for it, valid for the next day, for the one name
// subjectAltName names.
struct TSelfSigned {
    TOpenSslPtr<EVP_PKEY> key;
    TOpenSslPtr<X509> certificate;

    explicit TSelfSigned(const char* subjectAltName)
    {
        key.reset(EVP_EC_gen("P-256"));
        Require(key != nullptr, "EVP_EC_gen");
        certificate.reset(X509_new());
        X509* x = certificate.get();
        // The field counts from zero, so 2 means X.509 version 3, the version that allows the
        // subjectAltName extension.
        Require(x && X509_set_version(x, 2) == 1, "X509_set_version");
        Require(ASN1_INTEGER_set(X509_get_serialNumber(x), 1) == 1, "serial number");
        // Valid from 3600 seconds, one hour, before now until 86400 seconds, one day, after it.
        // The hour in the past tolerates small differences between clocks.
        Require(X509_gmtime_adj(X509_getm_notBefore(x), -3600) && X509_gmtime_adj(X509_getm_notAfter(x), 86400),
                "validity");
        X509_NAME* name = X509_get_subject_name(x);
        // The common name is not a host name, so a match with the address can only come from the
        // subjectAltName.
        Require(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                           reinterpret_cast<const unsigned char*>("tradeshell test server"), -1, -1,
                                           0) == 1,
                "subject");
        // Issuer and subject are the same, which is what makes the certificate self-signed and
        // lets it serve as its own CA file.
        Require(X509_set_issuer_name(x, name) == 1, "issuer");
        Require(X509_set_pubkey(x, key.get()) == 1, "X509_set_pubkey");
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, x, x, nullptr, nullptr, 0);
        TOpenSslPtr<X509_EXTENSION> san(X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, subjectAltName));
        // X509_add_ext stores a copy, so the extension made here is still ours and is freed by its
        // pointer.
        Require(san && X509_add_ext(x, san.get(), -1) == 1, "subjectAltName");
        // Must come last, because the signature covers everything set before it. X509_sign returns
        // the length of the signature, hence the test for more than 0 instead of 1.
        Require(X509_sign(x, key.get(), EVP_sha256()) > 0, "X509_sign");
    }

    std::string CertificatePem() const
    {
        TOpenSslPtr<BIO> bio(BIO_new(BIO_s_mem()));
        Require(bio && PEM_write_bio_X509(bio.get(), certificate.get()) == 1, "PEM_write_bio_X509");
        char* data = nullptr;
        long size = BIO_get_mem_data(bio.get(), &data);
        // The data belongs to the BIO, which is freed on return, so it has to be copied out.
        return std::string(data, size_t(size));
    }
};

// A folder for the certificate files, removed with them.
class TCertificateFolder {
public:
    TCertificateFolder()
    {
        // mkdtemp replaces the six X characters in place, so it needs a writable string, and the
        // path may only be taken from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "tradeshell-tls-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
        m_path = pattern;
    }
    ~TCertificateFolder()
    {
        // With an error code remove_all reports a failure there instead of throwing, which a
        // destructor must not do.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Two copies would both remove the same folder.
    TCertificateFolder(const TCertificateFolder&) = delete;
    TCertificateFolder& operator=(const TCertificateFolder&) = delete;

    std::string Write(const std::string& name, const std::string& text) const
    {
        std::string path = (m_path / name).string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        Require(bool(out), "writing a certificate file");
        // The stream is closed on return, before the caller can pass the path on.
        return path;
    }

private:
    fs::path m_path;
};

// An HTTPS server on 127.0.0.1 with the given certificate: a thread that takes one connection at a
// time, and after a completed handshake reads one POST and answers it with the given body.
class TTlsServer {
public:
    TTlsServer(const TSelfSigned& identity, std::string answer) : m_answer(std::move(answer))
    {
        m_context.reset(SSL_CTX_new(TLS_server_method()));
        // The context takes its own references to the certificate and the key.
        Require(m_context && SSL_CTX_use_certificate(m_context.get(), identity.certificate.get()) == 1 &&
                    SSL_CTX_use_PrivateKey(m_context.get(), identity.key.get()) == 1,
                "server context");
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in the address is still 0, so the system picks a free one and getsockname
        // writes it back. Listening starts before the constructor returns, so a client can connect
        // at once, even if the thread has not reached accept.
        Require(m_listen >= 0 && bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    listen(m_listen, 8) == 0 &&
                    getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) == 0,
                "the server's socket");
        m_port = ntohs(address.sin_port);
        // Started in the body, when all members exist. m_thread is declared before the counter,
        // the lock and the request list, so starting it in the initialiser list would let Run()
        // use them before they were constructed.
        m_thread = std::thread([this] { Run(); });
    }
    ~TTlsServer()
    {
        shutdown(m_listen, SHUT_RDWR); // wakes the blocked accept
        m_thread.join();
        // Closed only after the join: closing earlier would free the descriptor number for reuse
        // while the thread could still be accepting on it.
        close(m_listen);
    }
    TTlsServer(const TTlsServer&) = delete;
    TTlsServer& operator=(const TTlsServer&) = delete;

    std::string Url(std::string_view host) const
    {
        return "https://" + std::string(host) + ":" + std::to_string(m_port) + "/bin";
    }
    // Counts accepted TCP connections, including those whose handshake failed.
    int Connections() const { return m_connections.load(); }
    // The bodies of the requests that came through a completed handshake.
    std::vector<std::string> Requests() const
    {
        std::lock_guard guard(m_lock);
        return m_requests;
    }

private:
    void Run()
    {
        // A client that drops the connection must not end the test process with SIGPIPE; the signal
        // of a failed write goes to the writing thread, so blocking it here is enough.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (;;) {
            int client = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                // An interrupted accept is tried again. Any other error ends the thread, and that
                // is also how the shutdown in the destructor stops it.
                if (errno == EINTR) continue;
                return;
            }
            // Counted before the handshake, so that a client which refuses the certificate is
            // still seen to have reached the server.
            ++m_connections;
            // A client that stalls mid-handshake cannot hold the server (and the test) for long.
            timeval limit{10, 0};
            setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            // Serve() frees its TLS session before returning, so the descriptor is no longer in
            // use when it is closed. SSL_set_fd leaves closing it to the caller.
            Serve(client);
            close(client);
        }
    }

    void Serve(int client)
    {
        TOpenSslPtr<SSL> ssl(SSL_new(m_context.get()));
        if (!ssl || SSL_set_fd(ssl.get(), client) != 1) return;
        if (SSL_accept(ssl.get()) != 1) {
            ERR_clear_error(); // the client refused the certificate: nothing to serve
            return;
        }
        std::string body;
        if (ReadRequest(ssl.get(), body)) {
            {
                // Stored before the answer is written: once the client has its answer, Requests()
                // is sure to contain the request.
                std::lock_guard guard(m_lock);
                m_requests.push_back(body);
            }
            std::string response = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                                   std::to_string(m_answer.size()) + "\r\nConnection: close\r\n\r\n" + m_answer;
            SSL_write(ssl.get(), response.data(), int(response.size()));
            SSL_shutdown(ssl.get());
        }
        // OpenSSL keeps its error queue per thread, and this thread goes on to the next client, so
        // errors left here could be mistaken for that client's.
        ERR_clear_error();
    }

    static bool ReadRequest(SSL* ssl, std::string& body)
    {
        std::string data;
        char buffer[16384];
        size_t headEnd;
        // The header may arrive in several pieces, so the search is repeated after each read until
        // the blank line is there.
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            int got = SSL_read(ssl, buffer, sizeof buffer);
            // Zero or less covers a closed connection, an error and the ten-second receive limit
            // alike; the request is then dropped without an answer.
            if (got <= 0) return false;
            data.append(buffer, size_t(got));
        }
        size_t length = 0;
        // Keeps the line break that ends the last header line but not the blank line after it.
        const std::string head = data.substr(0, headEnd + 2);
        // Steps from line break to line break. The name is compared together with the break before
        // it, so it matches only at the start of a line, and "X-Content-Length:" does not count.
        // Case is ignored, as HTTP header names require. Without the header the length stays 0 and
        // no more is read.
        for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
            static constexpr std::string_view kLength = "\r\nContent-Length:";
            if (strncasecmp(head.c_str() + at, kLength.data(), kLength.size()) == 0)
                length = std::strtoul(head.c_str() + at + kLength.size(), nullptr, 10);
        }
        // Part of the body may have come with the header. With the blank line found at 100 and 130
        // bytes read, the body starts at 104 and already has 26 bytes.
        body = data.substr(headEnd + 4);
        while (body.size() < length) {
            int got = SSL_read(ssl, buffer, sizeof buffer);
            if (got <= 0) return false;
            body.append(buffer, size_t(got));
        }
        return true;
    }

    const std::string m_answer;
    TOpenSslPtr<SSL_CTX> m_context;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<int> m_connections{0};
    // Guards m_requests; mutable so that the const Requests() can lock it.
    mutable std::mutex m_lock;
    std::vector<std::string> m_requests;
};

constexpr int kCurlPeerFailedVerification = 60; // CURLE_PEER_FAILED_VERIFICATION
constexpr int kCurlCaCertBadFile = 77;          // CURLE_SSL_CACERT_BADFILE: no system store to read

class HttpsVerification : public ::testing::Test {
protected:
    HttpsVerification()
        : m_server(m_identity, Message(kAnswer, "DataService", "ClientLog", {BoolParam("Result", true)})),
          m_caFile(m_folder.Write("server.pem", m_identity.CertificatePem()))
    {
    }

    // A ClientLog call through a fresh channel; the time limits only stop a hang.
    void Dispatch(const std::string& url, const std::string& caFile)
    {
        // A new channel for each call means that no case can reuse a connection or the trust
        // settings of an earlier one.
        THttpChannelOptions options;
        options.Url = url;
        options.CaFile = caFile;
        options.ConnectTimeoutMs = 10000;
        options.TimeoutMs = 30000;
        THttpChannel channel(options);
        m_message.InitializeRequest(channel, "BusinessServerLibrary", "DataService", "ClientLog");
        m_message.WriteString("STATE", "OK");
        m_message.Finalize();
        channel.Dispatch(m_message);
    }

    // The order of these members matters, as they are initialised in it: the server needs the
    // identity, and the CA file needs both the identity and the folder. Destruction runs the other
    // way, so the server thread has ended before the identity goes.
    TSelfSigned m_identity{"IP:127.0.0.1"};
    TCertificateFolder m_folder;
    TTlsServer m_server;
    const std::string m_caFile;
    TBinaryMessage m_message;
};

TEST_F(HttpsVerification, TrustsTheServerWhenItsCertificateIsTheCaFile)
{
    Dispatch(m_server.Url("127.0.0.1"), m_caFile);

    bool result = false;
    m_message.ReadBoolean("Result", result);
    EXPECT_TRUE(result);
    EXPECT_EQ(m_message.ChannelAttributes().at("HttpStatus"), "200");
    // The comparison covers the exact bytes and the number of requests: one, equal to a message
    // built independently of the channel.
    EXPECT_EQ(m_server.Requests(),
              std::vector<std::string>{Message(kRequest, "DataService", "ClientLog", {StringParam("STATE", "OK")})});
}

TEST_F(HttpsVerification, RefusesACertificateItCannotVerifyBeforeSendingAnything)
{
    // Since the name matches, only the key can be the reason for refusing the server in the second
    // case.
    TSelfSigned stranger("IP:127.0.0.1"); // same name, another key
    const std::string strangerFile = m_folder.Write("stranger.pem", stranger.CertificatePem());
    struct {
        const char* label;
        std::string url, caFile;
        // The case without a CA file allows two codes, because the result depends on whether the
        // machine has a system store that can be read.
        std::vector<int> curlCodes;
    } const cases[] = {
        // The system's store does not know a self-signed certificate.
        {"no CaFile", m_server.Url("127.0.0.1"), "", {kCurlPeerFailedVerification, kCurlCaCertBadFile}},
        {"CaFile of another certificate", m_server.Url("127.0.0.1"), strangerFile, {kCurlPeerFailedVerification}},
        // Trusted certificate, wrong name: it was made for IP:127.0.0.1 only.
        {"host name not in the certificate", m_server.Url("localhost"), m_caFile, {kCurlPeerFailedVerification}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            Dispatch(c.url, c.caFile);
            ADD_FAILURE() << "no exception";
        } catch (const ERemoteTransport& e) {
            EXPECT_NE(std::find(c.curlCodes.begin(), c.curlCodes.end(), e.CurlCode()), c.curlCodes.end())
                << e.CurlCode() << ": " << e.what();
            // The failure comes during the handshake, before any HTTP response could bring a
            // status.
            EXPECT_EQ(e.HttpStatus(), 0);
        }
    }
    // Without this, a case that never got as far as the server would look like a refused
    // certificate. It also shows that each case made just one connection.
    EXPECT_EQ(m_server.Connections(), 3); // each case reached the server
    EXPECT_TRUE(m_server.Requests().empty()) << "a request went out over an unverified connection";
}

} // namespace
} // namespace tradeshell::remote
