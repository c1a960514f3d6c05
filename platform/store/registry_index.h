#pragma once
// How the store finds what the logic names: key paths split at backslashes, names folded so
// that they compare without regard to case (Unicode case folding of the code page 1250
// repertoire, so "umístění" and "UMÍSTĚNÍ" meet), and a parsed registry file indexed by its
// folded key paths.
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/store/wine_registry_format.h"
#include "platform/text.h"

namespace kv::store {

using KeyPath = std::vector<AnsiString>;  // key path components, cp1250

// A name of the file folded for comparison; none when it does not fit the code page (such
// a name cannot be reached from the logic, but stays in the file).
std::optional<AnsiString> Folded(std::string_view utf8);

// "\Software\x\" gives {"Software", "x"}; empty components are dropped.
KeyPath SplitPath(std::string_view path);
AnsiString FoldedPath(const KeyPath& path);

// Whether a name of the file is `folded` (a folded name of the logic).
bool SameName(std::string_view utf8, const AnsiString& folded);

// A parsed store with its keys indexed by folded path.
struct Snapshot {
  reg::File file;
  std::unordered_map<AnsiString, std::size_t> keys;  // keys written in the file
  std::unordered_set<AnsiString> implied;            // their ancestors

  void Index();
  bool Exists(const AnsiString& folded) const;
  const reg::Key* Find(const AnsiString& folded) const;
  reg::Key* Find(const AnsiString& folded);
  // The key, written into the file when it was only implied or missing (`created` says so).
  reg::Key& Ensure(const KeyPath& path, const AnsiString& folded, long long now, bool& created);

 private:
  void IndexKey(std::size_t i);
};

// The value of `key` named `name` (a name of the logic); none without the key or the value.
const reg::Value* FindValue(const reg::Key* key, const AnsiString& name);

}  // namespace kv::store
