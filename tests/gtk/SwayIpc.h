// The tests' line to a sway compositor: its IPC socket (the i3 protocol
// that swaymsg speaks), over which a test runs sway's commands as a user's
// configuration or key bindings would, and reads back whether they matched
// a window. The object owns the connection; sway answers each message in
// order, so a command's answer also means that sway has handled everything
// that reached it before.
#pragma once

#include <string>

namespace quarrow::test {

class SwayIpc {
public:
    SwayIpc() = default;
    ~SwayIpc();
    SwayIpc(const SwayIpc&) = delete;
    SwayIpc& operator=(const SwayIpc&) = delete;

    // Connects to the socket at `path`; false with `error` set when it
    // cannot.
    bool connect(const std::string& path, std::string& error);
    bool connected() const { return m_socket >= 0; }

    // Runs a command line (commands separated by ',' or ';', with criteria
    // such as [app_id="..."]); whether every command succeeded. `answer`
    // gets sway's answer (JSON), which says why one did not: a criterion
    // that matched no window is "No matching node.".
    bool command(const std::string& line, std::string* answer = nullptr);
    // sway's answer to a query of its state by message type (4: the tree).
    std::string query(unsigned type);

private:
    bool exchange(unsigned type, const std::string& payload, std::string& reply);

    int m_socket = -1;
};

} // namespace quarrow::test
