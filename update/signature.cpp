// minisign signatures (Ed25519, legacy "Ed" over the file or prehashed "ED" over its
// BLAKE2b-512), checked with libsodium.
#include "update/signature.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "core/constants.h"
#include "platform/errors.h"
#include "platform/files/files.h"
#include "platform/store/registry.h"
#include "platform/text.h"

#ifndef KELVARRA_UPDATE_PUBKEY
#define KELVARRA_UPDATE_PUBKEY ""
#endif

namespace kv {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// Mirrors the decoded key line: 2 algorithm bytes, 8 id bytes, then the Ed25519 key. The id only
// picks which key to try; it proves nothing by itself.
struct PublicKey {
  std::array<unsigned char, 2> alg;
  std::array<unsigned char, 8> id;
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

// The sig field covers the installer, directly or through its hash. The globalSig field covers sig
// followed by the trusted comment, so both must verify before the comment means anything.
struct Signature {
  std::array<unsigned char, 2> alg;
  std::array<unsigned char, 8> id;
  std::array<unsigned char, crypto_sign_BYTES> sig;
  std::string trustedComment;
  std::array<unsigned char, crypto_sign_BYTES> globalSig;
};

// The static runs sodium_init once per process and remembers a failure too. Success is 0 on the
// first initialisation and 1 when the library was already initialised, hence the >= 0.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Exactly `size` bytes of standard base64, or nothing.
template <size_t N>
bool DecodeExact(std::string_view text, unsigned char (&out)[N]) {
  size_t len = 0;
  text = Trim(text);
  // No ignored characters and no end pointer are passed, so a stray character inside or after the
  // base64 fails the decoding, as does output longer than N. Shorter output decodes without error
  // and is caught by the length comparison below.
  if (sodium_base642bin(out, N, text.data(), text.size(), nullptr, &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  return len == N;
}

// The one-line base64 form, or the file form whose key line follows the comment.
std::optional<PublicKey> ParsePublicKey(std::string_view text) {
  std::string_view keyLine;
  for (std::string_view line : SplitLines(text)) {
    line = Trim(line);
    // The first line that is neither blank nor an untrusted comment is taken as the key; later
    // lines are not looked at.
    if (line.empty() || line.starts_with(kUntrusted)) continue;
    keyLine = line;
    break;
  }
  // 2 + 8 + 32 = 42 bytes, which is 56 base64 characters.
  unsigned char raw[2 + 8 + crypto_sign_PUBLICKEYBYTES];
  if (keyLine.empty() || !DecodeExact(keyLine, raw)) return std::nullopt;
  PublicKey pk;
  std::memcpy(pk.alg.data(), raw, 2);
  std::memcpy(pk.id.data(), raw + 2, 8);
  std::memcpy(pk.key.data(), raw + 10, pk.key.size());
  // Keys carry "Ed" for both signing modes; "ED" occurs only in signatures.
  if (pk.alg[0] != 'E' || pk.alg[1] != 'd') return std::nullopt;
  return pk;
}

std::optional<Signature> ParseSignature(std::string_view text) {
  std::vector<std::string_view> lines = SplitLines(text);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted))
    return std::nullopt;
  unsigned char raw[2 + 8 + crypto_sign_BYTES];
  unsigned char global[crypto_sign_BYTES];
  if (!DecodeExact(lines[1], raw) || !DecodeExact(lines[3], global)) return std::nullopt;
  Signature s;
  std::memcpy(s.alg.data(), raw, 2);
  std::memcpy(s.id.data(), raw + 2, 8);
  std::memcpy(s.sig.data(), raw + 10, s.sig.size());
  // Kept without trimming: the global signature covers these exact bytes, without the prefix.
  s.trustedComment = std::string(lines[2].substr(kTrusted.size()));
  std::memcpy(s.globalSig.data(), global, sizeof global);
  if (s.alg[0] != 'E' || (s.alg[1] != 'd' && s.alg[1] != 'D')) return std::nullopt;
  return s;
}

// The file's bytes, at most `limit` of them.
std::string ReadAll(const WinPath& path, size_t limit = SIZE_MAX) {
  InFile in(path);
  std::string bytes;
  char buffer[1 << 16];
  while (bytes.size() < limit) {
    size_t n = in.Read(buffer, sizeof buffer);
    if (n == 0) break;
    bytes.append(buffer, n);
  }
  return bytes;
}

// Hashes in 1 MiB pieces, so a large installer is never held in memory whole. The 64-byte digest
// is unkeyed and is itself the message that a prehashed signature signs.
std::array<unsigned char, crypto_generichash_BYTES_MAX> Blake2b512(const WinPath& path) {
  std::array<unsigned char, crypto_generichash_BYTES_MAX> hash{};
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, hash.size());
  InFile in(path);
  std::vector<char> buffer(1 << 20);
  while (size_t n = in.Read(buffer.data(), buffer.size()))
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), n);
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

