// Test helper: adds the certificate in the given DER file to the machine's trusted root
// store, as an administrator would for a company's own CA. Exit code 0 when it is there.
#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <string>

// The entry point of a -municode program, declared as every function seen outside its file.
int wmain(int argc, wchar_t** argv);
int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trust_ca CERT.der\n");
    return 2;
  }
  HANDLE f = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 1;
  std::string der(1 << 16, '\0');
  DWORD got = 0;
  ReadFile(f, der.data(), static_cast<DWORD>(der.size()), &got, nullptr);
  CloseHandle(f);
  HCERTSTORE store =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) return 1;
  BOOL added = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING,
                                                reinterpret_cast<const BYTE*>(der.data()), got,
                                                CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(store, 0);
  return added ? 0 : 1;
}
