/*
 * Loads libssl and libcrypto at run time and fills the OpenSslLibrary table of function pointers
 * from their exports. loadOpenSsl runs one ExportFinder per library over its list of names. Both
 * finders write to the same failure string, so the first missing export stops every later lookup,
 * and both libraries are then released. openSsl keeps the first result in a function-local static,
 * so every later call returns that same table or that same failure.
 */
#include "platform/posix/openssl_library.h"

#include "platform/dynamic_library.h"

namespace platform::posix {

namespace {

// Every failure message starts with this text, as in "TLS is not available: libc.so.6 has no
// BIO_new".
std::string unavailable(const std::string& why) { return "TLS is not available: " + why; }

// Fills pointers of the table from one library's exports. The first export
// it misses becomes the failure; after that it looks for nothing more.
class ExportFinder {
 public:
  // The finder keeps references, so libraryName and failure must outlive it; both belong to
  // loadOpenSsl's frame or its caller's.
  ExportFinder(intptr_t library, const std::string& libraryName, std::string& failure)
      : library_(library), libraryName_(libraryName), failure_(failure) {}

  template <typename Function>
  void operator()(const char* name, Function& function) {
    // The void* from find is cast to the member's exact pointer type; after a failure the member
    // is set to null.
    function = reinterpret_cast<Function>(find(name));
  }

 private:
  // Out of the template, so that each function of the table adds a call,
  // not a copy of this.
  void* find(const char* name) {
    // Once a failure is recorded, the lookup is skipped, so the message names only the first
    // missing export.
    if (!failure_.empty()) return nullptr;
    void* address = findExport(library_, name);
    if (!address) failure_ = unavailable(libraryName_ + " has no " + name);
    return address;
  }

