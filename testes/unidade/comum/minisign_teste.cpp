/*
 * Checks verificar_instalador against key pairs and signatures made by running the minisign
 * command in a fresh temporary folder. The fixture writes the installer bytes to a file named
 * setup and makes two key pairs, a and b. It keeps a.pub, in base64, as the trusted key, and each
 * test signs through assinar and passes the signature file in base64 as well. The cases change one
 * line, byte or encoding of a valid signature or key, and pin which error text comes back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "comum/base64.h"
#include "comum/configuracao.h"
#include "comum/minisign.h"

namespace nuvra {
namespace {

namespace fs = std::filesystem;

std::string ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void gravar(const fs::path& p, std::string_view bytes) {
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Key pairs and signatures made by the real minisign tool in a temporary folder.
class Minisign : public testing::Test {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the fixtures come from the Linux minisign tool, which Wine cannot run";
#endif
        // A random suffix keeps runs apart, and any folder already left under that name is removed
        // first.
        pasta = fs::temp_directory_path() /
                ("nuvra-minisign-" + std::to_string(std::random_device()()));
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        gravar(pasta / "setup", programa);
        // -W makes keys without a password, and rodar feeds /dev/null to stdin, so the tool never
        // waits for input.
        ASSERT_EQ(rodar("minisign -G -W -p a.pub -s a.sec"), 0);
        ASSERT_EQ(rodar("minisign -G -W -p b.pub -s b.sec"), 0);
        // The trusted key argument is the whole .pub file, comment line included, encoded as
        // base64.
        chave = codificar_base64(ler(pasta / "a.pub"));
    }
    void TearDown() override {
        fs::remove_all(pasta);
    }

    int rodar(const std::string& comando) const {
        // Runs the command through the shell inside the folder and discards all output, so only
        // the exit status is seen.
        return std::system(
            ("cd '" + pasta.string() + "' && " + comando + " </dev/null >/dev/null 2>&1").c_str());
    }

    // The signature file of `setup` made with the secret key `sec` and extra options.
    std::string assinar(const std::string& sec, const std::string& opcoes = "") const {
        // The previous signature is removed first, so a failed signing returns an empty text and
        // not an older file.
        fs::remove(pasta / "setup.minisig");
        // -t sets the trusted comment, here a non-ASCII text, which the tool's global signature
        // covers.
        EXPECT_EQ(rodar("minisign -S -s " + sec + " -m setup -t 'versão 2.0' " + opcoes), 0);
        return ler(pasta / "setup.minisig");
    }

    // 30 bytes including a NUL, so the program cannot be handled as a C string without losing
    // bytes.
    const std::string programa = std::string("MZ\0\x01 programa de instalação", 30);
    fs::path pasta;
    std::string chave;
};

std::vector<std::string> linhas(const std::string& texto) {
    std::vector<std::string> r;
    std::size_t inicio = 0;
    // Splits at each '\n' and drops any text after the last one, so a file ending in '\n' gives
    // exactly its lines.
    for (std::size_t fim; (fim = texto.find('\n', inicio)) != std::string::npos; inicio = fim + 1)
        r.push_back(texto.substr(inicio, fim - inicio));
    return r;
}

std::string juntar(const std::vector<std::string>& partes, std::string_view fim = "\n") {
    std::string r;
    for (const auto& p : partes)
        r += p + std::string(fim);
    return r;
}

TEST_F(Minisign, AceitaAssinaturaComHashDoProgramaInteiro) {
    const std::string arquivo = assinar("a.sec");
    const std::string a = codificar_base64(arquivo);
    // Besides the plain form, leading and trailing whitespace around both base64 texts, CRLF line
    // ends and an extra line after the tool's four must all still verify.
    EXPECT_TRUE(verificar_instalador(programa, a, chave));
    EXPECT_TRUE(verificar_instalador(programa, "\n  " + a + "\r\n", " " + chave + "\n"));
    EXPECT_TRUE(
        verificar_instalador(programa, codificar_base64(juntar(linhas(arquivo), "\r\n")), chave));
    EXPECT_TRUE(verificar_instalador(programa, codificar_base64(juntar(linhas(arquivo)) + "mais\n"),
                                     chave));
}

TEST_F(Minisign, RecusaSemAssinaturaDaNuvra) {
    const std::string valida = assinar("a.sec");
    auto partes = linhas(valida);
    // Flipping the low bit of the comment's last byte keeps the text well formed but no longer
    // matches the global signature.
    partes[2].back() ^= 1;  // one byte of the trusted comment
    const std::string comentario_trocado = juntar(partes);
    // Same length with only the last byte replaced, so only the program's hash differs.
    const std::string programa_trocado = programa.substr(0, programa.size() - 1) + "x";
    // The other key's signature carries its own key id.
    const std::string outra_chave = assinar("b.sec");
    // -l asks the tool for a legacy signature; it must be refused even though the right key made
    // it.
    const std::string legada = assinar("a.sec", "-l");
    ASSERT_TRUE(linhas(legada)[1].starts_with("RW"));  // "Ed", the signature over the file itself

    const std::vector<std::pair<std::string, std::string>> casos = {
        {"programa alterado", codificar_base64(valida)},
        {"comentário confiável alterado", codificar_base64(comentario_trocado)},
        {"outra chave", codificar_base64(outra_chave)},
        {"assinatura legada", codificar_base64(legada)},
    };
    for (const auto& [nome, a] : casos) {
        // Only the altered-program case verifies other bytes; the other cases verify the original
        // program with a changed signature.
        const std::string& bytes = nome == "programa alterado" ? programa_trocado : programa;
        EXPECT_EQ(verificar_instalador(bytes, a, chave),
                  falha(std::string(texto_instalador_sem_assinatura)))
            << nome;
    }
}

TEST_F(Minisign, RecusaAssinaturaMalFormada) {
    const std::string valida = assinar("a.sec");
    const auto partes = linhas(valida);
    const auto com = [&](std::size_t i, const std::string& linha) {
        auto p = partes;
        p[i] = linha;
        return codificar_base64(juntar(p));
    };
    // The same text made long enough that its base64 needs padding, then with it removed.
    std::string sem_preenchimento = codificar_base64(valida);
    // Each pass adds one space to the first line until the input length is not a multiple of 3,
    // which takes at most two spaces. At that point the base64 ends in '='.
    for (std::string t = valida; sem_preenchimento.back() != '=';
         sem_preenchimento = codificar_base64(t))
        t.insert(t.find('\n'), " ");
    while (sem_preenchimento.back() == '=')
        sem_preenchimento.pop_back();
    // The raw record from the signature line, used to build one-byte-short, one-byte-long and
    // other-algorithm variants.
    const std::string registro = *decodificar_base64(partes[1]);

    // Every case must give the format error rather than the missing-signature text. The cases
    // cover text that is not base64, the base64url alphabet, missing padding, only three lines, a
    // misspelled trusted comment prefix, a record of the wrong size or algorithm, a short global
    // signature, bytes that are not UTF-8 and an empty text.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"não é base64", "isto não é base64!"},
        {"sem preenchimento", sem_preenchimento},
        {"base64url",
         [&] {
             // U+FFFF at the start encodes as "77+/".
             auto t = codificar_base64("\xEF\xBF\xBF" + valida);
             // Swapping '+' and '/' for '-' and '_' gives the base64url alphabet; the leading
             // U+FFFF makes both characters occur.
             std::replace(t.begin(), t.end(), '+', '-');
             std::replace(t.begin(), t.end(), '/', '_');
             return t;
         }()},
        {"três linhas", codificar_base64(juntar({partes[0], partes[1], partes[2]}))},
        {"sem trusted comment", com(2, "trusted  comment: x")},
        {"registro curto", com(1, codificar_base64(registro.substr(0, 73)))},
        {"registro longo", com(1, codificar_base64(registro + "x"))},
        {"algoritmo desconhecido", com(1, codificar_base64("Ex" + registro.substr(2)))},
        {"global curta", com(3, codificar_base64(std::string(63, 'g')))},
        {"não é UTF-8", codificar_base64("\xFF" + valida)},
        {"vazia", ""},
    };
    for (const auto& [nome, a] : casos)
        EXPECT_EQ(verificar_instalador(programa, a, chave),
                  falha(std::string(texto_assinatura_formato_invalido)))
            << nome;
}

TEST_F(Minisign, RecusaChaveMalFormada) {
    const std::string a = codificar_base64(assinar("a.sec"));
    const auto partes = linhas(ler(pasta / "a.pub"));
    // The raw public key record, cut or given another algorithm below while the comment line stays
    // as written.
    const std::string registro = *decodificar_base64(partes[1]);
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"não é base64", "@@@@"},
        {"uma linha", codificar_base64(partes[0] + "\n")},
        {"registro curto",
         codificar_base64(juntar({partes[0], codificar_base64(registro.substr(0, 41))}))},
        {"outro algoritmo",
         codificar_base64(juntar({partes[0], codificar_base64("Xd" + registro.substr(2))}))},
    };
    for (const auto& [nome, k] : casos) {
        // The key is checked first: a bad signature text does not change the answer.
        EXPECT_EQ(verificar_instalador(programa, a, k),
                  falha(std::string(texto_chave_atualizador_invalida)))
            << nome;
        // With an empty signature the key error still comes back, so the key is rejected before
        // the signature is looked at.
        EXPECT_EQ(verificar_instalador(programa, "", k),
                  falha(std::string(texto_chave_atualizador_invalida)))
            << nome;
    }
}

// The key built into the program must verify what the repository's development secret key signs. A
// signature from that key must also fail under the temporary key a.
TEST_F(Minisign, ChaveEmbutidaConfereComAChaveDeDesenvolvimento) {
    ASSERT_EQ(config::chave_atualizador.size(), 152u);
    // NUVRA_RAIZ is a string literal joined to the rest of the path at compile time.
    fs::copy_file(NUVRA_RAIZ "/ferramentas/chaves-dev/atualizador.key", pasta / "dev.key");
    const std::string a = codificar_base64(assinar("dev.key"));
    EXPECT_TRUE(verificar_instalador(programa, a, config::chave_atualizador));
    EXPECT_EQ(verificar_instalador(programa, a, chave),
              falha(std::string(texto_instalador_sem_assinatura)));
}

}  // namespace
}  // namespace nuvra
