// OpenSSL found at run time: the system's libraries give a working table;
// a library that cannot be loaded, or one without the functions, gives no
// table and says which.
#include "platform/posix/openssl_library.h"

#include <gtest/gtest.h>

namespace platform::posix {
namespace {

TEST(OpenSslLibrary, SystemLibrariesGiveAWorkingTable) {
  std::string failure = "not cleared";
  const OpenSslLibrary api = loadOpenSsl(OpenSslNames{}, failure);
  EXPECT_EQ(failure, "");
  ASSERT_NE(api.SSL_CTX_new, nullptr);
  ASSERT_NE(api.TLS_client_method, nullptr);
  SSL_CTX* ctx = api.SSL_CTX_new(api.TLS_client_method());
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(api.SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr), 1);
  api.SSL_CTX_free(ctx);
  EXPECT_STREQ(api.X509_verify_cert_error_string(X509_V_ERR_CERT_HAS_EXPIRED), "certificate has expired");

  // The process's own table is the same library's.
  const OpenSslLibrary* shared = openSsl(&failure);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->SSL_read_ex, api.SSL_read_ex);
}

struct MissingCase {
  const char* what;
  OpenSslNames names;
  const char* failure;
};

// libc.so.6 loads everywhere and has none of OpenSSL's functions.
const MissingCase kMissingCases[] = {
    {"no libssl", {"libcrypto.so.3", "libmuxbrisk-absent-ssl.so.3"},
     "TLS is not available: libmuxbrisk-absent-ssl.so.3 cannot be loaded"},
    {"no libcrypto", {"libmuxbrisk-absent-crypto.so.3", "libssl.so.3"},
     "TLS is not available: libmuxbrisk-absent-crypto.so.3 cannot be loaded"},
    {"libcrypto without its functions", {"libc.so.6", "libssl.so.3"},
     "TLS is not available: libc.so.6 has no BIO_new"},
    {"libssl without its functions", {"libcrypto.so.3", "libc.so.6"},
     "TLS is not available: libc.so.6 has no TLS_client_method"},
};

TEST(OpenSslLibrary, MissingLibraryOrFunctionGivesNoTableAndSaysWhich) {
  for (const MissingCase& c : kMissingCases) {
    SCOPED_TRACE(c.what);
    std::string failure;
    const OpenSslLibrary api = loadOpenSsl(c.names, failure);
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(api.BIO_new, nullptr);
    EXPECT_EQ(api.SSL_CTX_new, nullptr);
    EXPECT_EQ(api.SSL_read_ex, nullptr);
  }
}

}  // namespace
}  // namespace platform::posix
