// The Credential Manager entry as other programs see it. A service name of the tests' own keeps
// these apart from the app's real entry, which other tests use at the same time.
#include <gtest/gtest.h>

#include <windows.h>
// After windows.h, whose types it uses.
#include <wincred.h>

#include <optional>
#include <string>

#include "plataforma/credencial.h"

namespace nuvra::plataforma {
namespace {

class CredencialWindows : public ::testing::Test {
  protected:
    // One entry per test: the tests run side by side in separate processes.
    void SetUp() override {
        const std::string servico = std::string("Nuvra Dorvi Unidade ") +
                                    testing::UnitTest::GetInstance()->current_test_info()->name();
        alvo = L"dispositivo." + std::wstring(servico.begin(), servico.end());
        auto aberta = Credencial::abrir(servico, "dispositivo");
        ASSERT_TRUE(aberta) << aberta.error();
        credencial.emplace(std::move(*aberta));
        ASSERT_TRUE(credencial->apagar());
    }
    void TearDown() override { (void)credencial->apagar(); }

    std::optional<Credencial> credencial;
    std::wstring alvo;
};

TEST_F(CredencialWindows, GuardaOTextoComoUtf16SemZeroNoFim) {
    const std::string token = "tök-\xF0\x9F\x98\x80";  // ö and an emoji: one and two code units
    ASSERT_TRUE(credencial->guardar(token));

    PCREDENTIALW lida = nullptr;
    ASSERT_TRUE(CredReadW(alvo.c_str(), CRED_TYPE_GENERIC, 0, &lida));
    const std::wstring esperado = L"t\u00f6k-\U0001F600";
    EXPECT_EQ(std::wstring(lida->UserName), L"dispositivo");
    EXPECT_EQ(lida->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
    ASSERT_EQ(lida->CredentialBlobSize, esperado.size() * 2);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(lida->CredentialBlob), esperado.size()),
              esperado);
    CredFree(lida);

    auto texto = credencial->ler();
    ASSERT_TRUE(texto) << texto.error();
    EXPECT_EQ(*texto, token);
}

TEST_F(CredencialWindows, GuardarDuasVezesDeixaUmaSoComONovo) {
    ASSERT_TRUE(credencial->guardar("primeiro"));
    ASSERT_TRUE(credencial->guardar("segundo"));
    DWORD quantas = 0;
    PCREDENTIALW* todas = nullptr;
    ASSERT_TRUE(CredEnumerateW(alvo.c_str(), 0, &quantas, &todas));
    CredFree(todas);
    EXPECT_EQ(quantas, 1u);
    EXPECT_EQ(credencial->ler().value(), "segundo");
}

// Written by another program under the same name: the secret reads as its UTF-16 text, and what
// is no UTF-16 text reads as no access.
TEST_F(CredencialWindows, SegredoDeOutroProgramaLeComoTextoOuNenhum) {
    struct Caso {
        const char* nome;
        std::string blob;
        std::optional<std::string> texto;
    };
    const Caso casos[] = {
        {"vazio", "", ""},
        {"ASCII", std::string("t\0k\0", 4), "tk"},
        {"é e €", std::string("\xE9\x00\xAC\x20", 4), "\xC3\xA9\xE2\x82\xAC"},
        {"um par além do BMP", std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80"},
        {"unidade zero no meio", std::string("a\0\0\0b\0", 6), std::string("a\0b", 3)},
        {"número ímpar de bytes", "abc", std::nullopt},
        {"surrogate alto sozinho", std::string("\x00\xD8", 2), std::nullopt},
        {"surrogate alto no fim", std::string("a\0\x3D\xD8", 4), std::nullopt},
        {"surrogate alto sem o baixo", std::string("\x3D\xD8\x61\x00", 4), std::nullopt},
        {"surrogate baixo sozinho", std::string("\x00\xDE\x61\x00", 4), std::nullopt},
    };
    for (const auto& c : casos) {
        std::wstring nome_alvo = alvo;
        CREDENTIALW escrita{};
        escrita.Type = CRED_TYPE_GENERIC;
        escrita.TargetName = nome_alvo.data();
        escrita.CredentialBlobSize = static_cast<DWORD>(c.blob.size());
        escrita.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(c.blob.data()));
        escrita.Persist = CRED_PERSIST_LOCAL_MACHINE;
        ASSERT_TRUE(CredWriteW(&escrita, 0)) << c.nome;
        auto texto = credencial->ler();
        ASSERT_TRUE(texto) << c.nome;
        EXPECT_EQ(*texto, c.texto) << c.nome;
    }
}

TEST_F(CredencialWindows, ApagarTiraOAcessoEUmSegundoApagarNaoFalha) {
    ASSERT_TRUE(credencial->guardar(""));
    EXPECT_EQ(credencial->ler().value(), std::optional<std::string>(""));
    ASSERT_TRUE(credencial->apagar());
    EXPECT_EQ(credencial->ler().value(), std::nullopt);
    EXPECT_TRUE(credencial->apagar());
}

}  // namespace
}  // namespace nuvra::plataforma
