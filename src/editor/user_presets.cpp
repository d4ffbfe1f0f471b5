/*
 * Stores plugin states as small text files, reads them back and keeps a list of favourite marks.
 * On saving, a name is cleaned, turned into a file stem and joined to the folder; the result must
 * lie directly inside that folder before the text is written to a temporary file and swapped in.
 * Reading checks the size, then the whole text, including a trial load of the state. Listing and
 * renaming share that reader, and renaming is a read, a save under the new name and a removal of
 * the old file.
 */
#include "editor/user_presets.h"

#include "core/state_chunk.h"
#include "protection/protection_os.h"
#include "services/os_services.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <system_error>

namespace zephyl {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "ZEPHYL PRESET 1\n";
// The leading newline ends the state's line, so the trailer is matched together with that line
// break.
constexpr std::string_view kTrailer = "\nEND\n";

// Going through char8_t makes the path read the bytes as UTF-8 whatever narrow encoding the system
// uses.
fs::path fromUtf8(std::string_view text) { return fs::path(std::u8string(text.begin(), text.end())); }

std::string toUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// At most `chars` UTF-8 characters of text.
std::string cutUtf8(std::string text, size_t chars) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes (10xxxxxx) are not counted, so the cut falls on the first byte of a
        // character and never inside one. A two-byte letter counts once: cutting "né!" to 2
        // characters keeps 3 bytes.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen++ == chars) {
            text.resize(i);
            break;
        }
    }
    return text;
}

std::string trimmed(std::string_view s, std::string_view what) {
    const size_t a = s.find_first_not_of(what);
    if (a == std::string_view::npos) return {};
    return std::string(s.substr(a, s.find_last_not_of(what) - a + 1));
}

bool isReservedDeviceName(std::string_view stem) {
    // Only the part before the first point counts, since Windows also reserves a device name
    // followed by an extension: "con.old" is compared as "CON".
    std::string base(stem.substr(0, stem.find('.')));
    base = trimmed(base, " ");
    for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* r : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (base == r) return true;
    return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '0' &&
           base[3] <= '9';
}

// A temporary name beside the target, unique for this process and save.
fs::path temporaryFor(const fs::path& target) {
    // The process id separates running processes and the counter separates saves within one. The
    // name ends in ".tmp", so a leftover is not listed as a preset.
    static std::atomic<unsigned> counter{0};
    fs::path t = target;
    t += "." + std::to_string(currentProcessId()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
    return t;
}

bool writeAtomically(const fs::path& target, const std::string& bytes) {
    const fs::path temporary = temporaryFor(target);
    // The replacement is tried only after the bytes are fully written. If either step fails the
    // temporary file is removed, and an error from that removal does not alter the result.
    if (writeFileDurably(temporary, bytes) && replaceFileAtomically(temporary, target)) return true;
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return false;
}

// Whether `file` names an entry directly inside `folder` (no other folder, no link out of it).
bool directlyInside(const fs::path& folder, const fs::path& file) {
    std::error_code e1, e2;
    // weakly_canonical resolves links and ".." and also accepts a file that does not exist yet, as
    // when saving a new preset. Both paths are resolved, so a folder reached through a link still
    // matches its own files.
    const fs::path a = fs::weakly_canonical(folder, e1);
    const fs::path b = fs::weakly_canonical(file, e2);
    return !e1 && !e2 && b.parent_path() == a;
}

std::optional<UserPreset> readPreset(const fs::path& file) {
    std::error_code error;
    // The size is checked before reading, so a huge file is never loaded into memory.
    const auto size = fs::file_size(file, error);
    if (error || size > kMaxPresetFileBytes) return std::nullopt;
    std::string bytes;
    if (!readFileShared(file, bytes)) return std::nullopt;
    std::optional<UserPreset> preset = parsePresetFile(bytes);
    if (preset) preset->file = file;
    return preset;
}

} // namespace

fs::path userPresetFolder() {
    const fs::path data = osServices().userDataFolder();
    if (data.empty()) return {};
    return data / L"Orvane" / L"Zephyl" / L"Presets";
}

