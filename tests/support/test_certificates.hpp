// A throw-away certificate authority and a server certificate for 127.0.0.1,
// made with the openssl command when a test first asks for them and removed at exit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace pelmora::testing {

struct TestCertificates {
  std::filesystem::path dir;
  std::filesystem::path ca_cert;      // PEM of the test authority: trust this in the client
  std::filesystem::path server_cert;  // signed by the test authority, for IP 127.0.0.1
  std::filesystem::path server_key;

  // Generated once per test program.
  static const TestCertificates& shared();
};

namespace detail {

inline void run_openssl(const std::string& arguments) {
  const std::string command = "openssl " + arguments + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("certificate command failed: " + command);
}

inline TestCertificates generate_test_certificates() {
  TestCertificates c;
  std::random_device random;
  c.dir = std::filesystem::temp_directory_path() /
          ("pelmora-certs-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
  std::filesystem::create_directories(c.dir);
  c.ca_cert = c.dir / "ca.pem";
  c.server_cert = c.dir / "server.pem";
  c.server_key = c.dir / "server.key";
  const std::string d = c.dir.string() + "/";
  {
    std::ofstream ext(d + "server.ext");
    ext << "subjectAltName=IP:127.0.0.1\n"
           "basicConstraints=CA:FALSE\n"
           "keyUsage=digitalSignature,keyEncipherment\n"
           "extendedKeyUsage=serverAuth\n";
  }
  const std::string ec_key = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  run_openssl("req -x509 " + ec_key + " -keyout " + d + "ca.key -out " + d +
              "ca.pem -days 2 -subj '/CN=Pelmora Test CA'"
              " -addext 'basicConstraints=critical,CA:TRUE' -addext 'keyUsage=critical,keyCertSign,cRLSign'");
  run_openssl("req " + ec_key + " -keyout " + d + "server.key -out " + d +
              "server.csr -subj '/CN=127.0.0.1'");
  run_openssl("x509 -req -in " + d + "server.csr -CA " + d + "ca.pem -CAkey " + d +
              "ca.key -CAcreateserial -out " + d + "server.pem -days 2 -extfile " + d + "server.ext");
  return c;
}

struct CertificateHolder {
  TestCertificates certs = generate_test_certificates();
  ~CertificateHolder() {
    std::error_code ec;
    std::filesystem::remove_all(certs.dir, ec);
  }
};

}  // namespace detail

inline const TestCertificates& TestCertificates::shared() {
  static const detail::CertificateHolder holder;
  return holder.certs;
}

}  // namespace pelmora::testing
