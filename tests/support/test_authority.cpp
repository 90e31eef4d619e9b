/*
 * Builds a throwaway certificate authority by running the openssl program: its files and root
 * certificate come first, then the certificates it signs, then the self-signed one. A failed run
 * is recorded, not thrown: the first failure stays in `problem_` and each later openssl call
 * returns at once, so a caller checks `problem()` once after construction.
 */
#include "support/test_authority.h"

#include <fstream>

#include "support/process.h"

namespace testing_support {

namespace fs = std::filesystem;

bool TestAuthority::available() { return find_on_path("openssl").has_value(); }

std::string TestAuthority::key_for(const std::string& cert) {
  // Only the extension changes, so `good.crt` gives `good.key` in the same folder.
  return fs::path(cert).replace_extension(".key").string();
}

// Needs a nonempty `args` and an installed openssl; the constructor returns before its first call
// when there is none.
bool TestAuthority::openssl(const std::vector<std::string>& args) {
  if (!problem_.empty()) return false;
  const ProcessResult result = run_program(*find_on_path("openssl"), args, std::chrono::minutes(1));
  if (result.exit_code != 0) problem_ = "openssl " + args.front() + " failed: " + result.output;
  return problem_.empty();
}

TestAuthority::TestAuthority(const fs::path& dir) : dir_(dir) {
  if (!available()) {
    problem_ = "the openssl program is not installed (Debian package openssl)";
    return;
  }
  fs::create_directories(dir_ / "issued");
  const std::string ca_key = (dir_ / "ca.key").string();
  // `openssl ca` gives a certificate any dates, so one can have expired.
  std::ofstream(dir_ / "index.txt").flush();
  std::ofstream(dir_ / "serial") << "1000\n";
  // `unique_subject = no` lets one common name be issued twice; the policy demands a common name
  // and nothing else.
  std::ofstream(dir_ / "ca.cnf") << "[ca]\ndefault_ca = test\n[test]\ndatabase = "
                                 << (dir_ / "index.txt").string()
                                 << "\nnew_certs_dir = " << (dir_ / "issued").string()
                                 << "\nserial = " << (dir_ / "serial").string()
                                 << "\ndefault_md = sha256\nunique_subject = no\npolicy = any\n"
                                    "[any]\ncommonName = supplied\n";
  std::ofstream(dir_ / "loopback.ext") << "subjectAltName = IP:127.0.0.1\n";
  std::ofstream(dir_ / "other.ext") << "subjectAltName = DNS:content.example\n";
  openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_file(),
           "-days", "2", "-subj", "/CN=Cadre Clash test authority"});
  // Makes a key and a signing request, then has the authority sign it. `good.crt` goes through
  // `good.csr` under the common name `good`, so the host comes from the extension file alone.
  const auto issue = [&](const std::string& cert, const std::string& ext,
                         const std::vector<std::string>& dates) {
    const std::string csr = (dir_ / fs::path(cert).stem()).string() + ".csr";
    openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", key_for(cert), "-out", csr, "-subj",
             "/CN=" + fs::path(cert).stem().string()});
    std::vector<std::string> args = {
        "ca",    "-batch",  "-notext",  "-config",  (dir_ / "ca.cnf").string(),
        "-cert", ca_file(), "-keyfile", ca_key,     "-in",
        csr,     "-out",    cert,       "-extfile", (dir_ / ext).string()};
    args.insert(args.end(), dates.begin(), dates.end());
    openssl(args);
  };
  issue(good_cert(), "loopback.ext", {"-days", "2"});
  issue(expired_cert(), "loopback.ext",
        {"-startdate", "20200101000000Z", "-enddate", "20200102000000Z"});
  issue(other_host_cert(), "other.ext", {"-days", "2"});
  openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key_for(self_signed_cert()),
           "-out", self_signed_cert(), "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
           "subjectAltName = IP:127.0.0.1"});
}

}  // namespace testing_support
