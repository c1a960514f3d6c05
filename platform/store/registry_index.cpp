/*
 * Brings names from two sides, UTF-8 in the file and code page 1250 in the logic, to one
 * upper-case form and finds keys by it. Index fills `keys` with positions in file.keys and
 * `implied` with ancestor paths; Find and Exists look there, and Ensure appends a missing key and
 * indexes it. The positions hold while keys are only appended; removing or reordering them calls
 * for a new Index.
 */
#include "platform/store/registry_index.h"

#include <algorithm>
#include <string>
#include <utility>

namespace kv::store {

std::optional<AnsiString> Folded(std::string_view utf8) {
  AnsiString ansi = FromUtf8(Utf8String(std::string(utf8)));
  // Converting back shows whether a character was lost on the way to code page 1250.
  if (ToUtf8(ansi).str() != utf8) return std::nullopt;
  return UpperCase1250(ansi);
}

KeyPath SplitPath(std::string_view path) {
  KeyPath parts;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t j = path.find('\\', i);
    if (j == std::string_view::npos) j = path.size();
    if (j > i) parts.emplace_back(path.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

AnsiString FoldedPath(const KeyPath& path) {
  AnsiString out;
  for (const AnsiString& part : path) {
    if (!out.empty()) out += '\\';
    out += part;
  }
  return UpperCase1250(out);
}

// ASCII names, nearly all of them, compare without conversions.
bool SameName(std::string_view utf8, const AnsiString& folded) {
  // Equal names may differ in size, as í takes two bytes in UTF-8 and one in code page 1250, so a
  // mismatch goes on to the full conversion.
  if (utf8.size() == folded.size() && std::all_of(utf8.begin(), utf8.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80;
      })) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const char c = utf8[i];
      if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c) != folded[i]) return false;
    }
    return true;
  }
  return Folded(utf8) == folded;
}

void Snapshot::Index() {
  keys.clear();
  implied.clear();
  for (std::size_t i = 0; i < file.keys.size(); ++i) IndexKey(i);
}

void Snapshot::IndexKey(std::size_t i) {
  AnsiString folded;
  // The parts are still UTF-8 here; Folded converts them. A path a\b\c gives the key A\B\C and
  // implies A and A\B.
  for (const AnsiString& part : SplitPath(file.keys[i].path)) {
    const std::optional<AnsiString> f = Folded(part);
    if (!f) return;
    if (!folded.empty()) {
      implied.insert(folded);
      folded += '\\';
    }
    folded += *f;
  }
  keys.emplace(folded, i);
}

bool Snapshot::Exists(const AnsiString& folded) const {
  return folded.empty() || keys.count(folded) || implied.count(folded);
}

const reg::Key* Snapshot::Find(const AnsiString& folded) const {
  const auto it = keys.find(folded);
  return it == keys.end() ? nullptr : &file.keys[it->second];
}

reg::Key* Snapshot::Find(const AnsiString& folded) {
  const auto it = keys.find(folded);
  return it == keys.end() ? nullptr : &file.keys[it->second];
}

// `folded` must be the folded form of `path`; this is not checked. The reference holds until the
// next key is appended, which can move file.keys.
reg::Key& Snapshot::Ensure(const KeyPath& path, const AnsiString& folded, long long now,
                           bool& created) {
  created = false;
  if (reg::Key* key = Find(folded)) return *key;
  reg::Key key;
  for (const AnsiString& part : path)
    key.path += (key.path.empty() ? "" : "\\") + ToUtf8(part).str();
  key.Touch(now);
  file.keys.push_back(std::move(key));
  created = true;
  IndexKey(file.keys.size() - 1);
  return file.keys.back();
}

const reg::Value* FindValue(const reg::Key* key, const AnsiString& name) {
  if (!key) return nullptr;
  const AnsiString folded = UpperCase1250(name);
  for (const reg::Value& v : key->values)
    if (SameName(v.name, folded)) return &v;
  return nullptr;
}

}  // namespace kv::store
