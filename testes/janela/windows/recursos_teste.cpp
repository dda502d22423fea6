// What NuvraDorvi.exe carries, read back as Windows reads it: the icon group, the version block
// and the manifest.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testes/integracao/windows/apoio_windows.h"

namespace nuvra::teste {
namespace {

// Looks up one string of the version block under the fixed string-table path. It returns
// "(ausente)" when the query fails or gives an empty value, so a missing field shows up as
// readable text in the test's mismatch message.
std::wstring valor_da_versao(const std::vector<char>& bloco, const wchar_t* nome) {
    void* valor = nullptr;
    UINT tamanho = 0;
    const std::wstring caminho = std::wstring(L"\\StringFileInfo\\041604B0\\") + nome;
    if (!VerQueryValueW(bloco.data(), caminho.c_str(), &valor, &tamanho) || tamanho == 0)
        return L"(ausente)";
    return static_cast<const wchar_t*>(valor);
}

TEST(RecursosWindows, IconeVersaoEManifesto) {
    const auto exe = do_host(NUVRA_DORVI_EXE);
    const DWORD tamanho = GetFileVersionInfoSizeW(exe.c_str(), nullptr);
    ASSERT_GT(tamanho, 0u);
    std::vector<char> bloco(tamanho);
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, tamanho, bloco.data()));
    VS_FIXEDFILEINFO* fixo = nullptr;
    UINT n = 0;
    ASSERT_TRUE(VerQueryValueW(bloco.data(), L"\\", reinterpret_cast<void**>(&fixo), &n));
    EXPECT_EQ(fixo->dwFileVersionMS, MAKELONG(2, 0));
    EXPECT_EQ(fixo->dwFileVersionLS, MAKELONG(0, 1));
    EXPECT_EQ(fixo->dwProductVersionMS, fixo->dwFileVersionMS);
    EXPECT_EQ(valor_da_versao(bloco, L"FileVersion"), L"0.2.1");
    EXPECT_EQ(valor_da_versao(bloco, L"ProductVersion"), L"0.2.1");
    EXPECT_EQ(valor_da_versao(bloco, L"ProductName"), L"Nuvra Dorvi");
    EXPECT_EQ(valor_da_versao(bloco, L"FileDescription"), L"Nuvra Dorvi");
    EXPECT_EQ(valor_da_versao(bloco, L"CompanyName"), L"Nuvra Software");

    // Loaded as a data file, the executable's resources can be read without its code being run or
    // its imports resolved.
    HMODULE modulo = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(modulo, nullptr);
    EXPECT_NE(FindResourceW(modulo, MAKEINTRESOURCEW(32512), RT_GROUP_ICON), nullptr);
    HRSRC manifesto = FindResourceW(modulo, MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_NE(manifesto, nullptr);
    // The manifest is taken with its exact resource size, since its bytes need not end in a null.
    // The string owns its own copy, so the module can be freed afterwards without losing the text.
    const std::string texto(static_cast<const char*>(LockResource(LoadResource(modulo, manifesto))),
                            SizeofResource(modulo, manifesto));
    EXPECT_NE(texto.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""),
              std::string::npos)
        << texto;
    FreeLibrary(modulo);
}

// Reads four bytes as a big-endian unsigned number, the byte order PNG uses: the bytes 00 00 01 00
// give 256.
std::uint32_t grande_endian(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Views a resource's bytes in place. A resource that isn't found gives an empty view, which the
// size checks that follow then reject.
std::string_view recurso(HMODULE modulo, HRSRC encontrado) {
    if (encontrado == nullptr) return {};
    return {static_cast<const char*>(LockResource(LoadResource(modulo, encontrado))),
            SizeofResource(modulo, encontrado)};
}

// The group's directory, as the resource compiler writes it: a 6-byte head whose last word is
// the count, then 14 bytes an image (width, height, colours, reserved, planes, bits, size, id).
TEST(RecursosWindows, OIconeTemSeisImagensPngQuadradas) {
    HMODULE modulo =
        LoadLibraryExW(do_host(NUVRA_DORVI_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(modulo, nullptr);
    const auto grupo =
        recurso(modulo, FindResourceW(modulo, MAKEINTRESOURCEW(32512), RT_GROUP_ICON));
    ASSERT_GE(grupo.size(), 6u);
    const auto* bytes = reinterpret_cast<const unsigned char*>(grupo.data());
    // The image count is little-endian in bytes 4 and 5. With six images, the directory must be
    // exactly 6 + 14 × 6 = 90 bytes.
    const unsigned quantas = bytes[4] | bytes[5] << 8;
    ASSERT_EQ(grupo.size(), 6 + 14 * quantas);

    std::vector<unsigned> lados;
    for (unsigned i = 0; i < quantas; ++i) {
        const unsigned char* entrada = bytes + 6 + 14 * i;
        // Each entry's resource id is little-endian in its last two bytes; the RT_ICON resource
        // with that id holds the image itself.
        const unsigned id = entrada[12] | entrada[13] << 8;
        SCOPED_TRACE("imagem " + std::to_string(id));
        const auto imagem = recurso(modulo, FindResourceW(modulo, MAKEINTRESOURCEW(id), RT_ICON));
        // A PNG starts with its 8-byte signature, then the IHDR chunk's 4-byte length and 4-byte
        // type, so width and height sit at offsets 16 and 20. Requiring more than 24 bytes keeps
        // both in range.
        ASSERT_GT(imagem.size(), 24u);
        EXPECT_EQ(imagem.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
        const auto* cabecalho = reinterpret_cast<const unsigned char*>(imagem.data()) + 16;
        const unsigned largura = grande_endian(cabecalho), altura = grande_endian(cabecalho + 4);
        EXPECT_EQ(largura, altura);
        // The directory says 0 for 256.
        EXPECT_EQ(entrada[0] == 0 ? 256u : entrada[0], largura);
        EXPECT_EQ(entrada[1] == 0 ? 256u : entrada[1], altura);
        // The system can make an icon of it at its own size.
        HICON icone = CreateIconFromResourceEx(
            reinterpret_cast<PBYTE>(const_cast<char*>(imagem.data())),
            static_cast<DWORD>(imagem.size()), TRUE, 0x00030000, static_cast<int>(largura),
            static_cast<int>(altura), LR_DEFAULTCOLOR);
        EXPECT_NE(icone, nullptr);
        if (icone != nullptr) DestroyIcon(icone);
        lados.push_back(largura);
    }
    std::ranges::sort(lados);
    // Sorted first, so the order of the entries in the directory does not matter, only the set of
    // sizes.
    EXPECT_EQ(lados, (std::vector<unsigned>{16, 24, 32, 48, 64, 256}));
    FreeLibrary(modulo);
}

}  // namespace
}  // namespace nuvra::teste
