// TLS through SChannel (secur32 and crypt32, system DLLs). SChannel runs the
// handshake and the record layer; the records travel through the inner
// stream, so time-outs, stop checks and result codes are the socket layer's.
// The certificate is checked here, not by SChannel's automatic validation,
// so that roots given as PEM text can be added: its chain is built by
// crypt32 against the system's roots plus those, a root not the system's is
// trusted only when it is byte for byte one of those, and its names are
// matched against the host by the rules of tls_names.h and by the system's
// SSL policy, which must both accept them.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wincrypt.h>
#include <wininet.h>  // the SECURITY_FLAG_ values of the SSL policy
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tls.h"
#include "platform/tls_counts.h"
#include "platform/tls_names.h"

namespace platform {

namespace {

// Room for several records, so that one receive of the inner stream brings
// many at a time.
constexpr size_t kIncomingBytes = 256 * 1024;

std::string hexCode(unsigned long code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", code);
  return text;
}

// The bytes of an IPv4 or IPv6 address written as text; empty for a name.
std::vector<unsigned char> addressBytes(const std::string& host) {
  in_addr v4{};
  if (isDottedAddress(host) && InetPtonA(AF_INET, host.c_str(), &v4) == 1) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v4);
    return {p, p + 4};
  }
  in6_addr v6{};
  if (host.find(':') != std::string::npos && InetPtonA(AF_INET6, host.c_str(), &v6) == 1) {
    const auto* p = reinterpret_cast<const unsigned char*>(&v6);
    return {p, p + 16};
  }
  return {};
}

// One DER element at `at` of [at, end): its tag and its contents; false
// when it runs past the end or its length is not in DER's forms.
bool readDerElement(const BYTE*& at, const BYTE* end, BYTE& tag, const BYTE*& contents, size_t& size) {
  if (end - at < 2) return false;
  tag = *at++;
  size_t length = *at++;
  if (length & 0x80) {
    const size_t lengthBytes = length & 0x7f;
    if (lengthBytes == 0 || lengthBytes > 3 || static_cast<size_t>(end - at) < lengthBytes) return false;
    length = 0;
    for (size_t i = 0; i < lengthBytes; ++i) length = length << 8 | *at++;
  }
  if (static_cast<size_t>(end - at) < length) return false;
  contents = at;
  size = length;
  at += length;
  return true;
}

// True when the certificate's subject alternative names hold the host (a
// name) or its address (an address literal). The names are read from the
// extension's own bytes, so that a NUL or any other byte inside a name is
// seen as it is, not cut off by a decoder.
bool certificateNamesHost(PCCERT_CONTEXT cert, const std::string& host) {
  const CERT_INFO* info = cert->pCertInfo;
  PCERT_EXTENSION extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
  if (!extension) return false;
  const BYTE* at = extension->Value.pbData;
  const BYTE* end = at + extension->Value.cbData;
  BYTE tag = 0;
  const BYTE* names = nullptr;
  size_t size = 0;
  if (!readDerElement(at, end, tag, names, size) || tag != 0x30) return false;  // a SEQUENCE of names
  const std::vector<unsigned char> address = addressBytes(host);
  // dNSName is [2] (an IA5String), iPAddress [7] (an OCTET STRING).
  constexpr BYTE kDnsName = 0x82, kIpAddress = 0x87;
  for (at = names, end = names + size; at < end;) {
    const BYTE* name = nullptr;
    size_t nameSize = 0;
    if (!readDerElement(at, end, tag, name, nameSize)) return false;
    if (address.empty() && tag == kDnsName &&
        certificateNameMatches(std::string_view(reinterpret_cast<const char*>(name), nameSize), host)) {
      return true;
    }
    if (!address.empty() && tag == kIpAddress && nameSize == address.size() &&
        std::equal(address.begin(), address.end(), name)) {
      return true;
    }
  }
  return false;
}

