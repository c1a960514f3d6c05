#include <gtest/gtest.h>

#include "tests/support/update_fixture.h"
#include "update/signature.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

class Signature : public test::UpdateTest {
 protected:
  void SetUp() override {
    UpdateTest::SetUp();
    test::WriteFile(home.Cwd() / "setup.exe", "MZ the installer");
  }
  std::string SigText() const { return test::ReadFile(home.Cwd() / "setup.exe.minisig"); }
  bool Verify(const std::vector<std::string>& keys) const {
    return VerifyMinisign("setup.exe", "setup.exe.minisig", keys);
  }
};

TEST_F(Signature, PrehashedAndLegacyFormsVerify) {
  for (const char* options : {"", "-l"}) {
    goodKey.Sign(home.Cwd() / "setup.exe", options);
    // "ED" (prehashed) and "Ed" (legacy) lead the signature line as "RU" and "RW".
    EXPECT_NE(SigText().find(options[0] ? "\nRW" : "\nRU"), std::string::npos) << options;
    EXPECT_TRUE(Verify({goodKey.PublicLine()})) << options;
    // The key file's two-line form is accepted as well, beside a key that does not match.
    EXPECT_TRUE(Verify({otherKey.PublicLine(), test::ReadFile(goodKey.pub)})) << options;
    EXPECT_FALSE(Verify({otherKey.PublicLine()})) << options;
    EXPECT_FALSE(Verify({})) << options;
  }
}

TEST_F(Signature, AlteredSignatureOrFileFails) {
  goodKey.Sign(home.Cwd() / "setup.exe");
  const std::string sig = SigText();
  const auto keys = std::vector<std::string>{goodKey.PublicLine()};

  // The trusted comment is bound by the global signature.
  std::string comment = sig;
  comment.replace(comment.find("kelvarra test"), 13, "kelvarra TEST");
  test::WriteFile(home.Cwd() / "setup.exe.minisig", comment);
  EXPECT_FALSE(Verify(keys));

  for (const std::string& broken : {std::string("garbage\n"), sig.substr(0, sig.size() / 2), std::string()}) {
    test::WriteFile(home.Cwd() / "setup.exe.minisig", broken);
    EXPECT_FALSE(Verify(keys));
  }
  EXPECT_FALSE(Verify({"not a key", ""}));

  test::WriteFile(home.Cwd() / "setup.exe.minisig", sig);
  EXPECT_TRUE(Verify(keys));
  test::WriteFile(home.Cwd() / "setup.exe", "MZ the installer!");
  EXPECT_FALSE(Verify(keys));
  fs::remove(home.Cwd() / "setup.exe.minisig");
  EXPECT_FALSE(Verify(keys));
}

TEST_F(Signature, TrustedKeysComeFromTheStore) {
  // SetUp of the fixture trusted the good key through the store.
  EXPECT_EQ(TrustedUpdateKeys(), std::vector<std::string>{goodKey.PublicLine()});
  test::TrustKey("");
  EXPECT_TRUE(TrustedUpdateKeys().empty());
}

}  // namespace
}  // namespace kv
