#pragma once
// How the launcher itself is updated on this platform: the files the project's web server
// publishes for this build, and the local name its package is stored under.

namespace kv {

struct ClientPackage {
  const char* versionUrlPath;  // the version file, beside the package
  const char* packageUrlPath;  // the package; its signature is this + ".minisig"
  const char* localName;       // the package's name in the temporary folder
};

// The Linux build's own: a Debian package, opened with the desktop's software installer.
const ClientPackage& OwnClientPackage();

}  // namespace kv
