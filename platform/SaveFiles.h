#pragma once
// The save-file library of one device profile: named save files, each a set of texts under keys.
// A save is on the device, whole, when SaveText returns; a crash in the middle of it leaves the
// file as it was before. A file that cannot be read counts as empty (with one error line) and
// stays on the device untouched until a value is saved into it.

#include <string>
#include <string_view>

namespace platform {

class SaveFiles {
public:
    virtual ~SaveFiles() = default;

    virtual bool KeyExists(std::string_view file, std::string_view key) = 0;
    /// The text under `key`, or `fallback` when the file or the key is missing.
    virtual std::string LoadText(std::string_view file, std::string_view key, std::string_view fallback = "") = 0;
    /// Stores `text` under `key`. False, with one error line and nothing changed, when the file
    /// name is not a plain name (letters, digits, space, '_', '-', '.'; not starting with '.'),
    /// the text is not valid UTF-8, or the device refuses the write.
    virtual bool SaveText(std::string_view file, std::string_view key, std::string_view text) = 0;
    /// Removes the whole file; a missing file is no error.
    virtual void DeleteFile(std::string_view file) = 0;
};

}  // namespace platform