// True when the system's SSL policy accepts the chain for `host`, a name.
// An address is left to certificateNamesHost: Wine's policy matches no
// address names. `givenRoot`: the chain ends in one of the roots given as
// PEM text, which the policy does not know. Only what the chain check leaves
// open is asked of it: the name. It alone would still take a subject's
// common name, or "*.test", which certificateNamesHost does not.
bool sslPolicyAcceptsName(PCCERT_CHAIN_CONTEXT chain, const std::string& host, bool givenRoot) {
  std::wstring serverName(host.begin(), host.end());  // checkable: ASCII only
  HTTPSPolicyCallbackData extra{};
  extra.cbSize = sizeof extra;
  extra.dwAuthType = AUTHTYPE_SERVER;
  extra.fdwChecks = SECURITY_FLAG_IGNORE_REVOCATION | (givenRoot ? SECURITY_FLAG_IGNORE_UNKNOWN_CA : 0);
  extra.pwszServerName = serverName.data();
  CERT_CHAIN_POLICY_PARA para{};
  para.cbSize = sizeof para;
  para.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_REV_UNKNOWN_FLAGS;
  para.pvExtraPolicyPara = &extra;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof status;
  return CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &para, &status) && status.dwError == 0;
}

// A memory store of the certificates of PEM text; nullptr when the text
// holds none or a malformed one.
HCERTSTORE pemStore(const std::string& pem) {
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (!store) return nullptr;
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
  int added = 0;
  size_t at = 0;
  while ((at = pem.find(kBegin, at)) != std::string::npos) {
    const size_t end = pem.find(kEnd, at);
    if (end == std::string::npos) break;
    const std::string block = pem.substr(at, end + kEnd.size() - at);
    at = end + kEnd.size();
    DWORD size = 0;
    if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                              &size, nullptr, nullptr)) {
      added = -1;
      break;
    }
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(block.c_str(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER,
                              der.data(), &size, nullptr, nullptr) ||
        !CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), size, CERT_STORE_ADD_ALWAYS,
                                          nullptr)) {
      added = -1;
      break;
    }
    ++added;
  }
  if (added <= 0) {
    CertCloseStore(store, 0);
    return nullptr;
  }
  return store;
}

// SChannel resumes a session from its cache, which it keys by the
// credentials handle and the target name. A connection that resumes sessions
// takes the process's handle of its server (host and port) and extra roots,
// made by the first such connection and kept until the process ends, so that
// a session is only ever resumed with the same server and the same roots.
// The certificate is checked in full on every connection all the same. Few
// servers are met at a time; past kSharedCredentials, a connection has a
// handle of its own and resumes nothing.
constexpr size_t kSharedCredentials = 16;
std::mutex gCredentialsMutex;
std::map<std::string, CredHandle>& sharedCredentials() {
  static std::map<std::string, CredHandle> map;
  return map;
}

// A new handle for client connections whose certificates are checked here.
SECURITY_STATUS newCredentials(CredHandle& handle) {
  SCHANNEL_CRED cred{};
  cred.dwVersion = SCHANNEL_CRED_VERSION;
  cred.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
  cred.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
  TimeStamp expiry;
  return AcquireCredentialsHandleA(nullptr, const_cast<char*>(UNISP_NAME_A), SECPKG_CRED_OUTBOUND, nullptr, &cred,
                                   nullptr, nullptr, &handle, &expiry);
}

// The shared handle for `key` into `handle`; false when there is none to
// share (the map is full), and the caller makes one of its own.
bool sharedCredentialsFor(const std::string& key, CredHandle& handle, SECURITY_STATUS& status) {
  std::lock_guard<std::mutex> lock(gCredentialsMutex);
  auto& map = sharedCredentials();
  auto found = map.find(key);
  if (found == map.end()) {
    if (map.size() >= kSharedCredentials) return false;
    CredHandle made;
    status = newCredentials(made);
    if (status != SEC_E_OK) return true;
    found = map.emplace(key, made).first;
  }
  handle = found->second;
  status = SEC_E_OK;
  return true;
}

