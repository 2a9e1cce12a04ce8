// An Ed25519 key pair of a test or benchmark that signs update manifests.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <string>

namespace velta::update::testing {

// Generates a new Ed25519 key pair for each object, hands out its public half as PEM text and
// signs messages with the private half.
struct SigningKey {
  EVP_PKEY* key = nullptr;
  SigningKey() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
  }
  ~SigningKey() { EVP_PKEY_free(key); }
  // The destructor frees the key, so a copy would free it twice.
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;
  std::string PublicPem() const {
    BIO* b = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(b, key);
    char* data = nullptr;
    const long n = BIO_get_mem_data(b, &data);
    // The data belongs to the BIO and must be copied before BIO_free.
    std::string s(data, static_cast<size_t>(n));
    BIO_free(b);
    return s;
  }
  std::string Sign(const std::string& msg) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, so the digest type stays null.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
    unsigned char sig[64];
    size_t len = sizeof sig;
    EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(sig), len);
  }
};

}  // namespace velta::update::testing
