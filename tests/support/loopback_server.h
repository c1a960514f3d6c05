#pragma once
// The project web server (server/kvserver.py) on a free loopback port for one test.
// Files put into the overlay win over the shipped docroot. While it runs, http_proxy
// points at it and no_proxy is unset, so the launcher's http://kelvarra.cz/... requests
// reach it; both are restored when it ends.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/env_var.h"

namespace kv::test {

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int Port() const { return port_; }
  // Folder whose files are served first; Put() writes a file there by its URL path.
  const std::filesystem::path& Overlay() const { return overlay_; }
  void Put(const std::string& urlPath, const std::string& bytes) const;

  // Makes `urlPath` answer as a mode of server/kvserver.py says: 404, 500, stall (no answer
  // until Reset), cut (half the body), slow (the file at 16 KiB/s), the endless bodies...
  void Fail(const std::string& urlPath, const std::string& mode) const;
  void Reset() const;

  // Every request line the server logged, in order.
  std::vector<std::string> LogLines() const;
  // How many logged requests asked for `urlPath` of the project host.
  int RequestCount(const std::string& urlPath) const;

 private:
  void Control(const std::string& target) const;

  std::filesystem::path dir_;
  std::filesystem::path overlay_;
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::optional<EnvVar> proxy_;
  std::optional<EnvVar> noProxy_;
};

}  // namespace kv::test
