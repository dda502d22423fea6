// The shortcut rules that need no system: the file name, and the text pieces of the Windows
// form.
#include "plataforma/atalho.h"

namespace nuvra::plataforma {

namespace {

constexpr std::string_view tirados = "<>:\"/\\|?*";

// UTF-8 of U+2018..U+201B: E2 80 98..9B.
bool aspa_tipografica(std::string_view t, std::size_t i) {
    return i + 2 < t.size() && static_cast<unsigned char>(t[i]) == 0xE2 &&
           static_cast<unsigned char>(t[i + 1]) == 0x80 &&
           static_cast<unsigned char>(t[i + 2]) >= 0x98 &&
           static_cast<unsigned char>(t[i + 2]) <= 0x9B;
}

std::u16string utf16(std::string_view t) {
    std::u16string r;
    for (std::size_t i = 0; i < t.size();) {
        const auto c = static_cast<unsigned char>(t[i]);
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n && i + static_cast<std::size_t>(k) < t.size(); ++k)
            cp =
                (cp << 6) | (static_cast<unsigned char>(t[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(n);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            r.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            r.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            r.push_back(static_cast<char16_t>(cp));
        }
    }
    return r;
}

}  // namespace

std::string nome_arquivo_atalho(std::string_view nome) {
    std::string r;
    for (const char c : nome)
        if (tirados.find(c) == std::string_view::npos && static_cast<unsigned char>(c) >= 0x20 &&
            c != 0x7F)
            r += c;
    return r;
}

bool tem_extensao(std::string_view nome_arquivo, std::string_view extensao) {
    const auto ponto = nome_arquivo.rfind('.');
    return ponto != std::string_view::npos && ponto != 0 &&
           nome_arquivo.substr(ponto + 1) == extensao;
}

std::string escapar_aspas(std::string_view texto) {
    std::string r;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] == '\'') {
            r += "''";
        } else if (aspa_tipografica(texto, i)) {
            r.append(texto.substr(i, 3)).append(texto.substr(i, 3));
            i += 2;
        } else {
            r += texto[i];
        }
    }
    return r;
}

std::string script_atalho(std::string_view caminho, std::string_view alvo, std::string_view id,
                          std::string_view icone, std::string_view nome) {
    std::string s = "$s=(New-Object -ComObject WScript.Shell).CreateShortcut('";
    s += escapar_aspas(caminho);
    s += "');$s.TargetPath='";
    s += escapar_aspas(alvo);
    s += "';$s.Arguments='--abrir ";
    s += id;
    s += "';$s.IconLocation='";
    s += escapar_aspas(icone);
    s += "';$s.Description='";
    s += escapar_aspas(nome);
    s += "';$s.Save()";
    return s;
}

bool lnk_tem_argumentos(std::string_view bytes_lnk, std::string_view id) {
    const std::u16string texto = utf16("--abrir " + std::string(id));
    if (texto.size() > 0xFFFF) return false;
    std::string procurado;
    procurado.push_back(static_cast<char>(texto.size() & 0xFF));
    procurado.push_back(static_cast<char>(texto.size() >> 8));
    for (const char16_t u : texto) {
        procurado.push_back(static_cast<char>(u & 0xFF));
        procurado.push_back(static_cast<char>(u >> 8));
    }
    return bytes_lnk.find(procurado) != std::string_view::npos;
}

}  // namespace nuvra::plataforma
