#include "SwayIpc.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <regex>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quarrow::test {

namespace {

// Every message, both ways: the magic, the payload's length and the
// message's type (both in the machine's byte order), then the payload.
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr unsigned kRunCommand = 0;

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

SwayIpc::~SwayIpc()
{
    if (m_socket >= 0) ::close(m_socket);
}

bool SwayIpc::connect(const std::string& path, std::string& error)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        error = "sway's IPC socket path is too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0 || ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot connect to sway's IPC socket " + path + ": " + std::strerror(errno);
        if (m_socket >= 0) ::close(m_socket);
        m_socket = -1;
        return false;
    }
    return true;
}

bool SwayIpc::exchange(unsigned type, const std::string& payload, std::string& reply)
{
    if (m_socket < 0) return false;
    char header[sizeof kMagic + 8];
    std::memcpy(header, kMagic, sizeof kMagic);
    const uint32_t length = static_cast<uint32_t>(payload.size()), kind = type;
    std::memcpy(header + sizeof kMagic, &length, 4);
    std::memcpy(header + sizeof kMagic + 4, &kind, 4);
    if (!writeAll(m_socket, header, sizeof header) || !writeAll(m_socket, payload.data(), payload.size()) ||
        !readAll(m_socket, header, sizeof header) || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        return false;
    }
    uint32_t replyLength = 0;
    std::memcpy(&replyLength, header + sizeof kMagic, 4);
    reply.assign(replyLength, '\0');
    return readAll(m_socket, reply.data(), replyLength);
}

bool SwayIpc::command(const std::string& line, std::string* answer)
{
    std::string reply;
    const bool answered = exchange(kRunCommand, line, reply);
    if (answer) *answer = answered ? reply : "no answer from sway";
    // An answer is a list with one result a command; any that failed says
    // "success": false.
    static const std::regex failed(R"("success"\s*:\s*false)");
    return answered && reply.find("\"success\"") != std::string::npos && !std::regex_search(reply, failed);
}

std::string SwayIpc::query(unsigned type)
{
    std::string reply;
    return exchange(type, "", reply) ? reply : std::string();
}

} // namespace quarrow::test
