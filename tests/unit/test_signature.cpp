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
  SignatureCheck Check(const std::vector<std::string>& keys,
                       const std::string& comment = kComment) const {
    return VerifyMinisign(WinPath("setup.exe"), WinPath("setup.exe.minisig"), keys, comment);
  }
  bool Verify(const std::vector<std::string>& keys) const {
    return Check(keys) == SignatureCheck::Valid;
  }
  static inline const std::string kComment = "file:setup.exe version:2.3";
};

TEST_F(Signature, PrehashedAndLegacyFormsVerify) {
  for (const char* options : {"", "-l"}) {
    goodKey.Sign(home.Cwd() / "setup.exe", kComment, options);
    // "ED" (prehashed) and "Ed" (legacy) lead the signature line as "RU" and "RW".
    EXPECT_NE(SigText().find(options[0] ? "\nRW" : "\nRU"), std::string::npos) << options;
    EXPECT_TRUE(Verify({goodKey.PublicLine()})) << options;
    // The key file's two-line form is accepted as well, beside a key that does not match.
    EXPECT_TRUE(Verify({otherKey.PublicLine(), test::ReadFile(goodKey.pub)})) << options;
    EXPECT_EQ(Check({otherKey.PublicLine()}), SignatureCheck::WrongKey) << options;
    EXPECT_EQ(Check({}), SignatureCheck::NoTrustedKey) << options;
  }
}

TEST_F(Signature, AlteredSignatureOrFileFails) {
  goodKey.Sign(home.Cwd() / "setup.exe", kComment);
  const std::string sig = SigText();
  const auto keys = std::vector<std::string>{goodKey.PublicLine()};

  // The trusted comment is bound by the global signature: a comment changed to name what
  // is asked for is a bad signature, not a match.
  std::string comment = sig;
  comment.replace(comment.find("version:2.3"), 11, "version:2.4");
  test::WriteFile(home.Cwd() / "setup.exe.minisig", comment);
  EXPECT_EQ(Check(keys, "file:setup.exe version:2.4"), SignatureCheck::BadSignature);

  for (const std::string& broken :
       {std::string("garbage\n"), sig.substr(0, sig.size() / 2), std::string()}) {
    test::WriteFile(home.Cwd() / "setup.exe.minisig", broken);
    EXPECT_EQ(Check(keys), SignatureCheck::Malformed);
  }
  EXPECT_FALSE(Verify({"not a key", ""}));

  test::WriteFile(home.Cwd() / "setup.exe.minisig", sig);
  EXPECT_TRUE(Verify(keys));
  test::WriteFile(home.Cwd() / "setup.exe", "MZ the installer!");
  EXPECT_EQ(Check(keys), SignatureCheck::BadSignature);
  fs::remove(home.Cwd() / "setup.exe.minisig");
  EXPECT_EQ(Check(keys), SignatureCheck::Malformed);
}

TEST_F(Signature, TrustedCommentMustNameTheFileAndVersionExactly) {
  goodKey.Sign(home.Cwd() / "setup.exe", kComment);
  const auto keys = std::vector<std::string>{goodKey.PublicLine()};
  EXPECT_EQ(InstallerComment("setup.exe", "2.3"), kComment);
  EXPECT_EQ(Check(keys, kComment), SignatureCheck::Valid);
  for (const std::string other :
       {"file:other.exe version:2.3", "file:setup.exe version:2.4", "file:setup.exe version:2.3 ",
        "file:SETUP.EXE version:2.3", "file:setup.exe version:2.30", "", "file:setup.exe"})
    EXPECT_EQ(Check(keys, other), SignatureCheck::WrongComment) << other;
  // minisign's own comment ("timestamp:... file:...") names no version.
  test::SigningKey::Run("minisign -S -s '" + goodKey.key.string() + "' -m '" +
                        (home.Cwd() / "setup.exe").string() + "'");
  EXPECT_EQ(Check(keys), SignatureCheck::WrongComment);
}

TEST_F(Signature, TrustedKeysComeFromTheStore) {
  // SetUp of the fixture trusted the good key through the store.
  EXPECT_EQ(TrustedUpdateKeys(), std::vector<std::string>{goodKey.PublicLine()});
  test::TrustKey("");
  EXPECT_TRUE(TrustedUpdateKeys().empty());
}

}  // namespace
}  // namespace kv
