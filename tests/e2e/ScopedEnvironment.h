// Changes to the test program's environment that last for one scope: a
// process the tests start takes a copy of the environment, so the changes
// are made right before it starts and undone right after, and nothing else
// the test starts carries them.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarrow::test {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const char* name, const std::string& value)
    {
        keep(name);
        setenv(name, value.c_str(), 1);
    }
    void unset(const char* name)
    {
        keep(name);
        unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // Undone in reverse, so that a variable changed twice ends as it was.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) {
                setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                unsetenv(it->first.c_str());
            }
        }
    }

private:
    void keep(const char* name)
    {
        const char* old = getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace quarrow::test
