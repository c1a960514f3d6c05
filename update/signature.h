#pragma once
// minisign signatures of downloaded installers.
#include <string>
#include <vector>

#include "platform/path_types.h"
#include "platform/text.h"

namespace kv {

// The trusted public keys (base64 lines): the build-time key and the one stored in
// "PublicKey" under SettingsRoot\aktualizace.
std::vector<std::string> TrustedUpdateKeys();

enum class SignatureCheck { Valid, NoTrustedKey, Malformed, WrongKey, BadSignature, WrongComment };

// Why a check failed, in English for the log.
std::string Describe(SignatureCheck check);

// The trusted comment that binds an installer to what was asked for: the installer's
// file name as the site serves it and the version just offered.
std::string InstallerComment(const std::string& fileName, const AnsiString& version);

// Valid when `sigFile` is a minisign signature of `file` by one of `keys` whose trusted
// comment is exactly `expectedComment`.
SignatureCheck VerifyMinisign(const WinPath& file, const WinPath& sigFile,
                              const std::vector<std::string>& keys,
                              const std::string& expectedComment);

}  // namespace kv
