#pragma once
// The OpenSSL functions the TLS streams call (tls_posix.cc), found in libssl
// and libcrypto when the first https connection asks for them, not linked:
// the two libraries cost about 1.5 MB of resident memory, which a window
// that never speaks TLS should not pay. OpenSSL's headers give the types and
// constants only; every call goes through this table.
//
// Some of OpenSSL's names are macros over a general function: the table has
// the general one (SSL_CTX_ctrl for SSL_CTX_set_mode, BIO_set_flags for
// BIO_set_retry_read, ...).
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <string>

namespace platform::posix {

struct OpenSslLibrary {
  // libcrypto: the stream's BIO, PEM roots, verification parameters, errors.
  decltype(&::BIO_new) BIO_new = nullptr;
  decltype(&::BIO_free) BIO_free = nullptr;
  decltype(&::BIO_new_mem_buf) BIO_new_mem_buf = nullptr;
  decltype(&::BIO_get_new_index) BIO_get_new_index = nullptr;
  decltype(&::BIO_meth_new) BIO_meth_new = nullptr;
  decltype(&::BIO_meth_set_read_ex) BIO_meth_set_read_ex = nullptr;
  decltype(&::BIO_meth_set_write_ex) BIO_meth_set_write_ex = nullptr;
  decltype(&::BIO_meth_set_ctrl) BIO_meth_set_ctrl = nullptr;
  decltype(&::BIO_get_data) BIO_get_data = nullptr;
  decltype(&::BIO_set_data) BIO_set_data = nullptr;
  decltype(&::BIO_set_init) BIO_set_init = nullptr;
  decltype(&::BIO_set_flags) BIO_set_flags = nullptr;
  decltype(&::BIO_clear_flags) BIO_clear_flags = nullptr;
  decltype(&::PEM_read_bio_X509) PEM_read_bio_X509 = nullptr;
  decltype(&::X509_STORE_add_cert) X509_STORE_add_cert = nullptr;
  decltype(&::X509_free) X509_free = nullptr;
  decltype(&::X509_verify_cert_error_string) X509_verify_cert_error_string = nullptr;
  decltype(&::X509_VERIFY_PARAM_set_hostflags) X509_VERIFY_PARAM_set_hostflags = nullptr;
  decltype(&::X509_VERIFY_PARAM_set1_host) X509_VERIFY_PARAM_set1_host = nullptr;
  decltype(&::X509_VERIFY_PARAM_set1_ip_asc) X509_VERIFY_PARAM_set1_ip_asc = nullptr;
  decltype(&::ERR_peek_last_error) ERR_peek_last_error = nullptr;
  decltype(&::ERR_clear_error) ERR_clear_error = nullptr;
  decltype(&::ERR_error_string_n) ERR_error_string_n = nullptr;
  // libcrypto: digests of downloaded files (digest_posix.cc).
  decltype(&::EVP_get_digestbyname) EVP_get_digestbyname = nullptr;
  decltype(&::EVP_MD_CTX_new) EVP_MD_CTX_new = nullptr;
  decltype(&::EVP_MD_CTX_free) EVP_MD_CTX_free = nullptr;
  decltype(&::EVP_DigestInit_ex) EVP_DigestInit_ex = nullptr;
  decltype(&::EVP_DigestUpdate) EVP_DigestUpdate = nullptr;
  decltype(&::EVP_DigestFinal_ex) EVP_DigestFinal_ex = nullptr;

  // libssl: contexts, connections, the handshake and the records.
  decltype(&::TLS_client_method) TLS_client_method = nullptr;
  decltype(&::SSL_CTX_new) SSL_CTX_new = nullptr;
  decltype(&::SSL_CTX_free) SSL_CTX_free = nullptr;
  decltype(&::SSL_CTX_ctrl) SSL_CTX_ctrl = nullptr;
  decltype(&::SSL_CTX_set_verify) SSL_CTX_set_verify = nullptr;
  decltype(&::SSL_CTX_set_default_verify_paths) SSL_CTX_set_default_verify_paths = nullptr;
  decltype(&::SSL_CTX_set_default_read_buffer_len) SSL_CTX_set_default_read_buffer_len = nullptr;
  decltype(&::SSL_CTX_get_cert_store) SSL_CTX_get_cert_store = nullptr;
  decltype(&::SSL_new) SSL_new = nullptr;
  decltype(&::SSL_free) SSL_free = nullptr;
  decltype(&::SSL_ctrl) SSL_ctrl = nullptr;
  decltype(&::SSL_set_bio) SSL_set_bio = nullptr;
  decltype(&::SSL_get0_param) SSL_get0_param = nullptr;
  decltype(&::SSL_connect) SSL_connect = nullptr;
  decltype(&::SSL_get_verify_result) SSL_get_verify_result = nullptr;
  decltype(&::SSL_get_error) SSL_get_error = nullptr;
  decltype(&::SSL_write_ex) SSL_write_ex = nullptr;
  decltype(&::SSL_read_ex) SSL_read_ex = nullptr;
  // Sessions kept between connections to the same server.
  decltype(&::SSL_CTX_sess_set_new_cb) SSL_CTX_sess_set_new_cb = nullptr;
  decltype(&::SSL_set_ex_data) SSL_set_ex_data = nullptr;
  decltype(&::SSL_get_ex_data) SSL_get_ex_data = nullptr;
  decltype(&::SSL_set_session) SSL_set_session = nullptr;
  decltype(&::SSL_session_reused) SSL_session_reused = nullptr;
  decltype(&::SSL_SESSION_is_resumable) SSL_SESSION_is_resumable = nullptr;
  decltype(&::SSL_SESSION_free) SSL_SESSION_free = nullptr;
  decltype(&::SSL_set_shutdown) SSL_set_shutdown = nullptr;
};

// The shared objects of OpenSSL 3, as the dynamic loader knows them (Debian's
// libssl3 package holds both).
struct OpenSslNames {
  std::string crypto = "libcrypto.so.3";
  std::string ssl = "libssl.so.3";
};

// Loads both libraries and finds every function of the table. On success
// `failure` is empty and the libraries stay loaded until the process ends;
// else every pointer is null, what was loaded is released, and `failure`
// says why in plain English ("TLS is not available: libssl.so.3 cannot be
// loaded").
OpenSslLibrary loadOpenSsl(const OpenSslNames& names, std::string& failure);

// The process's table, loaded by the first call (from any thread) with the
// default names; nullptr when OpenSSL is not available, with the reason in
// `*failure` when given. The answer of the first call stands for the whole
// process.
const OpenSslLibrary* openSsl(std::string* failure = nullptr);

}  // namespace platform::posix