// Chain errors that only say revocation could not be checked: loopback test
// servers and many real ones name no reachable revocation list.
constexpr DWORD kRevocationUnknown = CERT_TRUST_REVOCATION_STATUS_UNKNOWN | CERT_TRUST_IS_OFFLINE_REVOCATION;

// True when `cert` is byte for byte one of the certificates of `store`.
// (crypt32's own comparisons look at the issuer and serial only, which a
// forged root copies.)
bool isInStore(PCCERT_CONTEXT cert, HCERTSTORE store) {
  const BYTE* bytes = cert->pbCertEncoded;
  const DWORD size = cert->cbCertEncoded;
  bool found = false;
  PCCERT_CONTEXT each = nullptr;
  while (!found && (each = CertEnumCertificatesInStore(store, each))) {
    found = each->cbCertEncoded == size && std::memcmp(each->pbCertEncoded, bytes, size) == 0;
  }
  if (each) CertFreeCertificateContext(each);
  return found;
}

// Why the certificate `leaf` is not accepted for `host`, or "" when it is.
// `extraRoots` (may be null) holds roots trusted besides the system's.
std::string certificateProblem(PCCERT_CONTEXT leaf, HCERTSTORE extraRoots, const std::string& host) {
  HCERTSTORE pool = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
  if (!pool) return "certificate could not be checked";
  CertAddStoreToCollection(pool, leaf->hCertStore, 0, 0);
  if (extraRoots) CertAddStoreToCollection(pool, extraRoots, 0, 0);
  char serverAuth[] = szOID_PKIX_KP_SERVER_AUTH;
  LPSTR usages[] = {serverAuth};
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof para;
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = usages;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  const BOOL built = CertGetCertificateChain(nullptr, leaf, nullptr, pool, &para, 0, nullptr, &chain);
  CertCloseStore(pool, 0);
  if (!built || !chain) return "certificate could not be checked";
  DWORD status = chain->TrustStatus.dwErrorStatus & ~kRevocationUnknown;
  // A root given as PEM text is trusted as the system's are, when it is
  // byte for byte one of them.
  const CERT_SIMPLE_CHAIN* simple = chain->cChain > 0 ? chain->rgpChain[0] : nullptr;
  const bool givenRoot = (status & CERT_TRUST_IS_UNTRUSTED_ROOT) && extraRoots && simple && simple->cElement > 0 &&
                         isInStore(simple->rgpElement[simple->cElement - 1]->pCertContext, extraRoots);
  if (givenRoot) status &= ~CERT_TRUST_IS_UNTRUSTED_ROOT;
  const bool nameAccepted = status != CERT_TRUST_NO_ERROR || !addressBytes(host).empty() ||
                            sslPolicyAcceptsName(chain, host, givenRoot);
  CertFreeCertificateChain(chain);
  if (status == CERT_TRUST_NO_ERROR) {
    return nameAccepted && certificateNamesHost(leaf, host) ? "" : "certificate is for another host name";
  }
  if (status & CERT_TRUST_IS_NOT_TIME_VALID) {
    return CertVerifyTimeValidity(nullptr, leaf->pCertInfo) < 0 ? "certificate is not valid yet"
                                                                : "certificate has expired";
  }
  if (status & CERT_TRUST_IS_REVOKED) return "certificate has been revoked";
  if (status & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_CYCLIC)) {
    return "self-signed certificate / issuer not trusted";
  }
  if (status & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) return "certificate is not for TLS servers";
  return "certificate not accepted (chain status " + hexCode(status) + ")";
}

}  // namespace

class TlsStream::Backend {
 public:
  explicit Backend(std::unique_ptr<ByteStream> inner) : inner_(std::move(inner)), in_(kIncomingBytes) {
    SecInvalidateHandle(&credentials_);
    SecInvalidateHandle(&context_);
  }
  ~Backend() { release(); }

