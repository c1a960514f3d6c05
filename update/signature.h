#pragma once
// minisign signatures of downloaded installers.
#include <string>
#include <vector>

#include "platform/text.h"

namespace kv {

// The trusted public keys (base64 lines): the build-time key and the one stored in
// "PublicKey" under SettingsRoot\aktualizace.
std::vector<std::string> TrustedUpdateKeys();

// True when `sigFile` is a valid minisign signature of `file` by one of `keys`.
bool VerifyMinisign(const AnsiString& file, const AnsiString& sigFile,
                    const std::vector<std::string>& keys);

}  // namespace kv
