#pragma once
/// \file Initialization files: "[section]" header lines followed by
/// "key=value" lines. Section names and keys compare without regard to case;
/// values are trimmed of surrounding blanks; lines starting with ';' are
/// comments. Writing keeps every other line of the file as it was.

#include <string>
#include <vector>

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
