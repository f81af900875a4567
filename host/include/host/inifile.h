#pragma once
/// \file Initialization files: "[section]" header lines followed by
/// "key=value" lines. Section names and keys compare without regard to case;
/// names and values are trimmed of surrounding blanks; lines starting with ';'
/// or '#' are comments; CRLF and LF line ends both read, and a file keeps its
/// own when rewritten. Writing keeps every other line of the file as it was,
/// and replaces the file as a whole (a temporary file renamed over it), so
/// a failed or interrupted write leaves the old file intact.

#include <string>
#include <utility>
#include <vector>

/// The key and value lines of one section, in file order.
using IniEntries = std::vector<std::pair<std::string, std::string>>;

/// The value of `key` in `section` of `file`, or `def` when the file, the
/// section or the key is missing.
std::string IniGetString(const std::string& section, const std::string& key,
                         const std::string& def, const std::string& file);

/// Sets `key` in `section` of `file` to `value`, creating the file, the
/// section or the key as needed. False when the file cannot be written or
/// the text would not read back (an empty key, a key with '=', a line break).
bool IniWriteString(const std::string& section, const std::string& key, const std::string& value,
                    const std::string& file);

/// Removes one key; true when the file no longer holds it.
bool IniDeleteKey(const std::string& section, const std::string& key, const std::string& file);

/// Removes a whole section with its header; true when the file no longer holds it.
bool IniDeleteSection(const std::string& section, const std::string& file);

/// The section names of `file` in file order (empty when it cannot be read).
std::vector<std::string> IniSectionNames(const std::string& file);

/// The key and value lines of the first section called `section` (comments
/// and other lines left out); empty when the file or the section is missing.
IniEntries IniGetSection(const std::string& section, const std::string& file);

/// Replaces the lines of `section` by `entries` in one write: the section
/// keeps its place (later sections of the same name go), or is added at the
/// end. False, with the file untouched, when it cannot be written or an
/// entry would not read back (see IniWriteString).
bool IniWriteSection(const std::string& section, const IniEntries& entries,
                     const std::string& file);

/// Why the last of IniWriteString, IniDeleteKey, IniDeleteSection and
/// IniWriteSection called on this thread returned false: the system's reason
/// ("No space left on device"), that the file exists but cannot be read
/// (it is then left alone), or what would not read back. Empty after a success.
std::string IniWriteError();