  TlsHandshake handshake(const std::string& host, const std::string& extraRootsPem, int timeoutMs,
                         const StopCheck& stop, int port);
  int send(std::string_view bytes, int timeoutMs);
  int receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop);
  void close() {
    release();
    inner_->close();
  }

 private:
  enum class Decrypted { record, needMore, closed, failed };

  void release() {
    if (SecIsValidHandle(&context_)) DeleteSecurityContext(&context_);
    if (SecIsValidHandle(&credentials_) && ownCredentials_) FreeCredentialsHandle(&credentials_);
    SecInvalidateHandle(&context_);
    SecInvalidateHandle(&credentials_);
    ready_ = false;
  }
  // Sends all of `bytes` through the inner stream: 0, or a socket-layer code.
  int sendAll(const char* bytes, size_t size, int timeoutMs);
  // Receives more encrypted bytes after those held: the count, or a code.
  int receiveMore(int timeoutMs, const StopCheck& stop);
  // Decrypts the first record held; its bytes become plain_.
  Decrypted decryptOne();

  std::unique_ptr<ByteStream> inner_;
  CredHandle credentials_;
  bool ownCredentials_ = true;  // else the process's shared handle, never freed here
  CtxtHandle context_;
  bool ready_ = false;
  SecPkgContext_StreamSizes sizes_{};
  // Encrypted bytes received and not yet decrypted: in_[inStart_, inEnd_).
  std::vector<char> in_;
  size_t inStart_ = 0, inEnd_ = 0;
  // Decrypted bytes not yet handed out; they lie in in_ before inStart_.
  const char* plain_ = nullptr;
  size_t plainLeft_ = 0;
};

