#pragma once
// A shared list of what happened, in order, for tests to assert on.

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport {

struct Recorder {
    std::vector<std::string> entries;
    void Add(std::string entry) { entries.push_back(std::move(entry)); }
    std::size_t Count(const std::string& entry) const {
        return static_cast<std::size_t>(std::count(entries.begin(), entries.end(), entry));
    }
    /// Index of the first entry equal to `entry`, or -1.
    int IndexOf(const std::string& entry) const {
        auto it = std::find(entries.begin(), entries.end(), entry);
        return it == entries.end() ? -1 : static_cast<int>(it - entries.begin());
    }
    void Clear() { entries.clear(); }
};

}  // namespace testsupport
