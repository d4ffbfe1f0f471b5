#pragma once
// The user's own presets as files: the state chunk text under three header lines (name, category,
// author) in the user's preset folder, listed, saved, renamed, deleted and read back. Every write
// goes to a temporary file that reaches the disk before it replaces its target, so a preset is
// either its old or its new content, never half. A file that is not one of ours (truncated,
// binary, foreign text, too large) lists as unreadable and loads nothing. Names become file names
// only through presetFileStem, so a name from outside never changes which folder a write goes
// to. The favourite marks live in their own small file beside the presets, never in the chunk.
// User-interface thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zephyl {

// <user data folder>/Orvane/Zephyl/Presets (empty when the user data folder is unknown).
std::filesystem::path userPresetFolder();

constexpr const char* kPresetExtension = ".zphpreset";
// Larger files are not presets of ours and are not read.
constexpr size_t kMaxPresetFileBytes = 256 * 1024;
// Names, categories and authors are cut to this many characters.
constexpr size_t kMaxPresetNameChars = 48;

struct UserPreset {
    std::filesystem::path file;
    std::string name;     // from the file; the file's stem when unreadable
    std::string category;
    std::string author;
    std::string state;    // the chunk text; empty when unreadable
    bool readable = false;
};

// The file's text: "ZEPHYL PRESET 1", "Name: ", "Category: ", "Author: " lines, the chunk on one
// line, then "END" (a file cut short lacks it).
std::string presetFileText(std::string_view name, std::string_view category, std::string_view author,
                           std::string_view state);
// Reads a preset file's text; nullopt unless the header is ours and the chunk reads as a state.
std::optional<UserPreset> parsePresetFile(std::string_view bytes);

// A name as a file name stem: control characters, path separators and the characters Windows
// refuses become '_', leading and trailing dots and spaces go, reserved device names (CON, NUL,
// COM1, ...) get a leading '_', at most kMaxPresetNameChars characters. Empty when nothing is left.
std::string presetFileStem(std::string_view name);
// A name cleaned for the header line: no control characters, trimmed, cut.
std::string cleanPresetName(std::string_view name);

// The folder's presets (files with the extension, not folders), sorted by name without regard
// to case; unreadable ones included, flagged. An empty list when the folder does not exist.
std::vector<UserPreset> listUserPresets(const std::filesystem::path& folder);

enum class PresetWrite {
    Saved,
    InvalidName, // nothing of the name is usable as a file name
    Exists,      // another preset has the file name (and replacing was not asked for)
    Failed,      // the folder or the file could not be written; nothing changed
};

// Saves a state as a preset named `name` (the folder is made when missing). replace: an existing
// preset of that file name is replaced. The written file's path goes to *written when given.
PresetWrite saveUserPreset(const std::filesystem::path& folder, std::string_view name, std::string_view category,
                           std::string_view author, std::string_view state, bool replace,
                           std::filesystem::path* written = nullptr);
// Renames a preset: its header's name and its file name. The old file goes only once the new one
// is written; renaming to the same file name rewrites the header alone.
PresetWrite renameUserPreset(const std::filesystem::path& folder, const std::filesystem::path& file,
                             std::string_view newName, std::filesystem::path* written = nullptr);
// Deletes a preset file of the folder; false when it is not one or could not be removed.
bool deleteUserPreset(const std::filesystem::path& folder, const std::filesystem::path& file);

// Favourite marks ("factory:<index>" or "user:<file name>") in favourites.txt of the folder's
// parent; a missing or unreadable file is no favourites. Saving writes atomically; false on failure.
std::set<std::string> loadFavourites(const std::filesystem::path& presetFolder);
bool saveFavourites(const std::filesystem::path& presetFolder, const std::set<std::string>& favourites);

} // namespace zephyl
