#pragma once
#include <string>

namespace tablorix {

// The path to open for a database file: the name as given when it exists, else a
// case-insensitive match of each part of the path (sales.hdr for SALES.HDR), else the name as
// given (so that a file the program creates gets the name as the program spells it).
std::string resolveDatabaseFile(const std::string& path);

// Whether a name stands at path (a link counts, whatever it leads to).
bool fileExists(const std::string& path);

// The file of a database with one of the extensions ".HDR", ".INX", ".DTA", resolved as above.
std::string databaseFile(const std::string& name, const char* extension);

}  // namespace tablorix