std::string cleanPresetName(std::string_view name) {
    std::string out;
    for (const char c : name) {
        // Line breaks become spaces here, which keeps each header field on its own line. Bytes
        // from 0x80 up pass unchanged, so UTF-8 letters survive.
        const auto u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? ' ' : c;
    }
    return cutUtf8(trimmed(out, " "), kMaxPresetNameChars);
}

std::string presetFileStem(std::string_view name) {
    std::string out;
    for (const char c : cleanPresetName(name)) {
        const bool refused = std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        out += refused ? '_' : c;
    }
    // Points are trimmed as well as spaces: "a/b." becomes "a_b", and "..." leaves nothing, which
    // callers treat as an invalid name.
    out = trimmed(out, " .");
    if (out.empty()) return {};
    if (isReservedDeviceName(out)) out.insert(out.begin(), '_');
    return out;
}

std::string presetFileText(std::string_view name, std::string_view category, std::string_view author,
                           std::string_view state) {
    std::string text(kMagic);
    text += "Name: " + cleanPresetName(name) + "\n";
    text += "Category: " + cleanPresetName(category) + "\n";
    text += "Author: " + cleanPresetName(author) + "\n";
    // The state goes in as it is; it must be a single line, because parsePresetFile refuses one
    // with a line break.
    text += state;
    text += kTrailer; // a file cut short lacks it
    return text;
}

std::optional<UserPreset> parsePresetFile(std::string_view bytes) {
    if (bytes.substr(0, kMagic.size()) != kMagic) return std::nullopt;
    size_t at = kMagic.size();
    UserPreset p;
    // The three fields must come in exactly this order, and at moves past each line as it is
    // accepted.
    for (const auto& [key, field] : {std::pair{std::string_view("Name: "), &p.name},
                                     {std::string_view("Category: "), &p.category},
                                     {std::string_view("Author: "), &p.author}}) {
        const size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos || bytes.substr(at, key.size()) != key) return std::nullopt;
        *field = cleanPresetName(bytes.substr(at + key.size(), end - at - key.size()));
        at = end + 1;
    }
    std::string_view rest = bytes.substr(at);
    // The length is compared first, because the subtraction would wrap round for a rest shorter
    // than the trailer.
    if (rest.size() < kTrailer.size() || rest.substr(rest.size() - kTrailer.size()) != kTrailer) return std::nullopt;
    std::string state(rest.substr(0, rest.size() - kTrailer.size()));
    if (state.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    PluginState scratch;
    // The state is loaded into a throwaway object, so a preset is marked readable only when its
    // chunk really loads, and no live state is touched.
    if (p.name.empty() || state.empty() || readStateChunk(state.data(), state.size(), scratch) != ChunkRead::Loaded)
        return std::nullopt;
    p.state = std::move(state);
    p.readable = true;
    return p;
}

std::vector<UserPreset> listUserPresets(const fs::path& folder) {
    std::vector<UserPreset> list;
    std::error_code error;
    // A folder that is missing or fails midway ends the loop without throwing; presets gathered so
    // far are kept.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path file = it->path();
        std::error_code e;
        if (file.extension() != kPresetExtension || !it->is_regular_file(e)) continue;
        if (std::optional<UserPreset> p = readPreset(file)) {
            list.push_back(std::move(*p));
        } else {
            // The file path is kept and readable stays false, so the entry can still be shown and
            // deleted.
            UserPreset bad;
            bad.file = file;
            bad.name = cutUtf8(toUtf8(file.stem()), kMaxPresetNameChars);
            list.push_back(std::move(bad));
        }
    }
    const auto key = [](const UserPreset& p) {
        std::string k = p.name;
        for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return k;
    };
    std::sort(list.begin(), list.end(), [&](const UserPreset& a, const UserPreset& b) {
        // Names that differ only in case compare equal and are then ordered by path, which keeps
        // the order the same from one listing to the next.
        return key(a) != key(b) ? key(a) < key(b) : a.file < b.file;
    });
    return list;
}