SignatureCheck VerifyWithKey(const WinPath& file, const Signature& s, const PublicKey& pk) {
  bool fileOk;
  if (s.alg[1] == 'D') {
    auto hash = Blake2b512(file);
    fileOk =
        crypto_sign_verify_detached(s.sig.data(), hash.data(), hash.size(), pk.key.data()) == 0;
  } else {
    // The legacy form signs the file itself, and the one-shot verify call needs the message in one
    // piece, so memory use grows with the installer.
    std::string data = ReadAll(file);
    fileOk = crypto_sign_verify_detached(s.sig.data(),
                                         reinterpret_cast<const unsigned char*>(data.data()),
                                         data.size(), pk.key.data()) == 0;
  }
  if (!fileOk) return SignatureCheck::BadSignature;
  // The global signature binds the trusted comment to this signature.
  std::string global(reinterpret_cast<const char*>(s.sig.data()), s.sig.size());
  global += s.trustedComment;
  if (crypto_sign_verify_detached(s.globalSig.data(),
                                  reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), pk.key.data()) != 0)
    return SignatureCheck::BadSignature;
  return SignatureCheck::Valid;
}

}  // namespace

// The built-in key comes first and the stored one is added to it, not put in its place; a
// signature by either is accepted. Entries are only checked for being blank here: malformed text
// still makes the list non-empty and is skipped later by VerifyMinisign.
std::vector<std::string> TrustedUpdateKeys() {
  std::vector<std::string> keys;
  if (std::string_view built = Trim(KELVARRA_UPDATE_PUBKEY); !built.empty())
    keys.emplace_back(built);

  TRegistry reg(KEY_READ);
  reg.SetRootKey(RootKey::CurrentUser);
  if (reg.OpenKey(SettingsKey("aktualizace"), false) && reg.ValueExists("PublicKey")) {
    AnsiString stored = reg.ReadString("PublicKey");
    if (!Trim(stored).empty()) keys.push_back(stored);
  }
  return keys;
}

std::string Describe(SignatureCheck check) {
  switch (check) {
    case SignatureCheck::Valid: return "valid";
    case SignatureCheck::NoTrustedKey: return "no trusted key is configured";
    case SignatureCheck::Malformed: return "the signature file is missing or no minisign signature";
    case SignatureCheck::WrongKey: return "signed by a key that is not trusted";
    case SignatureCheck::BadSignature: return "the signature does not match the file";
    case SignatureCheck::WrongComment: return "the trusted comment names another file or version";
  }
  return "?";
}

// The publisher must sign with exactly this text, as it is compared byte for byte.
// KvRClientPack.exe at version 1.2 gives "file:KvRClientPack.exe version:1.2".
std::string InstallerComment(const std::string& fileName, const AnsiString& version) {
  return "file:" + fileName + " version:" + version;
}

// Parses the signature, tries the keys whose id matches, and compares the comment last. An
// installer validly signed for an older version therefore ends as WrongComment, not Valid.
SignatureCheck VerifyMinisign(const WinPath& file, const WinPath& sigFile,
                              const std::vector<std::string>& keys,
                              const std::string& expectedComment) {
  if (!SodiumReady() || keys.empty()) return SignatureCheck::NoTrustedKey;
  try {
    // A signature file is four short lines; anything far larger is no signature.
    std::optional<Signature> sig = ParseSignature(ReadAll(sigFile, 64 * 1024));
    if (!sig) return SignatureCheck::Malformed;
    // Stays WrongKey when no key has the signature's id, so the installer is not even read in that
    // case.
    SignatureCheck result = SignatureCheck::WrongKey;
    for (const std::string& text : keys) {
      std::optional<PublicKey> pk = ParsePublicKey(text);
      // An unreadable key is passed over like one with another id, so one bad entry does not block
      // the rest.
      if (!pk || sig->id != pk->id) continue;
      result = VerifyWithKey(file, *sig, *pk);
      // After a BadSignature the loop goes on, since another key may share the id.
      if (result == SignatureCheck::Valid) break;
    }
    // Only a comment the key vouches for is compared.
    if (result == SignatureCheck::Valid && sig->trustedComment != expectedComment)
      return SignatureCheck::WrongComment;
    return result;
  } catch (const IoError&) {
    // A file that cannot be read carries no valid signature.
    return SignatureCheck::Malformed;
  }
}

}  // namespace kv