  intptr_t library_;
  const std::string& libraryName_;
  std::string& failure_;
};

void findCryptoFunctions(ExportFinder& find, OpenSslLibrary& api) {
  find("BIO_new", api.BIO_new);
  find("BIO_free", api.BIO_free);
  find("BIO_new_mem_buf", api.BIO_new_mem_buf);
  find("BIO_get_new_index", api.BIO_get_new_index);
  find("BIO_meth_new", api.BIO_meth_new);
  find("BIO_meth_set_read_ex", api.BIO_meth_set_read_ex);
  find("BIO_meth_set_write_ex", api.BIO_meth_set_write_ex);
  find("BIO_meth_set_ctrl", api.BIO_meth_set_ctrl);
  find("BIO_get_data", api.BIO_get_data);
  find("BIO_set_data", api.BIO_set_data);
  find("BIO_set_init", api.BIO_set_init);
  find("BIO_set_flags", api.BIO_set_flags);
  find("BIO_clear_flags", api.BIO_clear_flags);
  find("PEM_read_bio_X509", api.PEM_read_bio_X509);
  find("X509_STORE_add_cert", api.X509_STORE_add_cert);
  find("X509_free", api.X509_free);
  find("X509_verify_cert_error_string", api.X509_verify_cert_error_string);
  find("X509_VERIFY_PARAM_set_hostflags", api.X509_VERIFY_PARAM_set_hostflags);
  find("X509_VERIFY_PARAM_set1_host", api.X509_VERIFY_PARAM_set1_host);
  find("X509_VERIFY_PARAM_set1_ip_asc", api.X509_VERIFY_PARAM_set1_ip_asc);
  find("ERR_peek_last_error", api.ERR_peek_last_error);
  find("ERR_clear_error", api.ERR_clear_error);
  find("ERR_error_string_n", api.ERR_error_string_n);
  find("EVP_get_digestbyname", api.EVP_get_digestbyname);
  find("EVP_MD_CTX_new", api.EVP_MD_CTX_new);
  find("EVP_MD_CTX_free", api.EVP_MD_CTX_free);
  find("EVP_DigestInit_ex", api.EVP_DigestInit_ex);
  find("EVP_DigestUpdate", api.EVP_DigestUpdate);
  find("EVP_DigestFinal_ex", api.EVP_DigestFinal_ex);
}

void findSslFunctions(ExportFinder& find, OpenSslLibrary& api) {
  find("TLS_client_method", api.TLS_client_method);
  find("SSL_CTX_new", api.SSL_CTX_new);
  find("SSL_CTX_free", api.SSL_CTX_free);
  find("SSL_CTX_ctrl", api.SSL_CTX_ctrl);
  find("SSL_CTX_set_verify", api.SSL_CTX_set_verify);
  find("SSL_CTX_set_default_verify_paths", api.SSL_CTX_set_default_verify_paths);
  find("SSL_CTX_set_default_read_buffer_len", api.SSL_CTX_set_default_read_buffer_len);
  find("SSL_CTX_get_cert_store", api.SSL_CTX_get_cert_store);
  find("SSL_new", api.SSL_new);
  find("SSL_free", api.SSL_free);
  find("SSL_ctrl", api.SSL_ctrl);
  find("SSL_set_bio", api.SSL_set_bio);
  find("SSL_get0_param", api.SSL_get0_param);
  find("SSL_connect", api.SSL_connect);
  find("SSL_get_verify_result", api.SSL_get_verify_result);
  find("SSL_get_error", api.SSL_get_error);
  find("SSL_write_ex", api.SSL_write_ex);
  find("SSL_read_ex", api.SSL_read_ex);
  find("SSL_CTX_sess_set_new_cb", api.SSL_CTX_sess_set_new_cb);
  find("SSL_set_ex_data", api.SSL_set_ex_data);
  find("SSL_get_ex_data", api.SSL_get_ex_data);
  find("SSL_set_session", api.SSL_set_session);
  find("SSL_session_reused", api.SSL_session_reused);
  find("SSL_SESSION_is_resumable", api.SSL_SESSION_is_resumable);
  find("SSL_SESSION_free", api.SSL_SESSION_free);
  find("SSL_set_shutdown", api.SSL_set_shutdown);
}

}  // namespace

OpenSslLibrary loadOpenSsl(const OpenSslNames& names, std::string& failure) {
  // Cleared first, so an empty string means success even when the caller passes in leftover text.
  failure.clear();
  // libssl first: it needs libcrypto and brings it in, so the second load
  // only names the library it already loaded.
  const intptr_t ssl = loadLibrary(names.ssl);
  if (!ssl) {
    failure = unavailable(names.ssl + " cannot be loaded");
    return {};
  }
  const intptr_t crypto = loadLibrary(names.crypto);
  // The libssl already loaded is released before the empty table is returned.
  if (!crypto) {
    releaseLibrary(ssl);
    failure = unavailable(names.crypto + " cannot be loaded");
    return {};
  }
  OpenSslLibrary api;
  ExportFinder fromCrypto(crypto, names.crypto, failure);
  // Crypto is searched before ssl, so when both lack exports, the message names the libcrypto one.
  findCryptoFunctions(fromCrypto, api);
  ExportFinder fromSsl(ssl, names.ssl, failure);
  findSslFunctions(fromSsl, api);
  // A missing export in either library releases both libraries and discards the partly filled
  // table, so the caller gets either all pointers or none.
  if (!failure.empty()) {
    releaseLibrary(crypto);
    releaseLibrary(ssl);
    return {};
  }
  return api;
}

const OpenSslLibrary* openSsl(std::string* failure) {
  struct Loaded {
    OpenSslLibrary api;
    std::string failure;
  };
  // A function-local static is initialised once, even when first callers race, so the libraries
  // load once per process and a failure is never retried.
  static const Loaded loaded = [] {
    Loaded l;
    l.api = loadOpenSsl(OpenSslNames{}, l.failure);
    return l;
  }();
  if (loaded.failure.empty()) return &loaded.api;
  if (failure) *failure = loaded.failure;
  return nullptr;
}

}  // namespace platform::posix
