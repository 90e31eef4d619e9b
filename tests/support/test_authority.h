#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A certificate authority made for one test with the openssl command line
// (Debian's openssl), and server certificates for 127.0.0.1: one it signed,
// one it signed that has expired, one it signed for another host, and one
// that signed itself. Each `*_cert` has its key beside it (`key_for`).
class TestAuthority {
 public:
  // Makes everything under `dir`; `problem()` says what failed, if anything.
  explicit TestAuthority(const std::filesystem::path& dir);

  [[nodiscard]] static bool available();
  [[nodiscard]] const std::string& problem() const { return problem_; }

  [[nodiscard]] std::string ca_file() const { return (dir_ / "ca.crt").string(); }
  [[nodiscard]] std::string good_cert() const { return (dir_ / "good.crt").string(); }
  [[nodiscard]] std::string expired_cert() const { return (dir_ / "expired.crt").string(); }
  [[nodiscard]] std::string other_host_cert() const { return (dir_ / "other.crt").string(); }
  [[nodiscard]] std::string self_signed_cert() const { return (dir_ / "self.crt").string(); }
  [[nodiscard]] static std::string key_for(const std::string& cert);

 private:
  bool openssl(const std::vector<std::string>& args);

  std::filesystem::path dir_;
  std::string problem_;
};

}  // namespace testing_support
