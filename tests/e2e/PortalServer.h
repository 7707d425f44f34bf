// The test portal on loopback: tools/demo-portal-server.py serving the
// pages of tests/e2e/portal on the one port the end-to-end launcher was
// built for, logging every request. The pages report what they see as
// requests for /report?<name>=<value>&n=<count>, so the log is how a test
// reads what happened inside the page. The object owns the server process
// and ends it.
#pragma once

#include "ChildProcess.h"

#include <string>
#include <vector>

namespace quarrow::test {

class PortalServer {
public:
    // `folder` keeps the server's log and port file.
    explicit PortalServer(std::string folder) : m_folder(std::move(folder)) {}

    // Serves `root` on 127.0.0.1:`port`; false with `error` set when the
    // server does not start (for instance when the port is taken).
    bool start(const std::string& root, int port, std::string& error);
    // For the next start: serve over TLS with this certificate chain and
    // key (PEM files). A failed handshake shows in the log as a line
    // "TLS handshake failed: <reason>".
    void setTls(const std::string& certificate, const std::string& key)
    {
        m_certificate = certificate;
        m_key = key;
    }
    // For the next start: run the server through this command (the
    // server's own command is appended to it), which must end by running
    // it in its own place (exec): `ip netns exec <name>`, say, to serve a
    // network namespace's loopback.
    void setWrapper(std::vector<std::string> wrapper) { m_wrapper = std::move(wrapper); }
    void stop() { m_process.stop(); }

    // The paths (with their queries) of every request so far, in order.
    std::vector<std::string> requests() const;
    // The values reported under `name` so far, in order, percent-decoded.
    std::vector<std::string> reports(const std::string& name) const;

    const std::string& logPath() const { return m_log; }

private:
    std::string m_folder;
    std::string m_log;
    std::string m_certificate;
    std::string m_key;
    std::vector<std::string> m_wrapper;
    ChildProcess m_process;
};

} // namespace quarrow::test
