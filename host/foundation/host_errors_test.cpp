#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
// GCC 12 at -O1 (the sanitizer build) warns that std::regex's compiled automaton may use an
// uninitialised std::function: a false positive inside the library's own code.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <set>
#include <string>

#include "quarix/host_error.h"

// Every area's rows, as its header makes them (quarix::host_errors::<area>::entry) and as one list
// for checks over all of them: host_error_tables.h includes every area's table.
namespace quarix::host_errors {
#define QX_HOST_ERROR QX_HOST_ERROR_KIND
#include "host_error_tables.h"
#undef QX_HOST_ERROR
}  // namespace quarix::host_errors

namespace {

struct HostErrorRow {
  const char* area;
  const char* entry;
  const char* identifier;
  const char* text;
  const char* table;  // the table's file, from the source folder
};

constexpr HostErrorRow kRows[] = {
#define QX_HOST_ERROR(area, entry, identifier, arguments, text) \
  {#area, #entry, identifier, text, QX_HOST_ERROR_FILE},
#include "host_error_tables.h"
#undef QX_HOST_ERROR
};

std::set<std::string> tableFiles() {
  std::set<std::string> tables;
  for (const auto& row : kRows) tables.insert(row.table);
  return tables;
}

bool isLowerCamelName(const std::string& name) {
  if (name.empty() || !std::islower(static_cast<unsigned char>(name[0]))) return false;
  for (const char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

TEST(HostErrorTable, EveryRowIsNamedAfterItsIdentifierAndSaysSomething) {
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& row : kRows) {
    SCOPED_TRACE(std::string(row.area) + "::" + row.entry);
    const std::string identifier = row.identifier;
    const std::string prefix = "Quarix:" + std::string(row.area) + ":";
    ASSERT_EQ(identifier.rfind(prefix, 0), 0u) << identifier;
    const std::string name = identifier.substr(prefix.size());
    EXPECT_TRUE(isLowerCamelName(name)) << identifier;
    // The entry is the name, or the name and an upper-case qualifier (cannotReadList).
    const std::string entry = row.entry;
    EXPECT_EQ(entry.rfind(name, 0), 0u) << entry << " for " << identifier;
    if (entry.size() > name.size()) {
      EXPECT_TRUE(std::isupper(static_cast<unsigned char>(entry[name.size()]))) << entry;
    }
    EXPECT_TRUE(seen.emplace(identifier, row.text).second) << "the same error twice";
    EXPECT_FALSE(std::string(row.text).empty());
  }
}

// An area's rows are in one table, which its header beside it expands, so that a new row is found
// in one place and recompiles only the code of its area.
TEST(HostErrorTable, EachAreaHasOneTableWithItsHeaderBesideIt) {
  std::map<std::string, std::set<std::string>> tablesOfArea;
  for (const auto& row : kRows) tablesOfArea[row.area].insert(row.table);
  for (const auto& [area, tables] : tablesOfArea) {
    EXPECT_EQ(tables.size(), 1u) << "the rows of " << area << " are in "
                                 << testing::PrintToString(tables);
  }
  const std::filesystem::path root = QUARIX_SOURCE_DIR;
  for (const std::string& table : tableFiles()) {
    SCOPED_TRACE(table);
    std::filesystem::path header = root / table;
    header.replace_extension(".h");
    std::ifstream in(header);
    ASSERT_TRUE(in) << header << " is missing";
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const std::string include = std::filesystem::path(table).filename().string() + "\"";
    EXPECT_NE(text.find(include), std::string::npos) << header << " does not include the table";
  }
}

TEST(HostErrorTable, RowsFillTheirSlotsWithTextsAndNumbers) {
  const quarix::HostError truncated =
      quarix::host_errors::serialize::truncated("the flags", 7, std::size_t{1}, 0);
  EXPECT_EQ(truncated.identifier(), "Quarix:serialize:truncated");
  EXPECT_EQ(truncated.text(),
            "The serialised value ends early: the flags at byte 7 needs 1 bytes, 0 are left.");
  // An argument is taken as it is, even when it looks like a slot.
  const quarix::HostError literal = quarix::host_errors::qx::badCsv("{2}", -1, "{1}");
  EXPECT_EQ(literal.text(), "{2}:-1: {1}");
  EXPECT_EQ(quarix::host_errors::array::outOfMemory().text(), "Out of memory.");
  EXPECT_EQ(quarix::host_errors::extension::outOfMemory().text(),
            quarix::host_errors::array::outOfMemory().text());
}

// Host errors come from the tables: outside them, no code but a test's writes a "Quarix:..."
// identifier, and every identifier the sources mention, in tests and comments too, is a row.
TEST(HostErrorTable, EveryHostErrorIdentifierInTheSourcesComesFromTheTable) {
  std::set<std::string> identifiers;
  for (const auto& row : kRows) identifiers.insert(row.identifier);
  const std::set<std::string> tables = tableFiles();
  const std::filesystem::path root = QUARIX_SOURCE_DIR;
  const std::regex mention("Quarix:[A-Za-z]+:[A-Za-z]+");
  const std::set<std::string> sourceExtensions = {".cpp", ".h",   ".hpp", ".cc",
                                                  ".c",   ".def", ".java"};
  std::size_t scanned = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::filesystem::path& path = it->path();
    if (it->is_directory()) {
      // Hidden folders and build trees hold no sources of ours.
      if (path.filename().string().starts_with(".") ||
          std::filesystem::exists(path / "CMakeCache.txt")) {
        it.disable_recursion_pending();
      }
      continue;
    }
    if (!sourceExtensions.count(path.extension().string())) continue;
    const std::string relative = std::filesystem::relative(path, root).string();
    if (tables.count(relative)) continue;
    ++scanned;
    const bool isTest = path.filename().string().find("_test") != std::string::npos ||
                        relative.find("testdata/") != std::string::npos;
    std::ifstream in(path);
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
      ++lineNumber;
      EXPECT_FALSE(line.starts_with("QX_HOST_ERROR("))
          << relative << ":" << lineNumber << ": a table that the build does not collect "
          << "(an area's table is <area>_errors.def in a folder of the build)";
      const auto literal = line.find("\"Quarix:");
      if (literal == std::string::npos && line.find("Quarix:") == std::string::npos) continue;
      SCOPED_TRACE(relative + ":" + std::to_string(lineNumber) + ": " + line);
      const auto comment = line.find("//");
      const bool inCode = literal != std::string::npos && comment > literal;
      EXPECT_FALSE(inCode && !isTest) << "a host error written outside an area's table";
      for (std::sregex_iterator m(line.begin(), line.end(), mention), end; m != end; ++m) {
        EXPECT_TRUE(identifiers.count(m->str())) << m->str() << " is not in the table";
      }
    }
  }
  EXPECT_GT(scanned, 100u) << "the sources were not found under " << root;
}

}  // namespace
