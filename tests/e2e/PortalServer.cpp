/*
 * Starts the test portal's Python server as a child process and reads back what its pages reported
 * by parsing the server's request log. start builds the command from the wrapper, the interpreter,
 * the server script and its options, with the certificate and key added only when setTls gave one.
 * It then polls every 20 ms for the port file, which the server writes once it listens, for at
 * most 20 s. requests pulls the GET paths out of the log, and reports keeps the /report? ones and
 * decodes the values of one name. start has to run first, because it is what sets the log path.
 */
#include "PortalServer.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/Files.h"

namespace quarrow::test {

namespace {

// Turns each %XX escape into its byte and copies every other character as it is, so "a%20b"
// becomes "a b" while "%zz" and a trailing "%4" stay unchanged. '+' is not turned into a space.
std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Steps past the two hex digits just consumed; the loop's own increment moves past the
            // '%'.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

bool PortalServer::start(const std::string& root, int port, std::string& error)
{
    // The log path is set on every start, so requests() and reports() read the log of the most
    // recent start.
    m_log = m_folder + "/portal.log";
    const std::string portFile = m_folder + "/portal.port";
    const std::string output = m_folder + "/portal.out";
    std::vector<std::string> command = m_wrapper;
    command.insert(command.end(), {QUARROW_E2E_PYTHON, QUARROW_E2E_PORTAL_SERVER, "--port", std::to_string(port),
                                   "--root", root, "--port-file", portFile, "--log", m_log});
    if (!m_certificate.empty()) {
        command.insert(command.end(), {"--certificate", m_certificate, "--key", m_key});
    }
    // The server's own output goes to portal.out, which is quoted in each error below.
    if (!m_process.start(command, output, -1, error)) {
        error = "the portal server cannot start: " + error;
        return false;
    }
    // The server writes its port once it listens.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The process state is checked before the deadline, so a server that dies at once is reported
    // with its output rather than as a timeout.
    while (!std::filesystem::exists(portFile)) {
        if (!m_process.running()) {
            error = "the portal server " + m_process.ending() + ": " + ReadFile(output);
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            // On a timeout the process is stopped so that it does not keep the port.
            m_process.stop();
            error = "the portal server did not listen within 20 s: " + ReadFile(output);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::vector<std::string> PortalServer::requests() const
{
    // A logged request reads: [date] "GET /path?query HTTP/1.1" 404 -
    std::vector<std::string> paths;
    std::istringstream log(ReadFile(m_log));
    std::string line;
    while (std::getline(log, line)) {
        // The offset of 5 skips the quote and "GET ", so the log line [d] "GET /report?a=1
        // HTTP/1.1" 200 - yields "/report?a=1". Lines without a GET, such as TLS handshake
        // failures, are skipped.
        const size_t start = line.find("\"GET ");
        if (start == std::string::npos) continue;
        const size_t end = line.find(" HTTP/", start);
        if (end == std::string::npos) continue;
        paths.push_back(line.substr(start + 5, end - start - 5));
    }
    return paths;
}

std::vector<std::string> PortalServer::reports(const std::string& name) const
{
    std::vector<std::string> values;
    const std::string prefix = "/report?";
    for (const std::string& path : requests()) {
        // rfind with position 0 matches the prefix only at the start of the path.
        if (path.rfind(prefix, 0) != 0) continue;
        std::istringstream query(path.substr(prefix.size()));
        std::string item;
        while (std::getline(query, item, '&')) {
            const size_t equals = item.find('=');
            // Only an exact name before '=' counts, and items without '=' are ignored. Each match
            // is kept, so repeated reports come back in log order: "/report?focus=userid&n=3"
            // asked for "focus" gives "userid".
            if (equals != std::string::npos && item.substr(0, equals) == name) {
                values.push_back(percentDecoded(item.substr(equals + 1)));
            }
        }
    }
    return values;
}

} // namespace quarrow::test