PresetWrite saveUserPreset(const fs::path& folder, std::string_view name, std::string_view category,
                           std::string_view author, std::string_view state, bool replace, fs::path* written) {
    const std::string stem = presetFileStem(name);
    if (stem.empty() || folder.empty()) return PresetWrite::InvalidName;
    std::error_code error;
    // The error is not checked here, since a folder that could not be made shows up as a failed
    // write below.
    fs::create_directories(folder, error);
    const fs::path target = folder / fromUtf8(stem + kPresetExtension);
    if (!directlyInside(folder, target)) return PresetWrite::InvalidName;
    // Different names can share a file: "a:b" and "a?b" both become "a_b", so the second is
    // reported as existing unless replacing was asked for.
    if (!replace && fs::exists(target, error)) return PresetWrite::Exists;
    if (!writeAtomically(target, presetFileText(name, category, author, state))) return PresetWrite::Failed;
    if (written) *written = target;
    return PresetWrite::Saved;
}

PresetWrite renameUserPreset(const fs::path& folder, const fs::path& fileAsked, std::string_view newName,
                             fs::path* written) {
    const fs::path file = fileAsked; // `written` may be the caller's same path
    if (!directlyInside(folder, file)) return PresetWrite::Failed;
    const std::optional<UserPreset> preset = readPreset(file);
    if (!preset) return PresetWrite::Failed;
    const std::string stem = presetFileStem(newName);
    if (stem.empty()) return PresetWrite::InvalidName;
    const fs::path target = folder / fromUtf8(stem + kPresetExtension);
    std::error_code error;
    // True when the new name leads to the very file being renamed, for example after changing only
    // the case on a file system that ignores it. It is passed on as the replace flag, so a preset
    // may overwrite itself but not another one, and it also keeps the file from being removed
    // afterwards.
    const bool same = fs::equivalent(target, file, error) && !error;
    const PresetWrite w =
        saveUserPreset(folder, newName, preset->category, preset->author, preset->state, same, written);
    if (w != PresetWrite::Saved) return w;
    if (!same) fs::remove(file, error); // the new file holds the preset; an old copy left is no loss
    return PresetWrite::Saved;
}

bool deleteUserPreset(const fs::path& folder, const fs::path& file) {
    // The extension check keeps other files in the folder from being deleted through this call.
    if (file.extension() != kPresetExtension || !directlyInside(folder, file)) return false;
    std::error_code error;
    // A file that is already gone also gives false, as remove reports whether it deleted
    // something.
    return fs::remove(file, error) && !error;
}

std::set<std::string> loadFavourites(const fs::path& presetFolder) {
    std::set<std::string> marks;
    const fs::path file = presetFolder.parent_path() / L"favourites.txt";
    std::error_code error;
    std::string bytes;
    if (fs::file_size(file, error) > kMaxPresetFileBytes || error || !readFileShared(file, bytes)) return marks;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find('\n', at);
        // A last line without a newline still counts; at then passes the end and the loop stops.
        if (end == std::string::npos) end = bytes.size();
        const std::string line = trimmed(std::string_view(bytes).substr(at, end - at), " \r\t");
        // Lines with neither prefix are skipped, and repeated marks collapse in the set.
        if (line.rfind("factory:", 0) == 0 || line.rfind("user:", 0) == 0) marks.insert(line);
        at = end + 1;
    }
    return marks;
}

bool saveFavourites(const fs::path& presetFolder, const std::set<std::string>& favourites) {
    // An empty path has an empty parent, so the file would otherwise land in the working
    // directory.
    if (presetFolder.empty()) return false;
    std::error_code error;
    fs::create_directories(presetFolder.parent_path(), error);
    std::string text;
    // The set is sorted, so equal marks produce the same text on every save.
    for (const std::string& f : favourites) text += f + "\n";
    return writeAtomically(presetFolder.parent_path() / L"favourites.txt", text);
}

} // namespace zephyl