int TlsStream::Backend::sendAll(const char* bytes, size_t size, int timeoutMs) {
  while (size > 0) {
    const int n = inner_->send(std::string_view(bytes, size), timeoutMs);
    if (n <= 0) return n == 0 ? kSocketFailed : n;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return kSocketOk;
}

int TlsStream::Backend::receiveMore(int timeoutMs, const StopCheck& stop) {
  if (plainLeft_ == 0 && inStart_ > 0) {
    // Move the undecrypted tail to the front; nothing before it is needed.
    std::memmove(in_.data(), in_.data() + inStart_, inEnd_ - inStart_);
    inEnd_ -= inStart_;
    inStart_ = 0;
  }
  if (inEnd_ == in_.size()) in_.resize(in_.size() * 2);  // a record larger than any announced
  const int n = inner_->receive(in_.data() + inEnd_, in_.size() - inEnd_, timeoutMs, stop);
  if (n > 0) inEnd_ += static_cast<size_t>(n);
  return n == 0 ? kSocketClosedByPeer : n;
}

TlsHandshake TlsStream::Backend::handshake(const std::string& host, const std::string& extraRootsPem, int timeoutMs,
                                           const StopCheck& stop, int port) {
  // SChannel would take a name with a NUL byte as the name before it.
  if (!isCheckableHostName(host)) {
    return {TlsHandshakeResult::certificateRefused, "certificate is for another host name"};
  }
  HCERTSTORE extraRoots = nullptr;
  if (!extraRootsPem.empty() && !(extraRoots = pemStore(extraRootsPem))) {
    return {TlsHandshakeResult::failed, "the CA certificate file holds no readable PEM certificate"};
  }
  struct StoreCloser {
    HCERTSTORE store;
    ~StoreCloser() {
      if (store) CertCloseStore(store, 0);
    }
  } closer{extraRoots};

  SECURITY_STATUS status = SEC_E_OK;
  const std::string sharedKey = host + "\n" + std::to_string(port) + "\n" + extraRootsPem;
  ownCredentials_ = port <= 0 || !sharedCredentialsFor(sharedKey, credentials_, status);
  if (ownCredentials_) status = newCredentials(credentials_);
  if (status != SEC_E_OK) {
    SecInvalidateHandle(&credentials_);
    ownCredentials_ = true;
  }
  if (status != SEC_E_OK) return {TlsHandshakeResult::failed, "SChannel could not be set up (" + hexCode(status) + ")"};

  // A name goes in the hello, so that a server of several sites picks this
  // one's; an address does not.
  const bool literal = !addressBytes(host).empty();
  std::string target = host;
  char* targetName = literal ? nullptr : target.data();
  const DWORD wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                       ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  inStart_ = inEnd_ = 0;
  bool first = true;
  for (;;) {
    SecBuffer input[2] = {{static_cast<unsigned long>(inEnd_ - inStart_), SECBUFFER_TOKEN, in_.data() + inStart_},
                          {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc inputDesc{SECBUFFER_VERSION, 2, input};
    SecBuffer output[1] = {{0, SECBUFFER_TOKEN, nullptr}};
    SecBufferDesc outputDesc{SECBUFFER_VERSION, 1, output};
    DWORD got = 0;
    status = InitializeSecurityContextA(&credentials_, first ? nullptr : &context_, targetName, wanted, 0, 0,
                                        first ? nullptr : &inputDesc, 0, &context_, &outputDesc,
                                        &got, nullptr);
    first = false;
    if (output[0].pvBuffer) {
      const int sent = output[0].cbBuffer > 0
                           ? sendAll(static_cast<const char*>(output[0].pvBuffer), output[0].cbBuffer, timeoutMs)
                           : kSocketOk;
      FreeContextBuffer(output[0].pvBuffer);
      if (sent != kSocketOk) {
        return {TlsHandshakeResult::cutShort, "the server closed the connection during the TLS handshake"};
      }
    }
    if (status != SEC_E_INCOMPLETE_MESSAGE) {
      // The bytes SChannel did not take stay for the next round (or are the
      // first application data).
      inStart_ = input[1].BufferType == SECBUFFER_EXTRA ? inEnd_ - input[1].cbBuffer : inEnd_;
    }
    if (status == SEC_E_OK) break;
    if (status != SEC_I_CONTINUE_NEEDED && status != SEC_E_INCOMPLETE_MESSAGE &&
        status != SEC_I_INCOMPLETE_CREDENTIALS) {
      return {TlsHandshakeResult::failed, "TLS handshake failed (SChannel " + hexCode(status) + ")"};
    }
    if (status == SEC_I_CONTINUE_NEEDED && inStart_ < inEnd_) continue;  // more records already here
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    const int n = left <= 0 ? kSocketReceiveTimedOut : receiveMore(static_cast<int>(left), stop);
    if (n == kSocketStopped) return {TlsHandshakeResult::stopped, "stopped during the TLS handshake"};
    if (n == kSocketReceiveTimedOut) return {TlsHandshakeResult::timedOut, "no answer to the TLS handshake in time"};
    if (n <= 0) return {TlsHandshakeResult::cutShort, "the server closed the connection during the TLS handshake"};
    // A record starts with its content type (20 to 24) and version 3.x.
    // SChannel takes other bytes for the start of a long record and waits
    // for the rest; a plain http server then closes, which is no network
    // fault.
    const auto* head = reinterpret_cast<const unsigned char*>(in_.data() + inStart_);
    if ((inEnd_ - inStart_ >= 1 && (head[0] < 20 || head[0] > 24)) || (inEnd_ - inStart_ >= 2 && head[1] != 3)) {
      return {TlsHandshakeResult::failed, "TLS handshake failed: the server's answer is not TLS"};
    }
  }

  PCCERT_CONTEXT leaf = nullptr;
  if (QueryContextAttributesA(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &leaf) != SEC_E_OK || !leaf) {
    return {TlsHandshakeResult::certificateRefused, "the server sent no certificate"};
  }
  const std::string problem = certificateProblem(leaf, extraRoots, host);
  CertFreeCertificateContext(leaf);
  if (!problem.empty()) return {TlsHandshakeResult::certificateRefused, problem};
  if (QueryContextAttributesA(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK) {
    return {TlsHandshakeResult::failed, "TLS record sizes unknown"};
  }
  SecPkgContext_SessionInfo session{};
  const bool resumed = QueryContextAttributesA(&context_, SECPKG_ATTR_SESSION_INFO, &session) == SEC_E_OK &&
                       (session.dwFlags & SSL_SESSION_RECONNECT) != 0;
  countTlsHandshake(resumed);
  ready_ = true;
  return {TlsHandshakeResult::ok, {}, resumed};
}

int TlsStream::Backend::send(std::string_view bytes, int timeoutMs) {
  if (!ready_) return kSocketFailed;
  std::vector<char> record(sizes_.cbHeader + sizes_.cbMaximumMessage + sizes_.cbTrailer);
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t piece = std::min<size_t>(bytes.size() - done, sizes_.cbMaximumMessage);
    std::memcpy(record.data() + sizes_.cbHeader, bytes.data() + done, piece);
    SecBuffer buffers[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                            {static_cast<unsigned long>(piece), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
                            {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + piece},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    if (EncryptMessage(&context_, 0, &desc, 0) != SEC_E_OK) return kSocketFailed;
    const int sent = sendAll(record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer,
                             timeoutMs);
    if (sent != kSocketOk) return sent;
    done += piece;
  }
  return static_cast<int>(done);
}

TlsStream::Backend::Decrypted TlsStream::Backend::decryptOne() {
  SecBuffer buffers[4] = {{static_cast<unsigned long>(inEnd_ - inStart_), SECBUFFER_DATA, in_.data() + inStart_},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr}};
  SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
  const SECURITY_STATUS status = DecryptMessage(&context_, &desc, 0, nullptr);
  if (status == SEC_E_INCOMPLETE_MESSAGE) return Decrypted::needMore;
  if (status == SEC_I_CONTEXT_EXPIRED) return Decrypted::closed;  // the peer's close_notify
  if (status != SEC_E_OK) return Decrypted::failed;
  size_t next = inEnd_;
  for (const SecBuffer& b : buffers) {
    if (b.BufferType == SECBUFFER_DATA) {
      plain_ = static_cast<const char*>(b.pvBuffer);
      plainLeft_ = b.cbBuffer;
    } else if (b.BufferType == SECBUFFER_EXTRA) {
      next = inEnd_ - b.cbBuffer;
    }
  }
  inStart_ = next;
  return Decrypted::record;
}

int TlsStream::Backend::receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop) {
  if (!ready_) return kSocketFailed;
  size_t total = 0;
  for (;;) {
    if (plainLeft_ > 0) {
      const size_t n = std::min(size - total, plainLeft_);
      std::memcpy(buffer + total, plain_, n);
      plain_ += n;
      plainLeft_ -= n;
      total += n;
      if (total == size) return static_cast<int>(total);
    }
    // Whole records already here are handed out without waiting.
    Decrypted d = inStart_ < inEnd_ ? decryptOne() : Decrypted::needMore;
    if (d == Decrypted::record) continue;
    if (total > 0) return static_cast<int>(total);
    if (d == Decrypted::closed) return kSocketClosedByPeer;
    if (d == Decrypted::failed) return kSocketFailed;
    const int n = receiveMore(idleTimeoutMs, stop);
    if (n <= 0) return n;
  }
}

TlsStream::TlsStream(std::unique_ptr<ByteStream> inner) : backend_(std::make_unique<Backend>(std::move(inner))) {}
TlsStream::~TlsStream() = default;

TlsHandshake TlsStream::handshake(const std::string& host, const std::string& extraRootsPem, int timeoutMs,
                                  const StopCheck& stop, int port) {
  return backend_->handshake(host, extraRootsPem, timeoutMs, stop, port);
}
int TlsStream::send(std::string_view bytes, int timeoutMs) { return backend_->send(bytes, timeoutMs); }
int TlsStream::receive(char* buffer, size_t size, int idleTimeoutMs, const StopCheck& stop) {
  return backend_->receive(buffer, size, idleTimeoutMs, stop);
}
void TlsStream::close() { backend_->close(); }

}  // namespace platform
